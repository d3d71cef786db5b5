#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/base/SlotChunks.h"
#include "platform/base/SlotPool.h"

namespace {

TEST(SlotPool, SlotsAreDistinctAlignedAndReusedAfterGive) {
  SlotPool pool(40);
  std::vector<void*> taken;
  std::set<uintptr_t> seen;
  // Across several chunks.
  for (int i = 0; i < 3000; ++i) {
    void* p = pool.Take();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    std::memset(p, 0xA5, 40);
    EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(p)).second) << i;
    taken.push_back(p);
  }
  // Slots given back are the next ones taken, and no other slot is handed out twice.
  std::set<void*> given(taken.begin() + 100, taken.begin() + 110);
  for (void* p : given) pool.Give(p);
  std::set<void*> again;
  for (int i = 0; i < 10; ++i) again.insert(pool.Take());
  EXPECT_EQ(again, given);
  EXPECT_EQ(seen.count(reinterpret_cast<uintptr_t>(pool.Take())), 0u);
}

// Objects of one type: each made in its own slot at its own alignment, ended by
// Destroy, and a constructor that throws gives its slot back.
TEST(SlotPool, TypedSlotsEndTheirObjectsAndSurviveAThrowingConstructor) {
  struct Item {
    Item(int v, int* alive) : value(v), alive(alive) {
      if (v < 0) throw std::runtime_error("refused");
      ++*alive;
    }
    ~Item() { --*alive; }
    int value;
    int* alive;
    char pad[20];
  };
  int alive = 0;
  SlotPoolOf<Item> pool;
  std::vector<Item*> items;
  for (int i = 0; i < 50; ++i) {
    items.push_back(pool.Make(i, &alive));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(items.back()) % alignof(Item), 0u);
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(items[i]->value, i);
  EXPECT_EQ(alive, 50);
  Item* gone = items[7];
  pool.Destroy(gone);
  EXPECT_EQ(alive, 49);
  EXPECT_THROW(pool.Make(-1, &alive), std::runtime_error);
  EXPECT_EQ(pool.Make(99, &alive), gone);  // the refused object's slot went back too
  EXPECT_EQ(alive, 50);
  items[7] = gone;
  for (Item* it : items) pool.Destroy(it);
  EXPECT_EQ(alive, 0);
}

// A grown pool's chunks outlive it in the store and are the next pool's, up to
// the keep limit; a limit lowered lets go of what is over it.
TEST(SlotPool, GrownPoolsHandTheirChunksToTheNextPool) {
  const size_t limit = slotchunks::KeepLimit();
  slotchunks::SetKeepLimit(0);
  slotchunks::SetKeepLimit(size_t(8) * slotchunks::kBytes);
  std::set<uintptr_t> first;
  {
    SlotPool pool(100);
    for (int i = 0; i < 20000; ++i) {  // about 2 MB: a few chunks of the store
      void* p = pool.Take();
      std::memset(p, 0x5A, 100);
      first.insert(reinterpret_cast<uintptr_t>(p));
    }
  }
  const size_t kept = slotchunks::Kept();
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, size_t(8) * slotchunks::kBytes);
  {
    SlotPool other(64);
    bool reused = false;
    for (int i = 0; i < 40000; ++i) {
      void* p = other.Take();
      std::memset(p, 0x33, 64);
      // Inside a slot of the first pool?
      const auto at = first.upper_bound(reinterpret_cast<uintptr_t>(p));
      reused = reused || (at != first.begin() && reinterpret_cast<uintptr_t>(p) - *std::prev(at) < 100);
    }
    EXPECT_TRUE(reused);
    EXPECT_LT(slotchunks::Kept(), kept);
  }
  slotchunks::SetKeepLimit(slotchunks::kBytes);
  EXPECT_LE(slotchunks::Kept(), slotchunks::kBytes);
  slotchunks::SetKeepLimit(limit);
}

// Many takers at once (the store pages chunks in ahead on its own thread), and
// a child of fork taking chunks while that thread was busy in the parent.
TEST(SlotPool, TheStoreServesManyThreadsAndForkedChildren) {
  constexpr int kThreads = 4, kEach = 64;
  std::vector<std::vector<void*>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&got, t] {
      for (int i = 0; i < kEach; ++i) {
        void* c = slotchunks::Take();
        std::memset(c, t, slotchunks::kBytes);
        got[size_t(t)].push_back(c);
        if (i % 4 == 3) {  // some back at once, some kept to the end
          slotchunks::Give(got[size_t(t)].back());
          got[size_t(t)].pop_back();
        }
      }
    });
  for (std::thread& th : threads) th.join();
  std::set<void*> distinct;
  for (int t = 0; t < kThreads; ++t)
    for (void* c : got[size_t(t)]) {
      EXPECT_TRUE(distinct.insert(c).second);
      EXPECT_EQ(static_cast<unsigned char*>(c)[slotchunks::kBytes - 1], t);
    }
  for (void* c : distinct) slotchunks::Give(c);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<void*> mine;
    for (int i = 0; i < 32; ++i) {
      mine.push_back(slotchunks::Take());
      std::memset(mine.back(), 7, slotchunks::kBytes);
    }
    for (void* c : mine) slotchunks::Give(c);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
