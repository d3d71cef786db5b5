/*
 * Maps character set names to ids and converts text between stored bytes and UTF-16. DecodeText
 * and EncodeText choose the codec by id: the two UTF-8 ids use the converters below, and other ids
 * go through code page 1251. The UTF-8 converters do not report errors; they put U+FFFD in place
 * of malformed sequences and unpaired surrogates and carry on.
 */
#include "platform/db/Charset.h"

#include <cctype>

#include "platform/text/Cp1251.h"

namespace db {

int CharsetOfName(std::string_view name) {
  std::string n;
  // toupper is defined only for unsigned char values and EOF, so a negative char has to be cast
  // first.
  for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "NONE") return kCsNone;
  if (n == "OCTETS" || n == "BINARY") return kCsOctets;
  if (n == "ASCII" || n == "ASCII7" || n == "USASCII") return kCsAscii;
  if (n == "UNICODE_FSS" || n == "UTF_FSS" || n == "SQL_TEXT") return kCsUnicodeFss;
  if (n == "UTF8" || n == "UTF-8") return kCsUtf8;
  if (n == "WIN1251" || n == "WIN_1251") return kCsWin1251;
  return -1;
}

static bool isUtf8(int charset) { return charset == kCsUtf8 || charset == kCsUnicodeFss; }

std::u16string DecodeText(std::string_view bytes, int charset) {
  if (isUtf8(charset)) return Utf8ToUtf16(bytes);
  // Ids outside the UTF-8 pair all land here, including kCsNone, kCsOctets and the -1 of an
  // unknown name.
  return text::Cp1251ToUtf16(std::string(bytes));
}

std::string EncodeText(std::u16string_view s, int charset) {
  if (isUtf8(charset)) return Utf16ToUtf8(s);
  return text::Utf16ToCp1251(std::u16string(s));
}

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  // Enough for any input, since a sequence never yields more units than it has bytes: four bytes
  // give two units.
  out.reserve(in.size());
  size_t i = 0;
  const size_t n = in.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(in[k]); };
  while (i < n) {
    uint8_t b = byte(i);
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else {
      // Continuation bytes the lead byte calls for. 0x80..0xC1 get 0, as they cannot start a valid
      // sequence.
      size_t need = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
      // The 0xE0 test above also catches 0xF5..0xFF, which lead no valid sequence.
      if (b >= 0xF5) need = 0;
      char32_t v = need == 3 ? (b & 0x07) : need == 2 ? (b & 0x0F) : (b & 0x1F);
      size_t k = 1;
      // For E2 82 AC, v goes from 0x2 to 0x82 to 0x20AC and k ends at 3, which is need + 1.
      for (; k <= need && i + k < n && (byte(i + k) & 0xC0) == 0x80; ++k) v = (v << 6) | (byte(i + k) & 0x3F);
      if (need > 0 && k == need + 1) {
        // Two-byte overlong forms are already excluded by the 0xC2 limit on the lead. A complete
        // but invalid sequence is consumed whole and gives one U+FFFD.
        bool overlong = (need == 2 && v < 0x800) || (need == 3 && v < 0x10000);
        bool bad = overlong || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF);
        if (!bad) cp = v;
        len = k;
      } else {
        // k stops at the byte that broke the sequence, so that byte is decoded afresh: E2 82 41
        // gives U+FFFD and then 'A'.
        len = need > 0 ? k : 1;  // a broken sequence: one substitute for what was read
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  // Only a starting size: a unit can take up to three bytes, so the string may still grow.
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // A high surrogate pairs only with a low one directly after it; alone, or last in the input,
    // it falls to the substitute below.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace db
