#pragma once
// Engine text is 8-bit Windows-1251, exactly as files hold it. These convert at
// the edges: QString for the screen, UTF-8/UTF-16 for scripts and BSTRs.
#include <cstdint>
#include <string>

namespace text {

std::string Cp1251ToUtf8(const std::string& bytes);
std::u16string Cp1251ToUtf16(const std::string& bytes);
// Characters the code page lacks become '?'.
std::string Utf8ToCp1251(const std::string& utf8);
std::string Utf16ToCp1251(const std::u16string& utf16);

// One character each way. 0x98, which the code page leaves unassigned, maps to
// U+0098 and back, so every byte survives a round trip.
char16_t Cp1251CharToUnicode(uint8_t byte);
// '?' for a code point the code page lacks.
char UnicodeToCp1251Char(char32_t cp);

}  // namespace text
