/*
 * Implements the COM object that owns one map view widget and presents it to a container. Client
 * calls arrive through the dispatch table or an interface handed out by queryExtra, check that the
 * view still exists, then act on it. Events run the other way: the view's closures reach the
 * object through a shared bridge, the event methods wrap their arguments as COM objects, and
 * fireEvent passes them to the connected sinks. A host may destroy the view before the object
 * goes, and a client may release the object inside an event, so both are reached through pointers
 * that become null.
 */
#include "ActiveX/control/TovVelmoraXImpl.h"

#include <QApplication>
#include <algorithm>
#include <limits>

#include "ActiveX/control/SettingsStream.h"
#include "ActiveX/control/TVREventsInfo.h"
#include "control/EditorWindows.h"
#include "control/TovVelmora.h"
#include "model/comms/Comm.h"
#include "model/file/Document.h"
#include "model/objects/MapObject.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/base/Saturate.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageService.h"

namespace tvrx {

// What the view's event closures reach the COM object through. The closures
// hold it, so it outlives the object; `owner` is emptied when the object goes,
// and `depth` tells the object it is being destroyed from inside an event.
struct TovVelmoraXBridge {
  // A plain pointer, not a counted one: the object owns the view and the view's closures hold the
  // bridge, so a reference from here would close a ring and neither would ever be freed.
  TTovVelmoraXImpl* owner = nullptr;
  // A count, not a flag, because a handler can cause another event: it then runs 0, 1, 2, 1, 0,
  // and the object still counts as inside an event when the inner one ends.
  int depth = 0;
};

namespace {

// These ids are passed to the property sinks by askedPut and must equal the ids in table(), where
// 3, 4 and 15 are written as literals. If they drift apart, sinks are told about another property.
constexpr com::DISPID kFileName = 3;
constexpr com::DISPID kDoubleBuffered = 4;
// The standard id for an Enabled property, which is why it is negative and outside the control's
// own run of 1 to 21.
constexpr com::DISPID kEnabled = -514;
constexpr com::DISPID kVisible = 15;

constexpr com::IID IID_IPersist = com::Guid::fromString("0000010C-0000-0000-C000-000000000046");

// True goes out as 1, not as the customary -1, so a caller has to test for non-zero.
com::VariantBool flag01(bool b) { return com::VariantBool(b ? 1 : 0); }
// Only the low eight bits count: -1 (0xFFFF) gives 255, while 256 (0x0100) gives 0 and so reads as
// false. Setters that test v.value directly would take 256 as true.
uint8_t lowByte(com::VariantBool v) { return static_cast<uint8_t>(static_cast<uint16_t>(v.value) & 0xFF); }

// Holds a reference on the object for the length of a call that runs client
// code, so a client that releases its last reference meanwhile does not pull
// the object away under the call.
class KeepAlive {
 public:
  // The pointer must not be null. Declare the guard before other locals, so that it is destroyed
  // after them: its Release may be the last one and run the object's destructor.
  explicit KeepAlive(com::IUnknown* u) : u_(u) { u_->AddRef(); }
  // A copy would release twice for a single AddRef.
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  ~KeepAlive() { u_->Release(); }

 private:
  com::IUnknown* u_;
};

}  // namespace

TTovVelmoraXImpl::TTovVelmoraXImpl(com::IUnknown* outer)
    : Wrapper(outer), bridge_(std::make_shared<TovVelmoraXBridge>()), points_(identity()) {
  // events_ and notify_ point at entries inside points_ and are not owned separately; fireEvent
  // and askedPut use them without a null check, so both must be set here.
  events_ = &points_.add(guids::DIID_ITovVelmoraXEvents, kMaxEventSinks);
  notify_ = &points_.add(IPropertyNotifySink::kIID);
  bridge_->owner = this;
  // The module-wide editor windows are the real ones in every control of
  // this library; the first control makes them.
  static const bool editors = (InstallEditorWindows(), true);
  (void)editors;
  // Owned by this object (the destructor deletes it); a QPointer, because a
  // host that embeds the window may destroy it with its own parent first.
  control_ = std::make_unique<TTovVelmora>(nullptr).release();
  // Comes last because the closures it installs need both the bridge and the view.
  InitializeControl();
}

TTovVelmoraXImpl::~TTovVelmoraXImpl() {
  // Done before anything else, so that an event raised by the view from here on finds no owner and
  // is dropped.
  bridge_->owner = nullptr;
  TTovVelmora* c = control_.data();
  // The host has already destroyed the window, so there is nothing left to delete.
  if (!c) return;
  // Reached when a client drops its last reference in a handler: the Release at the end of
  // fireEvent's inner block then runs this destructor while depth is still 1 or more.
  if (bridge_->depth > 0) {
    // Released from inside one of the view's own events: the view is still
    // running its handler, so it goes once that has returned. Its closures
    // stay in place and find no owner. Its code is this library's, so the
    // library stays locked (no unload) until the window is really gone.
    module().lock();
    // Captures nothing, since this object is long gone when the signal comes. It balances the lock
    // above exactly once, as a QObject is destroyed once.
    QObject::connect(c, &QObject::destroyed, [] { module().unlock(); });
    c->deleteLater();
    return;
  }
  // Outside an event the view is deleted at once. With the handlers cleared first, nothing it does
  // while being torn down can call a closure.
  c->OnMapMove = nullptr;
  c->OnMapMouseMove = nullptr;
  c->OnMapMouseDown = nullptr;
  c->OnMapObjectClick = nullptr;
  c->OnCommObjectClick = nullptr;
  // Deletes the view when the scope ends.
  std::unique_ptr<TTovVelmora> dying(c);
}

com::HRESULT TTovVelmoraXImpl::create(com::IUnknown* outer, const com::IID& iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  // Qt widgets need a QApplication. The cast gives null both when there is no application object
  // and when it is only a QCoreApplication, and creation is then refused before a widget is made.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return com::E_UNEXPECTED;
  return createInstance<TTovVelmoraXImpl>(outer, iid, out);
}

void TTovVelmoraXImpl::InitializeControl() {
  TTovVelmora& c = *control_;
  // A local copy for the closures to capture by value. Capturing this instead would leave them
  // with a dangling pointer when the view outlives the object through deleteLater.
  std::shared_ptr<TovVelmoraXBridge> b = bridge_;
  // Each closure holds the bridge and reaches the object only while it lives.
  c.OnMapMove = [b](TTovVelmora*, TMapPage* page) {
    if (b->owner) b->owner->MapMoveEvent(page);
  };
  c.OnMapMouseMove = [b](TTovVelmora*, TShiftState shift, int x, int y) {
    if (b->owner) b->owner->MapMouseMoveEvent(shift, x, y);
  };
  c.OnMapMouseDown = [b](TTovVelmora*, TMouseButton button, TShiftState shift, int x, int y) {
    if (b->owner) b->owner->MapMouseDownEvent(button, shift, x, y);
  };
  c.OnMapObjectClick = [b](TTovVelmora*, TMouseButton button, TShiftState shift, TMapObject* o) {
    if (b->owner) b->owner->MapObjectClickEvent(button, shift, o);
  };
  c.OnCommObjectClick = [b](TTovVelmora*, TMouseButton button, TShiftState shift, TMapComm* line) {
    if (b->owner) b->owner->CommObjectClickEvent(button, shift, line);
  };
  // OnMapMouseUp stays unassigned: no event reports a release.
}

// Maps an interface id to the matching base of this object, or null when it is not one of these.
// Each cast matters: with several bases, every interface has its own address, and a bare this
// turned into void* would give callers the wrong function table.
void* TTovVelmoraXImpl::queryExtra(const com::IID& iid) {
  if (iid == IViewObjectEx::kIID || iid == IViewObject2::kIID || iid == IViewObject::kIID)
    return static_cast<IViewObjectEx*>(this);
  // IOleWindow is a base of both in-place interfaces, so a direct cast to it would be ambiguous.
  // It is answered through IOleInPlaceObject, the same way each time.
  if (iid == IOleInPlaceObject::kIID || iid == IOleWindow::kIID) return static_cast<IOleInPlaceObject*>(this);
  if (iid == IOleInPlaceActiveObject::kIID) return static_cast<IOleInPlaceActiveObject*>(this);
  if (iid == IOleControl::kIID) return static_cast<IOleControl*>(this);
  if (iid == IOleObject::kIID) return static_cast<IOleObject*>(this);
  if (iid == IQuickActivate::kIID) return static_cast<IQuickActivate*>(this);
  if (iid == IPersistStorage::kIID) return static_cast<IPersistStorage*>(this);
  if (iid == IPersistStreamInit::kIID || iid == IID_IPersist) return static_cast<IPersistStreamInit*>(this);
  // Served by the points_ member, not by a base of this class.
  if (iid == com::IConnectionPointContainer::kIID) return static_cast<com::IConnectionPointContainer*>(&points_);
  if (iid == IProvideClassInfo::kIID || iid == IProvideClassInfo2::kIID) return static_cast<IProvideClassInfo2*>(this);
  if (iid == ISupportErrorInfo::kIID) return static_cast<ISupportErrorInfo*>(this);
  if (iid == ISpecifyPropertyPages::kIID) return static_cast<ISpecifyPropertyPages*>(this);
  if (iid == IDataObject::kIID) return static_cast<IDataObject*>(this);
  if (iid == ISimpleFrameSite::kIID) return static_cast<ISimpleFrameSite*>(this);
  if (iid == ITovVelmoraXWidget::kIID) return static_cast<ITovVelmoraXWidget*>(this);
  if (iid == ITovVelmoraXServices::kIID) return static_cast<ITovVelmoraXServices*>(this);
  return nullptr;
}

// --- events --------------------------------------------------------------

void TTovVelmoraXImpl::fireEvent(com::DISPID id, std::initializer_list<com::Variant> args) {
  // A copy on the stack keeps the bridge alive for the final decrement, even if the object and its
  // own bridge_ are gone by then.
  std::shared_ptr<TovVelmoraXBridge> b = bridge_;
  // Raised before the guard below is made and lowered after it is released, so a destructor run by
  // that release sees a depth above zero and defers deleting the view.
  ++b->depth;
  {
    KeepAlive keep(identity());
    events_->fire(id, args);
  }
  // `this` may be gone here.
  --b->depth;
}

void TTovVelmoraXImpl::MapMoveEvent(TMapPage* page) {
  if (!page) return;
  com::ComPtr<com::IDispatch> p;
  // When the page cannot be wrapped, the event is dropped without a report. p stays in scope until
  // fireEvent returns, so the wrapped page lasts for the whole call.
  if (com::FAILED(makeChild(guids::CLSID_TVRPage, page->Handle(), &p)) || !p) return;
  fireEvent(events::OnMapMove, {com::Variant::dispatch(p.get())});
}

void TTovVelmoraXImpl::MapMouseMoveEvent(TShiftState shift, int x, int y) {
  com::ComPtr<com::IDispatch> info = makeEventsInfo(shift);
  if (!info) return;
  fireEvent(events::OnMouseMove, {com::Variant::dispatch(info.get()), com::Variant::i4(x), com::Variant::i4(y)});
}

void TTovVelmoraXImpl::MapMouseDownEvent(TMouseButton, TShiftState shift, int x, int y) {
  // The press's shift state as it comes; the button is not added.
  com::ComPtr<com::IDispatch> info = makeEventsInfo(shift);
  if (!info) return;
  fireEvent(events::OnMouseDown, {com::Variant::dispatch(info.get()), com::Variant::i4(x), com::Variant::i4(y)});
}

namespace {
// A click comes from a release, whose shift state no longer holds the button.
TShiftState withButton(TShiftState shift, TMouseButton button) {
  // Adds the button that was released, so a left click with no keys held arrives as ssLeft. A
  // button outside these three leaves the shift state as it came.
  switch (button) {
    case mbLeft: return shift | ssLeft;
    case mbRight: return shift | ssRight;
    case mbMiddle: return shift | ssMiddle;
  }
  return shift;
}
}  // namespace

void TTovVelmoraXImpl::MapObjectClickEvent(TMouseButton button, TShiftState shift, TMapObject* object) {
  if (!object) return;
  // Unlike the mouse-down event, the button is merged in here, because a client gets no separate
  // button argument.
  com::ComPtr<com::IDispatch> info = makeEventsInfo(withButton(shift, button));
  if (!info) return;
  com::ComPtr<com::IDispatch> o;
  if (com::FAILED(makeChild(guids::CLSID_TVRMapObject, object->Handle(), &o)) || !o) return;
  fireEvent(events::OnMapObjectClick, {com::Variant::dispatch(info.get()), com::Variant::dispatch(o.get())});
}

void TTovVelmoraXImpl::CommObjectClickEvent(TMouseButton button, TShiftState shift, TMapComm* line) {
  if (!line) return;
  com::ComPtr<com::IDispatch> info = makeEventsInfo(withButton(shift, button));
  if (!info) return;
  com::ComPtr<com::IDispatch> o;
  if (com::FAILED(makeChild(guids::CLSID_TVRCommObject, line->Handle(), &o)) || !o) return;
  fireEvent(events::OnCommObjectClick, {com::Variant::dispatch(info.get()), com::Variant::dispatch(o.get())});
}

// --- property-change notification ----------------------------------------

template <class F>
com::HRESULT TTovVelmoraXImpl::askedPut(com::DISPID id, F&& change) {
  // Sinks are client code and may release the object; the guard keeps it, and notify_ with it,
  // until the last sink has answered.
  KeepAlive keep(identity());
  for (const com::ComPtr<com::IUnknown>& s : notify_->sinks()) {
    com::ComPtr<IPropertyNotifySink> sink = s.as<IPropertyNotifySink>();
    // Failures and other answers count as consent.
    if (sink && sink->OnRequestEdit(id) == com::S_FALSE) return com::S_FALSE;
  }
  com::HRESULT r = guard(std::forward<F>(change));
  // A failed change is not announced.
  if (com::FAILED(r)) return r;
  for (const com::ComPtr<com::IUnknown>& s : notify_->sinks())
    if (com::ComPtr<IPropertyNotifySink> sink = s.as<IPropertyNotifySink>()) sink->OnChanged(id);
  return com::S_OK;
}

// --- members ---------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::Paint() {
  // The view is null once the host has destroyed the window, so the members that need it look it
  // up on each call and answer E_UNEXPECTED when it is gone.
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] { c->Paint(); });
}

com::HRESULT TTovVelmoraXImpl::Navigate() {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] { c->Navigate(); });
}

com::HRESULT TTovVelmoraXImpl::get_FileName(std::string* v) {
  if (!v) return com::E_POINTER;
  // Cleared before the view is looked up, so a caller never reads an old name after a failure.
  v->clear();
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] { *v = c->get_FileName(); });
}

com::HRESULT TTovVelmoraXImpl::put_FileName(std::string v) {
  // Checked before the sinks are asked, so they are not consulted about a change that has no
  // window to apply to.
  if (!control()) return com::E_UNEXPECTED;
  return askedPut(kFileName, [&] {
    // A sink may have destroyed the window while it was asked.
    if (TTovVelmora* c = control()) c->set_FileName(v);
  });
}

com::HRESULT TTovVelmoraXImpl::get_DoubleBuffered(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(doubleBuffered_ != 0);
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::put_DoubleBuffered(com::VariantBool v) {
  // The view always paints through its back buffer; the flag is kept for
  // hosts that read it back.
  return askedPut(kDoubleBuffered, [&] { doubleBuffered_ = v.value != 0 ? 1 : 0; });
}

com::HRESULT TTovVelmoraXImpl::get_AlignDisabled(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(false);  // alignment of children is never suspended: there are none
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::get_VisibleDockClientCount(int32_t* v) {
  if (!v) return com::E_POINTER;
  *v = 0;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::DrawTextBiDiModeFlagsReadingOnly(int32_t* v) {
  if (!v) return com::E_POINTER;
  *v = 0;  // left-to-right reading: no right-to-left text flag
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::get_Enabled(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(false);
  // Qt reports a widget as disabled while any of its parents is, so this can read false after a
  // client has set true.
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  *v = flag01(c->isEnabled());
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::put_Enabled(com::VariantBool v) {
  if (!control()) return com::E_UNEXPECTED;
  return askedPut(kEnabled, [&] {
    if (TTovVelmora* c = control()) c->setEnabled(v.value != 0);
  });
}

com::HRESULT TTovVelmoraXImpl::InitiateAction() { return com::S_OK; }  // no action is linked

com::HRESULT TTovVelmoraXImpl::IsRightToLeft(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(false);
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::UseRightToLeftReading(com::VariantBool* v) { return IsRightToLeft(v); }
com::HRESULT TTovVelmoraXImpl::UseRightToLeftScrollBar(com::VariantBool* v) { return IsRightToLeft(v); }

// Reports the stored flag, not whether the window is on screen, so it can be true before the
// control is embedded.
com::HRESULT TTovVelmoraXImpl::get_Visible(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(visible_ != 0);
  return com::S_OK;
}

// Needs no window, unlike put_Enabled: the flag is kept even when there is none to show or hide.
com::HRESULT TTovVelmoraXImpl::put_Visible(com::VariantBool v) {
  return askedPut(kVisible, [&] {
    visible_ = v.value != 0 ? 1 : 0;
    // A window that is not embedded yet is shown by its host when it embeds
    // it; showing it here would open a window of its own.
    if (TTovVelmora* c = control(); c && c->parentWidget()) c->setVisible(visible_ != 0);
  });
}

com::HRESULT TTovVelmoraXImpl::SetSubComponent(com::VariantBool v) {
  // Only remembered; the change is made without asking or telling the property sinks.
  subComponent_ = v.value != 0 ? 1 : 0;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::get_Document(com::ComPtr<com::IDispatch>* v) {
  if (!v) return com::E_POINTER;
  v->reset();
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  // The client gets a COM object made from the document's handle, not the document itself.
  return makeChild(guids::CLSID_TVRDocument, c->Document().Handle(), v);
}

com::HRESULT TTovVelmoraXImpl::get_LayersEdit(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(false);
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] { *v = flag01(c->get_LayersEdit()); });
}

com::HRESULT TTovVelmoraXImpl::put_LayersEdit(com::VariantBool v) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  // Set directly, without askedPut, so property sinks are neither asked nor told. Only the low
  // byte decides.
  return guard([&] { c->set_LayersEdit(lowByte(v) != 0); });
}

com::HRESULT TTovVelmoraXImpl::get_FindDialogVisible(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  *v = flag01(false);
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] { *v = flag01(c->get_FindDialog()); });
}

com::HRESULT TTovVelmoraXImpl::ShowFindDialog() {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] { c->ShowFindDialog(); });
}

com::HRESULT TTovVelmoraXImpl::MoveMapTo(float Latitude, float Longitude) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  // Moves the page offset half a view back from the wanted point on both axes, which puts that
  // point in the middle. With no current page or a scale of zero or less it changes nothing and
  // skips the repaint.
  return guard([&] {
    TMapPage* page = c->Document().Pages().GetCurrentPage();
    if (!page) return;
    int64_t s = page->GetScale();
    if (s <= 0) return;  // no view to centre at a scale of nothing
    GeoPoint p = page->GeoToMap(Latitude, Longitude);
    // Integer halves and divisions toward zero, in this order.
    int64_t w = c->width(), h = c->height();
    // Half the view in pixels times 100 over the scale gives map units. A width of 801 at scale
    // 300 gives 400 * 100 / 300 = 133; halving after multiplying would start from 40050 instead of
    // 40000. The sum is done in 64 bits and limited to 32 only at the end.
    page->SetOffset(Saturate32(p.x - ((w / 2) * 100) / s), Saturate32(p.y - ((h / 2) * 100) / s));
    c->Paint();
  });
}

com::HRESULT TTovVelmoraXImpl::get_CommStateSelector(com::VariantBool* v) {
  if (!v) return com::E_POINTER;
  TTovVelmora* c = control();
  *v = com::VariantBool(static_cast<int16_t>(c ? c->CommStateSelector : 0));
  // With no window the value is set to 0 and the call still fails, so the 0 is not to be taken for
  // a real state.
  return c ? com::S_OK : com::E_UNEXPECTED;
}

com::HRESULT TTovVelmoraXImpl::put_CommStateSelector(com::VariantBool v) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  // Stores the number, not just true or false: -1 is handed over as 255.
  c->CommStateSelector = lowByte(v);
  return com::S_OK;
}

// --- persistence -----------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::failure(const std::exception& e, const com::IID& iid) {
  return raiseError(e.what(), kCLSID, iid);
}

com::HRESULT TTovVelmoraXImpl::GetClassID(com::CLSID* clsid) {
  if (!clsid) return com::E_POINTER;
  *clsid = kCLSID;
  return com::S_OK;
}

// The settings are not tracked for changes: a container always saves.
com::HRESULT TTovVelmoraXImpl::IsDirty() { return com::S_OK; }

com::HRESULT TTovVelmoraXImpl::Load(IByteStream* stream) {
  if (!stream) return com::E_POINTER;
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  // Reading calls the host's stream, which is client code and may release this object.
  KeepAlive keep(identity());
  try {
    ReadSettings(
        [stream](void* buf, size_t n) {
          uint32_t done = 0;
          // Limited before the cast, because the stream counts in 32 bits: a request of 4294967301
          // bytes would otherwise wrap to 5.
          uint32_t want = static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
          // A failed read is reported to ReadSettings as zero bytes. Written as size_t{0} because
          // both returns of the lambda must have the same type.
          if (com::FAILED(stream->Read(buf, want, &done))) return size_t{0};
          // A stream that claims more than it was asked for is not believed: 20 reported for a
          // request of 16 counts as 16.
          return static_cast<size_t>(std::min(done, want));
        },
        *c);
    return com::S_OK;
  } catch (const std::exception& e) {
    return failure(e, com::Guid{});
  } catch (...) {
    return raiseError(std::string(), kCLSID, com::Guid{});
  }
}

com::HRESULT TTovVelmoraXImpl::Save(IByteStream* stream, bool) {
  if (!stream) return com::E_POINTER;
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  try {
    // The settings are built in full before the first write, so an exception while building them
    // leaves the stream untouched.
    std::vector<uint8_t> bytes = WriteSettings(*c);
    // In writes of at most 4096 bytes, so a host's stream never takes the whole settings at once.
    for (size_t at = 0; at < bytes.size(); at += 4096) {
      // The last block is the remainder: 10000 bytes go out as 4096, 4096 and 1808.
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(4096, bytes.size() - at));
      uint32_t done = 0;
      com::HRESULT r = stream->Write(bytes.data() + at, n, &done);
      if (com::FAILED(r)) return r;
      // A short write that reports success still fails the save and is not retried. Blocks written
      // earlier stay in the stream.
      if (done != n) return com::E_FAIL;
    }
    return com::S_OK;
  } catch (const std::exception& e) {
    return failure(e, com::Guid{});
  } catch (...) {
    return raiseError(std::string(), kCLSID, com::Guid{});
  }
}

// Builds the settings just as Save does and counts them, so the answer is the exact size at this
// moment, at the cost of a full build. On an exception the size stays 0.
com::HRESULT TTovVelmoraXImpl::GetSizeMax(uint64_t* size) {
  if (!size) return com::E_POINTER;
  *size = 0;
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  try {
    *size = WriteSettings(*c).size();
    return com::S_OK;
  } catch (const std::exception& e) {
    return failure(e, com::Guid{});
  }
}

// Changes nothing: the view keeps the state it already has.
com::HRESULT TTovVelmoraXImpl::InitNew() { return com::S_OK; }

// --- class information, errors, pages, widget ------------------------------

com::HRESULT TTovVelmoraXImpl::GetClassInfo(com::ITypeInfo** out) {
  // Describes the interface with its hidden marks. The caller receives the reference through
  // detach and must release it.
  if (!out) return com::E_POINTER;
  *out = makeTypeInfo(describeInterface()).detach();
  return *out ? com::S_OK : com::E_OUTOFMEMORY;
}

com::HRESULT TTovVelmoraXImpl::GetGUID(uint32_t kind, com::Guid* guid) {
  if (!guid) return com::E_POINTER;
  *guid = com::Guid{};
  // The events interface is the only kind answered; for any other the id is left zeroed.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return com::E_INVALIDARG;
  *guid = guids::DIID_ITovVelmoraXEvents;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::InterfaceSupportsErrorInfo(const com::IID& iid) {
  // Kept by hand apart from queryExtra, so an interface added there is reported only if it is
  // listed here too. ITovVelmoraXWidget, for one, is answered there but gives S_FALSE here.
  const com::IID supported[] = {IViewObjectEx::kIID,          IViewObject2::kIID,
                                IViewObject::kIID,            IOleInPlaceObject::kIID,
                                IOleWindow::kIID,             IOleInPlaceActiveObject::kIID,
                                IOleControl::kIID,            IOleObject::kIID,
                                IQuickActivate::kIID,         IPersistStorage::kIID,
                                IPersistStreamInit::kIID,     ISpecifyPropertyPages::kIID,
                                IDataObject::kIID,            ISimpleFrameSite::kIID,
                                IProvideClassInfo::kIID,      IProvideClassInfo2::kIID,
                                com::IConnectionPointContainer::kIID, ISupportErrorInfo::kIID,
                                ITovVelmoraX::kIID,           com::IID_IDispatch};
  for (const com::IID& s : supported)
    if (s == iid) return com::S_OK;
  // S_FALSE is a success code, so callers must compare with S_OK.
  return com::S_FALSE;
}

com::HRESULT TTovVelmoraXImpl::GetPages(std::vector<com::CLSID>* pages) {
  if (!pages) return com::E_POINTER;
  // An empty list with S_OK tells the container that there are no property pages.
  pages->clear();
  return com::S_OK;
}

// The object keeps ownership: callers may embed the widget but must not delete it themselves, and
// get null once it has gone.
QWidget* TTovVelmoraXImpl::Widget() { return control_.data(); }

std::unique_ptr<ui::MessageService> TTovVelmoraXImpl::SetMessageService(std::unique_ptr<ui::MessageService> service) {
  // Ownership of the service moves into the ui module. The call names no control, so the service
  // is not tied to this object.
  return ui::SetMessageService(std::move(service));
}

std::unique_ptr<ui::DialogService> TTovVelmoraXImpl::SetDialogService(std::unique_ptr<ui::DialogService> service) {
  return ui::SetDialogService(std::move(service));
}

// --- type information --------------------------------------------------------

const com::DispatchTable<TTovVelmoraXImpl>& TTovVelmoraXImpl::table() {
  using T = TTovVelmoraXImpl;
  // Built once, on first use, and shared by all objects of the class. Clients may bind to the
  // numeric ids, so existing ones must not change; 1 to 21 are all taken, and a new member starts
  // at 22.
  static const auto t = newTable()
                            .method(1, "Paint", &T::Paint)
                            .method(2, "Navigate", &T::Navigate)
                            .get(3, "FileName", &T::get_FileName)
                            .put(3, "FileName", &T::put_FileName)
                            .get(4, "DoubleBuffered", &T::get_DoubleBuffered)
                            .put(4, "DoubleBuffered", &T::put_DoubleBuffered)
                            .get(5, "AlignDisabled", &T::get_AlignDisabled)
                            .get(6, "VisibleDockClientCount", &T::get_VisibleDockClientCount)
                            .method(8, "DrawTextBiDiModeFlagsReadingOnly", &T::DrawTextBiDiModeFlagsReadingOnly)
                            .get(kEnabled, "Enabled", &T::get_Enabled)
                            .put(kEnabled, "Enabled", &T::put_Enabled)
                            .method(9, "InitiateAction", &T::InitiateAction)
                            .method(10, "IsRightToLeft", &T::IsRightToLeft)
                            .method(13, "UseRightToLeftReading", &T::UseRightToLeftReading)
                            .method(14, "UseRightToLeftScrollBar", &T::UseRightToLeftScrollBar)
                            .get(15, "Visible", &T::get_Visible)
                            .put(15, "Visible", &T::put_Visible)
                            .method(17, "SetSubComponent", &T::SetSubComponent, {"IsSubComponent"})
                            .get(7, "Document", &T::get_Document)
                            .method(11, "LoadMapMarks", &T::LoadMapMarks, {"FileName"})
                            .method(12, "LoadCommMarks", &T::LoadCommMarks, {"FileName"})
                            .get(16, "LayersEdit", &T::get_LayersEdit)
                            .put(16, "LayersEdit", &T::put_LayersEdit)
                            .get(18, "FindDialogVisible", &T::get_FindDialogVisible)
                            .method(19, "ShowFindDialog", &T::ShowFindDialog)
                            .method(20, "MoveMapTo", &T::MoveMapTo, {"Latitude", "Longitude"})
                            .get(21, "CommStateSelector", &T::get_CommStateSelector)
                            .put(21, "CommStateSelector", &T::put_CommStateSelector);
  return t;
}

const com::InterfaceDesc& TTovVelmoraXImpl::describeInterface() {
  static const com::InterfaceDesc d = [] {
    // Works on a copy, so the marks affect only the type information and the table used for calls
    // stays as it is.
    com::InterfaceDesc desc = table().desc();
    // A property with a getter and a setter can have two entries under one id, so every entry is
    // tested. This hides DoubleBuffered, AlignDisabled, VisibleDockClientCount, Enabled and
    // Visible.
    for (com::MemberDesc& m : desc.members)
      if (m.id == 4 || m.id == 5 || m.id == 6 || m.id == kEnabled || m.id == 15) m.hidden = true;
    return desc;
  }();
  return d;
}

}  // namespace tvrx
