/*
 * Converts between text and 32-bit integers or doubles with its own grammar, so the process locale
 * has no say in it. The only shared state is the decimal separator, read from the user's locale on
 * first use and kept in an atomic. StrToFloat and FloatToStr each load it once per call, so a
 * change made meanwhile can't mix two separators in one number.
 */
#include "platform/text/Numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace text {
namespace {

// Only the radix of the user's locale is wanted; a private locale object keeps
// the process C locale (which strtod and printf would follow) untouched.
char separatorFromLocale() {
  // Stays '.' when the locale can't be opened or its radix is not one printable ASCII character.
  char sep = '.';
  locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
    // A multi-byte radix has no place in 8-bit engine text.
    if (radix && radix[0] > ' ' && radix[0] < 0x7F && radix[1] == '\0') sep = radix[0];
    ::freelocale(loc);
  }
  return sep;
}

// The static is set up on the first call, once even with several threads. If that call comes from
// SetDecimalSeparator, the locale's value is simply overwritten.
std::atomic<char>& separator() {
  static std::atomic<char> sep{separatorFromLocale()};
  return sep;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Relaxed order is enough: the character stands alone and publishes no other data.
char DecimalSeparator() { return separator().load(std::memory_order_relaxed); }
void SetDecimalSeparator(char sep) { separator().store(sep, std::memory_order_relaxed); }

bool StrToInt(const std::string& s, int32_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // Empty text, blanks alone or a lone sign end here, before s[i] is read.
  if (i == n) return false;

  bool hex = false;
  if (s[i] == '$') {
    hex = true;
    ++i;
  } else if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A prefix with no digits, such as "$", is not a number.
  if (i == n) return false;

  if (hex) {
    // Hex is a 32-bit pattern: "$FFFFFFFF" is -1, "-$FF" is -255.
    uint32_t v = 0;
    // Counts digits from the first non-zero one, so "$00000000FF" is still 255, while a ninth
    // significant digit, which would push bits out of v, is refused.
    int significant = 0;
    for (; i < n; ++i) {
      int d = hexValue(s[i]);
      if (d < 0) return false;
      if (v != 0 || d != 0) ++significant;
      if (significant > 8) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    // Unsigned negation wraps by definition, so "-$80000000" keeps its pattern and gives
    // -2147483648.
    if (neg) v = 0u - v;
    out = static_cast<int32_t>(v);
    return true;
  }

  // The negative range is one longer: "-2147483648" passes and "2147483648" fails. Checking after
  // each digit also keeps v far from overflowing 64 bits.
  const int64_t limit = neg ? 2147483648LL : 2147483647LL;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!isDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > limit) return false;
  }
  out = static_cast<int32_t>(neg ? -v : v);
  return true;
}

bool StrToFloat(const std::string& s, double& out) {
  const char sep = DecimalSeparator();
  size_t i = 0, n = s.size();
  while (i < n && isBlank(s[i])) ++i;

  // Rebuilt as "[-]digits.digitse[-]digits" for the locale-free parser.
  std::string norm;
  norm.reserve(n + 16);
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (neg) norm += '-';

  size_t digits = 0;
  // Decimal magnitude of the first non-zero digit, to tell overflow from
  // underflow when the parser reports a range error.
  int64_t lead = 0;
  bool nonzero = false;
  // After both loops the value is 0.ddd times ten to the power lead: "123.4" gives 3 and "0.05"
  // gives -1.
  for (; i < n && isDigit(s[i]); ++i, ++digits) {
    norm += s[i];
    if (nonzero || s[i] != '0') nonzero = true, ++lead;
  }
  if (i < n && s[i] == sep) {
    norm += '.';
    for (++i; i < n && isDigit(s[i]); ++i, ++digits) {
      norm += s[i];
      if (!nonzero && s[i] != '0') nonzero = true;
      if (!nonzero) --lead;
    }
  }
  // Digits on one side of the separator suffice: with '.' set, "5." and ".5" pass, "." does not.
  if (digits == 0) return false;

  int64_t exp = 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool eneg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    size_t edigits = 0;
    // Saturated far beyond any double; the text itself cannot shift it back.
    for (; i < n && isDigit(s[i]); ++i, ++edigits)
      if (exp < 1000000000) exp = exp * 10 + (s[i] - '0');
    // An 'E' must be followed by digits, so "1E" and "1E+" fail.
    if (edigits == 0) return false;
    if (eneg) exp = -exp;
    norm += 'e';
    norm += std::to_string(exp);
  }
  while (i < n && isBlank(s[i])) ++i;
  if (i != n) return false;

  double v = 0;
  auto [end, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v,
                                   std::chars_format::general);
  if (end != norm.data() + norm.size()) return false;
  // The parser leaves v alone on a range error and does not say which end was passed, so the
  // magnitude decides: "1E400" gives 1 + 400 and fails, "1E-400" gives 1 - 400 and becomes a
  // signed zero.
  if (ec == std::errc::result_out_of_range) {
    if (lead + exp > 0) return false;  // too large for a double
    v = neg ? -0.0 : 0.0;              // too small: it is zero
  } else if (ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string IntToStr(int32_t v) { return std::to_string(v); }

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (v == 0) return "0";  // negative zero too

  // 15 significant digits, correctly rounded: "-d.dddddddddddddde[+-]x".
  char buf[64];
  // Precision 14 counts the digits after the point; the one before it makes 15.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string sci(buf, res.ptr);
  size_t e = sci.find('e');
  std::string digits;
  for (size_t k = 0; k < e; ++k)
    if (isDigit(sci[k])) digits += sci[k];
  // The power of ten of the first digit; with the trailing zeros dropped, digits and x alone
  // decide the layout below.
  int x = std::atoi(sci.c_str() + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char sep = DecimalSeparator();
  std::string out = v < 0 ? "-" : "";
  // 0.00001 has x = -5 and stays fixed, 0.000001 becomes "1E-6"; at the other end 1E14 is written
  // out and 1E15 is not.
  if (x < -5 || x >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += sep;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(x);
  } else if (x >= 0) {
    // For 1500 the digits are "15" and whole is 4, so two zeros are added; for 12.5 they are "125"
    // and whole is 2, so the separator goes after "12".
    size_t whole = static_cast<size_t>(x) + 1;
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += sep;
      out.append(digits, whole);
    }
  } else {
    out += '0';
    out += sep;
    // For 0.05 x is -2, so one zero stands between the separator and the 5.
    out.append(static_cast<size_t>(-x - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace text
