/*
 * Implements a tagged value that owns an interface reference or a string, and converts it between
 * types. Ownership moves through detach and attach: detach empties the source before anything is
 * released, and clear and the move operations are built on it. changeType follows one level of
 * reference, turns the source into a double where it can, then switches on the target type. toI4,
 * toR8 and toBstr wrap changeType and reduce its result to success or failure.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/com/Dispatch.h"
#include "platform/com/TypeDesc.h"

namespace com {

// The payload is copied whole, and an interface then needs a reference of its own because both
// variants will release it. A by-reference variant shares its target pointer and owns nothing.
Variant::Variant(const Variant& o) : vt_(o.vt_), u_(o.u_), bstr_(o.bstr_) {
  if ((vt_ == VT_DISPATCH || vt_ == VT_UNKNOWN) && u_.unk) {
    if (vt_ == VT_DISPATCH)
      u_.disp->AddRef();
    else
      u_.unk->AddRef();
  }
}

// The members start with their defaults, VT_EMPTY and nothing owned, so attach overwrites nothing
// that needs a release.
Variant::Variant(Variant&& o) noexcept { attach(o.detach()); }

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    // The copy takes its own reference before the old value goes, so o may be something the old
    // value keeps alive. If copying the string throws, this variant is unchanged.
    Variant copy(o);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    // Take o's value first: releasing ours may run code that touches o.
    Slot s = o.detach();
    clear();
    attach(std::move(s));
  }
  return *this;
}

Variant::Slot Variant::detach() noexcept {
  Slot s{vt_, u_, std::move(bstr_)};
  vt_ = VT_EMPTY;
  u_ = {};
  // A moved-from string has unspecified content; clearing it keeps stale text out of an empty
  // variant.
  bstr_.clear();
  return s;
}

void Variant::attach(Slot&& s) noexcept {
  vt_ = s.vt;
  u_ = s.u;
  bstr_ = std::move(s.bstr);
}

void Variant::clear() {
  // Release last, so a release that re-enters sees an empty slot.
  Slot s = detach();
  if (s.vt == VT_DISPATCH && s.u.disp) s.u.disp->Release();
  if (s.vt == VT_UNKNOWN && s.u.unk) s.u.unk->Release();
}

// The member pointer selects the union field that receives x: of(VT_I4, &Payload::i4, 5) is a
// VT_I4 holding 5. No reference is counted here, so a caller that needs one calls AddRef first.
template <class T>
Variant Variant::of(VarType vt, T Payload::*member, T x) {
  Variant v;
  v.vt_ = vt;
  v.u_.*member = x;
  return v;
}

Variant Variant::null() {
  Variant v;
  v.vt_ = VT_NULL;
  return v;
}
Variant Variant::i2(int16_t x) { return of(VT_I2, &Payload::i2, x); }
Variant Variant::i4(int32_t x) { return of(VT_I4, &Payload::i4, x); }
Variant Variant::r4(float x) { return of(VT_R4, &Payload::r4, x); }
Variant Variant::r8(double x) { return of(VT_R8, &Payload::r8, x); }
Variant Variant::boolean(VariantBool x) { return of(VT_BOOL, &Payload::i2, x.value); }
Variant Variant::ui1(uint8_t x) { return of(VT_UI1, &Payload::ui1, x); }
Variant Variant::bstr(Bstr x) {
  Variant v;
  v.vt_ = VT_BSTR;
  v.bstr_ = std::move(x);
  return v;
}
Variant Variant::error(SCODE x) { return of(VT_ERROR, &Payload::i4, x); }
// A null p gives a VT_DISPATCH holding null, not VT_EMPTY.
Variant Variant::dispatch(IDispatch* p) {
  if (p) p->AddRef();
  return attachDispatch(p);
}
Variant Variant::attachDispatch(IDispatch* p) { return of(VT_DISPATCH, &Payload::disp, p); }
Variant Variant::unknown(IUnknown* p) {
  if (p) p->AddRef();
  return of(VT_UNKNOWN, &Payload::unk, p);
}
Variant Variant::byRef(Variant* target) { return of(static_cast<VarType>(VT_VARIANT | VT_BYREF), &Payload::ref, target); }

IUnknown* Variant::unknownVal() const {
  if (vt_ == VT_UNKNOWN) return u_.unk;
  if (vt_ == VT_DISPATCH) return u_.disp;
  return nullptr;
}

// A by-reference variant with a null target yields itself, so callers can still meet the
// by-reference type here.
const Variant& Variant::deref() const { return isByRef() && u_.ref ? *u_.ref : *this; }
Variant& Variant::deref() { return isByRef() && u_.ref ? *u_.ref : *this; }

namespace {

// VT_EMPTY counts as a number, for which numberOf gives 0.
bool isNumeric(VarType t) {
  return t == VT_I2 || t == VT_I4 || t == VT_R4 || t == VT_R8 || t == VT_BOOL || t == VT_UI1 || t == VT_EMPTY;
}

double numberOf(const Variant& v) {
  switch (v.vt()) {
    case VT_I2: return v.i2Val();
    case VT_I4: return v.i4Val();
    case VT_R4: return v.r4Val();
    case VT_R8: return v.r8Val();
    // The raw 16 bits count, so True is -1: it converts to VT_I4 as -1 and overflows for VT_UI1.
    case VT_BOOL: return v.boolVal().value;
    case VT_UI1: return v.ui1Val();
    default: return 0;
  }
}

bool isIntegral(VarType t) { return t == VT_I2 || t == VT_I4 || t == VT_BOOL || t == VT_UI1 || t == VT_EMPTY; }

// Text of a number: '.' as separator, shortest exact form up to the given
// significant digits.
Bstr formatNumber(double d, int digits) {
  char buf[64];
  if (std::isnan(d)) return u"NaN";
  if (std::isinf(d)) return d > 0 ? u"Infinity" : u"-Infinity";
  // %G drops trailing zeros and switches to an exponent once the number needs more than `digits`
  // integer digits: with 15, 0.1 stays 0.1 and 1e15 becomes 1E+15.
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  std::string s(buf);
  return Bstr(s.begin(), s.end());
}

bool parseNumber(const Bstr& text, double& out) {
  std::string s;
  for (char16_t c : text) {
    // Narrowing a wider unit could turn it into a digit: U+0131 would become '1'.
    if (c > 0x7F) return false;
    s.push_back(static_cast<char>(c));
  }
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  size_t e = s.find_last_not_of(" \t\r\n");
  s = s.substr(b, e - b + 1);
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  const char* first = s.data();
  const char* last = s.data() + s.size();
  auto r = std::from_chars(first, last, out);
  // The whole text must be consumed, so "12abc" is refused. The finite check refuses "inf" and
  // "nan", which from_chars accepts.
  return r.ec == std::errc() && r.ptr == last && std::isfinite(out);
}

// Integers round half to even, as automation coercion does.
HRESULT toInteger(double d, double lo, double hi, int32_t& out) {
  // NaN compares false with both bounds and would otherwise pass the range test and reach the
  // cast.
  if (std::isnan(d)) return DISP_E_OVERFLOW;
  // Rounding comes before the range test. For VT_I2, 32767.4 becomes 32767 and fits, while 32767.5
  // becomes 32768 and overflows.
  double r = std::nearbyint(d);
  if (r < lo || r > hi) return DISP_E_OVERFLOW;
  out = static_cast<int32_t>(r);
  return S_OK;
}

}  // namespace

// out is assigned only on success and after the result has been worked out, so a failure leaves it
// as it was and it may be the variant being converted.
HRESULT Variant::changeType(VarType to, Variant& out) const {
  const Variant& v = deref();
  VarType from = v.vt();
  // Equal types are copied before the checks below, which is why VT_NULL to VT_NULL and VT_ERROR
  // to VT_ERROR succeed.
  if (from == to) {
    out = v;
    return S_OK;
  }
  if (from == VT_NULL) return DISP_E_TYPEMISMATCH;
  if (from == VT_ERROR && to != VT_ERROR) return DISP_E_TYPEMISMATCH;

  double num = 0;
  bool haveNum = false;
  if (isNumeric(from)) {
    num = numberOf(v);
    haveNum = true;
  } else if (from == VT_BSTR && to != VT_DISPATCH && to != VT_UNKNOWN) {
    // The words are tried first, in any letter case, then the text is read as a number: "0" gives
    // False and "2" gives True.
    if (to == VT_BOOL) {
      if (namesEqual(u"True", v.bstrVal())) {
        out = boolean(VariantBool::of(true));
        return S_OK;
      }
      if (namesEqual(u"False", v.bstrVal())) {
        out = boolean(VariantBool::of(false));
        return S_OK;
      }
    }
    if (!parseNumber(v.bstrVal(), num)) return DISP_E_TYPEMISMATCH;
    haveNum = true;
  }

  switch (to) {
    case VT_EMPTY:
      out.clear();
      return S_OK;
    case VT_NULL:
      out = null();
      return S_OK;
    case VT_I2:
    case VT_I4:
    case VT_UI1: {
      if (!haveNum) return DISP_E_TYPEMISMATCH;
      int32_t x = 0;
      // The bounds are inclusive and exact as doubles, so the narrowing casts below lose nothing:
      // 255 fits VT_UI1 and 256 gives DISP_E_OVERFLOW.
      double lo = to == VT_I2 ? -32768.0 : to == VT_UI1 ? 0.0 : -2147483648.0;
      double hi = to == VT_I2 ? 32767.0 : to == VT_UI1 ? 255.0 : 2147483647.0;
      HRESULT r = toInteger(num, lo, hi, x);
      if (FAILED(r)) return r;
      out = to == VT_I2 ? i2(static_cast<int16_t>(x)) : to == VT_UI1 ? ui1(static_cast<uint8_t>(x)) : i4(x);
      return S_OK;
    }
    case VT_R4: {
      if (!haveNum) return DISP_E_TYPEMISMATCH;
      // Tested before the cast, because converting a double outside the range of float is
      // undefined. Infinity overflows here, while NaN passes through.
      if (std::fabs(num) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out = r4(static_cast<float>(num));
      return S_OK;
    }
    case VT_R8:
      if (!haveNum) return DISP_E_TYPEMISMATCH;
      out = r8(num);
      return S_OK;
    case VT_BOOL:
      if (!haveNum) return DISP_E_TYPEMISMATCH;
      out = boolean(VariantBool::of(num != 0));
      return S_OK;
    case VT_BSTR:
      if (from == VT_EMPTY) {
        out = bstr(Bstr());
      } else if (from == VT_BOOL) {
        out = bstr(v.boolVal().value != 0 ? u"True" : u"False");
      } else if (haveNum) {
        // Ten digits hold any 32-bit integer, so -2147483648 never takes an exponent. VT_R4 stops
        // at 7 because its widened value shows noise beyond that: 0.1f at 15 digits would read
        // 0.100000001490116.
        out = bstr(isIntegral(from) ? formatNumber(num, 10) : formatNumber(num, from == VT_R4 ? 7 : 15));
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      if (from == VT_EMPTY) {
        out = to == VT_DISPATCH ? attachDispatch(nullptr) : unknown(nullptr);
        return S_OK;
      }
      IUnknown* u = v.unknownVal();
      if (from != VT_DISPATCH && from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
      if (to == VT_UNKNOWN) {
        out = unknown(u);
        return S_OK;
      }
      // A null interface stays null under the new type; there is no object to query.
      if (!u) {
        out = attachDispatch(nullptr);
        return S_OK;
      }
      void* p = nullptr;
      if (FAILED(u->QueryInterface(IID_IDispatch, &p))) return DISP_E_TYPEMISMATCH;
      // QueryInterface has already counted this reference, so it is adopted; dispatch() would add
      // a second one that nobody releases.
      out = attachDispatch(static_cast<IDispatch*>(p));
      return S_OK;
    }
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_BADVARTYPE;
  }
}

namespace {

// Converts into a temporary and reads it with the getter of the target type. x is untouched on
// failure, and text is copied out before the temporary is destroyed.
template <class T, class R>
bool convert(const Variant& v, VarType to, R (Variant::*value)() const, T& x) {
  Variant o;
  if (FAILED(v.changeType(to, o))) return false;
  x = (o.*value)();
  return true;
}

}  // namespace

bool Variant::toI4(int32_t& x) const { return convert(*this, VT_I4, &Variant::i4Val, x); }
bool Variant::toR8(double& x) const { return convert(*this, VT_R8, &Variant::r8Val, x); }
bool Variant::toBstr(Bstr& x) const { return convert(*this, VT_BSTR, &Variant::bstrVal, x); }

// No conversion takes place, so i2(1) and i4(1) differ. A floating-point NaN is unequal even to
// itself.
bool operator==(const Variant& a, const Variant& b) {
  if (a.vt() != b.vt()) return false;
  switch (a.vt()) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I2: return a.i2Val() == b.i2Val();
    case VT_I4:
    case VT_ERROR: return a.i4Val() == b.i4Val();
    case VT_R4: return a.r4Val() == b.r4Val();
    case VT_R8: return a.r8Val() == b.r8Val();
    case VT_BOOL: return a.boolVal() == b.boolVal();
    case VT_UI1: return a.ui1Val() == b.ui1Val();
    case VT_BSTR: return a.bstrVal() == b.bstrVal();
    case VT_DISPATCH:
    case VT_UNKNOWN: return a.unknownVal() == b.unknownVal();
    // By-reference variants are equal when they point to the same target, not when two targets
    // hold equal values.
    default: return a.refVal() == b.refVal();
  }
}

}  // namespace com
