// A description built into real widgets, and their click handlers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "viewer/designed/WidgetFormBuilder.h"
#include "viewer/designed/form/FormHex.h"

namespace {

using forms::TTovDesignLib;

// Builds widgets from a FORM description, then checks the tree, the properties and who may trigger
// a click handler. BuildDesignedForm returns an empty string on success or an error text, and
// fills the optional list with guarded pointers in creation order: a container, then its children,
// then its next sibling. The widgets belong to the form passed in. The click callback receives the
// model of the clicked control, and it may schedule the whole form for deletion.
TEST(FormBuilder, BuildsNestedControlsInCreationOrder) {
  QWidget form;
  form.resize(320, 240);
  std::vector<QPointer<QWidget>> controls;
  // Items and Font travel as hex digits, which lets line breaks and the font record's bytes sit
  // inside a quoted value. ItemIndex comes after Items, since an index set on an empty list reads
  // back as -1.
  const std::string code =
      "FORM{TZDGROUPBOX(Name=\"Box\" Caption=\"Group\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"100\")"
      "{TZDBUTTON(Name=\"Ok\" Caption=\"OK\" Left=\"8\" Top=\"20\")}"
      "TZDLISTBOX(Name=\"List\" Items=\"" +
      forms::BytesToHex("a\r\nb\r\nc") + "\" ItemIndex=\"1\" Font=\"" +
      forms::BytesToHex(forms::EncodeFontRecord({"Arial", 0xFF0000, 12, forms::kFontBold})) + "\")}";
  EXPECT_EQ(forms::BuildDesignedForm(code, &form, {}, &controls), "");
  ASSERT_EQ(controls.size(), 3u);
  auto* box = qobject_cast<QGroupBox*>(controls[0].data());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title(), "Group");
  EXPECT_EQ(box->geometry(), QRect(10, 5, 200, 100));
  auto* ok = qobject_cast<QPushButton*>(controls[1].data());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->parentWidget(), box);
  // The position counts from the group box, its parent, and not from the form.
  EXPECT_EQ(ok->pos(), QPoint(8, 20));
  auto* list = qobject_cast<QListWidget*>(controls[2].data());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_TRUE(list->font().bold());
  EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::blue));

  EXPECT_EQ(forms::FindDesignedControl(&form, "Ok"), ok) << "depth first into the group";
  EXPECT_EQ(forms::FindDesignedControl(&form, "ok"), nullptr) << "names compare exactly";
}

// An error does not undo earlier work: the edit before the unknown class stays in the form and in
// the list.
TEST(FormBuilder, ParseErrorKeepsControlsBuiltBefore) {
  QWidget form;
  std::vector<QPointer<QWidget>> controls;
  const std::string error = forms::BuildDesignedForm("FORM{TZDEDIT(Text=\"a\") TZDNOPE()}", &form, {}, &controls);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(controls.size(), 1u);
}

// The checkbox starts checked, so one click both reports OnChk and unchecks it. The radio button
// changes through SetProperty, which is not a click, so OnRad must be missing from the list.
TEST(FormBuilder, ClicksComeFromTheUserOnly) {
  QWidget form;
  form.resize(300, 200);
  std::vector<std::string> clicked;
  std::vector<QPointer<QWidget>> controls;
  // Checked in the description runs nothing while the form is built and shown.
  forms::BuildDesignedForm(
      "FORM{TZDCHECKBOX(Name=\"Chk\" Caption=\"Check\" Width=\"20\" Checked=\"1\" onClick=\"OnChk\") TZDLABEL(Name=\"Lbl\" Top=\"40\" onClick=\"OnLbl\")"
      " TZDRADIOBUTTON(Name=\"Rad\" Top=\"80\" Checked=\"1\" onClick=\"OnRad\")}",
      &form, [&](TTovDesignLib& m) { clicked.push_back(m.onClick()); }, &controls);
  form.show();
  // Delivers whatever showing the form has queued, so that the empty list really means no handler
  // ran.
  QApplication::processEvents();
  EXPECT_TRUE(clicked.empty());
  auto* chk = qobject_cast<QCheckBox*>(controls[0].data());
  EXPECT_TRUE(chk->isChecked());
  QTest::mouseClick(chk, Qt::LeftButton);
  QTest::mouseClick(controls[1].data(), Qt::LeftButton);
  TTovDesignLib::Of(controls[2])->SetProperty("Checked", false);
  EXPECT_EQ(clicked, (std::vector<std::string>{"OnChk", "OnLbl"}));
  EXPECT_FALSE(chk->isChecked());
}

// The handler asks for deletion while the button is still handling its mouse event. deleteLater
// only queues it, so the click can finish first.
TEST(FormBuilder, HandlerMayDestroyTheForm) {
  auto* form = new QWidget;
  std::vector<QPointer<QWidget>> controls;
  forms::BuildDesignedForm("FORM{TZDBUTTON(Name=\"B\")}", form, [&](TTovDesignLib&) { form->deleteLater(); }, &controls);
  QPointer<QWidget> guard(form);
  form->show();
  QTest::mouseClick(controls[0].data(), Qt::LeftButton);
  // No event loop runs here, so the queued deletion has to be delivered by hand; the button then
  // goes with its parent.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(controls[0].isNull());
}

TEST(FormBuilder, DesignModeLabelPaintsHandles) {
  QWidget form;
  auto* label = forms::CreateDesignedControl(forms::FormClass::Label, &form);
  label->resize(20, 10);
  TTovDesignLib::Of(label)->SetDesignMode(true);
  QImage image(20, 10, QImage::Format_ARGB32);
  // A new QImage has undefined pixels. White gives the two corner handles, at (0, 0) and (19, 9),
  // something to stand out from.
  image.fill(Qt::white);
  label->render(&image);
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(19, 9), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white));
}

}  // namespace
