/*
 * Result codes, dispatch ids and the 16-byte Guid value. A result is a signed 32-bit number whose
 * sign bit marks failure, so the two predicates only compare with zero. Guid::fromString checks
 * the layout of the text, collects its digits into bytes in text order through detail::hexValue
 * and assembles the fields from them, throwing detail::BadGuid on malformed input.
 */
#pragma once
// Basic types of the COM-style runtime: result codes, identifiers and GUIDs.
// The names follow the automation conventions so code built on them reads like
// the interfaces it implements.
#include <cstdint>
#include <string>
#include <string_view>

namespace com {

using HRESULT = int32_t;
using ULONG = uint32_t;
using DISPID = int32_t;
using LCID = uint32_t;
using SCODE = int32_t;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Failure codes do not fit a positive int32_t; the cast makes them negative, so 0x80004005 becomes
// -2147467259.
constexpr HRESULT hr(uint32_t code) { return static_cast<HRESULT>(code); }

constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; code that must tell it from S_OK has to compare the value
// itself.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hr(0x80004001);
constexpr HRESULT E_NOINTERFACE = hr(0x80004002);
constexpr HRESULT E_POINTER = hr(0x80004003);
constexpr HRESULT E_ABORT = hr(0x80004004);
constexpr HRESULT E_FAIL = hr(0x80004005);
constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
constexpr HRESULT E_INVALIDARG = hr(0x80070057);
constexpr HRESULT E_ACCESSDENIED = hr(0x80070005);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hr(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hr(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hr(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = hr(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = hr(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hr(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hr(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = hr(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000E);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hr(0x8002802B);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = hr(0x80029C4A);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = hr(0x8002801D);
constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154);
constexpr HRESULT REGDB_E_READREGDB = hr(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = hr(0x80040151);
constexpr HRESULT CO_E_CLASSSTRING = hr(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hr(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hr(0x800401F9);
constexpr HRESULT CONNECT_E_NOCONNECTION = hr(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = hr(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hr(0x80040202);

// Also the initial id of a MemberDesc and the answer of InterfaceDesc::idOfName on a miss.
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Class contexts of CoCreateInstance.
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
// Each context is a separate bit, so several can be combined with |.
constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;

struct Guid {
  uint32_t d1 = 0;
  uint16_t d2 = 0;
  uint16_t d3 = 0;
  uint8_t d4[8] = {};

  // Compares field by field because memcmp cannot be used in a constant expression.
  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    if (a.d1 != b.d1 || a.d2 != b.d2 || a.d3 != b.d3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.d4[i] != b.d4[i]) return false;
    return true;
  }
  constexpr bool isNull() const { return *this == Guid{}; }

  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces. In a
  // constant expression a malformed text fails to compile.
  static constexpr Guid fromString(std::string_view s);
};

using IID = Guid;
using CLSID = Guid;

namespace detail {
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Thrown by Guid::fromString. A constant expression may not reach a throw, which turns a malformed
// literal into a compile error; at run time the exception goes to the caller.
struct BadGuid {};
}  // namespace detail

constexpr Guid Guid::fromString(std::string_view s) {
  // Braces are removed only as a pair around 36 characters. With one of them missing the text is
  // 37 long and fails the size check below.
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw detail::BadGuid{};
  uint8_t bytes[16] = {};
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    // Reading s[i + 1] stays in range because the digit groups have the even lengths 8, 4, 4, 4
    // and 12, so a pair never straddles a dash or the end. A dash in a digit position gives -1 and
    // is refused.
    int h = detail::hexValue(s[i]), l = detail::hexValue(s[i + 1]);
    if (h < 0 || l < 0) throw detail::BadGuid{};
    bytes[n++] = static_cast<uint8_t>(h * 16 + l);
    ++i;
  }
  Guid g;
  // The bytes are in text order, so the first three fields are built high byte first whatever the
  // machine's byte order: "00020400-..." gives d1 = 0x00020400. Widening to uint32_t must come
  // before the shift, since a byte promotes to int and 0x80 << 24 does not fit there.
  g.d1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  g.d2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.d3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.d4[i] = bytes[8 + i];
  return g;
}

// Registry form: upper-case hexadecimal in braces.
std::string toString(const Guid& g);
// Parses the registry form (braces required); false for anything else.
bool parseGuid(std::string_view text, Guid& out);

}  // namespace com
