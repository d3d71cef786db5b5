#pragma once
// The number conversions of attribute values and editors, with one fixed
// grammar and output, so stored values read back as they were written.
#include <cstdint>
#include <string>

namespace text {

// Process-wide decimal separator, taken from the user's locale at start-up;
// tests set it.
char DecimalSeparator();
void SetDecimalSeparator(char sep);

// Leading blanks (space, tab), optional sign, decimal digits or a '$' (or
// "0x") hex prefix, nothing after; must fit 32 bits. Hex is a 32-bit pattern:
// "$FFFFFFFF" is -1, "-$FF" is -255. False leaves `out` untouched.
bool StrToInt(const std::string& s, int32_t& out);
// Blanks around it, optional sign, digits with only the current decimal
// separator, an optional exponent; no "inf", hex or grouping. Exact (correctly
// rounded) and independent of the process C locale; too large a value fails,
// too small a one is zero. Callers that store singles round themselves. False
// leaves `out` untouched.
bool StrToFloat(const std::string& s, double& out);

std::string IntToStr(int32_t v);
// General format with up to 15 significant digits: fixed notation, or "1E20" /
// "1.5E-7" exponents without '+' or padding, the exponent form when the
// exponent is below -5 or above 14; "NAN", "INF", "-INF".
std::string FloatToStr(double v);

}  // namespace text
