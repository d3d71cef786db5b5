/*
 * Converts between hexadecimal text and the bytes behind it, and between those bytes and a font
 * record or a list of lines. Decoding has two stages: HexToBytes refuses the whole value at a bad
 * pair, then DecodeFontRecord or SplitLines reads the bytes. ByteReader checks the remaining
 * length ahead of a read, so a short font record gives null, not a partly filled one.
 */
#include "viewer/designed/form/FormHex.h"

#include "platform/base/LittleEndian.h"

namespace forms {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Little-endian reads that never pass the end of `bytes`.
struct ByteReader {
  std::string_view bytes;
  size_t pos = 0;

  // Relies on pos staying within bytes.size(), since the unsigned subtraction would wrap
  // otherwise; code that moves pos checks Remaining first.
  size_t Remaining() const { return bytes.size() - pos; }
  bool ReadU32(uint32_t& out) {
    if (Remaining() < 4) return false;
    out = LoadLE32(bytes.data() + pos);
    pos += 4;
    return true;
  }
  bool ReadI32(int32_t& out) {
    uint32_t u = 0;
    if (!ReadU32(u)) return false;
    out = static_cast<int32_t>(u);
    return true;
  }
};

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::optional<std::string> HexToBytes(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]);
    const int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::optional<FontRecord> DecodeFontRecord(std::string_view bytes) {
  ByteReader r{bytes};
  int32_t n = 0;
  // The sign is tested before the length is widened to unsigned. A name length of 5 with 3 bytes
  // left is refused here, ahead of the assign.
  if (!r.ReadI32(n) || n < 0 || static_cast<uint64_t>(n) > r.Remaining()) return std::nullopt;
  FontRecord f;
  f.name.assign(bytes.substr(r.pos, static_cast<size_t>(n)));
  r.pos += static_cast<size_t>(n);
  uint32_t style = 0;
  if (!r.ReadI32(f.color) || !r.ReadI32(f.size) || !r.ReadU32(style)) return std::nullopt;
  // Unknown bits are dropped: 0x1C becomes 0x0C, bold and italic.
  f.style = style & (kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut);
  return f;
}

std::optional<FontRecord> HexToFont(std::string_view hex) {
  const auto bytes = HexToBytes(hex);
  if (!bytes) return std::nullopt;
  return DecodeFontRecord(*bytes);
}

std::vector<std::string> SplitLines(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> lines;
  size_t p = 0;
  // An empty line inside the text is kept: a CR LF CR LF b gives three items, the middle one
  // empty.
  while (p < text.size()) {
    size_t e = p;
    while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
    lines.emplace_back(text.substr(p, e - p));
    p = e;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  return lines;
}

std::optional<std::vector<std::string>> HexToItems(std::string_view hex) {
  const auto bytes = HexToBytes(hex);
  if (!bytes) return std::nullopt;
  return SplitLines(*bytes);
}

std::string BytesToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // char may be signed; without the cast a byte such as 0xE0 would shift to a negative index.
    const auto b = static_cast<uint8_t>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::string EncodeFontRecord(const FontRecord& font) {
  std::string out;
  PutU32(out, static_cast<uint32_t>(font.name.size()));
  out += font.name;
  PutU32(out, static_cast<uint32_t>(font.color));
  PutU32(out, static_cast<uint32_t>(font.size));
  PutU32(out, font.style);
  return out;
}

}  // namespace forms
