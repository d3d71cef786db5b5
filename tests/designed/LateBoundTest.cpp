// The late-bound objects over a control, its font and its item list.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "viewer/designed/LateBound.h"

namespace {

using forms::DesignValue;
using forms::FormClass;
using forms::TFormObject;
using forms::TTVRAFont;
using forms::TTVRAStrings;

// Drives controls the way a script does: IdOfName turns a name into a number, and Get and Put work
// with that number. Font and Items come back as shared objects of their own, whose writes go
// straight to the control. They can outlive the widget, after which they answer with neutral
// values. Names of control properties ignore case, while those of the font and the string list
// must match exactly.
TEST(LateBound, FontThroughControlObject) {
  QWidget form;
  TFormObject label(forms::CreateDesignedControl(FormClass::Label, &form));
  auto value = label.Get(label.IdOfName("font"));
  auto* font = std::get_if<std::shared_ptr<TTVRAFont>>(&value);
  ASSERT_TRUE(font);
  (*font)->Put(TTVRAFont::IdOfName("Color"), int32_t{0xFF0000});
  EXPECT_EQ(label.control()->palette().color(QPalette::WindowText), QColor(Qt::blue));
  (*font)->Put(TTVRAFont::IdOfName("Style"), int32_t{8});
  (*font)->Put(TTVRAFont::IdOfName("Style"), int32_t{0});
  // Put on Style adds bits, so writing 0 after 8 removes nothing.
  EXPECT_EQ((*font)->Get(3), DesignValue(int32_t{8})) << "Style 8 then 0 stays bold";
  (*font)->Put(TTVRAFont::IdOfName("Size"), int32_t{0x1000C});  // low 16 bits
  // 0x1000C cut to its low 16 bits is 0x000C, which is 12.
  EXPECT_EQ((*font)->Get(2), DesignValue(int32_t{12}));
  EXPECT_EQ(TTVRAFont::IdOfName("color"), -1) << "font names compare exactly";
  EXPECT_EQ((*font)->Get(7), DesignValue(int32_t{0}));
}

// Add returns the index of the new line, and IndexOf ignores case and gives -1 on a miss. The
// write to index 5 is dropped because two lines exist, so after "C" the list is First, Beta, C and
// Count is 3. Reading a line that is not there gives an empty text.
TEST(LateBound, StringsTable) {
  QWidget form;
  TFormObject list(forms::CreateDesignedControl(FormClass::ListBox, &form));
  auto value = list.Get(list.IdOfName("Items"));
  // The reference is good only while value lives, as value holds the shared pointer.
  auto& s = *std::get<std::shared_ptr<TTVRAStrings>>(value);
  const int String = TTVRAStrings::IdOfName("String"), Add = TTVRAStrings::IdOfName("Add");
  EXPECT_EQ(s.Get(String, {int32_t{0}}), DesignValue(std::string()));
  EXPECT_EQ(s.Get(Add, {std::string("Alpha")}), DesignValue(int32_t{0}));
  EXPECT_EQ(s.Get(Add, {std::string("Beta")}), DesignValue(int32_t{1}));
  EXPECT_EQ(s.Get(TTVRAStrings::IdOfName("IndexOf"), {std::string("bETA")}), DesignValue(int32_t{1}));
  EXPECT_EQ(s.Get(TTVRAStrings::IdOfName("IndexOf"), {std::string("Gamma")}), DesignValue(int32_t{-1}));
  s.Put(String, {std::string("First"), int32_t{0}});  // text first, then the index
  s.Put(String, {std::string("None"), int32_t{5}});
  EXPECT_EQ(s.Get(String, {int32_t{0}}), DesignValue(std::string("First")));
  s.Put(Add, {std::string("C")});  // a call statement adds too
  EXPECT_EQ(s.Get(TTVRAStrings::IdOfName("Count"), {}), DesignValue(int32_t{3}));
  EXPECT_EQ(s.Get(TTVRAStrings::IdOfName("Clear"), {}), DesignValue(int32_t{0}));
  EXPECT_EQ(s.Get(TTVRAStrings::IdOfName("Count"), {}), DesignValue(int32_t{0}));
  EXPECT_EQ(TTVRAStrings::IdOfName("count"), -1);
}

// A memo with no text counts 0 lines. The bare numbers are the same ids the list uses: 0 is Count,
// 1 is String and 3 is Add.
TEST(LateBound, MemoLinesAreItsItems) {
  QWidget form;
  TFormObject memo(forms::CreateDesignedControl(FormClass::Memo, &form));
  // Kept in a named variable because the value returned by Get is a temporary.
  const auto strings = std::get<std::shared_ptr<TTVRAStrings>>(memo.Get(memo.IdOfName("Items")));
  auto& s = *strings;
  EXPECT_EQ(s.Get(0, {}), DesignValue(int32_t{0}));
  s.Put(3, {std::string("one")});
  s.Put(3, {std::string("two")});
  EXPECT_EQ(s.Get(0, {}), DesignValue(int32_t{2}));
  EXPECT_EQ(s.Get(1, {int32_t{1}}), DesignValue(std::string("two")));
}

// Unlike GetProperty, this object gives Align as a plain integer, 2 for Bottom. Put has no result,
// so a refused text such as "x1" goes unreported. An id out of range reads as an empty value.
TEST(LateBound, AlignReadsAsNumberAndPutsAreSilent) {
  QWidget form;
  TFormObject edit(forms::CreateDesignedControl(FormClass::Edit, &form));
  edit.Put(edit.IdOfName("Align"), std::string("Bottom"));
  EXPECT_EQ(edit.Get(edit.IdOfName("Align")), TFormObject::Value(int32_t{2}));
  edit.Put(edit.IdOfName("Width"), std::string("x1"));  // fails silently
  EXPECT_EQ(edit.Get(edit.IdOfName("Enabled")), TFormObject::Value(true));
  EXPECT_EQ(edit.IdOfName("Caption"), -1);
  EXPECT_EQ(edit.Get(99), TFormObject::Value());
}

// Deleting the form deletes the combo box, but the three objects stay valid C++ objects. Writes
// are then ignored, the control object reads empty, and the font size and item count read 0.
TEST(LateBound, ObjectsOutliveTheirControl) {
  auto form = std::make_unique<QWidget>();
  TFormObject combo(forms::CreateDesignedControl(FormClass::ComboBox, form.get()));
  auto font = std::get<std::shared_ptr<TTVRAFont>>(combo.Get(combo.IdOfName("Font")));
  auto items = std::get<std::shared_ptr<TTVRAStrings>>(combo.Get(combo.IdOfName("Items")));
  form.reset();
  EXPECT_FALSE(combo.alive());
  EXPECT_EQ(combo.Get(0), TFormObject::Value());
  combo.Put(3, int32_t{1});
  font->Put(1, int32_t{5});
  EXPECT_EQ(font->Get(1), DesignValue(int32_t{0}));
  items->Put(3, {std::string("a")});
  EXPECT_EQ(items->Get(0, {}), DesignValue(int32_t{0}));
}

}  // namespace
