#pragma once
// One typed table per dispatch interface: each member is registered once, by
// DISPID and name, with the C++ member function that serves it. The table
// describes the interface for the type library and serves GetIDsOfNames and
// Invoke, converting VARIANT arguments to the function's parameter types.
//
//   static const DispatchTable<Page>& table() {
//     static const DispatchTable<Page> t = DispatchTable<Page>("ITVRPage", IID_ITVRPage)
//         .method(1, "_initialize_", &Page::_initialize_, {"MapPage"})
//         .get(2, "Scale", &Page::get_Scale)
//         .put(2, "Scale", &Page::put_Scale)
//         .get(3, "Layer", &Page::get_Layer, {"Index"});   // indexed property
//     return t;
//   }
//
// Parameter types of the member functions and what the caller passes:
//   in:      int16_t, int32_t, float, double, VariantBool, Bstr, std::string
//            (8-bit text of the code page, converted from the BSTR),
//            IDispatch*, IUnknown*, const Variant& (as passed, not converted)
//   in/out:  Variant& (a by-reference variant of the caller; a by-value
//            argument is written to and lost, as for any automation client)
//   retval:  a pointer, always last: int16_t*, int32_t*, float*, double*,
//            VariantBool*, Bstr*, std::string*, ComPtr<IDispatch>*,
//            ComPtr<IUnknown>*, or Variant* (null when the caller asked for
//            no result, so the member can tell)
// References to const of the in types are accepted too.
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/TypeDesc.h"
#include "platform/com/Variant.h"
#include "platform/text/Cp1251.h"

namespace com {
namespace dispatch {

inline HRESULT coerce(const Variant& v, VarType vt, Variant& out) { return v.deref().changeType(vt, out); }

template <class A>
struct Arg;

// An in argument coerced to VT; Get turns the coerced value into what is stored.
template <class S, VarType VT, class Get>
struct CoercedArg {
  using Store = S;
  static constexpr bool retval = false;
  static constexpr uint16_t vt = VT;
  static HRESULT load(Variant& v, Store& s) {
    Variant o;
    HRESULT r = coerce(v, VT, o);
    if (FAILED(r)) return r;
    s = Get{}(o);
    return S_OK;
  }
};

template <class V, VarType VT, class Get>
struct NumberArg : CoercedArg<V, VT, Get> {
  static V pass(V& s) { return s; }
};
struct GetI2 { int16_t operator()(const Variant& v) const { return v.i2Val(); } };
struct GetI4 { int32_t operator()(const Variant& v) const { return v.i4Val(); } };
struct GetR4 { float operator()(const Variant& v) const { return v.r4Val(); } };
struct GetR8 { double operator()(const Variant& v) const { return v.r8Val(); } };
struct GetBool { VariantBool operator()(const Variant& v) const { return v.boolVal(); } };
struct GetBstr { const Bstr& operator()(const Variant& v) const { return v.bstrVal(); } };
struct GetCp1251 { std::string operator()(const Variant& v) const { return text::Utf16ToCp1251(v.bstrVal()); } };

template <> struct Arg<int16_t> : NumberArg<int16_t, VT_I2, GetI2> {};
template <> struct Arg<int32_t> : NumberArg<int32_t, VT_I4, GetI4> {};
template <> struct Arg<float> : NumberArg<float, VT_R4, GetR4> {};
template <> struct Arg<double> : NumberArg<double, VT_R8, GetR8> {};
template <> struct Arg<VariantBool> : NumberArg<VariantBool, VT_BOOL, GetBool> {};
template <> struct Arg<Bstr> : CoercedArg<Bstr, VT_BSTR, GetBstr> {
  static const Bstr& pass(Bstr& s) { return s; }
};
template <> struct Arg<std::string> : CoercedArg<std::string, VT_BSTR, GetCp1251> {
  static const std::string& pass(std::string& s) { return s; }
};

template <class I, VarType VT>
struct InterfaceArg {
  using Store = ComPtr<I>;
  static constexpr bool retval = false;
  static constexpr uint16_t vt = VT;
  static HRESULT load(Variant& v, Store& s) {
    const Variant& d = v.deref();
    if (d.vt() == VT_EMPTY || d.vt() == VT_NULL) return S_OK;  // a null interface
    if (d.vt() != VT_DISPATCH && d.vt() != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    IUnknown* u = d.unknownVal();
    if (!u) return S_OK;
    return SUCCEEDED(u->QueryInterface(I::kIID, s.putVoid())) ? S_OK : DISP_E_TYPEMISMATCH;
  }
  static I* pass(Store& s) { return s.get(); }
};
template <> struct Arg<IDispatch*> : InterfaceArg<IDispatch, VT_DISPATCH> {};
template <> struct Arg<IUnknown*> : InterfaceArg<IUnknown, VT_UNKNOWN> {};

template <>
struct Arg<const Variant&> {
  using Store = const Variant*;
  static constexpr bool retval = false;
  static constexpr uint16_t vt = VT_VARIANT;
  static HRESULT load(Variant& v, Store& s) {
    s = &v;
    return S_OK;
  }
  static const Variant& pass(Store& s) { return *s; }
};

template <>
struct Arg<Variant&> {
  using Store = Variant*;
  static constexpr bool retval = false;
  static constexpr uint16_t vt = VT_VARIANT | VT_BYREF;
  static HRESULT load(Variant& v, Store& s) {
    s = v.isByRef() && v.refVal() ? v.refVal() : &v;
    return S_OK;
  }
  static Variant& pass(Store& s) { return *s; }
};

// Retvals: the member writes into a local, copied into the result afterwards.
template <class R, uint16_t VT>
struct RetArg {
  using Store = R;
  static constexpr bool retval = true;
  static constexpr uint16_t vt = VT;
  static void init(Store&, Variant*) {}
  static R* pass(Store& s) { return &s; }
};
template <> struct Arg<int16_t*> : RetArg<int16_t, VT_I2> { static void put(Store& s, Variant& r) { r = Variant::i2(s); } };
template <> struct Arg<int32_t*> : RetArg<int32_t, VT_I4> { static void put(Store& s, Variant& r) { r = Variant::i4(s); } };
template <> struct Arg<float*> : RetArg<float, VT_R4> { static void put(Store& s, Variant& r) { r = Variant::r4(s); } };
template <> struct Arg<double*> : RetArg<double, VT_R8> { static void put(Store& s, Variant& r) { r = Variant::r8(s); } };
template <> struct Arg<VariantBool*> : RetArg<VariantBool, VT_BOOL> {
  static void put(Store& s, Variant& r) { r = Variant::boolean(s); }
};
template <> struct Arg<Bstr*> : RetArg<Bstr, VT_BSTR> {
  static void put(Store& s, Variant& r) { r = Variant::bstr(std::move(s)); }
};
template <> struct Arg<std::string*> : RetArg<std::string, VT_BSTR> {
  static void put(Store& s, Variant& r) { r = Variant::bstr(text::Cp1251ToUtf16(s)); }
};
template <> struct Arg<ComPtr<IDispatch>*> : RetArg<ComPtr<IDispatch>, VT_DISPATCH> {
  static void put(Store& s, Variant& r) { r = Variant::attachDispatch(s.detach()); }
};
template <> struct Arg<ComPtr<IUnknown>*> : RetArg<ComPtr<IUnknown>, VT_UNKNOWN> {
  static void put(Store& s, Variant& r) { r = Variant::unknown(s.get()); }
};
template <>
struct Arg<Variant*> {
  using Store = Variant*;
  static constexpr bool retval = true;
  static constexpr uint16_t vt = VT_VARIANT;
  static void init(Store& s, Variant* result) { s = result; }
  static Variant* pass(Store& s) { return s; }
  static void put(Store&, Variant&) {}  // written in place
};

// const T& of an in type is served as T; Variant& and const Variant& stay.
template <class A>
using Norm = std::conditional_t<std::is_same_v<A, Variant&> || std::is_same_v<A, const Variant&>, A,
                                std::remove_cvref_t<A>>;

template <class... A>
struct Signature {
  static constexpr size_t N = sizeof...(A);
  static constexpr bool flags[N + 1] = {Arg<Norm<A>>::retval..., false};
  static constexpr bool hasRet = N > 0 && flags[N - 1];
  static constexpr unsigned nIn = static_cast<unsigned>(N - (hasRet ? 1 : 0));
  static constexpr bool valid() {
    for (size_t i = 0; i + 1 < N; ++i)
      if (flags[i]) return false;
    return true;
  }
};

template <class T, class... A>
struct Caller {
  using Fn = HRESULT (T::*)(A...);
  using Sig = Signature<A...>;
  static_assert(Sig::valid(), "only the last parameter may be a retval pointer");

  static HRESULT call(T& self, Fn fn, DispParams& p, unsigned nArgs, Variant* result, unsigned* argErr) {
    if (nArgs != Sig::nIn) return DISP_E_BADPARAMCOUNT;
    return callImpl(self, fn, p, nArgs, result, argErr, std::index_sequence_for<A...>{});
  }

  template <size_t... I>
  static HRESULT callImpl(T& self, Fn fn, DispParams& p, unsigned nArgs, Variant* result, unsigned* argErr,
                          std::index_sequence<I...>) {
    std::tuple<typename Arg<Norm<A>>::Store...> st{};
    HRESULT bad = S_OK;
    auto load = [&]<size_t K>(std::integral_constant<size_t, K>) {
      using Ak = Arg<Norm<std::tuple_element_t<K, std::tuple<A...>>>>;
      if constexpr (Ak::retval) {
        Ak::init(std::get<K>(st), result);
        return true;
      } else {
        // p.rgvarg holds the last argument first (the put value of a
        // property put, which comes last, sits at index 0).
        unsigned at = nArgs - 1 - static_cast<unsigned>(K);
        HRESULT r = Ak::load(p.rgvarg[at], std::get<K>(st));
        if (FAILED(r)) {
          bad = r;
          if (argErr) *argErr = at;
          return false;
        }
        return true;
      }
    };
    (void)load;  // unused by members without parameters
    if (!(load(std::integral_constant<size_t, I>{}) && ...)) return bad;
    HRESULT r = (self.*fn)(Arg<Norm<A>>::pass(std::get<I>(st))...);
    if constexpr (Sig::hasRet) {
      using Ar = Arg<Norm<std::tuple_element_t<Sig::N - 1, std::tuple<A...>>>>;
      if (SUCCEEDED(r) && result && !std::is_same_v<Ar, Arg<Variant*>>) Ar::put(std::get<Sig::N - 1>(st), *result);
    }
    return r;
  }

  static std::vector<ParamDesc> describe(const std::vector<std::string>& names) {
    std::vector<ParamDesc> out;
    size_t i = 0;
    auto add = [&](uint16_t vt, bool ret) {
      ParamDesc d;
      d.name = i < names.size() ? names[i] : (ret ? std::string("Value") : "p" + std::to_string(i + 1));
      d.type = vt;
      d.flags = ret ? (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)
                    : (vt == (VT_VARIANT | VT_BYREF) ? (PARAMFLAG_FIN | PARAMFLAG_FOUT) : PARAMFLAG_FIN);
      out.push_back(std::move(d));
      ++i;
    };
    (void)add;
    (add(Arg<Norm<A>>::vt, Arg<Norm<A>>::retval), ...);
    return out;
  }
};

}  // namespace dispatch

template <class T>
class DispatchTable {
 public:
  DispatchTable(std::string name, const IID& iid, std::string help = {}) {
    desc_.name = std::move(name);
    desc_.iid = iid;
    desc_.help = std::move(help);
  }

  // Source (ProgID) given to error information raised outside the members.
  DispatchTable&& source(std::string progId) && {
    source_ = std::move(progId);
    return std::move(*this);
  }

  template <class U, class... A>
  DispatchTable&& method(DISPID id, std::string name, HRESULT (U::*fn)(A...), std::vector<std::string> params = {}) && {
    add(id, std::move(name), MemberKind::Method, fn, params);
    return std::move(*this);
  }
  template <class U, class... A>
  DispatchTable&& get(DISPID id, std::string name, HRESULT (U::*fn)(A...), std::vector<std::string> params = {}) && {
    static_assert(dispatch::Signature<A...>::hasRet, "a property get ends in a retval pointer");
    add(id, std::move(name), MemberKind::PropGet, fn, params);
    return std::move(*this);
  }
  template <class U, class... A>
  DispatchTable&& put(DISPID id, std::string name, HRESULT (U::*fn)(A...), std::vector<std::string> params = {}) && {
    static_assert(sizeof...(A) >= 1 && !dispatch::Signature<A...>::hasRet, "a property put takes the new value last");
    add(id, std::move(name), MemberKind::PropPut, fn, params);
    return std::move(*this);
  }

  const InterfaceDesc& desc() const { return desc_; }
  const std::string& sourceName() const { return source_; }

  HRESULT idsOfNames(const Bstr* names, unsigned count, DISPID* ids) const {
    if (!ids || (count > 0 && !names)) return E_POINTER;
    if (count == 0) return E_INVALIDARG;
    HRESULT r = S_OK;
    ids[0] = desc_.idOfName(names[0]);
    if (ids[0] == DISPID_UNKNOWN) r = DISP_E_UNKNOWNNAME;
    for (unsigned i = 1; i < count; ++i) {
      ids[i] = paramIndex(ids[0], names[i]);
      if (ids[i] == DISPID_UNKNOWN) r = DISP_E_UNKNOWNNAME;
    }
    return r;
  }

  HRESULT invoke(T& self, DISPID id, uint16_t flags, DispParams* params, Variant* result, ExcepInfo* excep,
                 unsigned* argErr) const {
    DispParams none;
    DispParams& p = params ? *params : none;
    if (p.cArgs > 0 && !p.rgvarg) return E_INVALIDARG;
    const Entry* e = nullptr;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      // The value arrives under the named DISPID_PROPERTYPUT, or positionally.
      if (p.cNamedArgs > 1 || (p.cNamedArgs == 1 && (!p.rgdispidNamedArgs || p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return DISP_E_NONAMEDARGS;
      e = find(id, MemberKind::PropPut);
    } else {
      if (p.cNamedArgs > 0) return DISP_E_NONAMEDARGS;
      if (flags & DISPATCH_METHOD) e = find(id, MemberKind::Method);
      if (!e && (flags & DISPATCH_PROPERTYGET)) e = find(id, MemberKind::PropGet);
    }
    if (!e) return DISP_E_MEMBERNOTFOUND;
    if (result) result->clear();
    HRESULT r;
    try {
      r = e->call(self, p, p.cArgs, result, argErr);
    } catch (const std::exception& x) {
      setError(text::Cp1251ToUtf16(x.what()), text::Cp1251ToUtf16(source_), desc_.iid);
      r = DISP_E_EXCEPTION;
    } catch (...) {
      setError(Bstr(), text::Cp1251ToUtf16(source_), desc_.iid);
      r = DISP_E_EXCEPTION;
    }
    if (r == DISP_E_EXCEPTION && excep) {
      ComPtr<IErrorInfo> info;
      *excep = ExcepInfo{};
      excep->scode = DISP_E_EXCEPTION;
      if (GetErrorInfo(info) == S_OK && info) {
        info->GetSource(&excep->bstrSource);
        info->GetDescription(&excep->bstrDescription);
        info->GetHelpFile(&excep->bstrHelpFile);
      }
    }
    return r;
  }

 private:
  struct Entry {
    DISPID id;
    MemberKind kind;
    std::function<HRESULT(T&, DispParams&, unsigned, Variant*, unsigned*)> call;
  };

  // Members may be declared in a base of T (the wrappers' _initialize_).
  template <class... A, class U>
  void add(DISPID id, std::string name, MemberKind kind, HRESULT (U::*member)(A...),
           const std::vector<std::string>& params) {
    static_assert(std::is_base_of_v<U, T>, "the member belongs to another class");
    HRESULT (T::*fn)(A...) = member;
    using C = dispatch::Caller<T, A...>;
    MemberDesc m;
    m.name = std::move(name);
    m.id = id;
    m.kind = kind;
    m.params = C::describe(params);
    desc_.members.push_back(std::move(m));
    entries_.push_back(Entry{id, kind, [fn](T& self, DispParams& p, unsigned n, Variant* res, unsigned* argErr) {
                               return C::call(self, fn, p, n, res, argErr);
                             }});
  }

  const Entry* find(DISPID id, MemberKind kind) const {
    for (const Entry& e : entries_)
      if (e.id == id && e.kind == kind) return &e;
    return nullptr;
  }

  DISPID paramIndex(DISPID member, const Bstr& name) const {
    if (member == DISPID_UNKNOWN) return DISPID_UNKNOWN;
    for (const MemberDesc& m : desc_.members) {
      if (m.id != member) continue;
      for (size_t i = 0; i < m.params.size(); ++i)
        if (namesEqual(m.params[i].name, name)) return static_cast<DISPID>(i);
    }
    return DISPID_UNKNOWN;
  }

  InterfaceDesc desc_;
  std::string source_;
  std::vector<Entry> entries_;
};

}  // namespace com
