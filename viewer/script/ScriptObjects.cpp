/*
 * Implements the automation objects through which scripts and a debugging program drive the
 * viewer: the application, its timers, menus and menu items, and two debug objects. Most of them
 * keep no data of their own; each call looks up the current host, its window or the map control,
 * and does nothing or answers with a neutral value when that is absent. Menu objects are bound to
 * a model object by handle and ask for it again at each call, so a deleted menu is met as null.
 * Debug objects for an outside program also enter themselves in a process-wide list, from which
 * error and close events are sent, and they put off starting and stopping while a modal loop or
 * script call runs.
 */
#include "viewer/script/ScriptObjects.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "ActiveX/objects/TMapStructure.h"
#include "model/script/Menu.h"
#include "model/script/MenuItem.h"
#include "model/script/Menus.h"
#include "model/script/ScriptData.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/live/LiveHandle.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"
#include "viewer/blobs/TTVRABlobsImpl.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/db/TTVRAIBDataBaseImpl.h"
#include "viewer/script/ScriptDebug.h"
#include "viewer/script/ScriptForms.h"
#include "viewer/script/ScriptHost.h"
#include "viewer/script/ScriptMenus.h"

namespace viewer {

using namespace com;
using velmora::AutoObject;
using velmora::HostObjects;
namespace guids = velmora::guids;

namespace {

// These three are asked anew at each use and never cached, because the host, its window and the
// control can each be missing. Each step passes null on to the next, so callers need only one
// test.
TScriptHost* host() { return TScriptHost::Current(); }
IScriptWindow* window() { return host() ? host()->Window() : nullptr; }
IDispatch* control() { return window() ? window()->MapControl() : nullptr; }

HRESULT controlCall(const char16_t* name, uint16_t flags, std::initializer_list<Variant> args, Variant* r = nullptr) {
  IDispatch* c = control();
  // A missing control counts as success and leaves r untouched, so a caller that reads r must
  // start it with a usable value.
  return c ? invokeByName(c, name, flags, args, r) : S_OK;
}

bool controlFlag(const char16_t* name) {
  Variant v;
  // A failed call reads as false, and so does a result that does not convert to an integer. Any
  // nonzero number is true, which covers both 1 and the -1 that Automation uses.
  if (FAILED(controlCall(name, DISPATCH_PROPERTYGET, {}, &v))) return false;
  int32_t n = 0;
  return v.deref().toI4(n) && n != 0;
}

// True goes out as 1, while boolIn takes any nonzero value, so -1 from an Automation caller also
// counts as true.
VariantBool boolOut(bool b) { return VariantBool(static_cast<int16_t>(b ? 1 : 0)); }
bool boolIn(VariantBool v) { return v.value != 0; }

}  // namespace

// --- the application object -------------------------------------------------

using ITVRApplication = velmora::DispatchInterface<guids::IID_ITVRApplication>;

// The object behind the script global "window". Its properties fall into two groups: panels and
// scale bar are asked of the main window, the layer and state selector switches of the map
// control. Apart from its connection points it has no state, so several such objects would show
// the same values.
class TTVRApplicationImpl final : public AutoObject<TTVRApplicationImpl, ITVRApplication, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRApplication;
  // The connection points are given this object's identity, so that a client asking them for
  // another interface stays with the same COM object.
  explicit TTVRApplicationImpl(IUnknown* outer) : AutoObject(outer), points_(identity()) {
    points_.add(guids::DIID_ITVRApplicationEvents, 5);
  }
  void* queryExtra(const IID& iid) {
    return iid == IConnectionPointContainer::kIID ? static_cast<IConnectionPointContainer*>(&points_) : nullptr;
  }
  static const DispatchTable<TTVRApplicationImpl>& table() {
    using A = TTVRApplicationImpl;
    // Built once, at the first call, and shared by all instances. The numbers are the dispatch ids
    // clients call by, so they must not be renumbered; the get and put of one property share an
    // id, as with 7 for NavigatorBox.
    static const auto t = newTable()
                              .get(1, "Version", &A::get_Version)
                              .get(2, "Timers", &A::get_Timers)
                              .method(3, "Paint", &A::Paint)
                              .get(4, "Document", &A::get_Document)
                              .method(5, "AddVariable", &A::AddVariable, {"Name"})
                              .method(6, "alert", &A::alert, {"Msg"})
                              .get(7, "NavigatorBox", &A::get_NavigatorBox)
                              .put(7, "NavigatorBox", &A::put_NavigatorBox)
                              .get(8, "ScaleBox", &A::get_ScaleBox)
                              .put(8, "ScaleBox", &A::put_ScaleBox)
                              .get(9, "LayersWin", &A::get_LayersWin)
                              .put(9, "LayersWin", &A::put_LayersWin)
                              .get(10, "PropertyWin", &A::get_PropertyWin)
                              .put(10, "PropertyWin", &A::put_PropertyWin)
                              .get(11, "CommStateSelector", &A::get_CommStateSelector)
                              .put(11, "CommStateSelector", &A::put_CommStateSelector)
                              .method(12, "ShowFindDialog", &A::ShowFindDialog)
                              .method(13, "ShowAboutBox", &A::ShowAboutBox)
                              .get(14, "IBDataBase", &A::get_IBDataBase)
                              .get(15, "Menus", &A::get_Menus)
                              .get(16, "Forms", &A::get_Forms)
                              .get(17, "Blobs", &A::get_Blobs)
                              .method(18, "Exit", &A::Exit)
                              .get(19, "Bounds", &A::get_Bounds)
                              .get(20, "Screen", &A::get_Screen);
    return t;
  }

  // The comma expression assigns first and then yields S_OK as the result; the one-line getters
  // below use the same form.
  HRESULT get_Version(int32_t* v) { return *v = 1, S_OK; }
  HRESULT get_Timers(ComPtr<IDispatch>* v) { return *v = MakeTimersObject(), S_OK; }
  // The lambda drops the result of controlCall, so a failure code from the control does not reach
  // the script. The other calls passed on to the control in this class do the same.
  HRESULT Paint() { return guard([] { controlCall(u"Paint", DISPATCH_METHOD, {}); }); }
  HRESULT get_Document(ComPtr<IDispatch>* v) { return v->reset(), S_OK; }
  HRESULT AddVariable(const std::string& name) {
    return guard([&] {
      if (host()) host()->AddScriptVariable(name);
    });
  }
  // The box is modal: the calling script stays on the stack until it is answered. Timers and
  // debugger calls can arrive meanwhile, which is why InModalLoop also asks the host about running
  // script calls.
  HRESULT alert(const std::string& msg) {
    return guard([&] {
      ui::MessageBox({msg, "TOV Velmora", ui::BoxIcon::Information, ui::BoxButtons::Ok, ui::BoxAnswer::Ok});
    });
  }
  HRESULT get_NavigatorBox(VariantBool* v) {
    *v = boolOut(window() && window()->NavigatorVisible());
    return S_OK;
  }
  HRESULT put_NavigatorBox(VariantBool v) {
    return guard([&] {
      if (window()) window()->SetNavigatorVisible(boolIn(v));
    });
  }
  HRESULT get_ScaleBox(VariantBool* v) {
    *v = boolOut(window() && window()->ScaleBarVisible());
    return S_OK;
  }
  // 0 hides the bar again, as NavigatorBox does with the panels.
  HRESULT put_ScaleBox(VariantBool v) {
    return guard([&] {
      if (window()) window()->SetScaleBarVisible(boolIn(v));
    });
  }
  HRESULT get_LayersWin(VariantBool* v) { return *v = boolOut(controlFlag(u"LayersEdit")), S_OK; }
  HRESULT put_LayersWin(VariantBool v) {
    // The value is turned into a plain boolean before it is passed on, so a script may write 1, -1
    // or any other nonzero number to switch the layer window on.
    return guard([&] { controlCall(u"LayersEdit", DISPATCH_PROPERTYPUT, {Variant::boolean(boolIn(v))}); });
  }
  HRESULT get_PropertyWin(VariantBool* v) { return *v = boolOut(false), S_OK; }
  HRESULT put_PropertyWin(VariantBool) { return S_OK; }
  HRESULT get_CommStateSelector(VariantBool* v) { return *v = boolOut(controlFlag(u"CommStateSelector")), S_OK; }
  HRESULT put_CommStateSelector(VariantBool v) {
    return guard([&] { controlCall(u"CommStateSelector", DISPATCH_PROPERTYPUT, {Variant::boolean(boolIn(v))}); });
  }
  HRESULT ShowFindDialog() { return guard([] { controlCall(u"ShowFindDialog", DISPATCH_METHOD, {}); }); }
  HRESULT ShowAboutBox() {
    return guard([] {
      if (window()) window()->ShowAboutBox();
    });
  }
  // A new database object at every read; null when it cannot be made.
  HRESULT get_IBDataBase(ComPtr<IDispatch>* v) {
    v->reset();
    // The failure code is not passed on: the script gets S_OK and a null object. The second reset
    // drops anything a failed creation may have left in the result.
    if (FAILED(velmora::CreateIBDataBase(nullptr, IID_IDispatch, v->putVoid()))) v->reset();
    return S_OK;
  }
  HRESULT get_Menus(ComPtr<IDispatch>* v) {
    *v = host() ? MakeMenusObject(host()->ScriptData().menus->Handle()) : ComPtr<IDispatch>();
    return S_OK;
  }
  // A new forms object at every read, over the viewer's definitions.
  HRESULT get_Forms(ComPtr<IDispatch>* v) {
    *v = host() ? MakeFormsObject(host()->ScriptData().forms->Handle()) : ComPtr<IDispatch>();
    return S_OK;
  }
  // A new blobs object at every read, bound to the main window's store.
  HRESULT get_Blobs(ComPtr<IDispatch>* v) {
    v->reset();
    ComPtr<velmora::ITVRABlobs> blobs;
    // Without a blobs object the result stays null, as reset above, and the call still succeeds.
    if (FAILED(velmora::CreateBlobs(nullptr, velmora::ITVRABlobs::kIID, blobs.putVoid())) || !blobs) return S_OK;
    // The object must be tied to the store before the script gets it. The QueryInterface below
    // then gives the caller a reference of its own, since the local one is released on return.
    blobs->_initialize_(velmora::ViewerBlobStoreNumber());
    blobs->QueryInterface(IID_IDispatch, v->putVoid());
    return S_OK;
  }
  // Returns at once, so the statements after Exit in the script still run. The window is also the
  // timer's context: if it is destroyed before the posted call is due, close is not called.
  HRESULT Exit() {
    // Posted: the close query runs after the script has returned.
    if (QWidget* w = window() ? window()->Window() : nullptr) QTimer::singleShot(0, w, [w] { w->close(); });
    return S_OK;
  }
  // Gives the outer rectangle, title bar and borders included, as a record. A frame of 800 by 600
  // at (100, 50) gives X 100, Y 50, Width 800, Height 600; without a window all four are 0.
  HRESULT get_Bounds(Variant* r) {
    if (!r) return S_OK;
    QWidget* w = window() ? window()->Window() : nullptr;
    const QRect g = w ? w->frameGeometry() : QRect();
    auto rec = tvrx::TMapStructure::make();
    const char* names[] = {"X", "Y", "Width", "Height"};
    const int values[] = {g.x(), g.y(), g.width(), g.height()};
    // Each value is written to the field just added, so names and values must stay in the same
    // order.
    for (int i = 0; i < 4; ++i) {
      rec->addField(names[i]);
      *rec->field(i) = Variant::i4(values[i]);
    }
    *r = Variant::attachDispatch(static_cast<IDispatch*>(rec.detach()));
    return S_OK;
  }
  // Measures the primary screen, whichever screen the window is on. Without a screen both fields
  // are -1, the width and height of a default QSize.
  HRESULT get_Screen(Variant* r) {
    if (!r) return S_OK;
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize size = s ? s->size() : QSize();
    auto rec = tvrx::TMapStructure::make();
    rec->addField("Width");
    rec->addField("Height");
    *rec->field(0) = Variant::i4(size.width());
    *rec->field(1) = Variant::i4(size.height());
    *r = Variant::attachDispatch(static_cast<IDispatch*>(rec.detach()));
    return S_OK;
  }

 private:
  ConnectionPointContainer points_;
};

// --- timers -----------------------------------------------------------------

using ITVRATimers = velmora::DispatchInterface<guids::IID_ITVRATimers>;

// A thin front for the host's timers. It stores no ids, so a timer added through one such object
// can be deleted through another.
class TTVRATimersImpl final : public AutoObject<TTVRATimersImpl, ITVRATimers, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRATimers;
  using AutoObject::AutoObject;
  static const DispatchTable<TTVRATimersImpl>& table() {
    using T = TTVRATimersImpl;
    static const auto t = newTable()
                              .method(1, "Add", &T::Add, {"Function", "Interval"})
                              .method(2, "Delete", &T::Delete, {"ID"});
    return t;
  }
  // The id is set to 0 first, so that is what the script sees when there is no host.
  HRESULT Add(const std::string& function, int32_t interval, int32_t* id) {
    *id = 0;
    return guard([&] {
      if (host()) *id = host()->Timers().Add(function, interval);
    });
  }
  HRESULT Delete(int32_t id) {
    return guard([&] {
      if (host()) host()->Timers().Delete(id);
    });
  }
};

// --- debugging --------------------------------------------------------------

using ITVRDebug = velmora::DispatchInterface<guids::IID_ITVRDebug>;

// The script's "debug" global in debug runs. TraceLine notes which function is running, which the
// host keeps as the script location; the line number is accepted but not used.
class TTVRDebugImpl final : public AutoObject<TTVRDebugImpl, ITVRDebug, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRDebug;
  using AutoObject::AutoObject;
  static const DispatchTable<TTVRDebugImpl>& table() {
    static const auto t = newTable()
                              .method(1, "TraceLine", &TTVRDebugImpl::TraceLine, {"FuncName", "Line"});
    return t;
  }
  HRESULT TraceLine(const std::string& funcName, int32_t) {
    // Tracing must not disturb the script it follows, so every exception ends here and the call
    // still reports success.
    try {
      if (host()) host()->SetScriptLocation(funcName);
    } catch (...) {
    }
    return S_OK;
  }
};

using ITVRADebug = velmora::DispatchInterface<guids::IID_ITVRADebug>;

// Declared ahead because the list below holds pointers to objects of this class, while the class
// itself uses the list.
class TTVRADebugImpl;

namespace {

// The pointers hold no references: each object enters itself when made and leaves when destroyed.
// The mutex is recursive because events are sent with it held, and a handler may create or release
// a debug object on the same thread.
struct DebugList {
  std::recursive_mutex lock;
  std::vector<TTVRADebugImpl*> items;
};

DebugList& debugList() {
  // A normal static could be destroyed at exit before the last debug object, whose destructor
  // still needs the list and its lock.
  static DebugList* list = new DebugList();  // lives to the end of the process
  return *list;
}

}  // namespace

// A modal loop runs: a script's form or message box (the script call is still
// on the stack), or any other modal window.
bool InModalLoop() {
  TScriptHost* h = host();
  // The first test is true during any script call, even if no box is open, so a start or stop
  // requested by a script itself is also put off until that script has returned.
  return (h && h->InScriptCall()) || QApplication::activeModalWidget() != nullptr;
}

// Runs `work` once no modal loop runs, holding `keep` meanwhile; posted, so a
// debugging host's call that arrives inside a modal loop never runs inside it.
void RunAfterModalLoops(ComPtr<IUnknown> keep, std::function<void()> work) {
  // With nothing running, the work is posted for the next turn of the event loop; otherwise the
  // test is repeated every 20 ms. If a box closes after 50 ms, the checks at 20 and 40 ms re-arm
  // the timer and the one at about 60 ms runs the work. Reference and work move on to each new
  // timer, so the object stays alive throughout. With qApp as context, nothing runs once the
  // application object is gone.
  QTimer::singleShot(InModalLoop() ? 20 : 0, qApp, [keep = std::move(keep), work = std::move(work)]() mutable {
    if (InModalLoop())
      RunAfterModalLoops(std::move(keep), std::move(work));
    else
      work();
  });
}

// The object an outside debugging program uses to start and stop documents in the viewer and to
// hear of script errors and of closing. It goes through the same host as everything else, so a
// start replaces what the viewer was running.
class TTVRADebugImpl final : public AutoObject<TTVRADebugImpl, ITVRADebug, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRADebug;
  explicit TTVRADebugImpl(IUnknown* outer) : AutoObject(outer), points_(identity()) {
    // The address of the point inside points_ is kept so that fire can reach it directly; it is
    // valid only as long as points_ is.
    events_ = &points_.add(guids::DIID_ITVRADebugEvents, 5);
    std::lock_guard<std::recursive_mutex> g(debugList().lock);
    debugList().items.push_back(this);
  }
  ~TTVRADebugImpl() override {
    {
      // The object leaves the list first, so that no new round of events can pick it up. The inner
      // block then releases the lock before the clients' sinks are let go.
      std::lock_guard<std::recursive_mutex> g(debugList().lock);
      auto& v = debugList().items;
      v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    events_->unadviseAll();
  }
  void* queryExtra(const IID& iid) {
    return iid == IConnectionPointContainer::kIID ? static_cast<IConnectionPointContainer*>(&points_) : nullptr;
  }
  static const DispatchTable<TTVRADebugImpl>& table() {
    using D = TTVRADebugImpl;
    static const auto t = newTable()
                              .method(1, "StartProgramm", &D::StartProgramm, {"FileName"})
                              .method(2, "StopProgramm", &D::StopProgramm);
    return t;
  }
  HRESULT StartProgramm(const std::string& fileName) {
    // The caller gets S_OK at once, before anything has started, and cannot learn the later
    // outcome. The reference passed along keeps this object alive for the captured pointer, and
    // the name is copied because the caller's string may be gone by then.
    if (InModalLoop()) {
      RunAfterModalLoops(ComPtr<IUnknown>(identity()), [this, fileName] { StartProgramm(fileName); });
      return S_OK;
    }
    return guard([&] {
      TScriptHost* h = host();
      // Only names of existing files: never an address to download.
      const QString path = QString::fromStdU16String(text::Cp1251ToUtf16(fileName));
      // A missing host, an empty name, a folder or a file that does not exist ends the call
      // without touching the running document.
      if (!h || fileName.empty() || !QFileInfo(path).isFile()) return;
      // The control takes the name as UTF-16, while the host below gets the original Windows-1251
      // bytes.
      controlCall(u"FileName", DISPATCH_PROPERTYPUT, {Variant::bstr(text::Cp1251ToUtf16(fileName))});
      if (QWidget* w = h->Window() ? h->Window()->Window() : nullptr) {
        w->repaint();
        w->show();
      }
      // The script data must be read before the scripts start, as menus, engine and functions are
      // all built from the viewer's copy. Starting first would run the scripts of the previous
      // document.
      h->LoadFromDocumentFile(fileName);
      h->StartScripts(true);
    });
  }
  // Stops by asking the main window to close, so the usual close query applies and may refuse. As
  // with a start, S_OK says only that the request was taken, not that the window has closed.
  HRESULT StopProgramm() {
    if (InModalLoop()) {
      RunAfterModalLoops(ComPtr<IUnknown>(identity()), [this] { StopProgramm(); });
      return S_OK;
    }
    if (QWidget* w = window() ? window()->Window() : nullptr) w->close();
    return S_OK;
  }
  void fire(DISPID id, std::initializer_list<Variant> args) { events_->fire(id, args); }

 private:
  ConnectionPointContainer points_;
  ConnectionPoint* events_ = nullptr;
};

bool DebugObjectsLive() {
  // The answer holds for the moment of the call; another thread may add or remove an object right
  // after the lock is released.
  std::lock_guard<std::recursive_mutex> g(debugList().lock);
  return !debugList().items.empty();
}

namespace {

// Each object of the list, held by a reference while its event runs.
template <class F>
void eachDebugObject(F&& f) {
  // Held for the whole round, handlers included, so other threads wait with making or destroying
  // debug objects until all events are sent.
  std::lock_guard<std::recursive_mutex> g(debugList().lock);
  std::vector<ComPtr<IDispatch>> snapshot;
  // A handler may add or remove objects, which would invalidate a loop over the list itself.
  // Objects added during the round get no event from it. The references are released before the
  // lock, so a destructor that runs then takes the mutex a second time on this thread.
  for (TTVRADebugImpl* d : debugList().items) snapshot.emplace_back(static_cast<IDispatch*>(d));
  // Goes back through the same base classes the pointer came from; only pointers taken from the
  // list may be cast this way.
  for (auto& d : snapshot) f(*static_cast<TTVRADebugImpl*>(static_cast<ITVRADebug*>(d.get())));
}

Bstr wide(const std::string& s) { return text::Cp1251ToUtf16(s); }

}  // namespace

void RaiseOnErrorOnDebugObjects(const script::ScriptError& e, const std::string& funcName) {
  // Handlers receive the arguments by position: source, description, text, line, column, function
  // name. The texts are converted from Windows-1251, and the order must stay as it is for existing
  // clients.
  eachDebugObject([&](TTVRADebugImpl& d) {
    d.fire(3, {Variant::bstr(wide(e.source)), Variant::bstr(wide(e.description)), Variant::bstr(wide(e.text)),
               Variant::i4(e.line), Variant::i4(e.column), Variant::bstr(wide(funcName))});
  });
}

void RaiseOnCloseOnDebugObjects() {
  eachDebugObject([](TTVRADebugImpl& d) { d.fire(2, {}); });
}

// --- menus ------------------------------------------------------------------

namespace {

// Built menus drop the items a script deleted.
void pruneBuilt() {
  // Call it after the deletion, not before: built actions are recognised as stale by their script
  // item being gone.
  if (host()) host()->PruneBuiltMenus();
}

// The item belongs to no menu yet. Ownership goes on to InsertItem, which destroys it if the index
// does not fit.
std::unique_ptr<TMapMenuItem> newItem(const std::string& name, const std::string& caption, const std::string& shortCut,
                                      const std::string& function) {
  auto item = std::make_unique<TMapMenuItem>(caption);
  item->Name = name;
  item->ShortCut = shortCut;
  item->Function = function;
  return item;
}

}  // namespace

using ITVRAMenus = velmora::DispatchInterface<guids::IID_ITVRAMenus>;
using ITVRAMenu = velmora::DispatchInterface<guids::IID_ITVRAMenu>;
using ITVRAMenuItem = velmora::DispatchInterface<guids::IID_ITVRAMenuItem>;

// The script's view of a set of menus. It may outlive that set, for example when another document
// is read, so each method asks the binding again and treats null as "no menus": reads give null
// and changes do nothing.
class TTVRAMenusImpl final : public AutoObject<TTVRAMenusImpl, ITVRAMenus, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRAMenus;
  using AutoObject::AutoObject;
  static const DispatchTable<TTVRAMenusImpl>& table() {
    using M = TTVRAMenusImpl;
    static const auto t = newTable()
                              .method(1, "_initialize_", &M::_initialize_, {"Menus"})
                              .get(2, "Menu", &M::get_Menu, {"Index"})
                              .get(3, "Count", &M::get_Count)
                              .method(4, "Add", &M::Add, {"Name"})
                              .method(5, "Delete", &M::Delete, {"Index"})
                              .method(6, "SetMainMenu", &M::SetMainMenu, {"Name"})
                              .method(7, "SetPopUpMenu", &M::SetPopUpMenu, {"Name"})
                              .method(8, "PopUp", &M::PopUp, {"X", "Y"});
    return t;
  }
  HRESULT _initialize_(int32_t v) { return b_.bind(v); }
  HRESULT get_Menu(int32_t index, ComPtr<IDispatch>* v) {
    TMapMenus* m = b_.engine();
    // An index for which GetItem finds no menu gives the script a null object, not an error.
    TMapMenu* menu = m ? m->GetItem(index) : nullptr;
    *v = menu ? MakeMenuObject(menu->Handle()) : ComPtr<IDispatch>();
    return S_OK;
  }
  HRESULT get_Count(int32_t* v) { return b_.count(v); }
  HRESULT Add(const std::string& name, int32_t* index) {
    *index = -1;
    TMapMenus* m = b_.engine();
    // Checked before anything is added, so a refused name leaves no nameless menu behind.
    // Add("File menu") gives -1 because of the space, and so does a second Add("File").
    if (!m || !IsValidNewName(*m, name)) return S_OK;
    return guard([&] {
      const int32_t i = m->Add();
      if (TMapMenu* menu = m->GetItem(i)) menu->name = name;
      *index = i;
    });
  }
  HRESULT Delete(int32_t index) {
    // Gives null for an index that names no menu as well as for an object whose menus are gone, so
    // one test covers both.
    TMapMenus* m = b_.at(index);
    if (!m) return S_OK;
    return guard([&] {
      m->Delete(index);
      pruneBuilt();
    });
  }
  HRESULT SetMainMenu(const std::string& name, VariantBool* r) { return setMenu(name, r, true); }
  HRESULT SetPopUpMenu(const std::string& name, VariantBool* r) { return setMenu(name, r, false); }
  HRESULT PopUp(int32_t x, int32_t y) {
    return guard([&] {
      if (host()) host()->PopUp(x, y);
    });
  }

 private:
  // Looks the menu up in the menus this object is bound to.
  HRESULT setMenu(const std::string& name, VariantBool* r, bool bar) {
    *r = boolOut(false);
    TMapMenus* m = b_.engine();
    TScriptHost* h = host();
    // The host finds menus by name in the viewer's own copy. An object bound to any other set must
    // get false here, or the name would bring up a menu of that copy instead of its own.
    if (!m || !h || m != h->ScriptData().menus.get()) return S_OK;
    return guard([&] { *r = boolOut(bar ? h->SetMainMenu(name) : h->SetPopUpMenu(name)); });
  }
  Bound<TMapMenus> b_;
};

// Items, Insert and Delete of TVRAMenu and TVRAMenuItem, on a list of items.
template <class Owner>
struct ItemList {
  // Makes a new object at every read, so two reads of the same item give different objects that
  // act on the same model item.
  static HRESULT item(Owner* o, int32_t index, ComPtr<IDispatch>* v) {
    TMapMenuItem* it = o ? o->GetItem(index) : nullptr;
    *v = it ? MakeMenuItemObject(it->Handle()) : ComPtr<IDispatch>();
    return S_OK;
  }
  static void insert(Owner* o, int32_t index, const std::string& name, const std::string& caption,
                     const std::string& shortCut, const std::string& function) {
    // An index equal to the count is allowed and appends: with two items, 0 to 2 are accepted.
    // Testing here avoids making an item only to drop it.
    if (!o || index < 0 || index > o->GetCount()) return;
    InsertItem(*o, index, newItem(name, caption, shortCut, function));
  }
  // o: the list when index names one of its items (Bound::at).
  static void remove(Owner* o, int32_t index) {
    if (!o) return;
    // Deleting an item takes its children with it; the pruning that follows then clears their
    // actions from the built menus.
    o->Delete(index);
    pruneBuilt();
  }
};

// One menu, bound by handle. Items of its top level are reached here; deeper ones through the item
// objects, which share the same list code.
class TTVRAMenuImpl final : public AutoObject<TTVRAMenuImpl, ITVRAMenu, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRAMenu;
  using AutoObject::AutoObject;
  using L = ItemList<TMapMenu>;
  static const DispatchTable<TTVRAMenuImpl>& table() {
    using M = TTVRAMenuImpl;
    static const auto t = newTable()
                              .method(1, "_initialize_", &M::_initialize_, {"Menu"})
                              .get(2, "Name", &M::get_Name)
                              .put(2, "Name", &M::put_Name)
                              .get(3, "Items", &M::get_Items, {"Index"})
                              .get(4, "Count", &M::get_Count)
                              .method(5, "Insert", &M::Insert, {"Index", "Name", "Caption", "ShortCut", "Function"})
                              .method(6, "Delete", &M::Delete, {"Index"});
    return t;
  }
  HRESULT _initialize_(int32_t v) { return b_.bind(v); }
  HRESULT get_Name(std::string* v) { return b_.getText(v, &TMapMenu::name); }
  HRESULT put_Name(const std::string& v) { return b_.putText(v, &TMapMenu::name); }
  HRESULT get_Items(int32_t index, ComPtr<IDispatch>* v) { return L::item(b_.engine(), index, v); }
  HRESULT get_Count(int32_t* v) { return b_.count(v); }
  HRESULT Insert(int32_t index, const std::string& name, const std::string& caption, const std::string& shortCut,
                 const std::string& function) {
    // The binding is resolved inside the guarded call, at the moment of use; if the menu is gone,
    // the null owner makes the insert do nothing.
    return guard([&] { L::insert(b_.engine(), index, name, caption, shortCut, function); });
  }
  HRESULT Delete(int32_t index) {
    return guard([&] { L::remove(b_.at(index), index); });
  }

 private:
  Bound<TMapMenu> b_;
};

// One menu item, which is also a list of its own child items, so scripts can build submenus to any
// depth with the same Insert and Delete as on a menu.
class TTVRAMenuItemImpl final : public AutoObject<TTVRAMenuItemImpl, ITVRAMenuItem, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRAMenuItem;
  using AutoObject::AutoObject;
  using L = ItemList<TMapMenuItem>;
  static const DispatchTable<TTVRAMenuItemImpl>& table() {
    using M = TTVRAMenuItemImpl;
    static const auto t = newTable()
                              .method(1, "_initialize_", &M::_initialize_, {"MenuItem"})
                              .get(2, "Items", &M::get_Items, {"Index"})
                              .get(3, "Count", &M::get_Count)
                              .method(4, "Insert", &M::Insert, {"Index", "Name", "Caption", "ShortCut", "Function"})
                              .method(5, "Delete", &M::Delete, {"Index"})
                              .get(6, "Caption", &M::get_Caption)
                              .put(6, "Caption", &M::put_Caption)
                              .get(7, "ShortCut", &M::get_ShortCut)
                              .put(7, "ShortCut", &M::put_ShortCut)
                              .get(8, "Function", &M::get_Function)
                              .put(8, "Function", &M::put_Function)
                              .get(9, "Name", &M::get_Name)
                              .put(9, "Name", &M::put_Name);
    return t;
  }
  HRESULT _initialize_(int32_t v) { return b_.bind(v); }
  HRESULT get_Items(int32_t index, ComPtr<IDispatch>* v) { return L::item(b_.engine(), index, v); }
  HRESULT get_Count(int32_t* v) { return b_.count(v); }
  HRESULT Insert(int32_t index, const std::string& name, const std::string& caption, const std::string& shortCut,
                 const std::string& function) {
    return guard([&] { L::insert(b_.engine(), index, name, caption, shortCut, function); });
  }
  HRESULT Delete(int32_t index) {
    // The binding checks the index and hands over null when no child has it, so remove needs only
    // a null test.
    return guard([&] { L::remove(b_.at(index), index); });
  }
  HRESULT get_Caption(std::string* v) { return b_.getText(v, &TMapMenuItem::Caption); }
  // Changes the script item only. A built action got its own copy of the caption when the menu was
  // built, so the new text appears on it with the next build.
  HRESULT put_Caption(const std::string& v) { return b_.putText(v, &TMapMenuItem::Caption); }
  HRESULT get_ShortCut(std::string* v) { return b_.getText(v, &TMapMenuItem::ShortCut); }
  HRESULT put_ShortCut(const std::string& v) { return b_.putText(v, &TMapMenuItem::ShortCut); }
  HRESULT get_Function(std::string* v) { return b_.getText(v, &TMapMenuItem::Function); }
  // Unlike a caption, this also counts for menus already built: their actions hold only the
  // handle, and the function name is read from the item at the click.
  HRESULT put_Function(const std::string& v) { return b_.putText(v, &TMapMenuItem::Function); }
  HRESULT get_Name(std::string* v) { return b_.getText(v, &TMapMenuItem::Name); }
  HRESULT put_Name(const std::string& v) { return b_.putText(v, &TMapMenuItem::Name); }

 private:
  Bound<TMapMenuItem> b_;
};

// --- factories --------------------------------------------------------------

HRESULT CreateApplicationObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRApplicationImpl>(o, i, out); }
// The Create functions take an outer object for aggregation and the interface wanted. Menu objects
// made this way are not bound yet: the caller has to pass a handle to _initialize_ before they are
// of use.
HRESULT CreateTimersObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRATimersImpl>(o, i, out); }
HRESULT CreateHostDebugObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRADebugImpl>(o, i, out); }
HRESULT CreateDebugObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRDebugImpl>(o, i, out); }
HRESULT CreateMenusObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRAMenusImpl>(o, i, out); }
HRESULT CreateMenuObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRAMenuImpl>(o, i, out); }
HRESULT CreateMenuItemObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRAMenuItemImpl>(o, i, out); }

// The next four objects need no binding, since they find the host or the debug list by themselves.
ComPtr<IDispatch> MakeApplicationObject() { return MakeObject<TTVRApplicationImpl>(); }
ComPtr<IDispatch> MakeDebugObject() { return MakeObject<TTVRDebugImpl>(); }
ComPtr<IDispatch> MakeHostDebugObject() { return MakeObject<TTVRADebugImpl>(); }
ComPtr<IDispatch> MakeTimersObject() { return MakeObject<TTVRATimersImpl>(); }
// These three are tied to the handle before they are returned, so scripts get a menu object ready
// for use.
ComPtr<IDispatch> MakeMenusObject(uint32_t handle) { return MakeBoundObject<TTVRAMenusImpl>(handle); }
ComPtr<IDispatch> MakeMenuObject(uint32_t handle) { return MakeBoundObject<TTVRAMenuImpl>(handle); }
ComPtr<IDispatch> MakeMenuItemObject(uint32_t handle) { return MakeBoundObject<TTVRAMenuItemImpl>(handle); }

}  // namespace viewer
