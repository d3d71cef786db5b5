// Class keywords and property lists of the designed controls.
#include <gtest/gtest.h>

#include "viewer/designed/form/FormClasses.h"

using namespace forms;

namespace {

// Pins down the tables behind the designed controls: which properties a class has, at which index,
// and how keywords map to classes. Names() joins a class's property names in index order, so one
// string comparison catches a missing, extra or moved entry.
std::string Names(FormClass cls) {
  std::string out;
  for (int i = 0; i < PropertyCount(cls); ++i) out += std::string(i ? "," : "") + std::string(Property(cls, i)->name);
  return out;
}

TEST(FormClasses, PropertyLists) {
  EXPECT_EQ(Names(FormClass::Label), "Align,Enabled,Height,Left,Name,Top,Visible,Width,Caption,Font,WordWrap,onClick");
  EXPECT_EQ(PropertyCount(FormClass::GroupBox), 10);
  EXPECT_EQ(PropertyIndex(FormClass::GroupBox, "onClick"), 9);
  EXPECT_EQ(Names(FormClass::ListBox), "Align,Enabled,Height,Left,Name,Top,Visible,Width,Font,Items,ItemIndex,onClick");
  EXPECT_EQ(Names(FormClass::ActiveX), "Align,Enabled,Height,Left,Name,Top,Visible,Width,GUID,Interface,onClick");
  // Label has twelve properties, so 0 to 11 are valid. An index on either side gives null.
  EXPECT_EQ(Property(FormClass::Label, 12), nullptr);
  EXPECT_EQ(Property(FormClass::Label, -1), nullptr);
}

TEST(FormClasses, NamesIgnoreCaseKeywordsDoNot) {
  EXPECT_EQ(PropertyIndex(FormClass::Label, "caption"), 8);
  EXPECT_EQ(PropertyIndex(FormClass::Label, "ONCLICK"), 11);
  EXPECT_EQ(PropertyIndex(FormClass::Label, "Items"), -1);
  EXPECT_EQ(PropertyIndex(FormClass::Label, "Captio"), -1);
  // Casting the loop counter relies on the enum values running from 0 to kFormClassCount - 1
  // without gaps.
  for (int i = 0; i < kFormClassCount; ++i) {
    const auto cls = static_cast<FormClass>(i);
    EXPECT_EQ(ClassFromKeyword(ClassKeyword(cls)), cls);
  }
  EXPECT_EQ(ClassFromKeyword("TZDRADIOBUTTON"), FormClass::RadioButton);
  EXPECT_EQ(ClassName(FormClass::RadioButton), "TZDRadioButton");
  // The mixed-case class name is for display and is not accepted as a keyword. A trailing blank is
  // not trimmed either.
  EXPECT_FALSE(ClassFromKeyword("TZDLabel"));
  EXPECT_FALSE(ClassFromKeyword("TZDLABEL "));
  EXPECT_FALSE(ClassFromKeyword(""));
}

}  // namespace
