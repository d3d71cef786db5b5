/*
 * Checks that a numeric handle leads back to its object while that object lives and under the kind
 * it was registered with, and to null otherwise. Layer and Page each embed a LiveHandle built from
 * their kind and their own address; the tests read the number from it, end the owner and look the
 * number up again. Lookups and the live count are free functions over state shared by the whole
 * process, so counts are compared with a value read at the start of a test, not with zero.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/live/LiveHandle.h"

namespace {

struct Layer {
  static constexpr live::Kind kLiveKind = live::kinds::Layer;
  Layer() : live(kLiveKind, this) {}
  live::LiveHandle live;
};

struct Page {
  static constexpr live::Kind kLiveKind = live::kinds::Page;
  Page() : live(kLiveKind, this) {}
  live::LiveHandle live;
};

TEST(LiveHandle, ResolvesWhileAliveAndNullAfter) {
  size_t before = live::liveCount();
  // Declared outside the block so that the number outlives the layer it was taken from.
  uint32_t h;
  {
    Layer layer;
    h = layer.live.handle();
    EXPECT_NE(h, 0u);
    EXPECT_EQ(live::resolve<Layer>(h), &layer);
    EXPECT_EQ(live::resolve(h, live::kinds::Layer), &layer);
    EXPECT_EQ(live::kindOf(h), live::kinds::Layer);
    EXPECT_EQ(live::liveCount(), before + 1);
  }
  EXPECT_EQ(live::resolve<Layer>(h), nullptr);
  EXPECT_EQ(live::kindOf(h), live::kinds::None);
  EXPECT_EQ(live::liveCount(), before);
}

TEST(LiveHandle, TheCountHoldsForObjectsEndedOnAnotherThreadThanTheirMaker) {
  const size_t before = live::liveCount();
  std::vector<std::unique_ptr<Layer>> made;
  // The vector needs no lock: this thread touches it again only after join, which also orders the
  // writes.
  std::thread maker([&] {
    for (int i = 0; i < 100; ++i) made.push_back(std::make_unique<Layer>());
  });
  maker.join();
  EXPECT_EQ(live::liveCount(), before + 100);  // the maker has ended
  // Shrinking from 100 to 40 destroys the last 60 layers on this thread, hence before + 40 below.
  std::thread ender([&] { made.resize(40); });
  ender.join();
  EXPECT_EQ(live::liveCount(), before + 40);
  made.clear();
  EXPECT_EQ(live::liveCount(), before);
}

// Threads one after another, each ending some objects while it ends (a
// thread-local holder made before the thread counted anything is ended after
// its count went on to the next thread).
TEST(LiveHandle, TheCountHoldsOverManyThreadsAndObjectsEndedAsAThreadEnds) {
  const size_t before = live::liveCount();
  std::vector<std::unique_ptr<Layer>> kept;
  for (int t = 0; t < 200; ++t) {
    std::thread th([&kept] {
      // Destroyed during thread exit, which join waits for. Each thread makes four layers and ends
      // three, so 200 remain after 200 threads.
      thread_local std::vector<std::unique_ptr<Layer>> heldToTheEnd;
      for (int i = 0; i < 3; ++i) heldToTheEnd.push_back(std::make_unique<Layer>());
      kept.push_back(std::make_unique<Layer>());
    });
    th.join();
  }
  EXPECT_EQ(live::liveCount(), before + 200);
  kept.clear();
  EXPECT_EQ(live::liveCount(), before);
}

TEST(LiveHandle, KindMismatchGivesNull) {
  Layer layer;
  Page page;
  EXPECT_EQ(live::resolve<Page>(layer.live.handle()), nullptr);
  EXPECT_EQ(live::resolve<Layer>(page.live.handle()), nullptr);
  // None does not act as a wildcard that matches a live object of another kind.
  EXPECT_EQ(live::resolve(layer.live.handle(), live::kinds::None), nullptr);
  EXPECT_EQ(live::resolve<Page>(page.live.handle()), &page);
}

TEST(LiveHandle, ZeroAndUnknownHandlesResolveToNull) {
  EXPECT_EQ(live::resolve(0, live::kinds::None), nullptr);
  EXPECT_EQ(live::resolve<Layer>(0), nullptr);
  EXPECT_EQ(live::kindOf(0), live::kinds::None);
  EXPECT_EQ(live::resolve<Layer>(0xFFFFFFF0u), nullptr);
}

TEST(LiveHandle, HandlesAreNeverReused) {
  std::set<uint32_t> seen;
  uint32_t last = 0;
  for (int round = 0; round < 100; ++round) {
    std::vector<std::unique_ptr<Layer>> layers;
    for (int i = 0; i < 10; ++i) layers.push_back(std::make_unique<Layer>());
    for (auto& l : layers) {
      EXPECT_TRUE(seen.insert(l->live.handle()).second) << "reused " << l->live.handle();
      // Stricter than uniqueness: since last lives outside the rounds, handles must keep rising
      // even after earlier layers are gone. Starting it at 0 also rules out a zero handle.
      EXPECT_GT(l->live.handle(), last);
      last = l->live.handle();
    }
    // Objects die out of order; their handles stay dead.
    layers.erase(layers.begin() + 3);
    layers.clear();
  }
  for (uint32_t h : seen) ASSERT_EQ(live::resolve<Layer>(h), nullptr);
}

TEST(LiveHandle, AnotherObjectAtTheSameAddressDoesNotRevive) {
  auto first = std::make_unique<Layer>();
  uint32_t old = first->live.handle();
  first.reset();
  auto second = std::make_unique<Layer>();  // may well reuse the memory
  EXPECT_NE(second->live.handle(), old);
  EXPECT_EQ(live::resolve<Layer>(old), nullptr);
  EXPECT_EQ(live::resolve<Layer>(second->live.handle()), second.get());
}

}  // namespace
