/*
 * Carries script calls to the form definitions and to the designed controls of live windows. The
 * forms and form objects dispatch through fixed tables and look their definition up by handle at
 * the call, so a deleted one makes the call do nothing. Controls, fonts and item lists are late
 * bound instead: a name becomes an id at run time, and Invoke sorts the call into a read or a
 * write on the shared object of the property model. Values cross in both directions as
 * DesignValue, with text converted between UTF-16 and Windows-1251.
 */
#include "viewer/script/ScriptForms.h"

#include <QWidget>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/script/Form.h"
#include "model/script/Forms.h"
#include "platform/text/Cp1251.h"
#include "viewer/designed/DesignLib.h"
#include "viewer/designed/LateBound.h"
#include "viewer/designed/LiveForm.h"
#include "viewer/script/ScriptHost.h"
#include "viewer/script/ScriptObjects.h"

namespace viewer {

using namespace com;
using velmora::AutoObject;
using velmora::HostObjects;
namespace guids = velmora::guids;

namespace {

// A value of a script as a property value: texts, booleans and whole
// numbers; anything else (objects, null) is no value.
forms::DesignValue ToDesign(const Variant& in) {
  // A script may pass a variable by reference, so the type is taken from the value behind it.
  const Variant& v = in.deref();
  switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR:
      return {};
    case VT_BSTR:
      return text::Utf16ToCp1251(v.bstrVal());
    // Kept apart from the numbers: a script's True is stored as -1 and has to arrive as true, not
    // as the number -1.
    case VT_BOOL:
      return v.boolVal().value != 0;
    default: {
      int32_t n = 0;
      if (v.toI4(n)) return n;
      return {};
    }
  }
}

// A value of the property model for a script; markers never reach one.
template <class T>
Variant ToScript(const T& x) {
  // The tests are for exact types, so a bool is not taken for a number. The last branch lets
  // std::visit compile for the remaining alternatives and gives them an empty value, as a null
  // object gets too.
  if constexpr (std::is_same_v<T, bool>) return Variant::boolean(x);
  else if constexpr (std::is_same_v<T, int32_t>) return Variant::i4(x);
  else if constexpr (std::is_same_v<T, std::string>) return Variant::bstr(text::Cp1251ToUtf16(x));
  else if constexpr (std::is_same_v<T, ComPtr<IDispatch>>) return x ? Variant::dispatch(x.get()) : Variant();
  else return Variant();
}

Variant FromDesign(const forms::DesignValue& d) {
  return std::visit([](const auto& x) { return ToScript(x); }, d);
}

// Arguments in the order the caller's parameters arrive: a property put's
// value (or a call's last argument) first.
std::vector<forms::DesignValue> ArgsOf(const DispParams& p) {
  // rgvarg holds the last argument first and the order is kept: a call F(a, b) gives {b, a}, and a
  // put with an index gives {value, index}.
  std::vector<forms::DesignValue> out;
  out.reserve(p.cArgs);
  for (unsigned i = 0; i < p.cArgs; ++i) out.push_back(ToDesign(p.rgvarg[i]));
  return out;
}

// Wraps a shared object of the property model in a new script object of class Made, which takes a
// share in its ownership. Gives null when the creation fails.
template <class Made>
ComPtr<IDispatch> MakeOver(std::shared_ptr<typename Made::Impl> impl) {
  ComPtr<IDispatch> d;
  if (FAILED(createObject<Made>(nullptr, IID_IDispatch, d.putVoid(), std::move(impl)))) return {};
  return d;
}

// The face the three late-bound objects share: identifiers computed from
// names at run time, no type information, and a result pointer that makes a
// call a read. A call without one, or a property put, is a write.
template <class Derived>
class LateBoundObject : public AutoObject<Derived, IDispatch, HostObjects> {
 public:
  using AutoObject<Derived, IDispatch, HostObjects>::AutoObject;

  // Resolves the first name only. Further names would be named arguments, which these objects do
  // not have: they get DISPID_UNKNOWN and make the call fail, although ids[0] is still filled in.
  // A negative id from idOfName counts as unknown.
  HRESULT GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) override {
    if (!ids || (count > 0 && !names)) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    ids[0] = static_cast<Derived*>(this)->idOfName(text::Utf16ToCp1251(names[0]));
    if (ids[0] < 0) ids[0] = DISPID_UNKNOWN;
    for (unsigned i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }

  // Checks the arguments, lets the derived class refuse a plain read, then passes the call to its
  // read or write. Past those checks the answer is S_OK whatever happens inside, so a caller
  // learns of a failed conversion only from the result it finds.
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* params, Variant* result, ExcepInfo*,
                 unsigned*) override {
    DispParams none;
    const DispParams& p = params ? *params : none;
    if (p.cArgs > 0 && !p.rgvarg) return E_INVALIDARG;
    Derived& self = *static_cast<Derived*>(this);
    // A plain read of a method is refused, so a client that reads a member
    // before calling it (JScript) runs the method once, by the call.
    const bool plainRead = (flags & DISPATCH_PROPERTYGET) && !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYPUT |
                                                                         DISPATCH_PROPERTYPUTREF));
    // The flags must name a property get and nothing else. A call in an expression that sends both
    // the method and the get flag, as VBScript does, is not a plain read and goes through.
    if (plainRead) {
      if (HRESULT refused = self.refuseRead(id, p.cArgs); FAILED(refused)) return refused;
    }
    // The put flags win over a result pointer: such a call writes and leaves the result as it was.
    const bool write = !result || (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF));
    try {
      if (write) self.write(id, ArgsOf(p));
      else self.read(id, ArgsOf(p), *result);
    } catch (...) {
      // A failed conversion or setter is silent, as the property model is.
    }
    return S_OK;
  }

  // The default refuses nothing. It is not virtual: Invoke calls through Derived, so a method of
  // the same name there hides this one.
  HRESULT refuseRead(DISPID, unsigned) { return S_OK; }
};

// The script object over forms::TTVRAFont, which has the same name in another namespace. Arguments
// of a read are ignored, and a write uses the first value alone.
class TTVRAFont final : public LateBoundObject<TTVRAFont> {
 public:
  using Impl = forms::TTVRAFont;
  TTVRAFont(IUnknown* outer, std::shared_ptr<Impl> impl) : LateBoundObject(outer), impl_(std::move(impl)) {}
  DISPID idOfName(const std::string& name) const { return Impl::IdOfName(name); }
  void read(DISPID id, const std::vector<forms::DesignValue>&, Variant& r) { r = FromDesign(impl_->Get(id)); }
  void write(DISPID id, const std::vector<forms::DesignValue>& args) {
    // A call without a result pointer may bring no argument, and then there is nothing to put.
    if (!args.empty()) impl_->Put(id, args[0]);
  }

 private:
  std::shared_ptr<Impl> impl_;
};

// The script object over forms::TTVRAStrings. It hands on the whole argument list, last argument
// first, since its members take an index or a text. A method called as a statement has no result
// pointer and so reaches Put; the same method in an expression reaches Get.
class TTVRAStrings final : public LateBoundObject<TTVRAStrings> {
 public:
  using Impl = forms::TTVRAStrings;
  TTVRAStrings(IUnknown* outer, std::shared_ptr<Impl> impl) : LateBoundObject(outer), impl_(std::move(impl)) {}
  DISPID idOfName(const std::string& name) const { return Impl::IdOfName(name); }
  // Clear, Add and IndexOf are methods; String needs its index.
  HRESULT refuseRead(DISPID id, unsigned nArgs) {
    // The refusal sends the client on to a real call; answering here would run Add or Clear once
    // for the read and again for the call.
    if (id == kClear || id == kAdd || id == kIndexOf) return DISP_E_MEMBERNOTFOUND;
    if (id == kString && nArgs == 0) return DISP_E_BADPARAMCOUNT;
    return S_OK;
  }
  void read(DISPID id, const std::vector<forms::DesignValue>& args, Variant& r) { r = FromDesign(impl_->Get(id, args)); }
  void write(DISPID id, const std::vector<forms::DesignValue>& args) { impl_->Put(id, args); }

 private:
  static constexpr DISPID kString = 1, kClear = 2, kAdd = 3, kIndexOf = 4;
  std::shared_ptr<Impl> impl_;
};

// The script object of a designed control. Plain values are converted directly, while a font or an
// item list is wrapped in a new script object at each read, so two reads of the same property give
// two objects.
class TFormObject final : public LateBoundObject<TFormObject> {
 public:
  using Impl = forms::TFormObject;
  TFormObject(IUnknown* outer, std::shared_ptr<Impl> impl) : LateBoundObject(outer), impl_(std::move(impl)) {}
  DISPID idOfName(const std::string& name) const { return impl_->IdOfName(name); }
  void read(DISPID id, const std::vector<forms::DesignValue>&, Variant& r) {
    if (!known(id)) return;  // no such property (or no control): the result stays untouched
    Impl::Value v = impl_->Get(id);
    std::visit(
        [&](auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, std::shared_ptr<forms::TTVRAFont>>) {
            // detach gives up the new object's reference and the variant takes it over; without it
            // the pointer would release the object at the end of the statement.
            r = Variant::attachDispatch(MakeOver<TTVRAFont>(x).detach());
          } else if constexpr (std::is_same_v<T, std::shared_ptr<forms::TTVRAStrings>>) {
            r = Variant::attachDispatch(MakeOver<TTVRAStrings>(x).detach());
          } else {
            r = ToScript(x);
          }
        },
        v);
  }
  void write(DISPID id, const std::vector<forms::DesignValue>& args) {
    if (!args.empty()) impl_->Put(id, args[0]);
  }

 private:
  // Tests alive before asking for the control, since the widget may have been destroyed while the
  // script kept this object. Ids run from 0 to PropertyCount - 1: with 5 properties, 5 is already
  // unknown.
  bool known(DISPID id) const {
    forms::TTovDesignLib* m = impl_->alive() ? forms::TTovDesignLib::Of(impl_->control()) : nullptr;
    return m && id >= 0 && id < m->PropertyCount();
  }
  std::shared_ptr<Impl> impl_;
};

VariantBool boolOut(bool b) { return VariantBool(static_cast<int16_t>(b ? 1 : 0)); }

// The definition an index of a script names: a text is a name, a 2- or
// 4-byte integer a position; anything else names none.
TMapForm* FormOf(TMapForms* forms, const Variant& index) {
  if (!forms) return nullptr;
  const Variant& v = index.deref();
  if (v.vt() == VT_BSTR) {
    const int32_t i = forms->IndexOf(text::Utf16ToCp1251(v.bstrVal()));
    return i >= 0 ? forms->GetItem(i) : nullptr;
  }
  if (v.vt() == VT_I4) return forms->GetItem(v.i4Val());
  // VBScript passes small whole numbers as 2-byte integers, so a literal index such as 0 arrives
  // here and not as VT_I4.
  if (v.vt() == VT_I2) return forms->GetItem(v.i2Val());
  return nullptr;
}

}  // namespace

using ITVRAForms = velmora::DispatchInterface<guids::IID_ITVRAForms>;
using ITVRAForm = velmora::DispatchInterface<guids::IID_ITVRAForm>;

// The collection of form definitions for a script. Its members go through b_, and a missing list
// is no error to the script: Form gives null, Add gives -1 and Delete does nothing.
class TTVRAFormsImpl final : public AutoObject<TTVRAFormsImpl, ITVRAForms, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRAForms;
  using AutoObject::AutoObject;
  static const DispatchTable<TTVRAFormsImpl>& table() {
    using F = TTVRAFormsImpl;
    // Built once, at the first call. The numbers are the dispatch ids that early-bound clients
    // store, so an entry keeps its number when others are added.
    static const auto t = newTable()
                              .method(1, "_initialize_", &F::_initialize_, {"Forms"})
                              .get(2, "Form", &F::get_Form, {"Index"})
                              .get(3, "Count", &F::get_Count)
                              .method(4, "Add", &F::Add, {"Name", "Type"})
                              .method(5, "Delete", &F::Delete, {"Index"});
    return t;
  }
  HRESULT _initialize_(int32_t v) { return b_.bind(v); }
  // The result is bound to the definition's handle, not to its address, so a script may keep it
  // after the definition is deleted. An index that names no form gives a null object and still
  // succeeds.
  HRESULT get_Form(const Variant& index, ComPtr<IDispatch>* v) {
    TMapForm* f = FormOf(b_.engine(), index);
    *v = f ? MakeFormObject(f->Handle()) : ComPtr<IDispatch>();
    return S_OK;
  }
  HRESULT get_Count(int32_t* v) { return b_.count(v); }
  HRESULT Add(const std::string& name, int32_t type, int32_t* index) {
    *index = -1;
    TMapForms* f = b_.engine();
    if (!f) return S_OK;
    // The index is written as the last step, so the -1 set above stays when Add throws.
    return guard([&] {
      const int32_t i = f->Add(name, type);
      if (TMapForm* added = i >= 0 ? f->GetItem(i) : nullptr) {
        // The host installs event closures for the forms of a document when it loads; one added by
        // a script has to get its own here, or its events would reach no function.
        if (TScriptHost* h = TScriptHost::Current()) h->InstallFormEvent(*added);
      }
      *index = i;
    });
  }
  HRESULT Delete(int32_t index) {
    TMapForms* f = b_.at(index);
    if (!f) return S_OK;
    return guard([&] { f->Delete(index); });
  }

 private:
  Bound<TMapForms> b_;
};

// One form definition for a script. The members ask b_ for the definition anew at each call and
// keep no pointer to it between calls, because a script can delete the form while it holds this
// object. The window itself is driven through the functions of the forms namespace, which take the
// definition.
class TTVRAFormImpl final : public AutoObject<TTVRAFormImpl, ITVRAForm, HostObjects> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRAForm;
  using AutoObject::AutoObject;
  static const DispatchTable<TTVRAFormImpl>& table() {
    using F = TTVRAFormImpl;
    // The get and the put of a property share one number, and the flags of the call choose between
    // them. Type has no put, so it is read-only to scripts.
    static const auto t = newTable()
                              .method(1, "_initialize_", &F::_initialize_, {"Form"})
                              .get(2, "Name", &F::get_Name)
                              .put(2, "Name", &F::put_Name)
                              .get(3, "Caption", &F::get_Caption)
                              .put(3, "Caption", &F::put_Caption)
                              .get(4, "Code", &F::get_Code)
                              .put(4, "Code", &F::put_Code)
                              .get(5, "Type", &F::get_Type)
                              .method(6, "Show", &F::Show, {"Mode"})
                              .method(7, "ShowContext", &F::ShowContext)
                              .method(8, "SetBounds", &F::SetBounds, {"X", "Y", "Width", "Height"})
                              .method(9, "Hide", &F::Hide)
                              .get(10, "Objects", &F::get_Objects, {"Index"})
                              .get(11, "Visible", &F::get_Visible)
                              .put(11, "Visible", &F::put_Visible);
    return t;
  }
  HRESULT _initialize_(int32_t v) { return b_.bind(v); }
  HRESULT get_Name(std::string* v) { return b_.getText(v, &TMapForm::Name); }
  // Names stay as the document has them: a put changes nothing.
  HRESULT put_Name(const std::string&) { return S_OK; }
  HRESULT get_Caption(std::string* v) { return b_.getText(v, &TMapForm::Caption); }
  // A live window shows the new caption from its next Show.
  HRESULT put_Caption(const std::string& v) { return b_.putText(v, &TMapForm::Caption); }
  HRESULT get_Code(std::string* v) { return b_.getText(v, &TMapForm::Code); }
  // The new text goes through forms::SetCode and is not assigned to the field directly.
  HRESULT put_Code(const std::string& v) {
    return guard([&] {
      if (TMapForm* f = b_.engine()) forms::SetCode(*f, v);
    });
  }
  // An unbound object reports 0.
  HRESULT get_Type(int32_t* v) {
    TMapForm* f = b_.engine();
    *v = f ? f->Type : 0;
    return S_OK;
  }
  // Modes 1 and 2 return when the window closes.
  HRESULT Show(int32_t mode) {
    // Scripts can run while a modal window is open and may delete the definition, so f is not used
    // after Show returns.
    return guard([&] {
      if (TMapForm* f = b_.engine()) forms::Show(*f, mode);
    });
  }
  // The same path as Show, with the fixed mode 5.
  HRESULT ShowContext() { return Show(5); }
  HRESULT SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    return guard([&] {
      if (TMapForm* f = b_.engine()) forms::SetBounds(*f, x, y, width, height);
    });
  }
  HRESULT Hide() {
    return guard([&] {
      if (TMapForm* f = b_.engine()) forms::Hide(*f);
    });
  }
  // A designed form's control by name (depth first) or by position among the
  // window's own controls; null otherwise.
  HRESULT get_Objects(const Variant& index, ComPtr<IDispatch>* v) {
    // Cleared first, so the early return below hands back null.
    v->reset();
    TMapForm* f = b_.engine();
    // The lookup of controls applies to designed forms alone; for another type the script gets
    // null and no error.
    if (!f || f->Type != form_type::Designed) return S_OK;
    const Variant& i = index.deref();
    QWidget* control = nullptr;
    // An index of another type matches none of the branches and leaves control null, which
    // MakeControlObject turns into a null object.
    if (i.vt() == VT_BSTR) control = forms::ControlByName(*f, text::Utf16ToCp1251(i.bstrVal()));
    else if (i.vt() == VT_I4) control = forms::ControlByIndex(*f, i.i4Val());
    else if (i.vt() == VT_I2) control = forms::ControlByIndex(*f, i.i2Val());
    *v = MakeControlObject(control);
    return S_OK;
  }
  HRESULT get_Visible(VariantBool* v) {
    TMapForm* f = b_.engine();
    *v = boolOut(f && forms::GetVisible(*f));
    return S_OK;
  }
  // Any value but 0 shows the form, so both -1 and 1 count as true.
  HRESULT put_Visible(VariantBool v) {
    return guard([&] {
      if (TMapForm* f = b_.engine()) forms::SetVisible(*f, v.value != 0);
    });
  }

 private:
  Bound<TMapForm> b_;
};

ComPtr<IDispatch> MakeFormsObject(uint32_t handle) { return MakeBoundObject<TTVRAFormsImpl>(handle); }
ComPtr<IDispatch> MakeFormObject(uint32_t handle) { return MakeBoundObject<TTVRAFormImpl>(handle); }

// The property model is asked for first, so a widget without one is not exposed to scripts.
ComPtr<IDispatch> MakeControlObject(QWidget* control) {
  if (!control || !forms::TTovDesignLib::Of(control)) return {};
  return MakeOver<TFormObject>(std::make_shared<forms::TFormObject>(control));
}

HRESULT CreateFormsObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRAFormsImpl>(o, i, out); }
HRESULT CreateFormObject(IUnknown* o, const IID& i, void** out) { return CreateObjectOf<TTVRAFormImpl>(o, i, out); }

}  // namespace viewer
