/*
 * Runs a document's scripts and brings events from the map control, menus, timers and forms to
 * them. StartScripts builds a new engine, loads the functions, adds the named objects and calls
 * Main; later events end in run or FormEvent, which call a function only if its list has it. A
 * script can stop or restart the scripts from inside its own call, so depth_ counts the calls in
 * progress and a replaced engine waits in retired_ until the outermost one ends. Menus, menu items
 * and forms are held by handle where a script might delete them meanwhile.
 */
#include "viewer/script/ScriptHost.h"
#include "viewer/blobs/ViewerStore.h"

#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>

#include "ActiveX/server/Guids.h"
#include "model/script/ScriptData.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/live/LiveHandle.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"
#include "viewer/designed/LiveForm.h"
#include "viewer/script/ScriptDebug.h"
#include "viewer/script/ScriptForms.h"
#include "viewer/script/ScriptMenus.h"
#include "viewer/script/ScriptObjects.h"
#include "viewer/script/ScriptSource.h"

namespace viewer {

using namespace com;

namespace {

// The host made last. Event closures of forms find it here, so they need not hold a pointer to a
// host that may be gone.
TScriptHost* g_current = nullptr;

// DISPIDs of the control's events.
constexpr DISPID kOnMouseDown = 3;
constexpr DISPID kOnMapObjectClick = 4;
constexpr DISPID kOnCommObjectClick = 5;

// The pointer is borrowed: no reference is added, so it lasts no longer than the variant. A caller
// that keeps it wraps it in a ComPtr.
IDispatch* dispatchArg(const Variant& v) {
  const Variant& d = v.deref();
  return d.vt() == VT_DISPATCH ? d.dispatchVal() : nullptr;
}

int32_t intArg(const Variant& v) {
  int32_t n = 0;
  v.deref().toI4(n);
  return n;
}

// Takes the control's events to the host.
class MapEventsSink final : public ComObject<MapEventsSink, IDispatch> {
 public:
  MapEventsSink(IUnknown* outer, TScriptHost* host) : ComObject(outer), host_(host) {}
  // The connection point asks for the event interface by its own id; that id is answered with the
  // plain IDispatch, since events arrive through Invoke.
  void* queryExtra(const IID& iid) {
    return iid == tvrx::guids::DIID_ITovVelmoraXEvents ? static_cast<IDispatch*>(this) : nullptr;
  }
  // The control may hold its reference to the sink longer than the host lives. After this call
  // events are accepted and dropped.
  void detach() { host_ = nullptr; }
  HRESULT GetTypeInfoCount(unsigned* n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr*, unsigned, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DispParams* p, Variant*, ExcepInfo*, unsigned*) override {
    if (!host_ || !p) return S_OK;
    // rgvarg holds the last argument first.
    auto arg = [&](unsigned i) -> const Variant& { return p->rgvarg[p->cArgs - 1 - i]; };
    // With three arguments arg(0) reads rgvarg[2] and arg(2) reads rgvarg[0]. The count is tested
    // before arg is used, as a smaller one would index outside the array.
    if (id == kOnMouseDown && p->cArgs == 3) host_->MapClick(dispatchArg(arg(0)), intArg(arg(1)), intArg(arg(2)));
    else if (id == kOnMapObjectClick && p->cArgs == 2) host_->MapObjectSelect(dispatchArg(arg(0)), dispatchArg(arg(1)));
    else if (id == kOnCommObjectClick && p->cArgs == 2) host_->CommObjectSelect(dispatchArg(arg(0)), dispatchArg(arg(1)));
    return S_OK;
  }

 private:
  TScriptHost* host_;
};

void showScriptError(const std::string& description) {
  // The literal is converted before the two are joined, so that the whole message is in
  // Windows-1251.
  ui::MessageBox({text::Utf8ToCp1251("Во время выполнения скрипта обнаружена ошибка:\r\n") + description,
                  text::Utf8ToCp1251("Ошибка выполнения скрипта"), ui::BoxIcon::Information, ui::BoxButtons::Ok,
                  ui::BoxAnswer::Ok});
}

}  // namespace

// Ends one level of script call. At depth 2 it only counts down; at depth 1 it carries out a stop
// that was asked for during the call and then frees the retired engines, which no call is using
// any more.
void TScriptHost::leaveCall() {
  if (--depth_ > 0) return;
  if (stopPending_) {
    stopPending_ = false;
    retireEngine();
  }
  retired_.clear();
}

TScriptHost::TScriptHost(IScriptWindow* window)
    : window_(window),
      data_(std::make_unique<TMapScriptData>()),
      timers_([this](const std::string& name) { RunControlFunction(name); }) {
  g_current = this;
}

// The sink is detached first, so an event sent while the connection is being closed finds no host.
// The engine goes next, because its error handler holds this.
TScriptHost::~TScriptHost() {
  // The cast holds because ConnectMapEvents is the one place that sets eventsSink_, and it stores
  // a MapEventsSink.
  if (eventsSink_) static_cast<MapEventsSink*>(static_cast<IDispatch*>(eventsSink_.get()))->detach();
  if (eventsControl_ && eventsCookie_) {
    ComPtr<IConnectionPointContainer> c;
    ComPtr<IConnectionPoint> cp;
    if (SUCCEEDED(eventsControl_->QueryInterface(IConnectionPointContainer::kIID, c.putVoid())) && c &&
        SUCCEEDED(c->FindConnectionPoint(tvrx::guids::DIID_ITovVelmoraXEvents, cp.put())) && cp)
      cp->Unadvise(eventsCookie_);
  }
  retireEngine();
  retired_.clear();
  // A newer host may have taken the place already, and then it stays current.
  if (g_current == this) g_current = nullptr;
}

TScriptHost* TScriptHost::Current() { return g_current; }

int TScriptHost::LoadFromDocumentFile(const std::string& path) {
  // Handles tell whether the lists were replaced; an address could be used again by the new list
  // and look unchanged.
  const uint32_t before = data_->menus->Handle();
  const uint32_t functionsBefore = data_->functions->Handle();
  int r = viewer::LoadFromDocumentFile(*data_, path);
  // A read script part replaces the lists; built menus go with the data
  // they came from.
  if (data_->menus->Handle() != before || data_->functions->Handle() != functionsBefore) ClearBuiltMenus();
  PruneBuiltMenus();
  // The forms just read have no event closure yet.
  InstallFormEvents();
  return r;
}

void TScriptHost::InstallFormEvent(TMapForm& form) {
  // The handle, not the pointer: a copy of the closure kept anywhere else
  // runs nothing once the definition is gone.
  form.OnFormEvent = [handle = form.Handle()](void* sender, const std::string&, const std::string& text) {
    TScriptHost* h = Current();
    TMapForm* f = live::resolve<TMapForm>(handle);
    if (h && f) h->FormEvent(*f, sender, text);
  };
}

void TScriptHost::InstallFormEvents() {
  for (const auto& f : data_->forms->forms) InstallFormEvent(*f);
}

namespace {

// Sets the script location for one event and puts the old one back.
class LocationScope {
 public:
  // The old location is saved before the new one is set, so an event raised inside another gives
  // the outer one its location back.
  LocationScope(TScriptHost& h, std::string where) : h_(h), saved_(h.ScriptLocation()) {
    h_.SetScriptLocation(std::move(where));
  }
  // Runs also when the script throws.
  ~LocationScope() { h_.SetScriptLocation(std::move(saved_)); }
  LocationScope(const LocationScope&) = delete;
  LocationScope& operator=(const LocationScope&) = delete;

 private:
  TScriptHost& h_;
  std::string saved_;
};

}  // namespace

// Runs the function that a form names for an event. An HTML form gives a whole call, which is
// evaluated as it stands; a designed form gives a function name, which is called with the form
// object and the control object. Text that names no function of the document is dropped silently.
void TScriptHost::FormEvent(TMapForm& form, void* sender, const std::string& eventText) {
  if (!engine_) return;
  const auto& list = data_->forms->forms;
  // The address is only compared, so a form that is not in the document's list is turned away
  // before it is read.
  if (std::none_of(list.begin(), list.end(), [&](const auto& f) { return f.get() == &form; })) return;
  // The script may delete the definition, or replace all of them: nothing of
  // it is read once the script runs.
  const std::string text = eventText;
  const int32_t type = form.Type;
  const uint32_t formHandle = form.Handle();
  std::string where = "Form \"" + form.Name + "\" event";
  if (type == form_type::Html) {
    const std::string code = forms::DecodeFormEventText(text);
    // For Save(1) the name looked up is Save, and the whole text Save(1) is evaluated. Text
    // without a parenthesis is not a call and is ignored.
    const size_t paren = code.find('(');
    if (paren == std::string::npos || data_->functions->IndexOf(code.substr(0, paren)) < 0) return;
    LocationScope at(*this, std::move(where));
    CallScope call(*this);
    // A second owner, because the script may restart the scripts and so replace engine_ while Eval
    // runs.
    std::shared_ptr<script::ScriptEngine> engine = engine_;
    try {
      engine->Eval(code);
    } catch (...) {
      // Reported by the error handler already.
    }
  } else if (type == form_type::Designed) {
    if (data_->functions->IndexOf(text) < 0) return;
    // The script holds these as long as it keeps them; they hold nothing of
    // the window.
    ComPtr<IDispatch> formObject = MakeFormObject(formHandle);
    // The cast from void* is right only if the sender was a QWidget pointer when it was passed in.
    ComPtr<IDispatch> controlObject = MakeControlObject(static_cast<QWidget*>(sender));
    LocationScope at(*this, std::move(where));
    RunViewerFunction(text, {Variant::dispatch(formObject.get()), Variant::dispatch(controlObject.get())});
  }
}

void TScriptHost::CloseFormWindows() {
  for (const auto& f : data_->forms->forms) f->FreeWindow();
}

// Takes the engine out of use. The handler goes first because it captures this, and a retired
// engine must not report to the host. Inside a call the engine is still on the stack, so it is
// moved to retired_ and freed by leaveCall; otherwise it is released here.
void TScriptHost::retireEngine() {
  if (!engine_) return;
  engine_->SetErrorHandler(nullptr);
  if (depth_ > 0) retired_.push_back(std::move(engine_));
  engine_.reset();
}

void TScriptHost::StartScripts(bool debug) {
  // Keeps depth_ above 0 for the whole start, so a stop asked for by Main or by loading code waits
  // until this function ends.
  CallScope call(*this);
  debugMode_ = debug;
  // A stop still pending was meant for the engine being replaced; left set, it would end the new
  // one.
  stopPending_ = false;
  // Every start begins with an empty blob store: URLs of the last run name nothing.
  if (TBlobStore* blobs = velmora::ViewerBlobStore()) blobs->Clear();
  if (data_->menus->GetCount() > 0) {
    if (QMenuBar* bar = MainMenu()) BuildMenu(*data_->menus->GetItem(0), *bar, [this](uint32_t h) { ScriptMenuItemClick(h); });
    installMenuBar();
  }
  retireEngine();
  auto engine = std::make_shared<script::ScriptEngine>();
  engine_ = engine;
  engine->Reset();
  engine->SetErrorHandler([this](const script::ScriptError& e) { ScriptControlError(e); });
  const int32_t language = data_->functions->language;
  engine->SetLanguage(LanguageName(language));
  engine->SetTimeout(-1);
  for (const auto& f : data_->functions->functions) {
    if (engine_ != engine) return;  // a script started the scripts anew meanwhile
    std::string text;
    if (debug) {
      text = TraceForDebug(*f, language, [&](const std::string& code) { return engine->CheckSyntax(code); }).text;
      // The error handler passes this name to the debug objects, so an error during loading can be
      // traced to its function.
      location_ = f->name;
    } else {
      text = SourceText(*f, language);
    }
    engine->AddCode(text);
    location_.clear();
  }
  // The last AddCode can restart the scripts too, after the test inside the loop has run for the
  // last time.
  if (engine_ != engine) return;
  // The objects are added before Main runs, so that it can use them by these names.
  if (ComPtr<IDispatch> app = MakeApplicationObject()) engine->AddObject("window", app.get());
  ComPtr<IDispatch> doc;
  if (IDispatch* control = window_ ? window_->MapControl() : nullptr) {
    Variant v;
    if (SUCCEEDED(invokeByName(control, u"Document", DISPATCH_PROPERTYGET, {}, &v)) && dispatchArg(v))
      doc = ComPtr<IDispatch>(dispatchArg(v));
  }
  if (doc) engine->AddObject("Document", doc.get());
  if (debug) {
    if (ComPtr<IDispatch> dbg = MakeDebugObject()) engine->AddObject("debug", dbg.get());
  }
  if (data_->functions->IndexOf("Main") >= 0) run(data_->functions.get(), "Main", {});
}

// An engine cannot be dropped from inside its own call, so the stop is only noted there and
// leaveCall carries it out.
void TScriptHost::StopScripts() {
  if (depth_ > 0) {
    stopPending_ = true;
    return;
  }
  retireEngine();
}

// Goes from the window's control to its Document, reads the ScriptData handle and resolves it to
// the function list. A failure at any step gives null, which run takes as nothing to call.
TMapFunctions* TScriptHost::controlFunctions() const {
  IDispatch* control = window_ ? window_->MapControl() : nullptr;
  if (!control) return nullptr;
  Variant doc;
  if (FAILED(invokeByName(control, u"Document", DISPATCH_PROPERTYGET, {}, &doc)) || !dispatchArg(doc)) return nullptr;
  Variant handle;
  if (FAILED(invokeByName(dispatchArg(doc), u"ScriptData", DISPATCH_PROPERTYGET, {}, &handle))) return nullptr;
  auto* data = live::resolve<TMapScriptData>(static_cast<uint32_t>(intArg(handle)));
  return data ? data->functions.get() : nullptr;
}

// The list only decides whether the name may be called; the call itself goes to the viewer's
// engine, whichever list was given. An unknown name is ignored, so documents need not define every
// event function.
void TScriptHost::run(const TMapFunctions* list, const std::string& name, const std::vector<Variant>& args) {
  if (!engine_ || !list || list->IndexOf(name) < 0) return;
  CallScope call(*this);
  std::shared_ptr<script::ScriptEngine> engine = engine_;
  try {
    engine->Run(name, args);
  } catch (...) {
    // The result is discarded and nothing escapes; errors went to the handler.
  }
}

void TScriptHost::RunControlFunction(const std::string& name, const std::vector<Variant>& args) {
  run(controlFunctions(), name, args);
}

void TScriptHost::RunViewerFunction(const std::string& name, const std::vector<Variant>& args) {
  run(data_->functions.get(), name, args);
}

void TScriptHost::MapClick(IDispatch* eventsInfo, int32_t x, int32_t y) {
  RunControlFunction("Map_Click", {Variant::dispatch(eventsInfo), Variant::i4(x), Variant::i4(y)});
}

// The event brings its info object first, while the script function takes the map object first;
// CommObjectSelect swaps them in the same way.
void TScriptHost::MapObjectSelect(IDispatch* eventsInfo, IDispatch* mapObject) {
  RunControlFunction("MapObject_Select", {Variant::dispatch(mapObject), Variant::dispatch(eventsInfo)});
}

void TScriptHost::CommObjectSelect(IDispatch* eventsInfo, IDispatch* commObject) {
  RunControlFunction("CommObject_Select", {Variant::dispatch(commObject), Variant::dispatch(eventsInfo)});
}

// Connects once for the life of the host; a second call gives false. The control is stored only
// after Advise has succeeded, so the destructor closes no connection that was not made.
bool TScriptHost::ConnectMapEvents(IDispatch* control) {
  if (!control || eventsControl_) return false;
  ComPtr<IConnectionPointContainer> c;
  ComPtr<IConnectionPoint> cp;
  if (FAILED(control->QueryInterface(IConnectionPointContainer::kIID, c.putVoid())) || !c ||
      FAILED(c->FindConnectionPoint(tvrx::guids::DIID_ITovVelmoraXEvents, cp.put())) || !cp)
    return false;
  ComPtr<IDispatch> sink;
  if (FAILED(createObject<MapEventsSink>(nullptr, IID_IDispatch, sink.putVoid(), this))) return false;
  if (FAILED(cp->Advise(sink.get(), &eventsCookie_))) return false;
  eventsSink_ = ComPtr<IUnknown>(sink.get());
  eventsControl_ = ComPtr<IDispatch>(control);
  return true;
}

void TScriptHost::ScriptMenuItemClick(uint32_t itemHandle) {
  auto* item = live::resolve<TMapMenuItem>(itemHandle);
  if (!item) return;
  // Copied, because the function may delete the menu item while its name is still in use.
  const std::string function = item->Function;  // read at the moment of the click
  RunControlFunction(function);
}

void TScriptHost::AddScriptVariable(const std::string& name) {
  if (!engine_) return;
  CallScope call(*this);
  std::shared_ptr<script::ScriptEngine> engine = engine_;
  // Language 1 gives Dim total for the name total, the others var total.
  engine->AddCode((data_->functions->language == 1 ? "Dim " : "var ") + name);
}

// Receives the engine's errors. In debug mode they go to the debug objects with the current
// location and the window is minimized; otherwise the user sees a message and the error is
// cleared.
void TScriptHost::ScriptControlError(const script::ScriptError& e) {
  if (debugMode_) {
    RaiseOnErrorOnDebugObjects(e, location_);
    if (window_ && window_->Window()) window_->Window()->showMinimized();
    return;
  }
  showScriptError(e.description);
  if (engine_) engine_->ClearError();
}

// Prefers the window's own bar and makes one only when there is none. A bar made here becomes a
// child of the window, which then deletes it.
QMenuBar* TScriptHost::MainMenu() {
  if (!mainMenu_ && window_) mainMenu_ = window_->ScriptMenuBar();
  if (!mainMenu_) mainMenu_ = new QMenuBar(window_ ? window_->Window() : nullptr);
  return mainMenu_.data();
}

// The window's menu is asked for at each call and comes first; the host's own is made at first
// need.
QMenu* TScriptHost::PopUpMenu() {
  if (QMenu* own = window_ ? window_->ScriptPopUpMenu() : nullptr) return own;
  if (!popUpMenu_) popUpMenu_ = std::make_unique<QMenu>();
  return popUpMenu_.get();
}

void TScriptHost::installMenuBar() {
  if (window_ && mainMenu_) window_->InstallMenuBar(mainMenu_.data());
}

bool TScriptHost::SetMainMenu(const std::string& name) {
  const int32_t i = IndexOfName(*data_->menus, name);
  // An unknown name leaves the current menu as it is.
  if (i < 0) return false;
  BuildMenu(*data_->menus->GetItem(i), *MainMenu(), [this](uint32_t h) { ScriptMenuItemClick(h); });
  // Shown at once, also when the document brought no menu of its own.
  installMenuBar();
  return true;
}

// Only fills the menu; PopUp shows it.
bool TScriptHost::SetPopUpMenu(const std::string& name) {
  const int32_t i = IndexOfName(*data_->menus, name);
  if (i < 0) return false;
  BuildMenu(*data_->menus->GetItem(i), *PopUpMenu(), [this](uint32_t h) { ScriptMenuItemClick(h); });
  return true;
}

void TScriptHost::PopUp(int32_t x, int32_t y) {
  // PopUp(0, 1) opens at that point, while PopUp(0, 0) or a negative value opens at the mouse
  // pointer.
  lastPopUp_ = x >= 0 && y >= 1 ? QPoint(x, y) : QCursor::pos();
  PopUpMenu()->popup(lastPopUp_);
}

namespace {

// Removes actions (at any depth) whose script item is gone.
void prune(QWidget* menu) {
  // A copy of the list, since removeAction changes the menu's own while the loop runs.
  const QList<QAction*> actions = menu->actions();
  for (QAction* a : actions) {
    const uint32_t h = ItemHandleOf(*a);
    // Handle 0 marks an action without a script item; it stays, but its submenu is still searched
    // below.
    if (h != 0 && !live::resolve<TMapMenuItem>(h)) {
      menu->removeAction(a);
      if (QMenu* sub = a->menu()) ClearLater(*sub);
      a->disconnect();
      // Deleted later, since the action may be the one whose click is being handled; removeAction
      // has already taken it out of sight.
      a->deleteLater();
      continue;
    }
    if (QMenu* sub = a->menu()) prune(sub);
  }
}

}  // namespace

void TScriptHost::PruneBuiltMenus() {
  // Tests the member and does not call MainMenu, which would create a bar just to search it.
  if (mainMenu_) prune(mainMenu_.data());
  prune(PopUpMenu());
}

void TScriptHost::ClearBuiltMenus() {
  if (mainMenu_) ClearLater(*mainMenu_);
  ClearLater(*PopUpMenu());
}

}  // namespace viewer
