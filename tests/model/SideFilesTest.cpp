// The marks side files as the model reads them: what loads, and which damage a
// cut or foreign file records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/file/SideFiles.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "tests/support/Bytes.h"
#include "tests/support/MapFixtures.h"

namespace {

// A marks section of two marks with the given tag, then a levels section of
// two levels; the marks section is 32 bytes long.
std::vector<uint8_t> CommMarks(uint32_t tag) {
  Bytes body;
  for (int i = 0; i < 2; ++i) body.raw(Section(tags::Mark, Bytes().u32(0)));
  Bytes file = Section(tag, body);
  TMapDocument source;
  for (int i = 0; i < 2; ++i) source.CommLibrary().Add();
  std::vector<uint8_t> levels = SectionBytes(source.CommLibrary());
  file.b.insert(file.b.end(), levels.begin(), levels.end());
  return file.b;
}

TEST(SideFiles, CommMarksRecordWhereTheyAreCut) {
  const std::vector<uint8_t> good = CommMarks(tags::MarksV1);
  ASSERT_GT(good.size(), 40u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int marks, levels;
    const char* firstDamage;  // null: none recorded
    uint64_t at;
  } cases[] = {
      {"whole", good, 2, 2, nullptr, 0},
      {"cut in the levels", {good.begin(), good.end() - 3}, 2, 2, "section overruns its parent or the file", 32},
      {"cut in the second mark", {good.begin(), good.begin() + 20}, 1, 0, "section overruns its parent or the file", 0},
      {"cut in the first head", {good.begin(), good.begin() + 6}, 0, 0, "section head outside its bounds", 0},
      {"version-2 marks", CommMarks(tags::MarksV2), 0, 0, nullptr, 0},
  };
  for (Case& c : cases) {
    TMapDocument doc;
    io::File f(c.bytes);
    ReadCommMarksFile(doc, f);
    EXPECT_EQ(doc.MarkLibrary().GetCount(), c.marks) << c.name;
    EXPECT_EQ(doc.CommLibrary().GetCount(), c.levels) << c.name;
    if (!c.firstDamage) {
      EXPECT_FALSE(f.HasCorruption()) << c.name;
      continue;
    }
    ASSERT_TRUE(f.HasCorruption()) << c.name;
    EXPECT_EQ(f.Corruptions()[0].why, c.firstDamage) << c.name;
    EXPECT_EQ(f.Corruptions()[0].at, c.at) << c.name;
  }
}

}  // namespace
