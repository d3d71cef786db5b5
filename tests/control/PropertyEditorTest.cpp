// The property editor: the rows of each kind of object and of a line, number
// and pick-list cells, the write-back on Enter and its failures.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "control/EditorForm.h"
#include "control/PropertyEditor.h"
#include "model/comms/Comm.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"
#include "tests/support/MessageRecorder.h"

namespace {

// Checks the property editor the way a user works it: cells are changed, Enter is pressed, and the
// object is read back. World offers a document with one page and layer, an editor and a count of
// change events; LineWorld does the same for lines. A test prepares its object, and set_MapObject
// or set_MapComm then fills the rows, so the object must be ready before that call. Enter writes
// the attributes first and then the property rows from the top, and the change event follows only
// if no row failed.
struct World {
  TMapDocument doc;
  TMapPage page{&doc};
  TMapObjects& layer = *page.GetLayer(page.AddLayer());
  TMapObjEdit edit{nullptr};
  int changes = 0;
  World() { edit.OnPropertyChange = [this](void* sender) {
    ++changes;
    EXPECT_EQ(sender, nullptr);
  }; }

  TMapObject* Add(int kind) { return layer.GetItem(layer.Add(kind)); }
  void AddLibraryObject(const char* name) {
    TMapObjects& lib = doc.ObjectLibrary();
    // Value 1 is the name under which the library object appears in the pick lists.
    lib.GetItem(lib.Add(1))->Values().SetValue(1, name);
  }
  std::string Key(int row) { return EngineText(edit.PropertyList()->item(row, 0)->text()); }
  std::string Value(int row) { return EngineText(edit.PropertyList()->item(row, 1)->text()); }
  void Type(int row, const std::string& text) { edit.PropertyList()->item(row, 1)->setText(ScreenText(text)); }
  void TypeParam(int row, const std::string& text) { edit.ParamList()->item(row, 1)->setText(ScreenText(text)); }
  // The key goes to the property list itself and not to a cell editor, yet it also writes back the
  // parameter list.
  void Enter() { QTest::keyClick(edit.PropertyList(), Qt::Key_Return); }
};

TEST(PropertyEditor, PropertyRowsPerKind) {
  // Kind 1 has the longest fixed list. Later tests address its rows by number: 3 is the caption
  // size, 4 the fill, 5 the symbol colour and 6 the line width.
  const std::vector<const char*> all = {"Цвет",          "Цвет подписи", "Ориентация подписи", "Размер подписи",
                                        "Заливка",       "Цвет символов", "Толщина линии"};
  struct Case {
    int kind;
    std::vector<const char*> keys;
  } cases[] = {{0, {"Цвет", "Цвет подписи", "Ориентация подписи", "Размер подписи"}},
               {1, all},
               {2, {"Цвет", "Цвет подписи", "Ориентация подписи", "Размер подписи", "Постоянный размер", "Значок"}},
               {3, {"Цвет", "Цвет подписи", "Ориентация подписи", "Размер подписи", "Постоянный размер"}}};
  for (const Case& c : cases) {
    World w;
    w.edit.set_MapObject(w.Add(c.kind));
    // Asserted rather than expected, because reading a row that is not there would follow a null
    // item.
    ASSERT_EQ(w.edit.PropertyList()->rowCount(), int(c.keys.size())) << c.kind;
    for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(w.Key(int(i)), Cp1251(c.keys[i])) << c.kind << " " << i;
  }
}

TEST(PropertyEditor, ParametersAreTheValuesByName) {
  World w;
  TMapObject* o = w.Add(1);
  o->Values().SetValue(1, "Дом");
  w.edit.set_MapObject(o);
  // Row i shows value i, so the row count follows the number of values and row 1 is the object's
  // name.
  ASSERT_EQ(w.edit.ParamList()->rowCount(), o->Values().GetCount());
  EXPECT_EQ(EngineText(w.edit.ParamList()->item(1, 0)->text()), "ObjectName");
  EXPECT_EQ(EngineText(w.edit.ParamList()->item(1, 1)->text()), "Дом");
  EXPECT_EQ(w.edit.ParamList()->horizontalHeaderItem(0)->text(), QString::fromUtf8("Параметр"));
  w.TypeParam(1, "Школа");
  w.Enter();
  EXPECT_EQ(o->Values().GetValue(1), "Школа");
  EXPECT_EQ(w.changes, 1);
}

TEST(PropertyEditor, ColoursAndOrientationAsShownAndWrittenBack) {
  World w;
  TMapObject* o = w.Add(0);
  o->SetColor(0x00FF8000);
  // The angle is kept in tenths of a degree and shown in whole degrees: 455 shows as 45. Enter
  // writes back 45 * 10 = 450, so the fraction is lost even when the cell was not touched.
  o->CaptionOrient = 455;
  w.edit.set_MapObject(o);
  EXPECT_EQ(w.Value(0), "0x00FF8000");
  EXPECT_EQ(w.Value(2), "45");
  w.Enter();
  EXPECT_EQ(o->CaptionOrient, 450);
  o->CaptionOrient = -455;
  w.edit.set_MapObject(o);
  // Truncated toward zero, so -45.5 degrees shows as -45 and not -46.
  EXPECT_EQ(w.Value(2), "-45");
}

TEST(PropertyEditor, NumberCellsTakeDecimalAndHex) {
  // Hex may start with 0x, 0X or $, and leading blanks or a plus are accepted. The size keeps 16
  // bits: 65552 is 65536 + 16 and is stored as 16.
  const std::pair<const char*, int32_t> cases[] = {{"16", 16}, {"0x10", 16}, {"0X10", 16}, {"$10", 16}, {"  16", 16},
                                                   {"+16", 16}, {"65552", 16}};
  for (const auto& [text, size] : cases) {
    World w;
    TMapObject* o = w.Add(0);
    w.edit.set_MapObject(o);
    w.Type(3, text);
    w.Enter();
    EXPECT_EQ(o->CaptionSize, size) << text;
  }
}

TEST(PropertyEditor, ANonNumberEndsTheWriteBackAtItsRow) {
  // Unlike a leading blank, a trailing one makes the text invalid; so does a hex prefix without
  // digits.
  for (const char* bad : {"", "16 ", "abc", "0x"}) {
    MessageRecorder messages;
    World w;
    TMapObject* o = w.Add(0);
    o->SetCaptionColor(0x123456);
    w.edit.set_MapObject(o);
    w.TypeParam(1, "written");
    // A valid value in the row below the bad one. It shows that the write-back stops at row 0 and
    // does not skip to the next row.
    w.Type(1, "0x00000000");
    w.Type(0, bad);
    w.Enter();
    EXPECT_EQ(messages.Messages().size(), 1u) << bad;
    EXPECT_EQ(o->Values().GetValue(1), "written") << "the attributes are already written";
    EXPECT_EQ(o->GetCaptionColor(), 0x123456u) << "later rows are not applied";
    // The event stays away although the attributes did change, so a listener hears only of a
    // complete write-back.
    EXPECT_EQ(w.changes, 0);
  }
}

TEST(PropertyEditor, EnterInACellEditorCommitsTheCellFirst) {
  World w;
  TMapObject* o = w.Add(0);
  w.edit.Show();
  // The property list is on tab 1; the window is shown and the tab selected so that a cell editor
  // can open there.
  w.edit.Tabs()->setCurrentIndex(1);
  w.edit.set_MapObject(o);
  QTableWidget* list = w.edit.PropertyList();
  list->setCurrentCell(3, 1);
  list->editItem(list->item(3, 1));
  auto* editor = list->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("40");
  // Return goes to the open cell editor this time. The text must reach the cell before the
  // write-back reads it, or the old size would be written.
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(o->CaptionSize, 40);
  EXPECT_EQ(w.changes, 1);
}

TEST(PropertyEditor, ReadOnlyEnterChangesNothing) {
  World w;
  TMapObject* o = w.Add(0);
  // Set before the object is shown. The test can still change the cell from code, so it is the
  // write-back on Enter that has to refuse.
  w.edit.ReadOnly = true;
  w.edit.set_MapObject(o);
  w.Type(3, "40");
  w.Enter();
  EXPECT_EQ(o->CaptionSize, 16);
  EXPECT_EQ(w.changes, 0);
}

TEST(PropertyEditor, LibraryPickListsChooseByName) {
  World w;
  w.AddLibraryObject("дерево");
  w.AddLibraryObject("куст");
  TMapObject* ref = w.Add(2);
  w.edit.set_MapObject(ref);
  // The list follows the library's order, so a position in it is also the MarkIndex: "куст" at
  // position 1 is stored as 1.
  EXPECT_EQ(w.edit.PickList(5), (std::vector<std::string>{"дерево", "куст"}));
  EXPECT_EQ(w.Value(5), "") << "no library object yet";
  EXPECT_EQ(w.edit.PickList(4), (std::vector<std::string>{Cp1251("Нет"), Cp1251("Да")}));
  w.Type(5, "куст");
  w.Type(4, Cp1251("Да"));
  w.Enter();
  EXPECT_EQ(ref->MarkIndex, 1);
  EXPECT_EQ(ref->FixedSize, 1);
  w.Type(5, "пень");
  // The match is by exact case, so the lower-case word counts as no and clears FixedSize again.
  w.Type(4, Cp1251("да"));
  w.Enter();
  EXPECT_EQ(ref->MarkIndex, -1) << "a text outside the list";
  EXPECT_EQ(ref->FixedSize, 0) << "only exactly \"Да\"";

  // Same row numbers, other meanings: for kind 1 row 4 is the fill and row 5 the symbol colour,
  // where kind 2 has the fixed size and the icon.
  TMapObject* poly = w.Add(1);
  poly->MarkIndex = 0;
  poly->LineWidth() = 3;
  w.edit.set_MapObject(poly);
  EXPECT_EQ(w.Value(4), "дерево");
  EXPECT_EQ(w.Value(6), "3");
  // 258 is 256 + 2, and the width keeps 2.
  w.Type(6, "258");
  w.Type(5, "0x000000FF");
  w.Enter();
  EXPECT_EQ(poly->LineWidth(), 2) << "the low 8 bits";
  EXPECT_EQ(poly->ColorA, 0xFFu);
}

// The editor is a member of the derived struct and is therefore destroyed before the document and
// lines of the base.
struct LineWorld : CommWorld {
  TMapObjEdit edit{nullptr};
  int changes = 0;
  LineWorld() { edit.OnPropertyChange = [this](void*) { ++changes; }; }
  std::string Value(int row) { return EngineText(edit.PropertyList()->item(row, 1)->text()); }
  void Type(int row, const std::string& text) { edit.PropertyList()->item(row, 1)->setText(ScreenText(text)); }
  void Enter() { QTest::keyClick(edit.PropertyList(), Qt::Key_Return); }
};

TEST(PropertyEditor, LineRowsAndTheirWriteBack) {
  LineWorld w;
  // Line fills come from the mark library, not from the object library that the objects use.
  AddRectMark(w.doc.MarkLibrary(), 4, 4)->Values().SetValue(1, "штрих");
  AddRectMark(w.doc.MarkLibrary(), 4, 4)->Values().SetValue(1, "клетка");
  // Five nodes make four segments, numbered 0 to 3.
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  line->Color = 0x00FF8000;
  line->GetCaptionInfo().Align = 0x09;  // left, above
  line->SetFillMarkIndex(1);
  w.edit.set_MapComm(line);
  ASSERT_EQ(w.edit.PropertyList()->rowCount(), 8);
  EXPECT_EQ(w.Value(0), "0x00FF8000");
  // Align packs two codes, the second counted in fours: 0x09 is 2 * 4 + 1, where 1 shows as the
  // left edge and 2 as "Вниз".
  EXPECT_EQ(w.Value(5), Cp1251("По левому краю"));
  EXPECT_EQ(w.Value(6), Cp1251("Вниз"));
  EXPECT_EQ(w.Value(7), "клетка");
  // Row 5 offers a closed list while row 7 also takes typed text. The test writes the cell from
  // code, which is how "nowhere" gets into row 5 below.
  EXPECT_FALSE(w.edit.PickListTypeable(5));
  EXPECT_TRUE(w.edit.PickListTypeable(7));

  w.Type(4, "9");
  // Only the low 8 bits are kept here as well: 260 is 256 + 4, so the width becomes 4.
  w.Type(1, "260");
  w.Type(5, "nowhere");
  w.Type(6, Cp1251("Вверх"));
  w.Type(7, "штрих");
  w.Enter();
  EXPECT_EQ(w.Value(4), "3") << "the cell is rewritten to the last segment";
  EXPECT_EQ(line->GetCaptionInfo().Node, 3);
  EXPECT_EQ(line->GetWidth(), 4);
  // The two codes are put together again as 1 * 4 + 3 = 7.
  EXPECT_EQ(line->GetCaptionInfo().Align, 0x07) << "unknown text gives code 3, above is 1";
  EXPECT_EQ(line->GetFillMarkIndex(), 0);
  EXPECT_EQ(w.changes, 1);
}

TEST(PropertyEditor, AOneNodeLineTakesNodeMinusOne) {
  LineWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}});
  ASSERT_EQ(line->GetNodeCount(), 1);
  w.edit.set_MapComm(line);
  w.Type(4, "0");
  w.Enter();
  // The highest segment is the node count minus 2, which is -1 for a single node, so even 0 is cut
  // down to it.
  EXPECT_EQ(w.Value(4), "-1");
  // The field is an unsigned 16-bit number, so -1 is stored as 0xFFFF.
  EXPECT_EQ(line->GetCaptionInfo().Node, 0xFFFF);
}

TEST(PropertyEditor, AnObjectGoneSinceIsNeverReached) {
  World w;
  TMapObject* o = w.Add(0);
  w.edit.set_MapObject(o);
  // Deleted while the editor still shows its rows. The editor must notice that the object is gone
  // and answer null instead of writing through an old pointer.
  w.layer.Delete(0);
  EXPECT_EQ(w.edit.MapObject(), nullptr);
  w.Enter();
  EXPECT_EQ(w.changes, 1) << "raised as with nothing shown";
}

TEST(PropertyEditor, ShowAndHideRaiseVisibleChange) {
  World w;
  int raised = 0;
  w.edit.OnVisibleChange = [&](void* sender) {
    ++raised;
    EXPECT_EQ(sender, nullptr);
  };
  w.edit.Show();
  EXPECT_TRUE(w.edit.get_Visible());
  w.edit.Hide();
  EXPECT_FALSE(w.edit.get_Visible());
  // One event for showing and one for hiding.
  EXPECT_EQ(raised, 2);
  w.edit.SetBounds(20, 30, 250, 260);
  EXPECT_EQ(w.edit.Window()->geometry(), QRect(20, 30, 250, 260));
}

TEST(PropertyEditor, NullEmptiesBothLists) {
  World w;
  w.edit.set_MapObject(w.Add(1));
  w.edit.set_MapObject(nullptr);
  EXPECT_EQ(w.edit.ParamList()->rowCount(), 0);
  EXPECT_EQ(w.edit.PropertyList()->rowCount(), 0);
  w.Enter();
  // Enter with nothing shown writes nothing but still raises the event, so a handler cannot take
  // it as proof that an object is selected.
  EXPECT_EQ(w.changes, 1);
}

}  // namespace
