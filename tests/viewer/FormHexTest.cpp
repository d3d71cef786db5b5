// The hexadecimal encodings of fonts and item lists, against hand-computed bytes.
#include <gtest/gtest.h>

#include "tests/viewer/FormTestUtil.h"
#include "viewer/designed/form/FormHex.h"

using namespace forms;
using formtest::W;

namespace {

struct HexCase {
  const char* hex;
  std::optional<std::string> bytes;
};

TEST(FormHex, PairsToBytes) {
  const HexCase cases[] = {
      {"", std::string()},
      {"4a6B", std::string("Jk")},
      {"4A6", std::string("J")},  // last single digit dropped
      {"7", std::string()},
      {"00FF80", std::string("\x00\xFF\x80", 3)},
      {"C0e0", W("Аа")},
      {"4G", std::nullopt},
      {"4A 6B", std::nullopt},  // a blank is not a digit
      {"-1", std::nullopt},
      {"4A6G", std::nullopt},  // a bad pair anywhere spoils the value
  };
  for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.hex), c.bytes) << c.hex;
}

TEST(FormHex, BytesToHexRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(BytesToHex("\x01\xAB"), "01AB");
  EXPECT_EQ(HexToBytes(BytesToHex(all)), all);
}

// "Arial", colour 255, size 10, style 9, written out by hand.
constexpr const char* kArialHex =
    "05000000"
    "417269616C"
    "FF000000"
    "0A000000"
    "09000000";

TEST(FormHex, FontRecordFromHandBytes) {
  const auto f = HexToFont(kArialHex);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "Arial");
  EXPECT_EQ(f->color, 255) << "red";
  EXPECT_EQ(f->size, 10);
  EXPECT_EQ(f->style, kFontBold | kFontStrikeOut);
  EXPECT_EQ(f->MergedStyle(kFontItalic), kFontBold | kFontStrikeOut | kFontItalic) << "styles only add";
  EXPECT_EQ(BytesToHex(EncodeFontRecord(*f)), kArialHex);
}

TEST(FormHex, FontRecordFields) {
  // Cyrillic face, system colour, negative size, meaningless style bits.
  const std::string hex = "02000000" "D2C5" "0F000080" "F6FFFFFF" "F3000000" "EEEE";
  const auto f = HexToFont(hex);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, W("ТЕ"));
  EXPECT_EQ(static_cast<uint32_t>(f->color), 0x8000000Fu);
  EXPECT_EQ(f->size, -10);
  EXPECT_EQ(f->style, 3u) << "only the four style bits";
  const auto empty = HexToFont("00000000" "00000000" "00000000" "00000000");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "");
}

TEST(FormHex, ShortOrBrokenFontRecordsDecodeToNothing) {
  const std::string full = kArialHex;
  for (size_t n = 0; n + 2 <= full.size(); n += 2)
    EXPECT_FALSE(HexToFont(full.substr(0, n))) << n;
  EXPECT_TRUE(HexToFont(full + "0"));
  EXPECT_FALSE(HexToFont("FFFFFFFF" "00000000" "00000000" "00000000")) << "negative length";
  EXPECT_FALSE(HexToFont("FFFFFF7F" "00000000" "00000000" "00000000")) << "length past the bytes";
  EXPECT_FALSE(HexToFont("01000000" "41" "FF000000" "0A000000" "0900000Z"));
}

struct LinesCase {
  const char* hex;
  std::vector<std::string> items;
};

TEST(FormHex, ItemLines) {
  const LinesCase cases[] = {
      {"", {}},
      {"610D0A620D0A63", {"a", "b", "c"}},
      {"610A620D63", {"a", "b", "c"}},  // LF and CR alone end lines too
      {"610D0A", {"a"}},                 // no empty item after the last break
      {"0D0A0D0A", {"", ""}},
      {"0A0D", {"", ""}},                // LF CR is two breaks
      {"61006200", {"a"}},               // NUL ends the text
      {"C0C1C", {W("АБ")}},             // odd digit dropped
  };
  for (const auto& c : cases) {
    const auto items = HexToItems(c.hex);
    ASSERT_TRUE(items) << c.hex;
    EXPECT_EQ(*items, c.items) << c.hex;
  }
  EXPECT_FALSE(HexToItems("61X0"));
}

}  // namespace
