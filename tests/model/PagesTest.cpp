// The page list: adding, deleting, the current page, the shared window
// geometry, and what each change paints and refreshes.
#include <gtest/gtest.h>

#include "model/file/Document.h"
#include "model/pages/Pages.h"
#include "tests/support/PageFixtures.h"

namespace {

// The view is set before any page exists, so the list has to hold the geometry and hand it to
// pages added later. The four numbers are top, left, width and height.
TEST(Pages, AddMakesCurrentAndPaints) {
  EditorRecorder editor;
  auto window = std::make_shared<RecordingWindow>();
  TMapDocument doc;
  TMapPages pages(&doc);
  EXPECT_EQ(pages.GetCurrent(), -1);
  pages.SetView(window, 3, 4, 200, 100);
  EXPECT_EQ(pages.Add(), 0);
  EXPECT_EQ(pages.Add(), 1);
  EXPECT_EQ(pages.GetCurrent(), 1);
  EXPECT_EQ(window->paints, 2) << "each new page paints as it becomes current";
  EXPECT_EQ(editor.refreshes, (std::vector<TMapPage*>{pages.GetItem(0), pages.GetItem(1)}));
  TMapPage* page = pages.GetItem(1);
  EXPECT_EQ(page->Document(), &doc);
  EXPECT_EQ(page->Top(), 3);
  EXPECT_EQ(page->Left(), 4);
  EXPECT_EQ(page->ViewWidth(), 200);
  EXPECT_EQ(pages.GetCurrentPage(), page);
  EXPECT_EQ(pages.IndexOf(page), 1);
  EXPECT_EQ(pages.GetItem(2), nullptr);
  EXPECT_EQ(pages.GetItem(-1), nullptr);

  // A new view reaches pages that are not current as well: page 1 is current here, yet page 0 also
  // takes the width 50.
  pages.SetView(window, 0, 0, 50, 40);
  EXPECT_EQ(pages.GetItem(0)->Width(), 50);
  EXPECT_EQ(pages.GetItem(1)->ViewHeight(), 40);

  // The first sphere is not taken as given: the page reports radius 6300000 and factor 100 instead
  // of 7. The second radius is accepted, so its factor 7 stays.
  EXPECT_EQ(pages.AddWithSphere(700000000, 7), 2);
  EXPECT_EQ(pages.GetItem(2)->GetRadius(), 6300000);
  EXPECT_EQ(pages.GetItem(2)->GetUnitFactor(), 100);
  EXPECT_EQ(pages.AddWithSphere(1000000, 7), 3);
  EXPECT_EQ(pages.GetItem(3)->GetUnitFactor(), 7);
}

TEST(Pages, DeleteMakesThePreviousPageCurrent) {
  struct Case {
    int del;
    int count, current;
  } cases[] = {
      {0, 2, -1},  // after deleting page 0 no page is current even when pages remain
      {1, 2, 0},
      {2, 2, 1},
      {3, 3, 2},   // outside: nothing
      {-1, 3, 2},
  };
  // Page 2 is current after the three adds. An accepted delete makes del - 1 current even if the
  // current page survives: Delete(1) gives 0.
  for (const auto& c : cases) {
    TMapPages pages(nullptr);
    for (int i = 0; i < 3; ++i) pages.Add();
    pages.Delete(c.del);
    EXPECT_EQ(pages.GetCount(), c.count) << c.del;
    EXPECT_EQ(pages.GetCurrent(), c.current) << c.del;
  }
}

TEST(Pages, SetCurrent) {
  EditorRecorder editor;
  auto window = std::make_shared<RecordingWindow>();
  TMapPages pages(nullptr);
  pages.SetView(window, 0, 0, 20, 20);
  for (int i = 0; i < 3; ++i) pages.Add();
  editor.refreshes.clear();
  // The adds above have already painted, so later counts are compared with this one.
  const int paints = window->paints;
  pages.SetCurrent(3);
  pages.SetCurrent(-2);
  EXPECT_EQ(pages.GetCurrent(), 2);
  EXPECT_TRUE(editor.refreshes.empty());
  EXPECT_EQ(window->paints, paints);
  pages.SetCurrent(0);
  EXPECT_EQ(window->paints, paints + 1);
  // Unlike -2, -1 is accepted and means no current page: the editor is refreshed with null and
  // nothing is painted.
  pages.SetCurrent(-1);
  EXPECT_EQ(pages.GetCurrent(), -1);
  EXPECT_EQ(pages.GetCurrentPage(), nullptr);
  EXPECT_EQ(window->paints, paints + 1);
  EXPECT_EQ(editor.refreshes, (std::vector<TMapPage*>{pages.GetItem(0), nullptr}));
}

TEST(Pages, DeletedCurrentPageNeverLingersInTheEditor) {
  EditorRecorder editor;
  // Held by pointer so that the list can be destroyed while the recorder still listens.
  auto pages = std::make_unique<TMapPages>(nullptr);
  pages->Add();
  pages->Add();
  pages->Delete(1);
  EXPECT_EQ(editor.shown, pages->GetItem(0));
  pages.reset();
  EXPECT_EQ(editor.shown, nullptr);
}

}  // namespace
