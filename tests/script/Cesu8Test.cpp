#include <gtest/gtest.h>

#include "platform/script/Cesu8.h"

using script::JsToUtf16;
using script::Utf16ToJs;

namespace {

TEST(Cesu8Test, EveryCodeUnitSurvivesTheRoundTrip) {
  const std::u16string cases[] = {
      u"", u"plain", u"Улица", u"\u00A0\u07FF\u0800\uFFFF",
      u"\U0001F600",                                    // a pair
      std::u16string(1, char16_t(0xD800)),              // lone high surrogate
      std::u16string(1, char16_t(0xDC00)) + u"x",       // lone low surrogate
      std::u16string(1, char16_t(0)) + u"after nul",
  };
  for (const std::u16string& s : cases) EXPECT_EQ(JsToUtf16(Utf16ToJs(s)), s);
  // A pair is written as two three-byte sequences, as the engine keeps it.
  EXPECT_EQ(Utf16ToJs(u"\U0001F600").size(), 6u);
}

TEST(Cesu8Test, FourByteUtf8AndBrokenBytesAreRead) {
  EXPECT_EQ(JsToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(JsToUtf16("a\xC3"), u"a\uFFFD");             // cut short
  EXPECT_EQ(JsToUtf16("\x80z"), u"\uFFFDz");              // stray continuation
  EXPECT_EQ(JsToUtf16("\xF4\x90\x80\x80"), u"\uFFFD");    // beyond U+10FFFF
}

}  // namespace
