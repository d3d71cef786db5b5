#pragma once
// The class library's number conversions used by attribute values and editors,
// with its grammar and output reproduced exactly.
#include <cstdint>
#include <string>

namespace text {

// Process-wide decimal separator, taken from the user's locale at start-up;
// tests set it.
char DecimalSeparator();
void SetDecimalSeparator(char sep);

// Leading blanks, optional sign, decimal digits or a '$' hex prefix, nothing
// after; must fit 32 bits. False leaves `out` untouched.
bool StrToInt(const std::string& s, int32_t& out);
// Only the current decimal separator and an optional exponent. False leaves
// `out` untouched.
bool StrToFloat(const std::string& s, double& out);

std::string IntToStr(int32_t v);
// General format with up to 15 significant digits: fixed notation, or "1E20" /
// "1.5E-7" exponents without '+' or padding.
std::string FloatToStr(double v);

}  // namespace text
