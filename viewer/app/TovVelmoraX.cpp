/*
 * Hosts the map control: creates it through COM, keeps its widget, and reaches its members by
 * dispatch id. Create connects a sink to the control's events interface, and the sink hands the
 * events it knows to the host's handlers. Release undoes this; it runs first in Create and again
 * in the destructor. Without a control the wrappers answer E_UNEXPECTED or an empty value.
 * GetDispatch and GetInt read properties of other automation objects by name.
 */
#include "viewer/app/TovVelmoraX.h"

#include "ActiveX/control/TovVelmoraXInterfaces.h"
#include "ActiveX/server/Guids.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Runtime.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageService.h"

namespace velmora {
namespace {

// The control's members and events as its type library numbers them.
constexpr com::DISPID kPaint = 1;
constexpr com::DISPID kFileName = 3;
constexpr com::DISPID kDocument = 7;
// Events are numbered apart from members: 1 is the paint method when sent to the control, but the
// map move when it arrives at the sink.
constexpr com::DISPID kOnMapMove = 1;
constexpr com::DISPID kOnMouseDown = 3;
constexpr com::DISPID kOnMapObjectClick = 4;
constexpr com::DISPID kOnCommObjectClick = 5;

// The control library keeps services of its own; the viewer's messages and
// dialogs, the control's included, go through the viewer's services.
class ForwardMessages final : public ui::MessageService {
 public:
  // The ui:: prefix matters in these forwarders: without it the name would find the method itself,
  // which would call itself without end.
  void ShowMessage(const std::string& text) override { ui::ShowMessage(text); }
  ui::BoxAnswer MessageBox(const ui::MessageBoxRequest& r) override { return ui::MessageBox(r); }
};

class ForwardDialogs final : public ui::DialogService {
 public:
  void ParamDialog(const std::string& caption, std::string& id, std::string& name) override {
    ui::ParamDialog(caption, id, name);
  }
  bool Question(const std::string& title, const std::string& text, const std::string& first,
                const std::string& second, ui::QuestionIcon icon) override {
    return ui::Question(title, text, first, second, icon);
  }
};

int32_t intArg(const com::Variant& v) {
  int32_t i = 0;
  v.deref().toI4(i);
  return i;
}

}  // namespace

// The events sink: answers the control's events interface and calls the
// host's handlers while the host is attached.
class TTovVelmoraX::Sink final : public com::ComObject<Sink, com::IDispatch> {
 public:
  explicit Sink(com::IUnknown* outer) : ComObject(outer) {}
  // A connection point commonly asks its sink for the events interface itself. That is a dispatch
  // interface, so the plain IDispatch pointer serves for it.
  void* queryExtra(const com::IID& iid) {
    return iid == tvrx::guids::DIID_ITovVelmoraXEvents ? static_cast<com::IDispatch*>(this) : nullptr;
  }
  com::HRESULT GetTypeInfoCount(unsigned* n) override {
    if (n) *n = 0;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr*, unsigned, com::LCID, com::DISPID*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t, com::DispParams* p, com::Variant*,
                      com::ExcepInfo*, unsigned*) override {
    // Whoever still holds a reference to the sink may call it after Release; such a late event
    // ends here and counts as handled.
    if (!host) return com::S_OK;
    // Without parameters n is 0, so the count tests below also keep arg from touching a null p.
    const unsigned n = p ? p->cArgs : 0;
    // Arguments arrive last first.
    auto arg = [&](unsigned i) -> const com::Variant& { return p->rgvarg[n - 1 - i].deref(); };
    switch (id) {
      case kOnMapMove:
        if (n >= 1 && host->OnMapMove) host->OnMapMove(arg(0).dispatchVal());
        break;
      case kOnMouseDown:
        // With n = 3, arg(0) reads rgvarg[2] and arg(2) reads rgvarg[0]. arg checks no bounds, so
        // the test of n has to come first; a handler that is not set is skipped.
        if (n >= 3 && host->OnMouseDown) host->OnMouseDown(arg(0).dispatchVal(), intArg(arg(1)), intArg(arg(2)));
        break;
      case kOnMapObjectClick:
        if (n >= 2 && host->OnMapObjectClick) host->OnMapObjectClick(arg(0).dispatchVal(), arg(1).dispatchVal());
        break;
      case kOnCommObjectClick:
        if (n >= 2 && host->OnCommObjectClick) host->OnCommObjectClick(arg(0).dispatchVal(), arg(1).dispatchVal());
        break;
      default:
        break;
    }
    return com::S_OK;
  }
  // Borrowed pointer, set by Create and cleared by Release, because the reference-counted sink can
  // outlive the host.
  TTovVelmoraX* host = nullptr;
};

TTovVelmoraX::~TTovVelmoraX() { Release(); }

com::HRESULT TTovVelmoraX::Create() {
  // A repeated Create starts from nothing, so the old control's events are disconnected before a
  // new control is made.
  Release();
  com::ComPtr<com::IDispatch> control;
  com::HRESULT r = com::CoCreateInstance(tvrx::guids::CLSID_TovVelmoraX, nullptr,
                                         com::CLSCTX_INPROC_SERVER | com::CLSCTX_LOCAL_SERVER, com::IID_IDispatch,
                                         control.putVoid());
  if (com::FAILED(r)) return r;
  if (!control) return com::E_UNEXPECTED;
  com::ComPtr<tvrx::ITovVelmoraXWidget> window = control.as<tvrx::ITovVelmoraXWidget>();
  // The members are filled only after this test, so a control without a widget leaves the host
  // empty.
  if (!window || !window->Widget()) return com::E_NOINTERFACE;
  control_ = control;
  widget_ = window->Widget();
  // The services interface is optional: a control that lacks it is still hosted, without the
  // forwarders.
  if (com::ComPtr<tvrx::ITovVelmoraXServices> services = control.as<tvrx::ITovVelmoraXServices>()) {
    services->SetMessageService(std::make_unique<ForwardMessages>());
    services->SetDialogService(std::make_unique<ForwardDialogs>());
  }

  com::ComPtr<com::IDispatch> sink;
  r = com::createObject<Sink>(nullptr, com::IID_IDispatch, sink.putVoid());
  if (com::FAILED(r)) return r;
  // sinkObject_ holds no reference of its own; it stays valid because sink_ keeps the object
  // alive, and Release clears both.
  sinkObject_ = static_cast<Sink*>(sink.get());
  sinkObject_->host = this;
  sink_ = com::ComPtr<com::IUnknown>(sink.get());
  com::ComPtr<com::IConnectionPointContainer> points = control_.as<com::IConnectionPointContainer>();
  com::ComPtr<com::IConnectionPoint> point;
  // Events are optional too: with no such connection point Create still succeeds, cookie_ stays 0
  // and no handler is called.
  if (points && com::SUCCEEDED(points->FindConnectionPoint(tvrx::guids::DIID_ITovVelmoraXEvents, point.put())) && point)
    point->Advise(sink_.get(), &cookie_);
  return com::S_OK;
}

void TTovVelmoraX::Release() {
  // Cut off first, so that an event fired while the steps below run no longer reaches the host's
  // handlers.
  if (sinkObject_) sinkObject_->host = nullptr;
  // A zero cookie means there is no connection to end. Because the cookie and the pointers are
  // cleared below, a second Release does nothing.
  if (control_ && cookie_) {
    com::ComPtr<com::IConnectionPointContainer> points = control_.as<com::IConnectionPointContainer>();
    com::ComPtr<com::IConnectionPoint> point;
    if (points && com::SUCCEEDED(points->FindConnectionPoint(tvrx::guids::DIID_ITovVelmoraXEvents, point.put())) &&
        point)
      point->Unadvise(cookie_);
  }
  cookie_ = 0;
  sink_.reset();
  sinkObject_ = nullptr;
  widget_ = nullptr;
  control_.reset();
}

com::HRESULT TTovVelmoraX::SetFileName(const std::string& utf8Path) {
  if (!control_) return com::E_UNEXPECTED;
  // The path goes from UTF-8 through code page 1251 to UTF-16, and FileName takes the same way
  // back. "Файл" is 8 bytes in UTF-8, 4 in the code page and 4 UTF-16 units; characters outside
  // the page do not pass unchanged.
  return com::invoke(control_.get(), kFileName, com::DISPATCH_PROPERTYPUT,
                     {com::Variant::bstr(text::Cp1251ToUtf16(text::Utf8ToCp1251(utf8Path)))});
}

std::string TTovVelmoraX::FileName() const {
  if (!control_) return {};
  com::Variant v;
  if (com::FAILED(com::invoke(control_.get(), kFileName, com::DISPATCH_PROPERTYGET, {}, &v))) return {};
  com::Bstr b;
  v.toBstr(b);
  return text::Cp1251ToUtf8(text::Utf16ToCp1251(b));
}

com::HRESULT TTovVelmoraX::Paint() {
  if (!control_) return com::E_UNEXPECTED;
  return com::invoke(control_.get(), kPaint, com::DISPATCH_METHOD, {});
}

com::ComPtr<com::IDispatch> TTovVelmoraX::Document() const {
  if (!control_) return {};
  com::Variant v;
  if (com::FAILED(com::invoke(control_.get(), kDocument, com::DISPATCH_PROPERTYGET, {}, &v))) return {};
  return com::ComPtr<com::IDispatch>(v.dispatchVal());
}

com::ComPtr<com::IDispatch> GetDispatch(com::IDispatch* d, std::u16string_view name) {
  // Null is accepted, so reads can be chained, as from a document to its pages to their count,
  // with a single test at the end.
  if (!d) return {};
  com::Variant v;
  if (com::FAILED(com::invokeByName(d, name, com::DISPATCH_PROPERTYGET, {}, &v))) return {};
  return com::ComPtr<com::IDispatch>(v.dispatchVal());
}

bool GetInt(com::IDispatch* d, std::u16string_view name, int32_t& value) {
  // Set before anything can fail, so a caller that ignores the result finds 0 for a null object or
  // a failed read.
  value = 0;
  if (!d) return false;
  com::Variant v;
  if (com::FAILED(com::invokeByName(d, name, com::DISPATCH_PROPERTYGET, {}, &v))) return false;
  return v.toI4(value);
}

}  // namespace velmora
