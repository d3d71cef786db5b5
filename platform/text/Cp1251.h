#pragma once
// Engine text is 8-bit Windows-1251, exactly as files hold it. These convert at
// the edges: QString for the screen, UTF-8/UTF-16 for scripts and BSTRs.
#include <string>

namespace text {

std::string Cp1251ToUtf8(const std::string& bytes);
std::u16string Cp1251ToUtf16(const std::string& bytes);
// Characters the code page lacks become '?'.
std::string Utf8ToCp1251(const std::string& utf8);
std::string Utf16ToCp1251(const std::u16string& utf16);

}  // namespace text
