/*
 * Implements the functions and constants that VBScript code can use without declaring them, from
 * text and date work to message boxes and object creation. FindBuiltin turns a lower-case name
 * into an index into one table, built on first use; CallBuiltin takes that index and either hands
 * back a constant or checks the argument count and calls the function. The functions may therefore
 * index their required arguments directly and test just the optional ones. Failures leave through
 * raise with an error number. The random generator and its last number are static, so interpreters
 * in one process share them.
 */
#include "platform/script/vbs/Builtins.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <unordered_map>

#include "platform/com/Runtime.h"
#include "platform/com/TypeDesc.h"
#include "platform/script/vbs/Interp.h"
#include "platform/script/vbs/Lexer.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageService.h"

namespace script::vbs {

using Args = std::vector<Value>;
using Fn = Value (*)(Interp&, Args&);

namespace {

// An argument left out between commas still takes its place in the list as a T_ERR value, so the
// size alone does not tell whether it was given. The helpers below fall back to their default in
// both cases.
bool has(const Args& a, size_t k) { return a.size() > k && a[k].t != T_ERR; }
int32_t longArg(const Args& a, size_t k, int32_t def) { return has(a, k) ? toLong(a[k]) : def; }
std::u16string strArg(const Args& a, size_t k) { return has(a, k) ? toStr(a[k]) : std::u16string(); }
// Null is a given argument, unlike T_ERR. Most text and number functions test for it first and
// answer Null, before any conversion sees it.
bool nullArg(const Args& a, size_t k) { return a.size() > k && a[k].t == T_NULL; }

Value str(std::u16string s) { return Value::str(std::move(s)); }

// Covers Latin letters and the Russian alphabet; other characters pass unchanged. Ё (0x401) lies
// outside the run 0x410 to 0x42F and its small form is not 0x20 away, hence its own line. One unit
// becomes one unit, so lowered text keeps its length and its positions.
char16_t lowerChar(char16_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c - 'A' + 'a');
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  if (c == 0x401) return 0x451;
  return c;
}
char16_t upperChar(char16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 'a' + 'A');
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c == 0x451) return 0x401;
  return c;
}
std::u16string lowered(std::u16string s) {
  for (char16_t& c : s) c = lowerChar(c);
  return s;
}

// Finds needle at or after from, counting from 0, and answers npos when there is none. With text
// set, case is ignored by lowering both strings; the position found is also right for the original
// string, because lowering never changes a length.
size_t findText(const std::u16string& hay, const std::u16string& needle, size_t from, bool text) {
  if (!text) return hay.find(needle, from);
  return lowered(hay).find(lowered(needle), from);
}

// Guards the functions that build a string of a length the script chooses. The ceiling is 67108864
// characters; the check runs before the cast to size_t, where a negative count would become a huge
// one.
void checkLength(double n) {
  if (n < 0) raise(5);
  if (n > (64u << 20)) raise(7);
}

// ---- strings ----
Value fLen(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  return Value::i4(static_cast<int32_t>(toStr(a[0]).size()));
}
Value fLeft(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  int32_t n = toLong(a[1]);
  if (n < 0) raise(5);
  std::u16string s = toStr(a[0]);
  // substr cuts a count that is too large, so Left("abc", 10) gives "abc". A negative count has to
  // be refused earlier, since the cast would make it mean the whole string.
  return str(s.substr(0, static_cast<size_t>(n)));
}
Value fRight(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  int32_t n = toLong(a[1]);
  if (n < 0) raise(5);
  std::u16string s = toStr(a[0]);
  // The count is limited to the length because the start is found by subtraction: Right("abc", 10)
  // would otherwise wrap s.size() - k to an enormous start and make substr throw.
  size_t k = std::min(s.size(), static_cast<size_t>(n));
  return str(s.substr(s.size() - k));
}
Value fMid(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  std::u16string s = toStr(a[0]);
  int32_t start = toLong(a[1]);
  if (start < 1) raise(5);
  // Without a length the rest of the string is taken; substr stops at the end by itself.
  int32_t len = longArg(a, 2, INT32_MAX);
  if (len < 0) raise(5);
  // A start past the end gives an empty string, and must be caught here because substr throws for
  // a start beyond the size. Otherwise positions count from 1: Mid("abcdef", 2, 3) takes 3
  // characters from index 1, "bcd".
  if (static_cast<size_t>(start) > s.size()) return str(u"");
  return str(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
}
Value fLCase(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  return str(lowered(toStr(a[0])));
}
Value fUCase(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  std::u16string s = toStr(a[0]);
  for (char16_t& c : s) c = upperChar(c);
  return str(s);
}
// Moves b and e inwards over blanks alone; tabs and line breaks stay. The right-hand loop stops at
// b, so a string of nothing but blanks ends as an empty one instead of e passing below b.
Value trimWith(Args& a, bool left, bool right) {
  if (nullArg(a, 0)) return Value::null();
  std::u16string s = toStr(a[0]);
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return str(s.substr(b, e - b));
}
Value fTrim(Interp&, Args& a) { return trimWith(a, true, true); }
Value fLTrim(Interp&, Args& a) { return trimWith(a, true, false); }
Value fRTrim(Interp&, Args& a) { return trimWith(a, false, true); }
Value fInStr(Interp&, Args& a) {
  // InStr([start, ]string1, string2[, compare])
  size_t k = 0;
  // k is the index of string1, and the other arguments are read relative to it. Three or more
  // arguments mean that the first is the start, so a compare mode can be given just in the fourth
  // place, after an explicit start.
  int32_t start = 1;
  if (a.size() >= 3 || (a.size() == 3 && a[0].isNumber())) {
    start = toLong(a[0]);
    k = 1;
  }
  if (start < 1) raise(5);
  if (nullArg(a, k) || nullArg(a, k + 1)) return Value::null();
  std::u16string s = strArg(a, k), t = strArg(a, k + 1);
  bool text = longArg(a, k + 2, 0) == 1;
  // A start one past the end is still accepted, so that an empty string2 can be found there;
  // beyond that the answer is 0.
  if (static_cast<size_t>(start) > s.size() + 1) return Value::i4(0);
  if (t.empty()) return Value::i4(start);
  // The search counts from 0 and the script from 1. InStr(3, "abcabc", "b") searches from index 2,
  // finds index 4 and answers 5.
  size_t p = findText(s, t, static_cast<size_t>(start - 1), text);
  return Value::i4(p == std::u16string::npos ? 0 : static_cast<int32_t>(p + 1));
}
Value fInStrRev(Interp&, Args& a) {
  if (nullArg(a, 0) || nullArg(a, 1)) return Value::null();
  std::u16string s = toStr(a[0]), t = toStr(a[1]);
  int32_t start = longArg(a, 2, -1);
  bool text = longArg(a, 3, 0) == 1;
  // -1 stands for the end of the string, also when the argument is left out; 0 and lower numbers
  // are refused.
  if (start == 0 || start < -1) raise(5);
  if (start == -1) start = static_cast<int32_t>(s.size());
  if (static_cast<size_t>(start) > s.size()) return Value::i4(0);
  if (t.empty()) return Value::i4(start);
  if (text) {
    s = lowered(s);
    t = lowered(t);
  }
  // A string2 longer than the part searched cannot match. Without this test the subtraction below
  // would wrap around and the search would cover the whole string.
  if (t.size() > static_cast<size_t>(start)) return Value::i4(0);
  // The match has to end at or before start, so the last index it may begin at is start less its
  // length. InStrRev("abcabc", "bc", 4) searches back from index 2, finds index 1 and answers 2.
  size_t p = s.rfind(t, static_cast<size_t>(start) - t.size());
  return Value::i4(p == std::u16string::npos ? 0 : static_cast<int32_t>(p + 1));
}
Value fReplace(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  std::u16string s = toStr(a[0]), from = strArg(a, 1), to = strArg(a, 2);
  int32_t start = longArg(a, 3, 1), count = longArg(a, 4, -1);
  bool text = longArg(a, 5, 0) == 1;
  if (start < 1 || count < -1) raise(5);
  if (static_cast<size_t>(start) > s.size()) return str(u"");
  // The text before start is dropped from the result, not just left unsearched: Replace("abcabc",
  // "b", "x", 3) works on "cabc" and gives "caxc".
  s = s.substr(static_cast<size_t>(start - 1));
  // An empty search text must leave here: it would match at every position without moving pos on,
  // and the loop would run until the size limit stops it or, with an empty replacement, for ever.
  if (from.empty() || count == 0) return str(s);
  std::u16string out;
  size_t pos = 0;
  int32_t done = 0;
  for (;;) {
    size_t p = findText(s, from, pos, text);
    // A count of -1 sets no limit. Once the limit is reached the rest of the text is copied
    // unchanged after the loop.
    if (p == std::u16string::npos || (count >= 0 && done >= count)) break;
    out.append(s, pos, p - pos);
    out += to;
    if (out.size() > (64u << 20)) raise(7);
    // Goes on behind the match in the source text, so inserted text is never searched again and a
    // replacement that contains the search text does not repeat itself.
    pos = p + from.size();
    ++done;
  }
  out.append(s, pos, std::u16string::npos);
  return str(out);
}
Value fSpace(Interp&, Args& a) {
  int32_t n = toLong(a[0]);
  checkLength(n);
  return str(std::u16string(static_cast<size_t>(n), ' '));
}
Value fString(Interp&, Args& a) {
  int32_t n = toLong(a[0]);
  checkLength(n);
  if (nullArg(a, 1)) return Value::null();
  char16_t c;
  // A string gives its first character and must have one; any other value is taken as a character
  // code, of which the low 8 bits count. String(3, "xy") and String(3, 120) both give "xxx".
  if (a[1].t == T_STR) {
    if (a[1].s.empty()) raise(5);
    c = a[1].s[0];
  } else {
    c = static_cast<char16_t>(toLong(a[1]) & 0xFF);
  }
  return str(std::u16string(static_cast<size_t>(n), c));
}
Value fStrReverse(Interp&, Args& a) {
  std::u16string s = toStr(a[0]);
  return str(std::u16string(s.rbegin(), s.rend()));
}
Value fStrComp(Interp&, Args& a) {
  if (nullArg(a, 0) || nullArg(a, 1)) return Value::null();
  // Both sides become strings before the comparison, so numbers are compared as text: StrComp(10,
  // 9) compares "10" with "9".
  Value x = str(toStr(a[0])), y = str(toStr(a[1]));
  return Value::i2(compareValues(x, y, longArg(a, 2, 0) == 1));
}
Value fChr(Interp&, Args& a) {
  int32_t n = toLong(a[0]);
  if (n < 0 || n > 255) raise(5);
  // The code is a Windows-1251 one, not Unicode: Chr(192) is the Russian letter А, U+0410. fAsc is
  // the way back.
  return str(std::u16string(1, text::Cp1251CharToUnicode(static_cast<uint8_t>(n))));
}
Value fChrW(Interp&, Args& a) {
  int32_t n = toLong(a[0]);
  // Accepts signed and unsigned 16-bit codes, because AscW answers codes from 0x8000 up as
  // negative numbers. ChrW(-1) and ChrW(65535) give the same character.
  if (n < -32768 || n > 65535) raise(5);
  return str(std::u16string(1, static_cast<char16_t>(n & 0xFFFF)));
}
Value fAsc(Interp&, Args& a) {
  std::u16string s = toStr(a[0]);
  if (s.empty()) raise(5);
  char c = text::UnicodeToCp1251Char(s[0]);
  // Goes through uint8_t because plain char may be signed; 0xC0 would then come out as -64 instead
  // of 192.
  return Value::i2(static_cast<uint8_t>(c));
}
Value fAscW(Interp&, Args& a) {
  std::u16string s = toStr(a[0]);
  if (s.empty()) raise(5);
  // An Integer has 16 signed bits, so the character 0xFFFF gives -1. ChrW takes such a number
  // back.
  return Value::i2(static_cast<int16_t>(s[0]));
}

// ---- conversions ----
Value fCStr(Interp&, Args& a) { return str(toStr(a[0])); }
Value fCInt(Interp&, Args& a) {
  int32_t x = toLong(a[0]);
  // The value is already a whole number here; this narrows it from Long to the Integer range, so
  // 32768 ends in error 6 rather than being cut to 16 bits.
  if (x < -32768 || x > 32767) raise(6);
  return Value::i2(x);
}
Value fCLng(Interp&, Args& a) { return Value::i4(toLong(a[0])); }
Value fCDbl(Interp&, Args& a) { return Value::r8(toDouble(a[0])); }
Value fCSng(Interp&, Args& a) {
  double d = toDouble(a[0]);
  // The bound is the largest finite single-precision number; what lies beyond it would become
  // infinity.
  if (std::fabs(d) > 3.402823466e38) raise(6);
  return Value::r4(d);
}
Value fCBool(Interp&, Args& a) { return Value::boolean(toBool(a[0])); }
Value fCByte(Interp&, Args& a) {
  int32_t x = toLong(a[0]);
  if (x < 0 || x > 255) raise(6);
  return Value::ui1(x);
}
Value fCDate(Interp&, Args& a) { return Value::date(toDate(a[0])); }

// ---- kinds ----
Value fIsEmpty(Interp&, Args& a) { return Value::boolean(a[0].t == T_EMPTY); }
Value fIsNull(Interp&, Args& a) { return Value::boolean(a[0].t == T_NULL); }
// Text counts when parseNumber can read it, and Empty counts as well. Dates do not, though
// isNumber may hold for them, which is why T_DATE is taken out separately.
Value fIsNumeric(Interp&, Args& a) {
  const Value& v = a[0];
  if (v.t == T_STR) {
    double d;
    return Value::boolean(parseNumber(v.s, d));
  }
  return Value::boolean(v.isNumber() && v.t != T_DATE ? true : v.t == T_EMPTY);
}
// Says yes to dates and to text that reads as one; a plain number is not a date here.
Value fIsDate(Interp&, Args& a) {
  const Value& v = a[0];
  double d;
  return Value::boolean(v.t == T_DATE || (v.t == T_STR && parseDate(v.s, d)));
}
Value fIsObject(Interp&, Args& a) { return Value::boolean(a[0].t == T_OBJ); }
Value fIsArray(Interp&, Args& a) { return Value::boolean(a[0].t == T_ARRAY); }
// The enumerator's own number goes to the script, which compares it with constants such as
// vbstring (8) in the table below. Renumbering the kinds would change what scripts see.
Value fVarType(Interp&, Args& a) { return Value::i2(static_cast<int32_t>(a[0].t)); }
Value fTypeName(Interp&, Args& a) {
  const Value& v = a[0];
  switch (v.t) {
    case T_EMPTY: return str(u"Empty");
    case T_NULL: return str(u"Null");
    case T_I2: return str(u"Integer");
    case T_I4: return str(u"Long");
    case T_R4: return str(u"Single");
    case T_R8: return str(u"Double");
    case T_DATE: return str(u"Date");
    case T_STR: return str(u"String");
    case T_BOOL: return str(u"Boolean");
    case T_UI1: return str(u"Byte");
    case T_ERR: return str(u"Error");
    case T_ARRAY: return str(u"Variant()");
    case T_OBJ: {
      if (!v.o) return str(u"Nothing");
      com::ComPtr<com::ITypeInfo> ti;
      unsigned n = 0;
      // The class name comes from the object's type information when it offers exactly one; if any
      // step fails the answer is the general "Object".
      if (com::SUCCEEDED(v.o->GetTypeInfoCount(&n)) && n == 1 && com::SUCCEEDED(v.o->GetTypeInfo(0, 0, ti.put())) && ti) {
        std::string name = ti->describe().name;
        // Interface names are reduced to the plain name by dropping a leading I, unless that is
        // the whole name.
        if (name.size() > 1 && name[0] == 'I') name.erase(0, 1);
        return str(ascii(name));
      }
      return str(u"Object");
    }
  }
  return str(u"Unknown");
}

// ---- arrays ----
const Array& arrayArg(const Args& a) {
  if (a.empty() || a[0].t != T_ARRAY) raise(13);
  return *a[0].a;
}
Value fUBound(Interp&, Args& a) {
  const Array& arr = arrayArg(a);
  int32_t dim = longArg(a, 1, 1);
  // Dimensions count from 1 in scripts and from 0 in ubound; a dimension the array does not have
  // ends in error 9.
  if (dim < 1 || static_cast<size_t>(dim) > arr.ubound.size()) raise(9);
  return Value::i4(arr.ubound[static_cast<size_t>(dim - 1)]);
}
Value fLBound(Interp&, Args& a) {
  const Array& arr = arrayArg(a);
  int32_t dim = longArg(a, 1, 1);
  if (dim < 1 || static_cast<size_t>(dim) > arr.ubound.size()) raise(9);
  // Arrays begin at 0 in each dimension, so the dimension is checked and then the answer is fixed.
  return Value::i4(0);
}
// Builds an array of one dimension from the items. An empty list gets the upper bound -1, so a
// script loop from 0 To UBound runs zero times.
Value makeArray(std::vector<Value> items) {
  auto arr = std::make_shared<Array>();
  // Must come before the move below, which empties items and would leave its size at 0.
  arr->ubound = {static_cast<int32_t>(items.size()) - 1};
  arr->data = std::move(items);
  return Value::array(std::move(arr));
}
Value fArray(Interp&, Args& a) {
  std::vector<Value> items;
  // A left-out argument, as in Array(1, , 3), becomes an Empty element so that the later ones keep
  // their index.
  for (Value& v : a) items.push_back(v.t == T_ERR ? Value() : v);
  return makeArray(std::move(items));
}
Value fSplit(Interp&, Args& a) {
  std::u16string s = toStr(a[0]);
  std::u16string sep = has(a, 1) ? toStr(a[1]) : u" ";
  int32_t limit = longArg(a, 2, -1);
  bool text = longArg(a, 3, 0) == 1;
  std::vector<Value> items;
  // An empty text gives an array without elements, not one holding an empty string.
  if (s.empty()) return makeArray({});
  // An empty separator would be found at pos again and again without moving on, so the whole text
  // becomes the single element. A limit of 1 has the same result.
  if (sep.empty() || limit == 1) return makeArray({str(s)});
  size_t pos = 0;
  for (;;) {
    // Stops one short of the limit, because the rest is added after the loop as the last element.
    // Split("a,b,c", ",", 2) gives "a" and "b,c".
    if (limit > 0 && static_cast<int32_t>(items.size()) == limit - 1) break;
    size_t p = findText(s, sep, pos, text);
    if (p == std::u16string::npos) break;
    items.push_back(str(s.substr(pos, p - pos)));
    if (items.size() > Array::kMaxElements) raise(7);
    pos = p + sep.size();
  }
  // Runs also when nothing is left behind the last separator, so "a," gives "a" and an empty
  // string.
  items.push_back(str(s.substr(pos)));
  return makeArray(std::move(items));
}
Value fJoin(Interp&, Args& a) {
  const Array& arr = arrayArg(a);
  if (arr.ubound.size() != 1) raise(5);
  std::u16string sep = has(a, 1) ? toStr(a[1]) : u" ";
  std::u16string out;
  for (size_t i = 0; i < arr.data.size(); ++i) {
    if (i) out += sep;
    // A Null element adds nothing, but the separators around it stay.
    if (arr.data[i].t != T_NULL) out += toStr(arr.data[i]);
    if (out.size() > (64u << 20)) raise(7);
  }
  return str(out);
}
Value fFilter(Interp&, Args& a) {
  const Array& arr = arrayArg(a);
  std::u16string what = toStr(a[1]);
  bool include = has(a, 2) ? toBool(a[2]) : true;
  bool text = longArg(a, 3, 0) == 1;
  std::vector<Value> items;
  for (const Value& v : arr.data) {
    std::u16string s = toStr(v);
    bool found = findText(s, what, 0, text) != std::u16string::npos;
    // include chooses between the elements that contain the text and those that do not. The kept
    // elements are strings, whatever they were before, and with none kept the result has the upper
    // bound -1.
    if (found == include) items.push_back(str(s));
  }
  return makeArray(std::move(items));
}

// ---- numbers ----
Value keepType(const Value& v, double d) {
  switch (v.t) {
    case T_I2:
    case T_BOOL:
    case T_EMPTY: return (d >= -32768 && d <= 32767) ? Value::i2(static_cast<int32_t>(d)) : Value::i4(static_cast<int32_t>(d));
    case T_UI1: return Value::ui1(static_cast<int32_t>(d));
    case T_I4: return (d >= INT32_MIN && d <= INT32_MAX) ? Value::i4(static_cast<int32_t>(d)) : Value::r8(d);
    case T_R4: return Value::r4(d);
    case T_DATE: return Value::date(d);
    default: return Value::r8(d);
  }
}
Value fInt(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  Value v = a[0].t == T_STR ? Value::r8(toDouble(a[0])) : a[0];
  // Rounds down, also below zero: Int(-2.5) is -3, where Fix(-2.5) is -2.
  return keepType(v, std::floor(toDouble(v)));
}
Value fFix(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  Value v = a[0].t == T_STR ? Value::r8(toDouble(a[0])) : a[0];
  return keepType(v, std::trunc(toDouble(v)));
}
Value fAbs(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  Value v = a[0].t == T_STR ? Value::r8(toDouble(a[0])) : a[0];
  return keepType(v, std::fabs(toDouble(v)));
}
Value fSgn(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  double d = toDouble(a[0]);
  return Value::i2(d > 0 ? 1 : d < 0 ? -1 : 0);
}
Value fRound(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  double d = toDouble(a[0]);
  int32_t k = longArg(a, 1, 0);
  if (k < 0 || k > 15) raise(5);
  double m = std::pow(10.0, k);
  // The digits to keep are moved in front of the point, rounded and moved back: with k = 1, 0.25
  // becomes 2.5, then 2, then 0.2.
  double r = std::nearbyint(d * m) / m;  // halves to even, as the language rounds
  // A whole number rounded to no decimals goes back as it came, which keeps its type; otherwise it
  // would turn into a Double.
  if (k == 0 && a[0].isInteger()) return a[0];
  return a[0].t == T_R4 ? Value::r4(r) : Value::r8(r);
}
Value fSqr(Interp&, Args& a) {
  double d = toDouble(a[0]);
  if (d < 0) raise(5);
  return Value::r8(std::sqrt(d));
}
Value fExp(Interp&, Args& a) {
  double r = std::exp(toDouble(a[0]));
  if (!std::isfinite(r)) raise(6);
  return Value::r8(r);
}
Value fLog(Interp&, Args& a) {
  double d = toDouble(a[0]);
  if (d <= 0) raise(5);
  return Value::r8(std::log(d));
}
Value fSin(Interp&, Args& a) { return Value::r8(std::sin(toDouble(a[0]))); }
Value fCos(Interp&, Args& a) { return Value::r8(std::cos(toDouble(a[0]))); }
Value fTan(Interp&, Args& a) { return Value::r8(std::tan(toDouble(a[0]))); }
Value fAtn(Interp&, Args& a) { return Value::r8(std::atan(toDouble(a[0]))); }
// One generator for the whole process with a fixed first seed, so a program that never calls
// Randomize draws the same series at each start.
std::mt19937& rng() {
  static std::mt19937 g(12345);
  return g;
}
// No argument or a positive one draws the next number, 0 repeats the last, and a negative one
// seeds the generator first, so the same negative argument gives the same number.
Value fRnd(Interp&, Args& a) {
  static double last = 0;
  if (has(a, 0)) {
    double d = toDouble(a[0]);
    if (d == 0) return Value::r4(last);
    if (d < 0) rng().seed(static_cast<uint32_t>(std::fabs(d) * 1000));
  }
  last = std::uniform_real_distribution<double>(0.0, 1.0)(rng());
  // A double just below 1 could round up to 1 as a Single. The cap is the largest single-precision
  // number under 1, which keeps Int(Rnd * n) below n.
  return Value::r4(std::min(last, 0.99999994));
}
Value fRandomize(Interp&, Args& a) {
  uint32_t seed = has(a, 0) ? static_cast<uint32_t>(toDouble(a[0]))
                            : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  rng().seed(seed);
  return Value();
}
Value radix(Args& a, bool hex) {
  if (nullArg(a, 0)) return Value::null();
  int32_t x = toLong(a[0]);
  // Short types are shown in 16 bits and the rest in 32, so a negative number has the width of its
  // type: Hex(CInt(-1)) is FFFF and Hex(CLng(-1)) is FFFFFFFF.
  uint32_t u = a[0].t == T_I2 || a[0].t == T_UI1 || a[0].t == T_BOOL ? static_cast<uint16_t>(x) : static_cast<uint32_t>(x);
  char buf[16];
  std::snprintf(buf, sizeof buf, hex ? "%X" : "%o", u);
  return str(ascii(buf));
}
Value fHex(Interp&, Args& a) { return radix(a, true); }
Value fOct(Interp&, Args& a) { return radix(a, false); }

// Expects bare digits, without sign or fraction. A blank goes in wherever the number of digits
// still to come divides by 3: 1234567 gives "1 234 567".
std::u16string groupDigits(std::u16string digits) {
  std::u16string out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i && (n - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}
// FormatNumber(value[, digits[, leading zero[, parentheses[, grouping]]]]).
// Digit groups are blank-separated and the decimal separator is ',' as in the
// Russian regional settings the town staff use.
Value fFormatNumber(Interp&, Args& a) {
  double d = toDouble(a[0]);
  int32_t digits = longArg(a, 1, 2);
  if (digits < -1 || digits > 20) raise(5);
  if (digits == -1) digits = 2;
  int32_t lead = longArg(a, 2, -1), parens = longArg(a, 3, 0), group = longArg(a, 4, -1);
  // Together with the limit of 20 decimals this bounds the text: 1e300 has 301 digits before the
  // point, so with point and fraction it fits the 400 characters of buf.
  if (!std::isfinite(d) || std::fabs(d) > 1e300) raise(6);
  char buf[400];
  // Formats the size without its sign; the sign or the parentheses are added at the end, so that
  // grouping sees digits alone.
  std::snprintf(buf, sizeof buf, "%.*f", digits, std::fabs(d));
  std::string s(buf);
  size_t dot = s.find('.');
  std::u16string whole = ascii(s.substr(0, dot)), frac = dot == std::string::npos ? u"" : ascii(s.substr(dot + 1));
  if (whole == u"0" && lead == 0) whole.clear();
  if (group != 0) whole = groupDigits(whole);
  std::u16string out = whole;
  if (digits > 0) out += u"," + frac;
  // The sign is judged on the rounded text, so -0.001 with 2 decimals shows "0,00" and not
  // "-0,00".
  bool negative = d < 0 && std::stod(s) != 0;
  if (negative) out = parens == -1 ? u"(" + out + u")" : u"-" + out;
  return str(out);
}

// ---- dates ----
double nowSerial() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return serialOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}
Value fNow(Interp&, Args&) { return Value::date(nowSerial()); }
Value fDate(Interp&, Args&) { return Value::date(std::floor(nowSerial())); }
Value fTime(Interp&, Args&) {
  double n = nowSerial();
  return Value::date(n - std::floor(n));
}
Value fTimer(Interp&, Args&) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  double ms = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000) / 1000.0;
  return Value::r4(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + ms);
}
Value fDateSerial(Interp&, Args& a) {
  int32_t y = toLong(a[0]), m = toLong(a[1]), d = toLong(a[2]);
  if (y < 0 || y > 9999 || m < -120000 || m > 120000 || d < -3000000 || d > 3000000) raise(5);
  // Two-digit years split at 30: 29 means 2029 and 30 means 1930.
  if (y < 100) y += y < 30 ? 2000 : 1900;
  // The day is added as an offset to the first of the month, so days outside the month run over
  // into its neighbours: DateSerial(2024, 3, 0) is the day before 1 March, 29 February.
  return Value::date(serialOf(y, m, 1) + (d - 1));
}
Value fTimeSerial(Interp&, Args& a) {
  double h = toLong(a[0]), m = toLong(a[1]), s = toLong(a[2]);
  return Value::date((h * 3600 + m * 60 + s) / 86400.0);
}
Value fDateValue(Interp&, Args& a) { return Value::date(std::floor(toDate(a[0]))); }
Value fTimeValue(Interp&, Args& a) {
  double d = toDate(a[0]);
  // Subtracting the floor leaves a part from 0 up to 1, for dates before serial 0 too.
  return Value::date(d - std::floor(d));
}
int32_t part(const Value& v, int which) {
  double d = toDate(v);
  int32_t y, m, dd, h, mi, s;
  civilOf(d, y, m, dd);
  timeOf(d, h, mi, s);
  switch (which) {
    case 0: return y;
    case 1: return m;
    case 2: return dd;
    case 3: return h;
    case 4: return mi;
    default: return s;
  }
}
Value fYear(Interp&, Args& a) { return nullArg(a, 0) ? Value::null() : Value::i2(part(a[0], 0)); }
Value fMonth(Interp&, Args& a) { return nullArg(a, 0) ? Value::null() : Value::i2(part(a[0], 1)); }
Value fDay(Interp&, Args& a) { return nullArg(a, 0) ? Value::null() : Value::i2(part(a[0], 2)); }
Value fHour(Interp&, Args& a) { return nullArg(a, 0) ? Value::null() : Value::i2(part(a[0], 3)); }
Value fMinute(Interp&, Args& a) { return nullArg(a, 0) ? Value::null() : Value::i2(part(a[0], 4)); }
Value fSecond(Interp&, Args& a) { return nullArg(a, 0) ? Value::null() : Value::i2(part(a[0], 5)); }
int32_t weekday(double serial, int32_t first) {
  // Serial 0 (30 December 1899) was a Saturday: day 7 counting from Sunday.
  int64_t days = static_cast<int64_t>(std::floor(serial));
  // The second % 7 keeps the result from 0 to 6 for days before serial 0, where % gives negative
  // numbers. Serial 0 gives 6 + 1 = 7 and serial -1 gives 6, a Friday.
  int32_t fromSunday = static_cast<int32_t>(((days + 6) % 7 + 7) % 7) + 1;
  // Turns the count so that first becomes day 1. A Saturday (7) with Monday (2) as first day gives
  // (7 - 2 + 7) % 7 + 1 = 6.
  return (fromSunday - first + 7) % 7 + 1;
}
Value fWeekday(Interp&, Args& a) {
  if (nullArg(a, 0)) return Value::null();
  int32_t first = longArg(a, 1, 1);
  if (first < 0 || first > 7) raise(5);
  // 0 asks for the system's own first day, which is taken to be Monday here.
  if (first == 0) first = 2;
  return Value::i2(weekday(toDate(a[0]), first));
}
const char* const kMonths[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август", "Сентябрь",
                               "Октябрь", "Ноябрь", "Декабрь"};
const char* const kMonthsShort[] = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
// Starts with Sunday, as the day constants of the table do; fWeekdayName relies on this order for
// its index.
const char* const kDays[] = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
const char* const kDaysShort[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
// The literals are UTF-8 and pass through Windows-1251 on their way to UTF-16, so a new label may
// use just the characters of that code page.
std::u16string utf8(const char* s) { return text::Cp1251ToUtf16(text::Utf8ToCp1251(s)); }
Value fMonthName(Interp&, Args& a) {
  int32_t m = toLong(a[0]);
  if (m < 1 || m > 12) raise(5);
  bool shortName = has(a, 1) && toBool(a[1]);
  return str(utf8((shortName ? kMonthsShort : kMonths)[m - 1]));
}
Value fWeekdayName(Interp&, Args& a) {
  int32_t d = toLong(a[0]);
  bool shortName = has(a, 1) && toBool(a[1]);
  int32_t first = longArg(a, 2, 1);
  if (d < 1 || d > 7 || first < 0 || first > 7) raise(5);
  if (first == 0) first = 2;
  // Day d counts from first, the name table from Sunday. With Monday (2) as first day, d = 1 gives
  // index 1, Monday, and d = 7 gives index 0, Sunday.
  int32_t sunday0 = (d - 1 + first - 1) % 7;
  return str(utf8((shortName ? kDaysShort : kDays)[sunday0]));
}
int intervalOf(const Value& v) {
  std::u16string s = lowerAscii(toStr(v));
  // The position in this list is the interval's number in fDateAdd, fDateDiff and fDatePart, which
  // switch on it and also compare ranges, such as up to 2 for the units made of months. Reordering
  // it breaks all three.
  static const char16_t* names[] = {u"yyyy", u"q", u"m", u"y", u"d", u"w", u"ww", u"h", u"n", u"s"};
  for (int i = 0; i < 10; ++i)
    if (s == names[i]) return i;
  raise(5);
}
Value fDateAdd(Interp&, Args& a) {
  int iv = intervalOf(a[0]);
  double n = std::trunc(toDouble(a[1]));
  double d = toDate(a[2]);
  if (std::fabs(n) > 4e6) raise(5);
  double r = d;
  // Years, quarters and months have no fixed length in days, so they are counted as months and the
  // date is put together again.
  if (iv <= 2) {
    int32_t y, m, dd;
    civilOf(d, y, m, dd);
    int64_t months = iv == 0 ? int64_t(n) * 12 : iv == 1 ? int64_t(n) * 3 : int64_t(n);
    // Months since year 0, with January as 0, so that division and remainder give year and month
    // back. The accepted results run from year 100 to year 9999.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    if (total < 100 * 12 || total > 9999 * 12 + 11) raise(5);
    int32_t ny = static_cast<int32_t>(total / 12), nm = static_cast<int32_t>(total % 12) + 1;
    // The first of the following month gives the length of this one. In December nm + 1 is 13,
    // which serialOf has to carry into the next year.
    double first = serialOf(ny, nm, 1), next = serialOf(ny, nm + 1, 1);
    int32_t last = static_cast<int32_t>(next - first);
    double frac = d - std::floor(d);
    // The day is held to the month's last: 31 January 2024 plus one month gives 29 February. The
    // time of day is added back unchanged.
    r = first + (std::min(dd, last) - 1) + frac;
  } else {
    // The remaining units are fixed lengths in days. The numbers 3 to 5 (y, d, w) each add single
    // days; a week is ww.
    double unit = iv <= 5 ? 1 : iv == 6 ? 7 : iv == 7 ? 1.0 / 24 : iv == 8 ? 1.0 / 1440 : 1.0 / 86400;
    r = d + n * unit;
  }
  return Value::date(toDate(Value::r8(r)));
}
// Counts the boundaries crossed between the dates, not full units of time: from 31 December to 1
// January is 1 for yyyy, q and m. The result is negative when the second date is the earlier one.
Value fDateDiff(Interp&, Args& a) {
  int iv = intervalOf(a[0]);
  double d1 = toDate(a[1]), d2 = toDate(a[2]);
  int32_t y1, m1, dd1, y2, m2, dd2;
  civilOf(d1, y1, m1, dd1);
  civilOf(d2, y2, m2, dd2);
  double r = 0;
  switch (iv) {
    case 0: r = y2 - y1; break;
    case 1: r = (y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3); break;
    case 2: r = (y2 * 12 + m2) - (y1 * 12 + m1); break;
    case 3:
    case 4: r = std::floor(d2) - std::floor(d1); break;
    // w counts full spans of 7 days, while ww below counts the Sundays passed. From a Saturday to
    // the next day w gives 0 and ww gives 1.
    case 5: r = std::trunc((std::floor(d2) - std::floor(d1)) / 7); break;
    // Day less weekday plus 1 is the Sunday that begins the date's week; the two Sundays are a
    // multiple of 7 apart.
    case 6: r = std::floor((std::floor(d2) - weekday(d2, 1) + 1 - (std::floor(d1) - weekday(d1, 1) + 1)) / 7); break;
    // A full hour stored as a fraction of a day may come out a trace too small, and floor would
    // then lose an hour. The small addition lifts it over the edge; minutes get the same below.
    case 7: r = std::floor(d2 * 24 + 1e-9) - std::floor(d1 * 24 + 1e-9); break;
    case 8: r = std::floor(d2 * 1440 + 1e-7) - std::floor(d1 * 1440 + 1e-7); break;
    default: r = std::llround(d2 * 86400) - std::llround(d1 * 86400); break;
  }
  // A Long where it fits, else a Double: a difference in seconds outgrows a Long after about 68
  // years.
  return keepType(Value::i4(0), r);
}
Value fDatePart(Interp&, Args& a) {
  int iv = intervalOf(a[0]);
  double d = toDate(a[1]);
  int32_t y, m, dd;
  civilOf(d, y, m, dd);
  switch (iv) {
    case 0: return Value::i4(y);
    case 1: return Value::i4((m - 1) / 3 + 1);
    case 2: return Value::i4(m);
    // Day of the year, with 1 January as 1.
    case 3: return Value::i4(static_cast<int32_t>(std::floor(d) - serialOf(y, 1, 1)) + 1);
    case 4: return Value::i4(dd);
    case 5: return Value::i4(weekday(d, longArg(a, 2, 1) == 0 ? 2 : longArg(a, 2, 1)));
    case 6: {
      double jan1 = serialOf(y, 1, 1);
      // Week 1 is the one holding 1 January, and weeks begin on Sunday. In 2024 that day is a
      // Monday (2): 6 January gives (5 + 1) / 7, cut to 0, so week 1; 7 January gives (6 + 1) / 7
      // = 1, so week 2.
      return Value::i4(static_cast<int32_t>((std::floor(d) - jan1 + weekday(jan1, 1) - 1) / 7) + 1);
    }
    case 7: return Value::i4(part(a[1], 3));
    case 8: return Value::i4(part(a[1], 4));
    default: return Value::i4(part(a[1], 5));
  }
}
Value fFormatDateTime(Interp&, Args& a) {
  double d = toDate(a[0]);
  int32_t k = longArg(a, 1, 0);
  int32_t y, m, dd, h, mi, s;
  civilOf(d, y, m, dd);
  timeOf(d, h, mi, s);
  char buf[64];
  switch (k) {
    case 0: return str(formatDate(d));
    case 1:
      return str(ascii(std::to_string(dd)) + u" " + utf8(kMonths[m - 1]) + u" " + ascii(std::to_string(y)));
    case 2: std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", dd, m, y); break;
    case 3: std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, mi, s); break;
    case 4: std::snprintf(buf, sizeof buf, "%02d:%02d", h, mi); break;
    default: raise(5);
  }
  return str(ascii(buf));
}

// ---- the user ----
std::string cp(const std::u16string& s) { return text::Utf16ToCp1251(s); }
Value fMsgBox(Interp&, Args& a) {
  std::u16string prompt = strArg(a, 0);
  int32_t buttons = longArg(a, 1, 0);
  std::u16string title = has(a, 2) ? toStr(a[2]) : std::u16string();
  // The low three bits choose the buttons and the bits of 0x70 the icon. vbYesNo + vbExclamation
  // is 4 + 48 = 52: 52 & 7 is 4 and 52 & 0x70 is 48.
  int32_t kind = buttons & 7;
  ui::QuestionIcon icon = (buttons & 0x70) == 48 ? ui::QuestionIcon::Warning : ui::QuestionIcon::Question;
  // Question answers yes or no, and each branch turns that into the number scripts compare with: 1
  // vbOK, 2 vbCancel, 4 vbRetry, 5 vbIgnore, 6 vbYes, 7 vbNo.
  if (kind == 1) return Value::i2(ui::Question(cp(title), cp(prompt), "OK", cp(utf8("Отмена")), icon) ? 1 : 2);
  if (kind == 4 || kind == 3)
    return Value::i2(ui::Question(cp(title), cp(prompt), cp(utf8("Да")), cp(utf8("Нет")), icon) ? 6 : 7);
  if (kind == 5) return Value::i2(ui::Question(cp(title), cp(prompt), cp(utf8("Повтор")), cp(utf8("Отмена")), icon) ? 4 : 2);
  if (kind == 2) return Value::i2(ui::Question(cp(title), cp(prompt), cp(utf8("Повтор")), cp(utf8("Пропустить")), icon) ? 4 : 5);
  ui::ShowMessage(cp(prompt));
  return Value::i2(1);
}
Value fInputBox(Interp&, Args& a) {
  // Holds the default text going in and the typed text coming out. A cancelled box gives an empty
  // string, which a script cannot tell from an empty entry.
  std::string text = cp(strArg(a, 2));
  if (!ui::InputText(cp(strArg(a, 1)), cp(strArg(a, 0)), text)) return str(u"");
  return str(text::Cp1251ToUtf16(text));
}

// ---- objects ----
Value fCreateObject(Interp&, Args& a) {
  std::string progId = cp(toStr(a[0]));
  com::CLSID clsid;
  com::ComPtr<com::IDispatch> d;
  // An unknown name, a failed creation and an empty result all end in the same error 429, with the
  // name as the script wrote it.
  if (com::FAILED(com::CLSIDFromProgID(progId, clsid)) ||
      com::FAILED(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IDispatch, d.putVoid())) || !d)
    raise(429, u"ActiveX component can't create object: '" + toStr(a[0]) + u"'");
  return Value::object(d.get());
}
Value fGetObject(Interp&, Args&) { raise(429, u"ActiveX component can't create object: 'GetObject'"); }
Value fGetRef(Interp&, Args&) { raise(5); }

// One built-in name. A null fn marks a constant, whose value is then in constant; for a function,
// min and max bound the number of arguments. Names are in lower case, since the lookup compares
// them exactly.
struct Entry {
  const char16_t* name;
  Fn fn;
  uint8_t min, max;
  bool raw;  // takes objects as they are, not their default values
  Value constant;
};

template <int32_t N>
Value constI4(Interp&, Args&) {
  return Value::i4(N);
}

// Built once, on first use, and not changed afterwards. An entry's position is the id FindBuiltin
// hands out, so inserting or removing entries while ids are held would make them point at other
// functions.
std::vector<Entry>& table() {
  static std::vector<Entry> t = [] {
    std::vector<Entry> v = {
        {u"len", fLen, 1, 1, false, {}},          {u"left", fLeft, 2, 2, false, {}},
        {u"right", fRight, 2, 2, false, {}},      {u"mid", fMid, 2, 3, false, {}},
        {u"lcase", fLCase, 1, 1, false, {}},      {u"ucase", fUCase, 1, 1, false, {}},
        {u"trim", fTrim, 1, 1, false, {}},        {u"ltrim", fLTrim, 1, 1, false, {}},
        {u"rtrim", fRTrim, 1, 1, false, {}},      {u"instr", fInStr, 2, 4, false, {}},
        {u"instrrev", fInStrRev, 2, 4, false, {}}, {u"replace", fReplace, 3, 6, false, {}},
        {u"space", fSpace, 1, 1, false, {}},      {u"string", fString, 2, 2, false, {}},
        {u"strreverse", fStrReverse, 1, 1, false, {}}, {u"strcomp", fStrComp, 2, 3, false, {}},
        {u"chr", fChr, 1, 1, false, {}},          {u"chrw", fChrW, 1, 1, false, {}},
        {u"asc", fAsc, 1, 1, false, {}},          {u"ascw", fAscW, 1, 1, false, {}},
        {u"cstr", fCStr, 1, 1, false, {}},        {u"cint", fCInt, 1, 1, false, {}},
        {u"clng", fCLng, 1, 1, false, {}},        {u"cdbl", fCDbl, 1, 1, false, {}},
        {u"csng", fCSng, 1, 1, false, {}},        {u"cbool", fCBool, 1, 1, false, {}},
        {u"cbyte", fCByte, 1, 1, false, {}},      {u"cdate", fCDate, 1, 1, false, {}},
        {u"isempty", fIsEmpty, 1, 1, true, {}},   {u"isnull", fIsNull, 1, 1, true, {}},
        {u"isnumeric", fIsNumeric, 1, 1, false, {}}, {u"isdate", fIsDate, 1, 1, false, {}},
        {u"isobject", fIsObject, 1, 1, true, {}}, {u"isarray", fIsArray, 1, 1, true, {}},
        {u"vartype", fVarType, 1, 1, true, {}},   {u"typename", fTypeName, 1, 1, true, {}},
        {u"ubound", fUBound, 1, 2, false, {}},    {u"lbound", fLBound, 1, 2, false, {}},
        {u"array", fArray, 0, 255, true, {}},     {u"split", fSplit, 1, 4, false, {}},
        {u"join", fJoin, 1, 2, false, {}},        {u"filter", fFilter, 2, 4, false, {}},
        {u"int", fInt, 1, 1, false, {}},          {u"fix", fFix, 1, 1, false, {}},
        {u"abs", fAbs, 1, 1, false, {}},          {u"sgn", fSgn, 1, 1, false, {}},
        {u"round", fRound, 1, 2, false, {}},      {u"sqr", fSqr, 1, 1, false, {}},
        {u"exp", fExp, 1, 1, false, {}},          {u"log", fLog, 1, 1, false, {}},
        {u"sin", fSin, 1, 1, false, {}},          {u"cos", fCos, 1, 1, false, {}},
        {u"tan", fTan, 1, 1, false, {}},          {u"atn", fAtn, 1, 1, false, {}},
        {u"rnd", fRnd, 0, 1, false, {}},          {u"randomize", fRandomize, 0, 1, false, {}},
        {u"hex", fHex, 1, 1, false, {}},          {u"oct", fOct, 1, 1, false, {}},
        {u"formatnumber", fFormatNumber, 1, 5, false, {}},
        {u"now", fNow, 0, 0, false, {}},          {u"date", fDate, 0, 0, false, {}},
        {u"time", fTime, 0, 0, false, {}},        {u"timer", fTimer, 0, 0, false, {}},
        {u"dateserial", fDateSerial, 3, 3, false, {}}, {u"timeserial", fTimeSerial, 3, 3, false, {}},
        {u"datevalue", fDateValue, 1, 1, false, {}}, {u"timevalue", fTimeValue, 1, 1, false, {}},
        {u"year", fYear, 1, 1, false, {}},        {u"month", fMonth, 1, 1, false, {}},
        {u"day", fDay, 1, 1, false, {}},          {u"hour", fHour, 1, 1, false, {}},
        {u"minute", fMinute, 1, 1, false, {}},    {u"second", fSecond, 1, 1, false, {}},
        {u"weekday", fWeekday, 1, 2, false, {}},  {u"monthname", fMonthName, 1, 2, false, {}},
        {u"weekdayname", fWeekdayName, 1, 3, false, {}},
        {u"dateadd", fDateAdd, 3, 3, false, {}},  {u"datediff", fDateDiff, 3, 5, false, {}},
        {u"datepart", fDatePart, 2, 4, false, {}}, {u"formatdatetime", fFormatDateTime, 1, 2, false, {}},
        {u"msgbox", fMsgBox, 1, 5, false, {}},    {u"inputbox", fInputBox, 1, 7, false, {}},
        {u"createobject", fCreateObject, 1, 2, false, {}}, {u"getobject", fGetObject, 0, 2, false, {}},
        {u"getref", fGetRef, 1, 1, false, {}},
    };
    // Constants follow the functions in the same table, so one lookup serves both.
    auto c = [&](const char16_t* n, Value val) { v.push_back(Entry{n, nullptr, 0, 0, false, std::move(val)}); };
    c(u"vbcrlf", Value::str(u"\r\n"));
    c(u"vbnewline", Value::str(u"\r\n"));
    c(u"vbcr", Value::str(u"\r"));
    c(u"vblf", Value::str(u"\n"));
    c(u"vbtab", Value::str(u"\t"));
    c(u"vbnullstring", Value::str(u""));
    c(u"vbnullchar", Value::str(std::u16string(1, u'\0')));
    c(u"vbformfeed", Value::str(u"\f"));
    c(u"vbverticaltab", Value::str(u"\v"));
    const std::pair<const char16_t*, int32_t> ints[] = {
        {u"vbokonly", 0}, {u"vbokcancel", 1}, {u"vbabortretryignore", 2}, {u"vbyesnocancel", 3}, {u"vbyesno", 4},
        {u"vbretrycancel", 5}, {u"vbcritical", 16}, {u"vbquestion", 32}, {u"vbexclamation", 48},
        {u"vbinformation", 64}, {u"vbdefaultbutton1", 0}, {u"vbdefaultbutton2", 256}, {u"vbdefaultbutton3", 512},
        {u"vbok", 1}, {u"vbcancel", 2}, {u"vbabort", 3}, {u"vbretry", 4}, {u"vbignore", 5}, {u"vbyes", 6},
        {u"vbno", 7}, {u"vbtrue", -1}, {u"vbfalse", 0}, {u"vbusedefault", -2}, {u"vbempty", 0}, {u"vbnull", 1},
        {u"vbinteger", 2}, {u"vblong", 3}, {u"vbsingle", 4}, {u"vbdouble", 5}, {u"vbcurrency", 6},
        {u"vbdate", 7}, {u"vbstring", 8}, {u"vbobject", 9}, {u"vberror", 10}, {u"vbboolean", 11},
        {u"vbvariant", 12}, {u"vbbyte", 17}, {u"vbarray", 8192}, {u"vbbinarycompare", 0},
        {u"vbtextcompare", 1}, {u"vbsunday", 1}, {u"vbmonday", 2}, {u"vbtuesday", 3}, {u"vbwednesday", 4},
        {u"vbthursday", 5}, {u"vbfriday", 6}, {u"vbsaturday", 7}, {u"vbgeneraldate", 0}, {u"vblongdate", 1},
        {u"vbshortdate", 2}, {u"vblongtime", 3}, {u"vbshorttime", 4}, {u"vbblack", 0}, {u"vbred", 0xFF},
        {u"vbgreen", 0xFF00}, {u"vbyellow", 0xFFFF}, {u"vbblue", 0xFF0000}, {u"vbmagenta", 0xFF00FF},
        {u"vbcyan", 0xFFFF00}, {u"vbwhite", 0xFFFFFF}, {u"vbobjecterror", INT32_MIN + 0x40000}};
    // Numbers get the smallest fitting type, as VarType and Hex show it to scripts: vbred (255) is
    // an Integer, vbgreen (65280) a Long.
    for (auto& [n, x] : ints) c(n, (x >= -32768 && x <= 32767) ? Value::i2(x) : Value::i4(x));
    return v;
  }();
  return t;
}

// Index from name to table position, filled from the finished table on first use. emplace keeps
// the first entry should a name appear twice.
std::unordered_map<std::u16string, int32_t>& names() {
  static std::unordered_map<std::u16string, int32_t> m = [] {
    std::unordered_map<std::u16string, int32_t> r;
    auto& t = table();
    for (size_t i = 0; i < t.size(); ++i) r.emplace(t[i].name, static_cast<int32_t>(i));
    return r;
  }();
  return m;
}

}  // namespace

// The name must already be in lower case. -1 means that there is no such built-in; other results
// are valid ids for the two functions below, which do not check theirs.
int32_t FindBuiltin(const std::u16string& lower) {
  auto it = names().find(lower);
  return it == names().end() ? -1 : it->second;
}

// Tells the caller to pass objects through instead of their default values, which IsObject and
// TypeName, for example, need to see the object itself.
bool BuiltinTakesObjects(int32_t id) { return table()[static_cast<size_t>(id)].raw; }

// Runs one built-in. The argument list is changed: left-out arguments at its end are removed from
// the caller's vector.
Value CallBuiltin(int32_t id, Interp& in, std::vector<Value>& args) {
  const Entry& e = table()[static_cast<size_t>(id)];
  if (!e.fn) {
    // A constant takes no arguments, so vbCrLf(1) is a type error.
    if (!args.empty()) raise(13);
    return e.constant;
  }
  // Trailing left-out arguments count as not given.
  while (!args.empty() && args.back().t == T_ERR && args.back().n.i == com::DISP_E_PARAMNOTFOUND && args.size() > e.min)
    args.pop_back();
  if (args.size() < e.min || args.size() > e.max)
    raise(450, u"Wrong number of arguments or invalid property assignment: '" + std::u16string(e.name) + u"'");
  // After this the required arguments are known to be present, which is why the functions read
  // a[0] up to a[min - 1] without a test of their own.
  for (size_t i = 0; i < e.min; ++i)
    if (args[i].t == T_ERR && args[i].n.i == com::DISP_E_PARAMNOTFOUND) raise(449);
  return e.fn(in, args);
}

}  // namespace script::vbs
