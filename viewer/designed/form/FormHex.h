#pragma once
// The two property values of a description that are made of bytes: a font
// record and the text of an item list, each written as hexadecimal pairs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

// Pairs of hex digits (either case), first pair first; a last single digit is
// ignored. Null when a pair is not two hex digits: such a value changes
// nothing rather than giving a half-decoded one.
std::optional<std::string> HexToBytes(std::string_view hex);

enum FontStyleBits : uint32_t {
  kFontStrikeOut = 1,
  kFontUnderline = 2,
  kFontItalic = 4,
  kFontBold = 8,
};

// Decoded font record: length-prefixed face name, colour, size, style bits
// (32-bit little-endian).
struct FontRecord {
  std::string name;    // system code page
  int32_t color = 0;   // colour value, red in the low byte
  int32_t size = 0;    // points
  uint32_t style = 0;  // FontStyleBits only; the other bits mean nothing

  // Applying a record adds its styles to those the font has; none is removed.
  uint32_t MergedStyle(uint32_t current) const { return current | style; }
  bool operator==(const FontRecord&) const = default;
};

// Null when the bytes end before the record does (or its name length is
// negative); bytes after the record are ignored.
std::optional<FontRecord> DecodeFontRecord(std::string_view bytes);
std::optional<FontRecord> HexToFont(std::string_view hex);

// Splits text into the lines of a list: a line ends
// at CR, LF or CR LF; a final line break adds no empty item; a NUL byte ends
// the text.
std::vector<std::string> SplitLines(std::string_view text);
std::optional<std::vector<std::string>> HexToItems(std::string_view hex);

// The encodings in the other direction, for tests and tools that write
// descriptions: capital digits.
std::string BytesToHex(std::string_view bytes);
std::string EncodeFontRecord(const FontRecord& font);

}  // namespace forms
