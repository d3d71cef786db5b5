// The editors' labels and values show whole in the fonts the system may meet:
// the Liberation fonts it installs and the platform's default.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "control/EditorForm.h"
#include "control/MapFind.h"
#include "control/PropertyEditor.h"
#include "model/comms/Comm.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/qt/QtDialogs.h"
#include "tests/support/CommFixtures.h"

namespace {

// The application font for one scope.
class ScopedFont {
 public:
  // The old font is saved before the new one is set. A null family changes nothing, so the scope
  // then runs with the platform's default.
  explicit ScopedFont(const char* family) : previous_(QApplication::font()) {
    if (family) QApplication::setFont(QFont(family, 9));
  }
  ~ScopedFont() { QApplication::setFont(previous_); }

 private:
  QFont previous_;
};

// The null entry stands for the default font, so each message that prints the name has to test for
// it first.
const char* const kFonts[] = {"Liberation Sans", "Liberation Serif", nullptr};

// Every label is as wide as its text needs, inside its parent, and overlaps
// no edit field or combo box beside it.
void ExpectLabelsWhole(const QWidget* form, const char* font) {
  const auto labels = form->findChildren<QLabel*>();
  // Without this a form with no labels would pass, because the loop would check nothing.
  ASSERT_FALSE(labels.isEmpty());
  for (const QLabel* label : labels) {
    const QString what = label->text() + " in " + (font ? font : "the default font");
    EXPECT_GE(label->width(), label->sizeHint().width()) << what.toStdString();
    EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << what.toStdString();
    // Only direct children of the same parent share the label's coordinates, so only their
    // rectangles can be compared with it.
    for (const QWidget* field : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!qobject_cast<const QLineEdit*>(field) && !qobject_cast<const QComboBox*>(field)) continue;
      const QRect text = label->geometry().adjusted(0, 0, 0, 0);
      // The text may be narrower than its label, and only the text must stay clear of the fields.
      // A right-aligned label from x = 10 with width 80 has right() = 89, so text 30 wide starts
      // at 59.
      const int textLeft = label->alignment() & Qt::AlignRight ? text.right() - label->sizeHint().width() : text.left();
      const QRect used(textLeft, text.top(), label->sizeHint().width(), text.height());
      EXPECT_FALSE(used.intersects(field->geometry())) << what.toStdString();
    }
  }
}

TEST(EditorLayout, FindWindowLabelsShowWhole) {
  for (const char* font : kFonts) {
    // The font is set before the window is built, so the layout is worked out with it.
    ScopedFont scoped(font);
    TMapFind find(nullptr);
    ExpectLabelsWhole(find.LayerCombo()->parentWidget(), font);
    EXPECT_LE(find.LevelCombo()->geometry().right(), find.Window()->width()) << (font ? font : "default");
    EXPECT_FALSE(find.LayerCombo()->geometry().intersects(find.LevelCombo()->geometry()));
  }
}

TEST(EditorLayout, ParamDialogLabelsShowWhole) {
  for (const char* font : kFonts) {
    ScopedFont scoped(font);
    auto previous = ui::InstallQtDialogService();
    bool checked = false;
    // ParamDialog returns only when the dialog closes. The timer fires inside the dialog's own
    // event loop, the one time when it can be measured.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
          ExpectLabelsWhole(d, font);
          checked = true;
          // Without this the dialog would stay open and the test would never end.
          d->accept();
        }
    });
    std::string id = "ID_NEW_LAYER", name = "Layer4";
    ui::ParamDialog(Cp1251("Параметры нового слоя"), id, name);
    ui::SetDialogService(std::move(previous));
    // Shows that the timer found a visible dialog; otherwise the test would pass with no label
    // measured.
    EXPECT_TRUE(checked);
    EXPECT_EQ(id, "ID_NEW_LAYER");
  }
}

TEST(EditorLayout, PropertyEditorShowsKeysAndValuesWhole) {
  for (const char* font : kFonts) {
    ScopedFont scoped(font);
    CommWorld world;
    TMapComm* line = AddLine(world.EnsureLevel(0), {{0, 0}, {50, 0}});
    TMapObjEdit edit(nullptr);
    edit.set_MapComm(line);
    edit.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.Window()));
    for (QTableWidget* list : {edit.PropertyList(), edit.ParamList()}) {
      // A page behind another tab need not be laid out yet. Each list is brought to the front, and
      // events run before its columns are measured.
      list->window()->findChild<QTabWidget*>()->setCurrentWidget(list->parentWidget());
      QCoreApplication::processEvents();
      // QTableWidget makes sizeHintForColumn protected, while the base class has it public, so the
      // call goes through a base pointer.
      const QAbstractItemView* view = list;
      for (int column = 0; column < 2; ++column) {
        EXPECT_GE(list->columnWidth(column), view->sizeHintForColumn(column)) << column << " " << (font ? font : "");
        EXPECT_GE(list->columnWidth(column), list->horizontalHeader()->sectionSizeHint(column)) << column;
      }
      // The second column must end inside the visible area, so wide columns can't pass by pushing
      // values out of sight.
      EXPECT_LE(list->columnViewportPosition(1) + list->columnWidth(1), list->viewport()->width())
          << (font ? font : "default");
      EXPECT_FALSE(list->wordWrap());
    }
    edit.Hide();
  }
}

}  // namespace
