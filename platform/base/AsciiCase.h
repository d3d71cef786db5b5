#pragma once
// Case folding of ASCII letters only, whatever the locale: names of
// properties, classes, registry keys and script identifiers compare this way.
// Cyrillic letters keep their case here; the text layer folds those.
#include <string_view>

template <class Char>
constexpr Char AsciiLower(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

constexpr bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
