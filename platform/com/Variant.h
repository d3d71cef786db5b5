#pragma once
// VARIANT as a value type: copying adds a reference to an interface or copies
// the string, destruction releases what the slot holds, so an out argument is
// overwritten by plain assignment. BSTRs are UTF-16 strings; a null BSTR and an
// empty one are the same here.
#include <cstdint>
#include <string>

#include "platform/com/Types.h"

namespace com {

struct IUnknown;
struct IDispatch;

using Bstr = std::u16string;

enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_BYREF = 0x4000,
};

constexpr int16_t VARIANT_TRUE = -1;
constexpr int16_t VARIANT_FALSE = 0;

// A VARIANT_BOOL as its own type, so typed dispatch tables can tell it from a
// 16-bit integer. The value is whatever 16 bits the member hands out.
struct VariantBool {
  int16_t value = 0;
  constexpr VariantBool() = default;
  constexpr explicit VariantBool(int16_t v) : value(v) {}
  static constexpr VariantBool of(bool b) { return VariantBool(b ? VARIANT_TRUE : VARIANT_FALSE); }
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(VariantBool a, VariantBool b) { return a.value == b.value; }
};

class Variant {
 public:
  Variant() = default;
  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  ~Variant() { clear(); }

  static Variant null();
  static Variant i2(int16_t v);
  static Variant i4(int32_t v);
  static Variant r4(float v);
  static Variant r8(double v);
  static Variant boolean(VariantBool v);
  static Variant boolean(bool v) { return boolean(VariantBool::of(v)); }
  static Variant ui1(uint8_t v);
  static Variant bstr(Bstr v);
  static Variant error(SCODE v);
  // Takes a new reference of p (null allowed).
  static Variant dispatch(IDispatch* p);
  static Variant unknown(IUnknown* p);
  // Adopts the caller's reference.
  static Variant attachDispatch(IDispatch* p);
  // VT_VARIANT | VT_BYREF: refers to a variant the caller keeps alive.
  static Variant byRef(Variant* target);

  // Releases what the slot holds; the type becomes VT_EMPTY.
  void clear();

  VarType vt() const { return vt_; }
  bool isByRef() const { return vt_ == (VT_VARIANT | VT_BYREF); }
  // The referenced variant for VT_VARIANT | VT_BYREF (one level), else this.
  const Variant& deref() const;
  Variant& deref();

  // Raw access; each is meaningful only for its own type.
  int16_t i2Val() const { return u_.i2; }
  int32_t i4Val() const { return u_.i4; }
  float r4Val() const { return u_.r4; }
  double r8Val() const { return u_.r8; }
  VariantBool boolVal() const { return VariantBool(u_.i2); }
  uint8_t ui1Val() const { return u_.ui1; }
  SCODE errorVal() const { return u_.i4; }
  const Bstr& bstrVal() const { return bstr_; }
  IDispatch* dispatchVal() const { return vt_ == VT_DISPATCH ? u_.disp : nullptr; }
  IUnknown* unknownVal() const;  // VT_UNKNOWN or VT_DISPATCH
  Variant* refVal() const { return isByRef() ? u_.ref : nullptr; }

  // VariantChangeType without locale: converts the (dereferenced) value to
  // `to` into out. Numbers to text use '.' and up to 15 significant digits
  // (7 for VT_R4); text to numbers accepts surrounding blanks; VT_EMPTY becomes
  // 0, "" or False; VT_NULL converts to nothing but VT_NULL.
  // Failures: DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE.
  HRESULT changeType(VarType to, Variant& out) const;

  // Convenience conversions; false when changeType fails.
  bool toI4(int32_t& v) const;
  bool toR8(double& v) const;
  bool toBstr(Bstr& v) const;

 private:
  union Payload {
    int16_t i2;
    int32_t i4;
    float r4;
    double r8;
    uint8_t ui1;
    IDispatch* disp;
    IUnknown* unk;
    Variant* ref;
  };
  struct Slot {
    VarType vt;
    Payload u;
    Bstr bstr;
  };

  // A variant of type vt with one member of its payload set, the rest zero.
  template <class T>
  static Variant of(VarType vt, T Payload::*member, T x);
  // Hands out what the slot holds, references included, and leaves it VT_EMPTY.
  Slot detach() noexcept;
  // Takes over a detached slot; what this one held must be cleared already.
  void attach(Slot&& s) noexcept;

  VarType vt_ = VT_EMPTY;
  Payload u_{};
  Bstr bstr_;
};

// Equality of type and value (interfaces by identity); for tests and lookups.
bool operator==(const Variant& a, const Variant& b);

}  // namespace com
