/*
 * Checks conversion between Windows-1251 bytes and Unicode text in UTF-8 and UTF-16. The byte
 * table is compared with the system's iconv where that knows the page, then sent through both
 * encodings and back. The remaining tables fix what happens to input the page cannot hold or that
 * is malformed: the result carries '?' in its place and conversion goes on with what follows.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/text/Cp1251.h"

namespace {

using text::Cp1251ToUtf16;
using text::Cp1251ToUtf8;
using text::Utf16ToCp1251;
using text::Utf8ToCp1251;

// Byte b sits at index b, which lets the last test use a converted copy as a decoding table. The
// counter is an int because an 8-bit one would never reach 256.
std::string allBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// The C library's own code page table, as an independent check of ours.
bool systemToUtf8(uint8_t byte, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in = static_cast<char>(byte);
  // One character takes at most four bytes in UTF-8, so the buffer cannot run full.
  char buf[8];
  char* ip = &in;
  char* op = buf;
  size_t il = 1, ol = sizeof buf;
  // iconv moves op past what it wrote, so the output is the range from buf to op and needs no
  // terminator.
  bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (ok) out.assign(buf, op);
  return ok;
}

TEST(Cp1251, TableMatchesSystemCodePage) {
  // Probed first so that a system without this code page skips the test instead of failing on byte
  // 0.
  iconv_t probe = iconv_open("UTF-8", "CP1251");
  if (probe == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1251 in iconv";
  iconv_close(probe);
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;  // unassigned; see below
    std::string expected;
    ASSERT_TRUE(systemToUtf8(static_cast<uint8_t>(b), expected)) << b;
    // Built by count and character so that byte 0 is passed as one character; a C string would be
    // empty.
    EXPECT_EQ(Cp1251ToUtf8(std::string(1, static_cast<char>(b))), expected) << "byte " << b;
  }
}

TEST(Cp1251, SampleCharacters) {
  struct Case {
    uint8_t byte;
    char16_t cp;
  } cases[] = {{0x41, u'A'},   {0x80, u'Ђ'},    {0x88, u'€'},   {0x99, u'™'},
               {0xA0, 0x00A0}, {0xA8, u'Ё'},    {0xB8, u'ё'},   {0xB9, u'№'},
               {0xC0, u'А'},   {0xDF, u'Я'},    {0xE0, u'а'},   {0xFF, u'я'},
               {0xAD, 0x00AD}, {0xA5, u'Ґ'},    {0xB4, u'ґ'},   {0x00, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(text::Cp1251CharToUnicode(c.byte), c.cp) << int(c.byte);
    // Where plain char is signed, bytes from 0x80 up would be negative and differ from the
    // expected value without the cast.
    EXPECT_EQ(static_cast<uint8_t>(text::UnicodeToCp1251Char(c.cp)), c.byte) << int(c.byte);
  }
}

TEST(Cp1251, EveryByteRoundTripsThroughUtf8AndUtf16) {
  const std::string bytes = allBytes();
  std::string utf8 = Cp1251ToUtf8(bytes);
  std::u16string utf16 = Cp1251ToUtf16(bytes);
  // Each byte becomes exactly one UTF-16 unit, with no surrogate pairs, so positions in both
  // strings match.
  ASSERT_EQ(utf16.size(), 256u);
  EXPECT_EQ(Utf8ToCp1251(utf8), bytes);
  EXPECT_EQ(Utf16ToCp1251(utf16), bytes);
  // The UTF-8 form is the UTF-16 form re-encoded: both come from one table.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(Utf16ToCp1251(std::u16string(1, utf16[b])), std::string(1, static_cast<char>(b)));
}

TEST(Cp1251, UnassignedByteSurvivesAsC1Control) {
  // The byte maps to the code point of the same number, U+0098, which UTF-8 writes as C2 98.
  EXPECT_EQ(Cp1251ToUtf16("\x98"), std::u16string(1, char16_t(0x0098)));
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
  EXPECT_EQ(Utf8ToCp1251("\xC2\x98"), "\x98");
  // Other C1 controls are not in the code page.
  EXPECT_EQ(Utf8ToCp1251("\xC2\x80"), "?");
}

TEST(Cp1251, RussianMessage) {
  const std::string cp =
      "\xCE\xF8\xE8\xE1\xEA\xE0 \xEE\xF2\xEA\xF0\xFB\xF2\xE8\xFF \xF4\xE0\xE9\xEB\xE0";
  const std::string utf8 = "Ошибка открытия файла";
  EXPECT_EQ(Cp1251ToUtf8(cp), utf8);
  EXPECT_EQ(Utf8ToCp1251(utf8), cp);
  EXPECT_EQ(Cp1251ToUtf16(cp), u"Ошибка открытия файла");
  EXPECT_EQ(Utf16ToCp1251(u"Ошибка открытия файла"), cp);
}

TEST(Cp1251, EmbeddedZeroIsKept) {
  // The length is given because the constructor would otherwise stop at the zero.
  const std::string cp("a\0b", 3);
  EXPECT_EQ(Cp1251ToUtf8(cp), cp);
  EXPECT_EQ(Utf8ToCp1251(cp), cp);
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(cp)), cp);
}

// A well-formed character missing from the page costs one '?', whatever its length, while
// malformed input costs one per rejected byte: E2 82 cut short gives two. Decoding resumes right
// after a rejected byte, so D0 followed by A keeps the A, and FF D0 96 gives '?' and then C6 for
// U+0416.
TEST(Cp1251, Utf8Substitutes) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"euro is in the page", "€", "\x88"},
      {"missing BMP character", "a中b", "a?b"},
      {"missing Latin letter", "é", "?"},
      {"non-BMP character is one substitute", "\xF0\x9F\x98\x80!", "?!"},
      {"stray continuation", "\x80", "?"},
      {"invalid lead bytes", "\xFE\xFF", "??"},
      {"truncated at end", "A\xD0", "A?"},
      {"truncated three-byte", "\xE2\x82", "??"},
      {"lead followed by ASCII", "\xD0" "A", "?A"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"overlong three-byte", "\xE0\x80\xAF", "???"},
      {"encoded surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"good after bad", "\xFF\xD0\x96", "?\xC6"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1251(c.in), c.out) << c.name;
}

TEST(Cp1251, Utf16Substitutes) {
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  } cases[] = {
      {"surrogate pair is one substitute", u"a\U0001F600b", "a?b"},
      {"lone high at end", std::u16string(u"a") + char16_t(0xD800), "a?"},
      {"lone high before letter", std::u16string(1, char16_t(0xD83D)) + u"x", "?x"},
      {"lone low", std::u16string(1, char16_t(0xDC00)) + u"x", "?x"},
      {"two lows", std::u16string(2, char16_t(0xDC00)), "??"},
      {"missing character", u"中", "?"},
      {"BOM is not in the page", u"\uFEFFa", "?a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToCp1251(c.in), c.out) << c.name;
}

TEST(Cp1251, EveryBmpCodePointMapsToItsByteOrSubstitute) {
  // Independent of the fast lookup: the byte found must decode back to the
  // code point, and '?' only when no byte does.
  std::u16string page = Cp1251ToUtf16(allBytes());
  // A 16-bit counter would wrap at 0xFFFF and never end the loop.
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    uint8_t b = static_cast<uint8_t>(text::UnicodeToCp1251Char(cp));
    bool inPage = page.find(static_cast<char16_t>(cp)) != std::u16string::npos;
    // A real question mark is in the page, so it takes the first branch, where page[0x3F] must be
    // '?' itself.
    if (inPage)
      ASSERT_EQ(page[b], cp) << std::hex << uint32_t(cp);
    else
      ASSERT_EQ(b, '?') << std::hex << uint32_t(cp);
  }
}

}  // namespace
