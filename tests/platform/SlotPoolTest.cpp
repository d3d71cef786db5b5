#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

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

}  // namespace
