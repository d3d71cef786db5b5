#pragma once
// The engine's variant: the automation types scripts meet (empty, null,
// 2- and 4-byte integers, single, double, boolean, byte, text, objects,
// error values), plus the two the automation variant lacks: dates (days since
// 30 December 1899 in a double) and arrays of variants (shared, copied when
// written while shared, so assignment copies as the language says).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace script::vbs {

enum Tag : uint16_t {
  T_EMPTY = 0,
  T_NULL = 1,
  T_I2 = 2,
  T_I4 = 3,
  T_R4 = 4,
  T_R8 = 5,
  T_DATE = 7,
  T_STR = 8,
  T_OBJ = 9,
  T_ERR = 10,
  T_BOOL = 11,
  T_UI1 = 17,
  T_ARRAY = 0x200C,  // array of variants
};

struct Array;

struct Value {
  Tag t = T_EMPTY;
  union {
    int32_t i;  // I2, I4, BOOL (-1/0), UI1, ERR
    double d;   // R4 (rounded to float), R8, DATE
  } n{};
  std::u16string s;
  std::shared_ptr<Array> a;
  com::ComPtr<com::IDispatch> o;

  static Value null() { Value v; v.t = T_NULL; return v; }
  static Value i2(int32_t x) { Value v; v.t = T_I2; v.n.i = x; return v; }
  static Value i4(int32_t x) { Value v; v.t = T_I4; v.n.i = x; return v; }
  static Value ui1(int32_t x) { Value v; v.t = T_UI1; v.n.i = x; return v; }
  static Value r4(double x) { Value v; v.t = T_R4; v.n.d = static_cast<float>(x); return v; }
  static Value r8(double x) { Value v; v.t = T_R8; v.n.d = x; return v; }
  static Value date(double x) { Value v; v.t = T_DATE; v.n.d = x; return v; }
  static Value boolean(bool b) { Value v; v.t = T_BOOL; v.n.i = b ? -1 : 0; return v; }
  static Value error(int32_t x) { Value v; v.t = T_ERR; v.n.i = x; return v; }
  static Value str(std::u16string x) { Value v; v.t = T_STR; v.s = std::move(x); return v; }
  static Value object(com::IDispatch* p) { Value v; v.t = T_OBJ; v.o = com::ComPtr<com::IDispatch>(p); return v; }
  static Value array(std::shared_ptr<Array> p) { Value v; v.t = T_ARRAY; v.a = std::move(p); return v; }

  bool isNumber() const { return t == T_I2 || t == T_I4 || t == T_R4 || t == T_R8 || t == T_BOOL || t == T_UI1 || t == T_DATE; }
  bool isInteger() const { return t == T_I2 || t == T_I4 || t == T_BOOL || t == T_UI1; }
};

struct Array {
  std::vector<int32_t> ubound;  // per dimension; lower bounds are 0
  std::vector<Value> data;      // first index varies fastest
  bool fixed = false;           // declared with its size: ReDim refuses it
  int locks = 0;                // For Each over it: ReDim and Erase refuse it

  static constexpr size_t kMaxElements = 4u << 20;
  size_t count() const { return data.size(); }
};

// Script errors: VBScript numbers, with the standard description when none
// is given.
struct Error {
  int32_t number = 0;
  std::u16string description;
  std::u16string source;
  int32_t line = 0;
  int32_t column = 0;
  int32_t chunk = -1;  // the added code it belongs to, when known
  bool compile = false;
};

struct Thrown {
  Error e;
};

[[noreturn]] void raise(int32_t number, std::u16string description = {});
const char* standardDescription(int32_t number);

// Coercions, raising Type mismatch (13) or Overflow (6).
double toDouble(const Value& v);
int32_t toLong(const Value& v);  // rounds half to even
bool toBool(const Value& v);
std::u16string toStr(const Value& v);
double toDate(const Value& v);
// Numeric text as the language reads it: blanks around, &H and &O prefixes.
bool parseNumber(std::u16string_view text, double& out);
bool parseDate(std::u16string_view text, double& out);
std::u16string formatDouble(double d, int digits = 15);
std::u16string formatDate(double d);

// Date arithmetic on the day serial.
double serialOf(int32_t y, int32_t m, int32_t d);
void civilOf(double serial, int32_t& y, int32_t& m, int32_t& d);
void timeOf(double serial, int32_t& h, int32_t& mi, int32_t& s);

// The automation variant at the edges; dates go as their text, arrays refuse.
com::Variant toVariant(const Value& v);
Value fromVariant(const com::Variant& v);

std::u16string ascii(std::string_view s);

}  // namespace script::vbs
