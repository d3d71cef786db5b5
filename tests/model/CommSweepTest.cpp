// Truncated and corrupted network sections: every reader finishes, stays in its
// buffer and leaves a consistent network behind (the sanitizer build checks).
#include <gtest/gtest.h>

#include "platform/gdi/Recording.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"
#include "tests/support/Sweep.h"

namespace {

// One level, a plain line and a point symbol sharing a node, a saved state.
std::vector<uint8_t> Fixture() {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* line = AddLine(level, {{0, 0}, {50, 50}});
  line->GetNode(0)->AddFlags(commflag::Source);
  TMapComm* symbol = level.GetItem(level.Add());
  symbol->SetMarkIndex(0);
  symbol->AddNode(20, 20);
  symbol->AddNode(50, 50);
  symbol->SaveState();
  return SectionBytes(w.levels);
}

// Whatever was read must be safe to use.
void Exercise(CommWorld& w) {
  w.levels.BuildModel();
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  w.levels.Draw(dc, 0, 0, 100, 100, 100);
  w.levels.HitTest(50, 50);
  for (int l = 0; l < w.levels.GetCount(); ++l)
    for (int j = 0; j < w.Level(l).GetCount(); ++j) w.Level(l).GetItem(j)->SetStatus(0);
  w.levels.Insert(0);
  w.levels.Delete(1);
}

void ReadAll(io::File& f) {
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  w.page.AddLayer();
  const int64_t end = w.levels.ReadChunk(f, 0);
  ASSERT_GE(end, 0);
  ASSERT_LE(uint64_t(end), f.Size());
  Exercise(w);
}

TEST(CommSweep, FixtureIsSmallAndReadsBack) {
  const auto bytes = Fixture();
  EXPECT_LT(bytes.size(), 800u);
  CommWorld w;
  AddRectMark(w.doc.MarkLibrary(), 10, 10);
  io::File f(bytes);
  EXPECT_EQ(w.levels.ReadChunk(f, 0), int64_t(bytes.size()));
  EXPECT_FALSE(f.HasCorruption());
  EXPECT_EQ(SectionBytes(w.levels), bytes);
}

TEST(CommSweep, Truncations) { SweepTruncations(Fixture(), ReadAll); }

TEST(CommSweep, Corruptions) { SweepCorruptions(Fixture(), ReadAll); }

}  // namespace
