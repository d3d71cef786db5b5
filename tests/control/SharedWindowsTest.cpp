// The windows all map views of the module share.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/SharedWindows.h"
#include "control/TovVelmora.h"

namespace {

// Outlives the fake windows, which write to it through a pointer, so a test can still read the
// counts after the set is destroyed.
struct Census {
  int made = 0, gone = 0;
  std::vector<TTovVelmora*> attached;
  bool layersVisible = false;
};

class FakeWindows final : public TSharedWindows {
 public:
  explicit FakeWindows(Census* c) : c_(c) { ++c_->made; }
  ~FakeWindows() override { ++c_->gone; }
  bool LayersEditVisible() const override { return c_->layersVisible; }
  void SetLayersEditVisible(bool v) override { c_->layersVisible = v; }
  void Attach(TTovVelmora* control) override { c_->attached.push_back(control); }
  void Detach(TTovVelmora* control) override { std::erase(c_->attached, control); }

 private:
  Census* c_;
};

TEST(SharedWindows, TwoControlsShareOneSetAndTheLastDestroysIt) {
  Census census;
  // The lambda holds a reference to this test's `census`, so the factory has to be cleared before
  // the test returns, or the next first control would write into a dead stack frame.
  SetSharedWindowsFactory([&] { return std::make_unique<FakeWindows>(&census); });
  auto first = std::make_unique<TTovVelmora>();
  auto second = std::make_unique<TTovVelmora>();
  EXPECT_EQ(census.made, 1);
  EXPECT_EQ(census.attached, (std::vector<TTovVelmora*>{first.get(), second.get()}));

  first->set_LayersEdit(true);
  EXPECT_TRUE(second->get_LayersEdit());

  first.reset();
  // One control is still attached, so the set and the flag stored in it must survive the first
  // control's end.
  EXPECT_EQ(census.gone, 0);
  EXPECT_EQ(census.attached, (std::vector<TTovVelmora*>{second.get()}));
  EXPECT_TRUE(second->get_LayersEdit());

  second.reset();
  EXPECT_EQ(census.gone, 1);
  EXPECT_EQ(shared_windows::Current(), nullptr);

  // The next first control makes a new set.
  auto third = std::make_unique<TTovVelmora>();
  EXPECT_EQ(census.made, 2);
  third.reset();
  SetSharedWindowsFactory(nullptr);
}

TEST(SharedWindows, WithoutEditorsNothingIsVisible) {
  TTovVelmora map;
  // This test installs no factory and relies on none being left over. With no set to hold the
  // flag, the setter's value is dropped and the getter stays false.
  map.set_LayersEdit(true);
  EXPECT_FALSE(map.get_LayersEdit());
  EXPECT_FALSE(map.get_FindDialog());
  map.ShowFindDialog();
  EXPECT_FALSE(map.get_FindDialog());
}

}  // namespace
