// The stored-text transform of function bodies and form code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/file/Tags.h"
#include "model/script/ScriptData.h"
#include "tests/support/ScriptFixtures.h"

namespace {

// Checks the stored-text transform, in which byte i gains i modulo 256 when stored and loses it
// when read, wrapping within the byte. The first tests run Scramble over bare buffers; the later
// ones go through WriteChunk and ReadChunk to see which fields and versions it touches. Expected
// bytes are built with S, so values above 0x7F and embedded zeros can be spelled out exactly.
std::string S(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

TEST(ScriptDataScramble, MatchesHandComputedBytes) {
  struct Case {
    const char* what;
    std::string plain, stored;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"abc", "abc", S({0x61, 0x63, 0x65})},
      {"wraps above 0xFF", S({0xFF, 0xFF, 0xFE}), S({0xFF, 0x00, 0x00})},
      // "Привет" in Windows-1251.
      {"cyrillic", S({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), S({0xCF, 0xF1, 0xEA, 0xE5, 0xE9, 0xF7})},
      {"zero bytes", S({0, 0, 0, 0}), S({0, 1, 2, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string enc = c.plain;
    TMapFunction::Scramble(reinterpret_cast<uint8_t*>(enc.data()), enc.size(), true);
    EXPECT_EQ(enc, c.stored);
    std::string dec = c.stored;
    // Encoding went through TMapFunction and decoding goes through TMapForm, so a change to just
    // one of them fails here.
    TMapForm::Scramble(reinterpret_cast<uint8_t*>(dec.data()), dec.size(), false);
    EXPECT_EQ(dec, c.plain);
  }
}

TEST(ScriptDataScramble, PositionWrapsAt256) {
  // 300 spaces: byte i is stored as 0x20 + (i mod 256).
  std::string text(300, ' ');
  TMapFunction::Scramble(reinterpret_cast<uint8_t*>(text.data()), text.size(), true);
  EXPECT_EQ(uint8_t(text[0]), 0x20);
  EXPECT_EQ(uint8_t(text[0xDF]), 0xFF);
  // 0x20 + 0xE0 is 0x100, and the carry out of the byte is dropped.
  EXPECT_EQ(uint8_t(text[0xE0]), 0x00);
  EXPECT_EQ(uint8_t(text[255]), 0x1F);
  EXPECT_EQ(uint8_t(text[256]), 0x20);
  EXPECT_EQ(uint8_t(text[299]), 0x20 + 43);

  // Bytes equal to (256 - i mod 256) mod 256 are all stored as zero, over two wraps.
  std::string undo(600, '\0');
  // At i = 1 this is 255, and 255 + 1 wraps to zero; at i = 256 it is 0 and gains nothing.
  for (size_t i = 0; i < undo.size(); ++i) undo[i] = char((256 - i % 256) % 256);
  TMapForm::Scramble(reinterpret_cast<uint8_t*>(undo.data()), undo.size(), true);
  EXPECT_EQ(undo, std::string(600, '\0'));
}

TEST(ScriptDataScramble, VersionTwoSectionsStoreBodyAndCodeTransformed) {
  TMapFunction fn("f");
  fn.parameters = "ab";
  fn.body = std::string(300, ' ');
  io::File f;
  ASSERT_EQ(fn.WriteChunk(f, 0), 8 + 12 + 1 + 2 + 300);
  const std::vector<uint8_t>& b = f.Bytes();
  EXPECT_EQ(ReadU32(b, 0), tags::FunctionV2);
  // name and parameters stay plain
  EXPECT_EQ(b[12], 'f');
  EXPECT_EQ(b[17], 'a');
  EXPECT_EQ(b[18], 'b');
  // Head, name count, name, parameter count, parameters and body count add up to 23. The transform
  // counts from the body's first byte, not from the section, so this byte stays 0x20.
  const size_t body = 8 + 4 + 1 + 4 + 2 + 4;
  EXPECT_EQ(ReadU32(b, body - 4), 300u);
  EXPECT_EQ(b[body + 0], 0x20);
  EXPECT_EQ(b[body + 1], 0x21);
  EXPECT_EQ(b[body + 255], 0x1F);
  EXPECT_EQ(b[body + 256], 0x20);

  TMapForm form("N", form_type::Html);
  form.Caption = "C";
  form.Code = "abc";
  io::File g;
  ASSERT_EQ(form.WriteChunk(g, 0), 8 + 32 + 1 + 1 + 3);
  const std::vector<uint8_t>& c = g.Bytes();
  EXPECT_EQ(c[8 + 20 + 4], 'N');
  EXPECT_EQ(c[8 + 20 + 9], 'C');
  EXPECT_EQ(std::string(c.end() - 3, c.end()), S({0x61, 0x63, 0x65}));
}

TEST(ScriptDataScramble, VersionOneSectionsHoldPlainText) {
  struct Case {
    uint32_t tag;
    std::string expect;
  };
  // Both versions get the same stored bytes: version one takes them as they are, version two
  // subtracts 0, 1, 2 and 3, turning 0xFF into 0xFC.
  const std::string stored = S({0x61, 0x63, 0x65, 0xFF});
  for (const Case& c : {Case{tags::FunctionV1, stored}, Case{tags::FunctionV2, S({0x61, 0x62, 0x63, 0xFC})}}) {
    io::File f = scriptfx::FunctionSection(c.tag, "n", "p", stored).file();
    TMapFunction fn;
    EXPECT_EQ(fn.ReadChunk(f, 0), int64_t(f.Size()));
    EXPECT_EQ(fn.body, c.expect);
    EXPECT_EQ(fn.name, "n");
    EXPECT_EQ(fn.parameters, "p");
  }
  for (const Case& c : {Case{tags::FormV1, stored}, Case{tags::FormV2, S({0x61, 0x62, 0x63, 0xFC})}}) {
    io::File f = scriptfx::FormSection(c.tag, 1, 2, 3, 4, 5, "n", "c", stored).file();
    TMapForm form("", 0);
    EXPECT_EQ(form.ReadChunk(f, 0), int64_t(f.Size()));
    EXPECT_EQ(form.Code, c.expect);
  }
}

}  // namespace
