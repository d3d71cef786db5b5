// The property model of the designed controls: property lists, the
// conversion tables of the setter and what the getter hands back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <memory>

#include "platform/text/Cp1251.h"
#include "viewer/designed/DesignLib.h"

namespace {

using forms::AlignValue;
using forms::DesignValue;
using forms::FormClass;
using forms::TTovDesignLib;

// Builds designed controls on a plain Qt window and drives them by property name through their
// TTovDesignLib model. Form owns the window, and Add creates a control as a child of it and
// returns that control's model. The control goes when the window goes, so a reference from Add
// must not be used after its Form. Most checks write with SetProperty, where 0 means accepted and
// 1 refused, then read back with GetProperty to see what was really kept. The last table needs no
// widget and tests the integer parser alone.
struct Form {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  Form() { window->resize(300, 200); }
  TTovDesignLib& Add(FormClass cls) { return *TTovDesignLib::Of(forms::CreateDesignedControl(cls, window.get())); }
};

// The position in expected is the property index itself, so reordering the model's list breaks
// this test even when the set of names is unchanged. Lookup by name ignores case: "wordwrap" finds
// index 10. An index outside 0 to 11 yields an empty name and an unknown name yields -1.
TEST(DesignLib, PropertyListsOfLabelAndGroupBox) {
  Form f;
  auto& label = f.Add(FormClass::Label);
  const char* expected[] = {"Align", "Enabled", "Height", "Left",  "Name",     "Top",
                            "Visible", "Width", "Caption", "Font", "WordWrap", "onClick"};
  // Asserted rather than expected, because the loop below relies on there being twelve names to
  // compare.
  ASSERT_EQ(label.PropertyCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(label.PropertyName(i), expected[i]) << i;
  EXPECT_EQ(label.PropertyName(12), "");
  EXPECT_EQ(label.PropertyName(-1), "");
  EXPECT_EQ(label.IndexOfProperty("wordwrap"), 10);
  EXPECT_EQ(label.IndexOfProperty("Checked"), -1);

  auto& group = f.Add(FormClass::GroupBox);
  EXPECT_EQ(group.PropertyCount(), 10);
  EXPECT_EQ(group.PropertyName(9), "onClick");
  EXPECT_EQ(TTovDesignLib::IndexOfClass("TZDActiveX"), 9);
  EXPECT_EQ(TTovDesignLib::IndexOfClass("TZDNothing"), -1);
}

// One row is one write to a fresh control. A refused write (result 1) must leave the old value, so
// its expected field holds the default, such as 75 for Width. The type of the value counts too:
// Align reads back as an AlignValue, not as a plain integer.
struct SetCase {
  const char* what;
  FormClass cls;
  const char* property;
  DesignValue value;
  int result;
  DesignValue expected;  // what GetProperty reads after
};

// Result 0 does not promise a change. Font, Items, an unknown property and a list index beyond an
// empty list are all accepted and leave the reading as it was. Booleans from text are false just
// for the exact "false", so "False" and "no" give true. From integers only the low 16 bits count:
// 0x10000 has none set and gives false. An Align name or number that is not known falls back to 0
// instead of being refused.
TEST(DesignLib, SetterConversionTable) {
  const SetCase cases[] = {
      {"Visible text False is true", FormClass::Button, "Visible", std::string("False"), 0, true},
      {"Visible exact false", FormClass::Button, "Visible", std::string("false"), 0, false},
      {"Visible boolean false", FormClass::Button, "Visible", false, 0, false},
      {"Enabled low 16 bits zero", FormClass::Edit, "Enabled", int32_t{0x10000}, 0, false},
      {"Enabled any text", FormClass::Edit, "Enabled", std::string("no"), 0, true},
      {"Width dollar hex", FormClass::Edit, "Width", std::string("$40"), 0, int32_t{64}},
      {"Width 0x hex", FormClass::Edit, "width", std::string("0x20"), 0, int32_t{32}},
      {"Width letter after digit", FormClass::Edit, "Width", std::string("4a"), 1, int32_t{75}},
      {"Width overflow", FormClass::Edit, "Width", std::string("99999999999999999999"), 1, int32_t{75}},
      {"Left integer", FormClass::Label, "Left", int32_t{-7}, 0, int32_t{-7}},
      {"Top text", FormClass::Label, "Top", std::string("12"), 0, int32_t{12}},
      {"Align client small letters", FormClass::Memo, "Align", std::string("client"), 0, AlignValue{5}},
      {"Align unknown name", FormClass::Memo, "Align", std::string("Middle"), 0, AlignValue{0}},
      {"Align number", FormClass::Memo, "Align", int32_t{3}, 0, AlignValue{3}},
      {"Align number out of range", FormClass::Memo, "Align", int32_t{7}, 0, AlignValue{0}},
      {"Name valid", FormClass::Edit, "Name", std::string("Edit_1"), 0, std::string("Edit_1")},
      {"Name starting with digit", FormClass::Edit, "Name", std::string("1a"), 1, std::string("")},
      {"Name empty", FormClass::Edit, "Name", std::string(""), 1, std::string("")},
      {"Name with blank", FormClass::Edit, "Name", std::string("a b"), 1, std::string("")},
      {"Caption text", FormClass::Button, "Caption", std::string("OK"), 0, std::string("OK")},
      {"Caption from number", FormClass::Button, "Caption", int32_t{5}, 0, std::string("5")},
      {"Text of edit", FormClass::Edit, "Text", std::string("abc"), 0, std::string("abc")},
      {"onClick stored", FormClass::Label, "onClick", std::string("Go"), 0, std::string("Go")},
      {"Checked boolean", FormClass::CheckBox, "Checked", true, 0, true},
      {"Checked text false", FormClass::RadioButton, "Checked", std::string("false"), 0, false},
      {"WordWrap text", FormClass::Label, "WordWrap", std::string("1"), 0, true},
      {"ItemIndex out of list", FormClass::ListBox, "ItemIndex", int32_t{3}, 0, int32_t{-1}},
      {"ItemIndex not a number", FormClass::ComboBox, "ItemIndex", std::string("x"), 1, int32_t{-1}},
      {"Font ignored", FormClass::Edit, "Font", std::string("Arial"), 0, forms::ObjectMarker::Font},
      {"Items of memo", FormClass::Memo, "Items", std::string("a"), 0, forms::ObjectMarker::Items},
      {"unknown property", FormClass::Label, "Checked", true, 0, DesignValue{}},
      {"GUID not a class id", FormClass::ActiveX, "GUID", std::string("{nope}"), 1, std::string("")},
      {"GUID upper case", FormClass::ActiveX, "GUID", std::string("{0002df01-0000-0000-c000-000000000046}"), 0,
       std::string("{0002DF01-0000-0000-C000-000000000046}")},
  };
  for (const auto& c : cases) {
    // A new form for each row keeps names and sizes of earlier rows from leaking in; a refused row
    // can then be checked against the default value.
    Form f;
    auto& m = f.Add(c.cls);
    EXPECT_EQ(m.SetProperty(c.property, c.value), c.result) << c.what;
    EXPECT_EQ(m.GetProperty(c.property), c.expected) << c.what;
  }
}

// The name check spans the whole window, not just siblings: the edit sits inside the group box and
// still collides with it, since "box" equals "Box" without case. The refused edit keeps its empty
// name. The control being renamed is left out of the comparison, so "Box" may become "BOX".
TEST(DesignLib, DuplicateNameIsRefusedIgnoringCase) {
  Form f;
  auto& a = f.Add(FormClass::GroupBox);
  ASSERT_EQ(a.SetProperty("Name", std::string("Box")), 0);
  // A control nested in another counts against the whole form.
  auto* inner = TTovDesignLib::Of(forms::CreateDesignedControl(FormClass::Edit, a.control()));
  EXPECT_EQ(inner->SetProperty("Name", std::string("box")), 1);
  EXPECT_EQ(inner->GetProperty("Name"), DesignValue(std::string("")));
  EXPECT_EQ(a.SetProperty("Name", std::string("BOX")), 0) << "renaming itself is no duplicate";
}

TEST(DesignLib, LateBoundEnabledIsMinusOneStyleBoolean) {
  Form f;
  auto& m = f.Add(FormClass::Button);
  // A boolean, which the dispatch face hands out as -1.
  EXPECT_EQ(m.GetProperty("Enabled"), DesignValue(true));
}

// Edges are served before the client area. In the 400 x 300 window the label takes the top 20 rows
// at full width, the memo takes 50 columns of the remaining 280 rows, and the list gets what is
// left, 400 - 50 = 350 by 280.
TEST(DesignLib, AlignFollowsParentResize) {
  Form f;
  auto& top = f.Add(FormClass::Label);
  // An edge-aligned control keeps its own thickness, so the height is given here and the alignment
  // only stretches the width.
  top.SetProperty("Height", int32_t{20});
  top.SetProperty("Align", std::string("Top"));
  auto& left = f.Add(FormClass::Memo);
  left.SetProperty("Width", int32_t{50});
  left.SetProperty("Align", std::string("Left"));
  auto& client = f.Add(FormClass::ListBox);
  client.SetProperty("Align", std::string("Client"));
  // Shown before resizing because Qt holds back the resize event of a hidden widget, and the new
  // layout has to come from the parent's resize.
  f.window->show();
  f.window->resize(400, 300);
  EXPECT_EQ(top.control()->geometry(), QRect(0, 0, 400, 20));
  EXPECT_EQ(left.control()->geometry(), QRect(0, 20, 50, 280));
  EXPECT_EQ(client.control()->geometry(), QRect(50, 20, 350, 280));
}

TEST(DesignLib, FontTable) {
  Form f;
  auto& m = f.Add(FormClass::Label);
  // Colours carry red in the low byte and blue in the high one, so 0xFF0000 is blue and 0x0000FF
  // is red.
  m.SetFontColor(0xFF0000);
  EXPECT_EQ(m.control()->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(m.FontColor(), 0xFF0000);
  m.AddFontStyle(forms::kFontBold);
  // Styles are bits that are added together; adding 0 sets none and must not clear bold.
  m.AddFontStyle(0);
  EXPECT_TRUE(m.control()->font().bold());
  EXPECT_EQ(m.FontStyle(), forms::kFontBold);
  m.ApplyFont({text::Utf8ToCp1251("Arial"), 0x0000FF, 14, forms::kFontItalic});
  EXPECT_EQ(m.FontSize(), 14);
  EXPECT_EQ(m.FontStyle(), forms::kFontBold | forms::kFontItalic) << "a record adds styles, removes none";
  EXPECT_EQ(m.control()->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// Hex comes with "$" or "0x" in either case and may fill all 32 bits, so $FFFFFFFF wraps to -1.
// Decimal must fit a signed 32-bit value: 2147483648 is one too many, while -2147483648 just fits.
// Blanks are not trimmed, and a bare "$" has no digits and fails.
TEST(DesignLib, ParseIntegerTable) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"0", true, 0},         {"-12", true, -12},         {"$ff", true, 255},
               {"0XFF", true, 255},    {"$FFFFFFFF", true, -1},    {"2147483647", true, 2147483647},
               {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"", false, 0},
               {"$", false, 0},        {" 1", false, 0},           {"1 ", false, 0}};
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(forms::ParseDesignInteger(c.text, v), c.ok) << c.text;
    // The value is compared after success only; the table makes no promise about v when parsing
    // fails.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
