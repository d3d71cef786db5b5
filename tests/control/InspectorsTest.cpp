// The inspector components: their published properties, the editors they
// own, bounds, re-parenting and the palette.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "control/Inspectors.h"
#include "control/LayersEdit.h"
#include "control/PropertyEditor.h"
#include "model/file/Document.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"

namespace {

// Drives the layer and property inspector components through their setters and named published
// properties, then looks through each one at the editor window it owns. Changing the parent
// replaces that editor, so a window or setting read before the change says nothing about the one
// after it. Guarded QPointer handles are used where a test has to prove that a window was really
// destroyed, whether by a new parent, by the component's own end or by its owner's.
TEST(Inspectors, AStoredReadOnlyLayerInspectorHasNoPopups) {
  TMapLayerInspector inspector;
  EXPECT_TRUE(StoredProperties(inspector).empty()) << "false is the default and is not stored";
  ASSERT_TRUE(SetPublished(inspector, "ReadOnly", true));
  EXPECT_FALSE(SetPublished(inspector, "Unknown", true));
  TMapLayersEdit& edit = inspector.Editor();
  EXPECT_EQ(edit.PopupOf(edit.LayerList()), nullptr);
  EXPECT_EQ(edit.PopupOf(edit.LevelList()), nullptr);
  // The refused "Unknown" property leaves no entry behind, so the one value that differs from its
  // default is all that is stored.
  EXPECT_EQ(StoredProperties(inspector), (std::map<std::string, bool>{{"ReadOnly", true}}));
}

TEST(Inspectors, LayerInspectorIsEditableAndItsEventsLiveInTheEditor) {
  TMapLayerInspector inspector;
  EXPECT_FALSE(inspector.get_ReadOnly());
  EXPECT_NE(inspector.Editor().PopupOf(inspector.Editor().LayerList()), nullptr);
  int raised = 0;
  inspector.set_OnMapVisibleChange([&](void*) { ++raised; });
  TMapDocument doc;
  TMapPage page(&doc);
  page.AddLayer();
  inspector.set_MapPage(&page);
  inspector.Editor().LayerList()->setCurrentRow(0);
  inspector.Editor().LayerMenu()->actions()[3]->trigger();  // up: raises even when nothing moves
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(inspector.get_OnMapVisibleChange());
  EXPECT_EQ(LayersEditor(), nullptr) << "not the module's editor";
}

TEST(Inspectors, LayerInspectorBoundsMoveOnly) {
  TMapLayerInspector inspector;
  inspector.SetBounds(100, 100, 500, 500);
  QWidget* window = inspector.Editor().Window();
  EXPECT_EQ(window->pos(), QPoint(100, 100));
  // The requested 500 by 500 is ignored and the window keeps its own size; only the position is
  // taken.
  EXPECT_EQ(window->size(), QSize(200, 300));
  EXPECT_TRUE(window->isWindow()) << "a top-level window";
}

TEST(Inspectors, PropertyInspectorBoundsAreAllFour) {
  TMapPropertyInspector inspector;
  inspector.SetBounds(100, 100, 500, 500);
  EXPECT_EQ(inspector.Editor().Window()->geometry(), QRect(100, 100, 500, 500));
  EXPECT_FALSE(inspector.get_Visible());
  ASSERT_TRUE(SetPublished(inspector, "Visible", true));
  EXPECT_TRUE(inspector.get_Visible());
  EXPECT_EQ(StoredProperties(inspector), (std::map<std::string, bool>{{"Visible", true}}));
  inspector.set_ReadOnly(true);
  EXPECT_TRUE(inspector.Editor().ReadOnly);
}

TEST(Inspectors, SetParentGivesAFreshBorderlessEditorInsideThePanel) {
  QWidget panel;
  TMapPropertyInspector inspector;
  int raised = 0;
  inspector.set_OnPropertyChange([&](void*) { ++raised; });
  inspector.set_ReadOnly(true);
  // The handle must be taken before the parent changes, because Editor().Window() returns a
  // different window afterwards. A plain pointer would dangle and could not be tested.
  QPointer<QWidget> old = inspector.Editor().Window();
  inspector.set_Parent(&panel);
  EXPECT_TRUE(old.isNull()) << "the old window is gone";
  QWidget* now = inspector.Editor().Window();
  EXPECT_EQ(now->parentWidget(), &panel);
  EXPECT_FALSE(now->isWindow());
  EXPECT_FALSE(inspector.get_ReadOnly()) << "nothing carried over";
  EXPECT_FALSE(inspector.get_Visible());
  // The handler was set before the parent change, so a write-back through the new editor must
  // leave the counter at zero.
  inspector.Editor().WriteBack();
  EXPECT_EQ(raised, 0) << "the old event is not raised";

  inspector.set_Parent(nullptr);
  EXPECT_TRUE(inspector.Editor().Window()->isWindow());
}

TEST(Inspectors, AnOwnerPanelGoingFirstLeavesTheEditorWithoutWindow) {
  auto panel = std::make_unique<QWidget>();
  TMapPropertyInspector inspector;
  inspector.set_Parent(panel.get());
  // Deleting the panel deletes its child window, while the component lives on. The calls that
  // follow must therefore cope with a null window, and visibility reads as false.
  panel.reset();
  EXPECT_EQ(inspector.Editor().Window(), nullptr);
  inspector.Show();
  inspector.SetBounds(1, 2, 3, 4);
  EXPECT_FALSE(inspector.get_Visible());
}

TEST(Inspectors, DestroyingEitherComponentRemovesItsWindow) {
  // Declared outside the inner block so that the handles outlive both components.
  QPointer<QWidget> layers, props;
  {
    TMapLayerInspector a;
    TMapPropertyInspector b;
    a.set_Visible(true);
    b.Show();
    layers = a.Editor().Window();
    props = b.Editor().Window();
    EXPECT_TRUE(layers->isVisible());
    EXPECT_TRUE(props->isVisible());
  }
  EXPECT_TRUE(layers.isNull());
  EXPECT_TRUE(props.isNull());
}

TEST(Inspectors, ComponentsDieWithTheirOwner) {
  QPointer<QWidget> window;
  {
    QObject form;
    // The QObject parent deletes it at the end of the block, so the test must not.
    auto* inspector = new TMapLayerInspector(&form);  // owned by the form
    window = inspector->Editor().Window();
  }
  EXPECT_TRUE(window.isNull());
}

TEST(Inspectors, RegisterPutsBothOnTheirPaletteOnce) {
  Register();
  Register();
  const auto& palette = ComponentPalette();
  ASSERT_EQ(palette.size(), 2u);
  EXPECT_EQ(palette[0].className, "TMapLayerInspector");
  EXPECT_EQ(palette[1].className, "TMapPropertyInspector");
  EXPECT_EQ(palette[0].page, "TovVelmora");
  EXPECT_EQ(palette[1].page, "TovVelmora");
  // Made without an owner, so the unique_ptr is the one that frees it.
  std::unique_ptr<QObject> made = palette[1].make(nullptr);
  EXPECT_NE(dynamic_cast<TMapPropertyInspector*>(made.get()), nullptr);
}

}  // namespace
