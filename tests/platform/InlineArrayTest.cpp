#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/InlineArray.h"

namespace {

// Owns heap memory, so a lost, doubled or unmoved element shows under the sanitizers.
using Owned = std::unique_ptr<std::string>;

std::vector<std::string> Contents(const InlineArray<Owned, 3>& a) {
  std::vector<std::string> out;
  for (const Owned& p : a) out.push_back(*p);
  return out;
}

TEST(InlineArray, EditsWithinAndPastTheInlineRoomKeepOrder) {
  InlineArray<Owned, 3> a;
  std::vector<std::string> want;
  // Appends, inserts at the front, the middle and the end, and erases, across
  // the move from the inline room to the heap and several growths.
  for (int i = 0; i < 20; ++i) {
    const std::string s = "value " + std::to_string(i);
    const size_t at = size_t(i % 3 == 0 ? 0 : i % 3 == 1 ? want.size() / 2 : want.size());
    a.insert(at, std::make_unique<std::string>(s));
    want.insert(want.begin() + long(at), s);
    if (i % 5 == 4) {
      a.erase(1);
      want.erase(want.begin() + 1);
    }
    ASSERT_EQ(Contents(a), want) << "step " << i;
  }
  EXPECT_GT(a.capacity(), 3u);
  a.erase(a.size() - 1);
  want.pop_back();
  EXPECT_EQ(Contents(a), want);
  a.clear();
  EXPECT_TRUE(a.empty());
  a.emplace_back(std::make_unique<std::string>("again"));
  EXPECT_EQ(Contents(a), std::vector<std::string>{"again"});
}

TEST(InlineArray, ReserveKeepsElementsAndSmallArraysStayInline) {
  InlineArray<int, 4> a;
  for (int i = 0; i < 4; ++i) a.push_back(i);
  EXPECT_EQ(a.capacity(), 4u);
  const int* inlineData = a.data();
  EXPECT_TRUE(reinterpret_cast<const char*>(inlineData) >= reinterpret_cast<const char*>(&a) &&
              reinterpret_cast<const char*>(inlineData) < reinterpret_cast<const char*>(&a + 1));
  a.reserve(100);
  EXPECT_GE(a.capacity(), 100u);
  ASSERT_EQ(a.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[size_t(i)], i);
  EXPECT_EQ(a.view().size(), 4u);
}

}  // namespace
