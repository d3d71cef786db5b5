/*
 * Pins down how integers and doubles are read from text and written to it. Tables pair each input
 * with the expected result, and the parsers report success as a bool while leaving the output
 * variable untouched on refusal. The decimal separator is one process-wide character used by both
 * float directions, so the fixture saves and restores it, and tests whose text depends on it set
 * it first. A final sweep feeds the formatter's output back to the parser.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/text/Numbers.h"

namespace {

using text::FloatToStr;
using text::IntToStr;
using text::StrToFloat;
using text::StrToInt;

// Restores the process-wide separator after each test.
class Numbers : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = text::DecimalSeparator(); }
  void TearDown() override { text::SetDecimalSeparator(saved_); }
  char saved_ = '.';
};

// Blanks may lead but not trail, and one sign may stand before the digits or before a $ or 0x
// prefix. Decimals must fit the signed range, while hex accepts any 32-bit pattern: $FFFFFFFF is
// -1, and -$80000000 is INT32_MIN because negating that pattern in 32 bits gives it back. Leading
// zeros do not count towards overflow, so $000000001 is 1 but $100000000 is refused.
TEST_F(Numbers, StrToIntGrammar) {
  struct Case {
    const char* in;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"12", true, 12},
      {" 12", true, 12},
      {"\t 12", true, 12},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"+5", true, 5},
      {"-5", true, -5},
      {"-0", true, 0},
      {"007", true, 7},
      {"--1", false, 0},
      {"+-1", false, 0},
      {"- 1", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483648", true, INT32_MIN},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"00000000000002147483647", true, 2147483647},
      {"1.5", false, 0},
      {"1,5", false, 0},
      {"1E3", false, 0},
      {"12a", false, 0},
      {"$7FFFFFFF", true, 2147483647},
      {"$ff", true, 255},
      {"-$10", true, -16},
      {"-$FF", true, -255},
      {"+$10", true, 16},
      {" $10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"-$80000000", true, INT32_MIN},
      {"$000000001", true, 1},
      {"$100000000", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"$1G", false, 0},
      {"$-1", false, 0},
      {"$ 1", false, 0},
      {"0x1f", true, 31},
      {"0X1F", true, 31},
      {"-0x10", true, -16},
      {"0x", false, 0},
      {"x10", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 77, so a write to the output on a refused input would show.
    int32_t v = 77;
    EXPECT_EQ(StrToInt(c.in, v), c.ok) << '"' << c.in << '"';
    EXPECT_EQ(v, c.ok ? c.value : 77) << '"' << c.in << '"';
  }
}

TEST_F(Numbers, StrToIntEmbeddedZeroRejected) {
  int32_t v = 77;
  // The explicit length keeps the zero inside the string; without it the text would be a plain
  // "12", which is accepted.
  EXPECT_FALSE(StrToInt(std::string("12\0", 3), v));
  EXPECT_EQ(v, 77);
}

TEST_F(Numbers, IntToStr) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(42), "42");
  EXPECT_EQ(IntToStr(-7), "-7");
  EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
  // The minimum has no positive counterpart in 32 bits, so a formatter that simply negates its
  // input would overflow here.
  EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

// Unlike integers, floats may have trailing blanks. Digits may be missing on one side of the
// separator but not on both, and the separator not in force is refused. Too large a result is an
// error while too small a one becomes zero. The mantissa counts in that decision:
// 0E99999999999999999999 is zero, but 1E99999999999999999999 is refused.
TEST_F(Numbers, StrToFloatGrammar) {
  struct Case {
    char sep;
    const char* in;
    bool ok;
    double value;
  } cases[] = {
      {',', "1,5", true, 1.5},
      {',', "1.5", false, 0},
      {'.', "1.5", true, 1.5},
      {'.', "1,5", false, 0},
      {',', "0,1", true, 0.1},
      {',', "-0,25", true, -0.25},
      {',', "+3", true, 3},
      {',', "12", true, 12},
      {',', " 12", true, 12},
      {',', "\t12", true, 12},
      {',', "12 ", true, 12},
      {',', " 1,5 ", true, 1.5},
      {',', ",5", true, 0.5},
      {',', "5,", true, 5},
      {',', "1E20", true, 1e20},
      {',', "1e20", true, 1e20},
      {',', "1E+20", true, 1e20},
      {',', "1,5E-7", true, 1.5e-7},
      {',', "-2E20", true, -2e20},
      {'.', "2.5e3", true, 2500},
      {',', "1E400", false, 0},
      {',', "-1E400", false, 0},
      {',', "1E-400", true, 0},
      {',', "1E99999999999999999999", false, 0},
      {',', "0E99999999999999999999", true, 0},
      {',', "4,9406564584124654E-324", true, 4.9406564584124654e-324},
      {',', "123456789012345678901234567890", true, 123456789012345678901234567890.0},
      {',', "0,30000000000000004", true, 0.30000000000000004},
      {',', "", false, 0},
      {',', " ", false, 0},
      {',', ",", false, 0},
      {',', "-", false, 0},
      {',', "--1", false, 0},
      {',', "- 1", false, 0},
      {',', "1E", false, 0},
      {',', "1E+", false, 0},
      {',', "E5", false, 0},
      {',', "1,5,0", false, 0},
      {',', "1 000", false, 0},
      {',', "1 E5", false, 0},
      {',', "1E5,5", false, 0},
      {',', "1x", false, 0},
      {',', "inf", false, 0},
      {',', "nan", false, 0},
      {',', "INF", false, 0},
      {',', "0x10", false, 0},
      {',', "$10", false, 0},
  };
  for (const Case& c : cases) {
    text::SetDecimalSeparator(c.sep);
    double v = 77;
    EXPECT_EQ(StrToFloat(c.in, v), c.ok) << '"' << c.in << "\" sep " << c.sep;
    // Compared exactly, without a tolerance, so 0,30000000000000004 must not come back as 0.3.
    EXPECT_EQ(v, c.ok ? c.value : 77.0) << '"' << c.in << "\" sep " << c.sep;
  }
}

TEST_F(Numbers, StrToFloatNegativeUnderflowKeepsSign) {
  double v = 1;
  ASSERT_TRUE(StrToFloat("-1E-400", v));
  EXPECT_EQ(v, 0.0);
  // Negative zero compares equal to 0.0, so the line above cannot see a lost sign.
  EXPECT_TRUE(std::signbit(v));
}

// Values are rounded to 15 significant digits and trailing zeros are dropped. The rounded value
// then picks the form: fixed from 0.00001 up to below 1E15, exponent outside that. So
// 999999999999999 stays fixed, while 1234567890123456 becomes 1,23456789012346E15. Negative zero
// loses its sign.
TEST_F(Numbers, FloatToStrGeneralFormat) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    const char* comma;
  } cases[] = {
      {static_cast<double>(0.1f), "0,100000001490116"},
      {1.5, "1,5"},
      {-1.5, "-1,5"},
      {100, "100"},
      {0.5, "0,5"},
      {1e20, "1E20"},
      {-2e20, "-2E20"},
      {1.5e-7, "1,5E-7"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1234567890123456.0, "1,23456789012346E15"},
      {1e15, "1E15"},
      {9999999999999999.0, "1E16"},        // rounding carries into the exponent
      {99999.99999999999, "100000"},       // and into the integer part
      {0.00001, "0,00001"},
      {0.0000123, "0,0000123"},
      {0.000001, "1E-6"},
      {0.0000099999999999999999, "0,00001"},  // rounds up into the fixed range
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {12345.678, "12345,678"},
      {0.30000000000000004, "0,3"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e-300, "1E-300"},
      {DBL_MAX, "1,79769313486232E308"},
      {4.9406564584124654e-324, "4,94065645841247E-324"},
      {static_cast<double>(3.4028235e38f), "3,40282346638529E38"},
      {std::nan(""), "NAN"},
      {inf, "INF"},
      {-inf, "-INF"},
  };
  for (const Case& c : cases) {
    text::SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr(c.in), c.comma) << c.in;
    // Under a point only the separator changes.
    std::string point = c.comma;
    // None of the expected texts uses a comma for anything but the separator, so replacing commas
    // is enough.
    for (char& ch : point)
      if (ch == ',') ch = '.';
    text::SetDecimalSeparator('.');
    EXPECT_EQ(FloatToStr(c.in), point) << c.in;
  }
}

TEST_F(Numbers, SinglesSurviveTextRoundTrip) {
  // Attribute values are singles shown through text and set back from it.
  for (char sep : {',', '.'}) {
    text::SetDecimalSeparator(sep);
    // The step is 0x00610061, which changes the high and low halves of the pattern together, so
    // about 676 samples spread over signs, exponents and mantissas. The counter has 64 bits
    // because a 32-bit one would wrap before reaching the bound.
    for (uint64_t bits = 0; bits < 0x100000000ull; bits += 0x00010001ull * 97) {
      uint32_t b32 = static_cast<uint32_t>(bits);
      float f;
      std::memcpy(&f, &b32, sizeof f);
      // Infinities and NaNs are written as INF and NAN, which the parser refuses, so they cannot
      // make the trip.
      if (!std::isfinite(f)) continue;
      std::string s = FloatToStr(f);
      double back = 0;
      ASSERT_TRUE(StrToFloat(s, back)) << s;
      // Equality holds after narrowing to float. Fifteen digits may not restore a double, but nine
      // are enough to identify a single.
      ASSERT_EQ(static_cast<float>(back), f) << s;
    }
  }
}

TEST_F(Numbers, SeparatorIsSettable) {
  text::SetDecimalSeparator(',');
  EXPECT_EQ(text::DecimalSeparator(), ',');
  text::SetDecimalSeparator('.');
  EXPECT_EQ(text::DecimalSeparator(), '.');
}

}  // namespace
