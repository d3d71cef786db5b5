// Text of column values.
#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/db/Charset.h"
#include "platform/db/Query.h"
#include "platform/text/Numbers.h"

namespace db {
namespace {

// Copies the bytes out instead of casting the pointer, so p needs no alignment for T.
template <class T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Widens char by char without decoding, which is right only for ASCII input.
std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// An exact numeric with its decimal scale, exactly: no detour through a
// double, trailing zeros of the fraction dropped.
std::string scaled(int64_t v, int scale) {
  bool neg = v < 0;
  // Magnitude as unsigned so the smallest value does not overflow.
  uint64_t m = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(m);
  std::string out;
  // A positive scale appends zeros: 5 at scale 2 gives "500", while zero stays "0".
  if (scale >= 0) {
    out = digits;
    if (m != 0) out.append(static_cast<size_t>(scale), '0');
  } else {
    size_t frac = static_cast<size_t>(-scale);
    // Keeps at least one digit before the separator: 5 at scale -2 is padded to "005", then split
    // into "0" and "05".
    if (digits.size() <= frac) digits.insert(0, frac - digits.size() + 1, '0');
    std::string intPart = digits.substr(0, digits.size() - frac);
    std::string fracPart = digits.substr(digits.size() - frac);
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    out = intPart;
    if (!fracPart.empty()) out += text::DecimalSeparator() + fracPart;
  }
  return neg && m != 0 ? "-" + out : out;
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string date(const std::tm& t) {
  char b[32];
  // tm_mon counts from 0 and tm_year from 1900.
  std::snprintf(b, sizeof b, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return b;
}
std::string time(const std::tm& t) { return two(t.tm_hour) + ":" + two(t.tm_min) + ":" + two(t.tm_sec); }

}  // namespace

// Expects p to point at a non-null value in a row laid out by Query::Open; Query::Text tests
// IsNull first. A type without a case gives an empty string.
std::u16string FormatValue(const Field& f, const char* p) {
  switch (f.type) {
    case SQL_TEXT: {
      std::string_view s(p, static_cast<size_t>(f.length));
      // CHAR pads with blanks (a multi-byte set to four bytes a letter).
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return DecodeText(s, f.charset);
    }
    case SQL_VARYING: {
      uint16_t n = load<uint16_t>(p);
      // The value starts with a two-byte length, which f.length includes. The clamp keeps the read
      // inside the field when the stored length is larger.
      size_t len = std::min<size_t>(n, static_cast<size_t>(f.length - 2));
      return DecodeText(std::string_view(p + 2, len), f.charset);
    }
    case SQL_SHORT:
      return ascii(scaled(load<int16_t>(p), f.scale));
    case SQL_LONG:
      return ascii(scaled(load<int32_t>(p), f.scale));
    case SQL_INT64:
      return ascii(scaled(load<int64_t>(p), f.scale));
    case SQL_FLOAT: {
      // A single holds about 7 digits; more would show its binary noise.
      char b[32];
      // 0.1 stored as a single widens to 0.10000000149...; seven digits print it as 0.1, and
      // strtod reads that back as the nearest double for FloatToStr. Both calls follow the same C
      // locale, so they agree on the decimal point.
      std::snprintf(b, sizeof b, "%.7g", static_cast<double>(load<float>(p)));
      double d = std::strtod(b, nullptr);
      return ascii(text::FloatToStr(d));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return ascii(text::FloatToStr(load<double>(p)));
    case SQL_BOOLEAN:
      return load<uint8_t>(p) ? u"True" : u"False";
    case SQL_TYPE_DATE: {
      ISC_DATE d = load<ISC_DATE>(p);
      std::tm t{};
      isc_decode_sql_date(&d, &t);
      return ascii(date(t));
    }
    case SQL_TYPE_TIME: {
      ISC_TIME v = load<ISC_TIME>(p);
      std::tm t{};
      isc_decode_sql_time(&v, &t);
      return ascii(time(t));
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP v = load<ISC_TIMESTAMP>(p);
      std::tm t{};
      // std::tm has no field below a second, so fractions are dropped and 00:00:00.5 also counts
      // as midnight here.
      isc_decode_timestamp(&v, &t);
      // Midnight shows as the date alone.
      if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0) return ascii(date(t));
      return ascii(date(t) + " " + time(t));
    }
    default:
      return {};
  }
}

}  // namespace db
