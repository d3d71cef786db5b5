#pragma once
// Duktape keeps strings as sequences of UTF-16 code units, each written like
// UTF-8 (a lone surrogate is a three-byte sequence of its own). These convert
// between that form and BSTR text without losing a code unit.
#include <string>
#include <string_view>

namespace script {

std::string Utf16ToJs(std::u16string_view text);
// Accepts both surrogates as separate sequences and four-byte UTF-8; a broken
// sequence becomes U+FFFD.
std::u16string JsToUtf16(std::string_view bytes);

}  // namespace script
