// Damaged script parts: every truncation and corruption of valid sections must
// finish without crashing, with work bounded by the bytes present.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/file/Tags.h"
#include "model/script/ScriptData.h"
#include "tests/support/ScriptFixtures.h"
#include "tests/support/Sweep.h"

namespace {

using namespace scriptfx;

// Reads the damaged copy into a script part that already holds content, then
// checks the result stays within what the bytes can describe.
void ReadAndBound(io::File& f) {
  TMapScriptData sd;
  sd.functions->Add("before");
  const uint64_t size = f.Size();
  int64_t end = sd.ReadChunk(f, 0);
  ASSERT_GE(end, 0);
  ASSERT_LE(uint64_t(end), size);
  // what was there stays when the section is not recognised
  Census c = Count(sd);
  // every element needs a section head of its own
  ASSERT_LE(c.elements, size / 8 + 1);
  ASSERT_LE(c.textBytes, size + 6);
  ASSERT_LE(c.maxDepth, TMapMenuItem::kMaxDepth);
  // whatever was read can be written again
  io::File out;
  ASSERT_GT(sd.WriteChunk(out, 0), 0);
}

std::vector<uint8_t> SmallSample() {
  TMapScriptData sd;
  TMapMenu& m = *sd.menus->GetItem(sd.menus->Add());
  TMapMenuItem& a = *m.GetItem(m.Add("a"));
  a.icon = std::make_unique<TMenuIcon>();
  a.Add("b");
  a.GetItem(0)->Add("c");
  m.Add("d");
  sd.functions->language = 1;
  sd.functions->GetItem(sd.functions->Add("f"))->body = "x\xE0y";
  sd.functions->Add("g");
  sd.forms->GetItem(sd.forms->Add("h", form_type::Html))->Code = "<p>";
  sd.forms->Add("i", form_type::Designed);
  return Written(sd);
}

TEST(ScriptDataSweep, TruncatedAtEveryByte) {
  SweepTruncations(SmallSample(), ReadAndBound);
}

TEST(ScriptDataSweep, CorruptedLengthsCountsAndBytes) {
  SweepCorruptions(SmallSample(), ReadAndBound);
}

TEST(ScriptDataSweep, OlderVersionsAndDeepTrees) {
  Bytes body;
  body.raw(MenusSection({MenuSection("M", {ItemChain(70)})}));
  body.raw(FunctionsSection(0, {FunctionSection(tags::FunctionV1, "f", "p", "b")}));
  Bytes v1 = Section(tags::ScriptDataV1, body);
  SweepTruncations(v1.b, ReadAndBound);
  SweepCorruptions(v1.b, ReadAndBound);
}

// A truncated file cut inside the script part reads what lies before the cut.
TEST(ScriptDataSweep, TruncationKeepsWhatPrecedesTheCut) {
  std::vector<uint8_t> b = SmallSample();
  TMapScriptData full;
  io::File whole(b);
  ASSERT_EQ(full.ReadChunk(whole, 0), int64_t(b.size()));
  // cut in the forms section: menus and functions are whole
  const size_t formsAt = 8 + (size_t(ReadU32(b, 12)) + 8) + (size_t(ReadU32(b, 8 + ReadU32(b, 12) + 8 + 4)) + 8);
  ASSERT_EQ(ReadU32(b, formsAt), tags::Forms);
  io::File cut(std::vector<uint8_t>(b.begin(), b.begin() + std::ptrdiff_t(formsAt + 30)));
  TMapScriptData sd;
  EXPECT_EQ(sd.ReadChunk(cut, 0), 0);
  EXPECT_EQ(sd.menus->GetCount(), 1);
  EXPECT_EQ(sd.functions->GetCount(), 2);
  EXPECT_EQ(sd.functions->GetItem(0)->body, "x\xE0y");
}

}  // namespace
