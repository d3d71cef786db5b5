/*
 * Converts script values between numbers, texts, dates and COM variants, and supplies the error
 * texts. The conversions switch on the type tag and read n.i for integers and booleans, n.d for
 * floating numbers and dates, and s for texts. Parsing functions report bad text by returning
 * false, while the conversions built on them raise a script error by throwing Thrown. Dates are
 * day counts from 1899-12-30 with the time of day as a fraction; serialOf and civilOf turn whole
 * days to and from calendar dates, and both parsing and printing go through them.
 */
#include "platform/script/vbs/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/com/TypeDesc.h"

namespace script::vbs {

// Widens byte by byte, so it is right for ASCII only; UTF-8 sequences would not be decoded.
std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Returns string literals, which the caller must not free. A number without an entry gets the
// general text, never null.
const char* standardDescription(int32_t number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 51: return "Internal error";
    case 91: return "Object variable not set";
    case 92: return "For loop not initialized";
    case 94: return "Invalid use of Null";
    case 424: return "Object required";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Object not a collection";
    case 500: return "Variable is undefined";
    case 501: return "Illegal assignment";
    case 505: return "Invalid or unqualified reference";
    case 1001: return "Out of memory";
    case 1002: return "Syntax error";
    case 1003: return "Expected ':'";
    case 1005: return "Expected '('";
    case 1006: return "Expected ')'";
    case 1010: return "Expected identifier";
    case 1011: return "Expected '='";
    case 1012: return "Expected 'If'";
    case 1013: return "Expected 'To'";
    case 1014: return "Expected 'End'";
    case 1015: return "Expected 'Function'";
    case 1016: return "Expected 'Sub'";
    case 1017: return "Expected 'Then'";
    case 1018: return "Expected 'Wend'";
    case 1019: return "Expected 'Loop'";
    case 1020: return "Expected 'Next'";
    case 1021: return "Expected 'Case'";
    case 1022: return "Expected 'Select'";
    case 1023: return "Expected expression";
    case 1024: return "Expected statement";
    case 1025: return "Expected end of statement";
    case 1026: return "Expected integer constant";
    case 1027: return "Expected 'While', 'Until' or end of statement";
    case 1028: return "Expected 'While', 'Until' or end of statement";
    case 1029: return "Expected 'With'";
    case 1030: return "Identifier too long";
    case 1031: return "Invalid number";
    case 1032: return "Invalid character";
    case 1033: return "Unterminated string constant";
    case 1041: return "Name redefined";
    case 1042: return "Must be first statement on the line";
    case 1045: return "Expected literal constant";
    case 1046: return "Expected 'In'";
    case 1050: return "Class is not supported";
    case 1052: return "Nesting too deep";
    case 1053: return "Invalid 'exit' statement";
    case 1057: return "'Default' must go together with 'Public'";
    default: return "Unknown runtime error";
  }
}

// Always throws. The conversions below rely on that: their switch cases end in raise() without a
// return, and would run into the next case if it came back. An empty description is replaced by
// the standard one.
void raise(int32_t number, std::u16string description) {
  Thrown t;
  t.e.number = number;
  t.e.description = description.empty() ? ascii(standardDescription(number)) : std::move(description);
  throw t;
}

namespace {

std::u16string trimmed(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::u16string(s.substr(b, e - b));
}

}  // namespace

// Takes the whole text or nothing, apart from blanks at the ends: "12x" is refused. The out value
// may still have been written when this returns false, so it must be used only on true.
bool parseNumber(std::u16string_view text, double& out) {
  std::u16string t = trimmed(text);
  if (t.empty() || t.size() > 400) return false;
  if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
    int base = (t[1] == 'H' || t[1] == 'h') ? 16 : 8;
    uint64_t x = 0;
    for (size_t i = 2; i < t.size(); ++i) {
      char16_t c = t[i];
      // Characters that are no digit become 99, which is above either base, so one comparison
      // refuses both them and digits too large for the base, such as 8 in octal.
      int dgt = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
      if (dgt >= base) return false;
      x = x * static_cast<uint64_t>(base) + static_cast<uint64_t>(dgt);
      // Checked after each digit, so x never exceeds 32 bits before the next multiplication and
      // the 64-bit sum cannot overflow. &HFFFFFFFF passes and becomes -1; one more digit is
      // refused.
      if (x > 0xFFFFFFFFull) return false;
    }
    // As in the language: &HFFFF-style texts above the 4-byte range wrap to negatives.
    out = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(x)));
    return true;
  }
  std::string s;
  for (char16_t c : t) {
    if (c > 0x7F) return false;
    s.push_back(static_cast<char>(c));
  }
  // std::from_chars takes a leading minus but no plus, so the plus is stepped over here.
  size_t start = (s[0] == '+') ? 1 : 0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  if (first == last) return false;
  auto r = std::from_chars(first, last, out);
  // The end check refuses trailing characters, and isfinite refuses the words "inf" and "nan",
  // which from_chars accepts.
  return r.ec == std::errc() && r.ptr == last && std::isfinite(out);
}

std::u16string formatDouble(double d, int digits) {
  // Negative zero also equals 0, so it prints as "0" and not as the "-0" that snprintf would give.
  if (d == 0) return u"0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  std::string s(buf);
  // "1E+015" style never occurs with glibc; trim "E+05" to "E+05" as it is.
  return ascii(s);
}

// Days from the civil date (proleptic Gregorian), serial 0 = 1899-12-30.
double serialOf(int32_t y, int32_t m, int32_t d) {
  // Months outside 1..12 roll into years, as DateSerial does.
  int64_t yy = y, mm = m - 1;
  // Month 14 of 2025 becomes February 2026 and month 0 becomes December of the year before. The
  // negative branch rounds down, which plain integer division would not do.
  yy += mm >= 0 ? mm / 12 : -((11 - mm) / 12);
  mm = ((mm % 12) + 12) % 12 + 1;
  // Years are counted from March, so a leap day falls at the end of the year and month lengths
  // follow one formula. For 2000-01-01, yp is 1999, era 4, yoe 399, doy 306 and doe 146037, which
  // makes days 10957 and the serial 36526.
  int64_t yp = yy - (mm <= 2 ? 1 : 0);
  int64_t era = (yp >= 0 ? yp : yp - 399) / 400;
  int64_t yoe = yp - era * 400;
  int64_t mp = (mm + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + 1 - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = era * 146097 + doe - 719468;  // days since 1970-01-01 of day 1 of the month
  // The day is simply added, so one beyond the month's end runs into the next month. parseDate()
  // uses this to find dates that do not exist.
  return static_cast<double>(days + 25569 + (d - 1));
}

// The reverse of serialOf(): 36526 gives era 4, yoe 399, doy 306 and so 2000-01-01. Values that
// are not finite or are beyond three million days count as 0, which keeps the casts to integers in
// range.
void civilOf(double serial, int32_t& y, int32_t& m, int32_t& d) {
  if (!std::isfinite(serial) || std::fabs(serial) > 3e6) serial = 0;
  int64_t z = static_cast<int64_t>(std::floor(serial)) - 25569 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t yy = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int32_t>(yy + (m <= 2 ? 1 : 0));
}

void timeOf(double serial, int32_t& h, int32_t& mi, int32_t& s) {
  if (!std::isfinite(serial) || std::fabs(serial) > 3e6) serial = 0;
  double frac = std::fabs(serial - std::trunc(serial));
  // Rounds to the nearest second, because a time such as 12:30:15 is seldom an exact fraction of a
  // day and cutting off could lose a second.
  int64_t secs = static_cast<int64_t>(std::llround(frac * 86400.0));
  // A fraction just below one can round up to 24:00:00. It is held at 23:59:59, since this
  // function cannot move the date on.
  if (secs >= 86400) secs = 86399;
  h = static_cast<int32_t>(secs / 3600);
  mi = static_cast<int32_t>(secs / 60 % 60);
  s = static_cast<int32_t>(secs % 60);
}

// The short Russian form the town staff read: dd.mm.yyyy hh:mm:ss, the date
// part left out for pure times and the time part for midnight.
std::u16string formatDate(double d) {
  int32_t y, m, dd, h, mi, s;
  civilOf(d, y, m, dd);
  timeOf(d, h, mi, s);
  char buf[64];
  // A serial whose whole part is 0 counts as a pure time, so 0.25 prints as "6:00:00" and 0 itself
  // as "0:00:00", while 36526 prints as "01.01.2000".
  bool hasDate = std::trunc(d) != 0;
  bool hasTime = h || mi || s;
  if (hasDate && hasTime)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d", dd, m, y, h, mi, s);
  else if (hasDate)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", dd, m, y);
  else
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, mi, s);
  return ascii(buf);
}

// First splits the text into at most six numbers with the character after each, then decides what
// they mean. "26.12.2026 14:30" gives 26, 12, 2026, 14, 30; the dots make the first three a date,
// and the colon after 14 makes the rest a time. Either part may stand alone.
bool parseDate(std::u16string_view text, double& out) {
  std::u16string t = trimmed(text);
  std::string s;
  for (char16_t c : t) {
    if (c > 0x7F) return false;
    s.push_back(static_cast<char>(c));
  }
  if (s.empty() || s.size() > 64) return false;
  int n[6] = {0, 0, 0, 0, 0, 0};
  char seps[6] = {0};
  int count = 0;
  size_t i = 0;
  while (i < s.size() && count < 6) {
    if (s[i] < '0' || s[i] > '9') return false;
    long v = 0;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = v * 10 + (s[i] - '0');
      // At most four digits a number, which also keeps v far from overflow. A longer number such
      // as "36526" is left to parseNumber() by toDate().
      if (++digits > 4) return false;
      ++i;
    }
    n[count] = static_cast<int>(v);
    seps[count] = i < s.size() ? s[i] : 0;
    ++count;
    if (i < s.size()) {
      ++i;
      while (i < s.size() && s[i] == ' ') ++i;
    }
  }
  if (i < s.size()) return false;
  double day = 0, time = 0;
  int k = 0;
  if (count >= 3 && (seps[0] == '.' || seps[0] == '-' || seps[0] == '/') && seps[1] == seps[0]) {
    int y, m, d;
    if (seps[0] == '-') y = n[0], m = n[1], d = n[2];  // 2026-12-26
    else if (seps[0] == '/') m = n[0], d = n[1], y = n[2];  // 12/26/2026
    else d = n[0], m = n[1], y = n[2];  // 26.12.2026
    // Short years below 30 fall in this century: 29 is 2029 and 30 is 1930.
    if (y < 100) y += y < 30 ? 2000 : 1900;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    day = serialOf(y, m, d);
    int32_t cy, cm, cd;
    civilOf(day, cy, cm, cd);
    // 31.02 passes the range check above but serialOf() runs it on into March, so the day that
    // comes back differs and the text is refused.
    if (cd != d) return false;
    k = 3;
  }
  if (k < count) {
    if (count - k < 2 || count - k > 3) return false;
    if (k > 0 && seps[k - 1] != ' ' && seps[k - 1] != 0) {}
    int h = n[k], mi = n[k + 1], sec = count - k == 3 ? n[k + 2] : 0;
    if (seps[k] != ':' || h > 23 || mi > 59 || sec > 59) return false;
    time = (h * 3600 + mi * 60 + sec) / 86400.0;
  } else if (k == 0) {
    return false;
  }
  out = day + time;
  return true;
}

// Empty counts as 0. Null has its own error, 94; objects, error values and texts that are not
// numbers give 13.
double toDouble(const Value& v) {
  switch (v.t) {
    case T_EMPTY: return 0;
    case T_I2:
    case T_I4:
    case T_BOOL:
    case T_UI1: return v.n.i;
    case T_R4:
    case T_R8:
    case T_DATE: return v.n.d;
    case T_STR: {
      double d;
      if (parseNumber(v.s, d)) return d;
      raise(13);
    }
    case T_NULL: raise(94);
    default: raise(13);
  }
}

int32_t toLong(const Value& v) {
  if (v.isInteger() || v.t == T_EMPTY) return v.n.i;
  double d = toDouble(v);
  // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(d);
  // Must come before the cast, which is undefined for values outside the range. Written as a
  // negated test, it refuses NaN as well.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) raise(6);
  return static_cast<int32_t>(r);
}

bool toBool(const Value& v) {
  switch (v.t) {
    case T_EMPTY: return false;
    case T_BOOL:
    case T_I2:
    case T_I4:
    case T_UI1: return v.n.i != 0;
    case T_R4:
    case T_R8:
    case T_DATE: return v.n.d != 0;
    case T_STR: {
      // The two words are tried before numbers, since parseNumber() would refuse them and lead to
      // a type mismatch.
      if (com::namesEqual(u"True", v.s)) return true;
      if (com::namesEqual(u"False", v.s)) return false;
      double d;
      if (parseNumber(v.s, d)) return d != 0;
      raise(13);
    }
    case T_NULL: raise(94);
    default: raise(13);
  }
}

std::u16string toStr(const Value& v) {
  switch (v.t) {
    case T_EMPTY: return {};
    case T_STR: return v.s;
    case T_BOOL: return v.n.i ? u"True" : u"False";
    case T_I2:
    case T_I4:
    case T_UI1: return ascii(std::to_string(v.n.i));
    // Seven digits for single and fifteen for double precision hide the binary remainder, so 0.1 +
    // 0.2 prints as 0.3.
    case T_R4: return formatDouble(v.n.d, 7);
    case T_R8: return formatDouble(v.n.d, 15);
    case T_DATE: return formatDate(v.n.d);
    case T_ERR: return u"Error " + ascii(std::to_string(v.n.i));
    case T_NULL: raise(94);
    default: raise(13);
  }
}

double toDate(const Value& v) {
  if (v.t == T_STR) {
    double d;
    // A date is tried first. "12.5" has too few parts for one and is then read as the number 12.5,
    // a day count with half a day.
    if (parseDate(v.s, d)) return d;
    if (parseNumber(v.s, d)) return d;
    raise(13);
  }
  double d = toDouble(v);
  // The limits are the range of COM dates, from year 100 to the end of 9999.
  if (!(d > -657435.0 && d < 2958466.0)) raise(6);
  return d;
}

com::Variant toVariant(const Value& v) {
  switch (v.t) {
    case T_EMPTY: return com::Variant();
    case T_NULL: return com::Variant::null();
    case T_I2: return com::Variant::i2(static_cast<int16_t>(v.n.i));
    case T_I4: return com::Variant::i4(v.n.i);
    case T_UI1: return com::Variant::ui1(static_cast<uint8_t>(v.n.i));
    case T_R4: return com::Variant::r4(static_cast<float>(v.n.d));
    case T_R8: return com::Variant::r8(v.n.d);
    case T_BOOL: return com::Variant::boolean(com::VariantBool(static_cast<int16_t>(v.n.i)));
    case T_ERR: return com::Variant::error(v.n.i);
    case T_STR: return com::Variant::bstr(v.s);
    // A date leaves as its printed text and not as a date variant, so when it comes back through
    // fromVariant() it is a string.
    case T_DATE: return com::Variant::bstr(formatDate(v.n.d));
    case T_OBJ: return com::Variant::dispatch(v.o.get());
    default: raise(13);
  }
}

Value fromVariant(const com::Variant& var) {
  // By-reference variants are followed to the value they point at first, so the switch needs no
  // cases for them.
  const com::Variant& v = var.deref();
  switch (v.vt()) {
    case com::VT_EMPTY: return Value();
    case com::VT_NULL: return Value::null();
    case com::VT_I2: return Value::i2(v.i2Val());
    case com::VT_I4: return Value::i4(v.i4Val());
    case com::VT_UI1: return Value::ui1(v.ui1Val());
    case com::VT_R4: return Value::r4(v.r4Val());
    case com::VT_R8: return Value::r8(v.r8Val());
    case com::VT_BOOL: return Value::boolean(v.boolVal().value != 0);
    case com::VT_ERROR: return Value::error(v.errorVal());
    case com::VT_BSTR: return Value::str(v.bstrVal());
    case com::VT_DISPATCH: return Value::object(v.dispatchVal());
    case com::VT_UNKNOWN: {
      com::ComPtr<com::IDispatch> d;
      // Scripts can use an object only through IDispatch. If the pointer is null or the object
      // lacks that interface, d stays null and the result is an object value holding nothing.
      if (com::IUnknown* u = v.unknownVal()) u->QueryInterface(com::IID_IDispatch, d.putVoid());
      return Value::object(d.get());
    }
    // Types without a case become Empty without an error, unlike toVariant(), which raises a type
    // mismatch for what it cannot pass.
    default: return Value();
  }
}

}  // namespace script::vbs
