/*
 * Checks the scripting objects that wrap a TMapComm line, its nodes and its saved states. Each
 * test builds a CommWorld, changes the engine object or its wrapper, and compares the two sides,
 * reading the wrapper through IDispatch calls by name. Wrappers are made from the engine object's
 * handle, so several can stand for one line and may outlive it. Bad indexes and deleted objects
 * are answered with neutral values such as 0, null or -1.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ActiveX/objects/TTVRCommNodeImpl.h"
#include "ActiveX/objects/TTVRCommObjectImpl.h"
#include "ActiveX/objects/TTVRCommStateImpl.h"
#include "ActiveX/objects/TVRCommonImpl.h"
#include "platform/gdi/Recording.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/CommFixtures.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

namespace {

ComPtr<IDispatch> lineObject(TMapComm* line) { return wrap(g::CLSID_TVRCommObject, line->Handle()); }

// A point symbol: mark 0 of a library with one mark.
TMapComm* pointSymbol(CommWorld& w) {
  TMapMarks& lib = w.doc.MarkLibrary();
  // The mark is added once per world, so a second symbol shares mark 0. It has to be there before
  // the line takes index 0, because an index beyond the library reads back as -1.
  if (lib.GetCount() == 0) lib.GetItem(lib.Add())->AddFigure(ftRectangle, 0, 0, 10, 10, 0, 0, 0, 0, 0, -1, 1);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{500, 500}});
  line->SetMarkIndex(0);
  return line;
}

}  // namespace

TEST(CommObject, ColourWidthAndMarks) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}, {100, 0}});
  ComPtr<IDispatch> d = lineObject(line);
  put(d.get(), u"Color", {I(0x00123456)});
  EXPECT_EQ(line->Color, 0x00123456u);
  EXPECT_EQ(i4(get(d.get(), u"Color")), 0x00123456);
  // Width keeps the low byte of what is put: 300 - 256 = 44, 256 leaves 0 and -1 becomes 255.
  struct Case {
    int32_t put, stored;
  } widths[] = {{7, 7}, {256, 0}, {300, 44}, {-1, 255}};
  for (const Case& c : widths) {
    put(d.get(), u"Width", {I(c.put)});
    EXPECT_EQ(i4(get(d.get(), u"Width")), c.stored) << c.put;
  }
  EXPECT_EQ(i4(get(d.get(), u"MarkIndex")), -1);
  put(d.get(), u"FillMarkIndex", {I(3)});  // the library holds no mark
  EXPECT_EQ(i4(get(d.get(), u"FillMarkIndex")), -1);
  // TextID is the level, a slash and the line's place in that level, both from 0; a second line on
  // level 0 reads 0/1.
  EXPECT_TRUE(get(d.get(), u"TextID") == S(u"0/0"));
}

TEST(CommObject, AMarkBeyondTheLibraryMakesAPlainLineWithoutStates) {
  CommWorld w;
  TMapComm* line = pointSymbol(w);
  ComPtr<IDispatch> d = lineObject(line);
  EXPECT_EQ(i4(get(d.get(), u"MarkIndex")), 0);
  line->SaveState();
  line->GetNode(0)->AddFlags(commflag::Source);
  line->SaveState();
  ComPtr<IDispatch> state(obj(get(d.get(), u"State")));
  ASSERT_TRUE(state);
  EXPECT_EQ(i4(get(state.get(), u"Count")), 2);
  put(d.get(), u"FillMarkIndex", {I(0)});
  EXPECT_EQ(i4(get(d.get(), u"FillMarkIndex")), 0);
  // The library has one mark, so 1 is the first index beyond it. The line falls back to -1 and
  // drops its saved states, which the State object fetched earlier sees as well as a new one.
  put(d.get(), u"MarkIndex", {I(1)});
  EXPECT_EQ(i4(get(d.get(), u"MarkIndex")), -1);
  EXPECT_EQ(i4(get(state.get(), u"Count")), 0);
  EXPECT_EQ(i4(get(obj(get(d.get(), u"State")), u"Count")), 0);
}

TEST(CommObject, NodesWithTheirIndexRules) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {});
  ComPtr<IDispatch> d = lineObject(line);
  EXPECT_EQ(i4(run(d.get(), u"AddNode", {I(0), I(0)})), 0);
  EXPECT_EQ(i4(run(d.get(), u"AddNode", {I(100), I(0)})), 1);
  // With two nodes, 3 lies past even the place after the last one, so neither call inserts.
  for (int32_t bad : {-1, 3}) run(d.get(), u"InsertNode", {I(bad), I(50), I(50)});
  EXPECT_EQ(i4(get(d.get(), u"NodesCount")), 2);
  run(d.get(), u"InsertNode", {I(1), I(50), I(50)});
  EXPECT_EQ(line->GetNodeCount(), 3);
  for (int32_t bad : {-1, 3}) run(d.get(), u"DeleteNode", {I(bad)});
  EXPECT_EQ(line->GetNodeCount(), 3);
  ComPtr<IDispatch> mid(obj(get(d.get(), u"Node", {I(1)})));
  ASSERT_TRUE(mid);
  EXPECT_EQ(i4(get(mid.get(), u"X")), 50);
  EXPECT_EQ(i4(get(mid.get(), u"Y")), 50);
  EXPECT_EQ(obj(get(d.get(), u"Node", {I(3)})), nullptr);
  EXPECT_EQ(obj(get(d.get(), u"Node", {I(-1)})), nullptr);
  // The last node, at 100, 0, moves up to index 1. mid then reads 0 and not 100, because it is
  // tied to the deleted node and not to its index.
  run(d.get(), u"DeleteNode", {I(1)});
  EXPECT_EQ(line->GetNodeCount(), 2);
  // The node's object outlives the node.
  EXPECT_EQ(i4(get(mid.get(), u"X")), 0);
  EXPECT_EQ(i4(get(mid.get(), u"LinksCount")), 0);
}

TEST(CommObject, SizeHandleAndDrawing) {
  CommWorld w;
  TMapComm* single = AddLine(w.EnsureLevel(0), {{70, 80}});
  ComPtr<IDispatch> s = lineObject(single);
  EXPECT_EQ(i4(get(s.get(), u"HSize")), 0);
  EXPECT_EQ(i4(get(s.get(), u"VSize")), 0);

  TMapComm* line = AddLine(w.EnsureLevel(0), {{1000, 2000}, {1040, 2030}});
  ComPtr<IDispatch> a = lineObject(line), b = lineObject(line);
  EXPECT_EQ(i4(get(a.get(), u"_handle__")), i4(get(b.get(), u"_handle__")));
  EXPECT_EQ(uint32_t(i4(get(a.get(), u"_handle__"))), line->Handle());
  EXPECT_EQ(i4(get(a.get(), u"HSize")), line->Bounds().Width);
  EXPECT_EQ(i4(get(a.get(), u"VSize")), line->Bounds().Height);

  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  tvrx::DCHandle h(dc);
  EXPECT_EQ(call(a.get(), u"Draw", DISPATCH_METHOD, {I(h.value()), I(0), I(0), Variant::r4(100)}), S_OK);
  auto lines = log->Find("Polyline");
  ASSERT_FALSE(lines.empty());
  const TMapCommBounds& bb = line->Bounds();
  // Draw places the corner of the line's bounds at the given 0, 0, so each point comes out less
  // bb.X and bb.Y.
  EXPECT_EQ(lines[0]->points[0], (gdi::POINT{1000 - bb.X, 2000 - bb.Y}));
  EXPECT_EQ(lines[0]->points[1], (gdi::POINT{1040 - bb.X, 2030 - bb.Y}));
  // Cleared so that the check below sees the second call alone, which draws nothing at 0 and still
  // returns S_OK.
  log->records.clear();
  EXPECT_EQ(call(a.get(), u"Draw", DISPATCH_METHOD, {I(h.value()), I(0), I(0), Variant::r4(0)}), S_OK);
  EXPECT_TRUE(log->Draws().empty());
}

TEST(CommObject, SetStatusSwitchesToASavedState) {
  CommWorld w;
  TMapComm* line = pointSymbol(w);
  line->SaveState();
  line->GetNode(0)->AddFlags(commflag::Source);
  ComPtr<IDispatch> d = lineObject(line);
  // One state is saved, so 1 is already out of range. The flag set after saving must survive both
  // calls.
  for (int32_t bad : {-1, 1}) run(d.get(), u"SetStatus", {I(bad)});
  EXPECT_NE(line->GetNode(0)->Flags() & commflag::Source, 0);
  // State 0 was saved before the flag was added, so switching to it clears the flag.
  run(d.get(), u"SetStatus", {I(0)});
  EXPECT_EQ(line->GetNode(0)->Flags() & commflag::Source, 0);
}

TEST(CommNode, GetLinkGivesTheTargetLineAndNode) {
  CommWorld w;
  TMapComms& level = w.EnsureLevel(0);
  TMapComm* first = AddLine(level, {{0, 0}, {100, 0}});
  // Starts where the first line ends; the end node's link comes from this shared point.
  AddLine(level, {{100, 0}, {200, 0}});
  TMapCommNode* end = first->GetNode(1);
  ASSERT_GE(end->GetLinkCount(), 1);
  const TMapCommLink link = *end->GetLink(0);
  ComPtr<IDispatch> n = wrap(g::CLSID_TVRCommNode, end->Handle());
  EXPECT_EQ(i4(get(n.get(), u"LinksCount")), end->GetLinkCount());

  Variant line, node, rez;
  // GetLink answers twice: through the two reference arguments and through a returned record. Both
  // name the same line and node, yet the line objects are different wrappers, so they are compared
  // by TextID.
  EXPECT_EQ(call(n.get(), u"GetLink", DISPATCH_METHOD, {I(0), ref(line), ref(node)}, &rez), S_OK);
  ASSERT_NE(obj(line), nullptr);
  EXPECT_TRUE(node == I(link.Node));
  ASSERT_NE(obj(rez), nullptr);
  Variant recLine = get(obj(rez), u"CommObject");
  ASSERT_NE(obj(recLine), nullptr);
  EXPECT_NE(obj(recLine), obj(line));
  EXPECT_TRUE(get(obj(recLine), u"TextID") == get(obj(line), u"TextID"));
  EXPECT_TRUE(get(obj(line), u"TextID") == S(u"0/1"));
  EXPECT_TRUE(get(obj(rez), u"NodeIndex") == node);

  // The record keeps its line object after the argument is cleared.
  line.clear();
  recLine.clear();
  EXPECT_TRUE(get(obj(get(obj(rez), u"CommObject")), u"TextID") == S(u"0/1"));
}

TEST(CommNode, AMissingLinkGivesZeroAndMinusOne) {
  CommWorld w;
  TMapComm* line = AddLine(w.EnsureLevel(0), {{0, 0}});
  TMapCommNode* node = line->GetNode(0);
  node->AddLink(5, 0, 0, 0);  // a level that does not exist
  ComPtr<IDispatch> n = wrap(g::CLSID_TVRCommNode, node->Handle());
  // Index 0 is a link whose target is missing, 1 and -1 are no links at all; the three give the
  // same answer.
  for (int32_t index : {0, 1, -1}) {
    // Filled with text first, so the check proves that GetLink overwrites both arguments.
    Variant l = S(u"x"), i = S(u"y"), rez;
    EXPECT_EQ(call(n.get(), u"GetLink", DISPATCH_METHOD, {I(index), ref(l), ref(i)}, &rez), S_OK);
    EXPECT_TRUE(l == I(0)) << index;
    EXPECT_TRUE(i == I(-1));
    EXPECT_EQ(rez.vt(), VT_EMPTY);
  }
}

TEST(CommNode, ColoursAndTheBoundObject) {
  CommWorld w;
  w.page.AddLayer();
  TMapObject* square = AddSquare(*w.page.GetLayer(0), 0, 0, 100);
  TMapComm* line = AddLine(w.EnsureLevel(0), {{50, 50}});
  TMapCommNode* node = line->GetNode(0);
  ComPtr<IDispatch> n = wrap(g::CLSID_TVRCommNode, node->Handle());
  EXPECT_EQ(obj(get(n.get(), u"MapObject")), nullptr);
  // Before these two steps MapObject was null; after them it wraps the square.
  node->AddFlags(commflag::Binds);
  node->FindBoundObject();
  ComPtr<IDispatch> bound(obj(get(n.get(), u"MapObject")));
  ASSERT_TRUE(bound);
  EXPECT_TRUE(get(bound.get(), u"TextID") == S(u"0/0"));
  EXPECT_EQ(i4(get(bound.get(), u"X")), square->X);

  put(n.get(), u"ActiveColor", {I(0x0000FF)});
  put(n.get(), u"PassiveColor", {I(0x00FF00)});
  EXPECT_EQ(node->ActiveColor(), 0x0000FFu);
  EXPECT_EQ(node->PassiveColor(), 0x00FF00u);
  EXPECT_EQ(i4(get(n.get(), u"ActiveColor")), 0x0000FF);
  EXPECT_EQ(i4(get(n.get(), u"PassiveColor")), 0x00FF00);
  EXPECT_EQ(put(n.get(), u"X", {I(1)}), DISP_E_MEMBERNOTFOUND);
}

TEST(CommState, CurrentStateFindsTheFirstEqualState) {
  CommWorld w;
  TMapComm* line = pointSymbol(w);
  TMapCommNode* node = line->GetNode(0);
  line->SaveState();                            // 0: passes
  node->AddFlags(commflag::Source);
  line->SaveState();                            // 1: source
  line->States().Save(true);                    // 2: the same as 1
  ComPtr<IDispatch> s = wrap(g::CLSID_TVRCommState, line->States().Handle());
  EXPECT_EQ(i4(get(s.get(), u"Count")), 3);
  // The order matters. Putting 2 reads back 1, because states 1 and 2 are equal and the first
  // match is reported; 5 and -1 are out of range and leave state 1 in force.
  struct Case {
    int32_t put, current;
  } cases[] = {{0, 0}, {2, 1}, {1, 1}, {5, 1}, {-1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(put(s.get(), u"CurrentState", {I(c.put)}), S_OK);
    EXPECT_EQ(i4(get(s.get(), u"CurrentState")), c.current) << c.put;
  }
  EXPECT_EQ(i4(get(s.get(), u"MarkIndex", {I(2)})), 0);
  EXPECT_EQ(i4(get(s.get(), u"MarkIndex", {I(3)})), -1);
  EXPECT_EQ(i4(get(s.get(), u"MarkIndex", {I(-1)})), -1);
}

TEST(CommObjects, WrappersOfADeletedLineAnswerAsMissing) {
  CommWorld w;
  TMapComm* line = pointSymbol(w);
  line->SaveState();
  ComPtr<IDispatch> d = lineObject(line);
  ComPtr<IDispatch> state(obj(get(d.get(), u"State")));
  ComPtr<IDispatch> node(obj(get(d.get(), u"Node", {I(0)})));
  ASSERT_TRUE(state && node);
  // The line goes while three wrappers of it are still held.
  w.Level(0).Delete(0);
  EXPECT_EQ(i4(get(d.get(), u"NodesCount")), 0);
  EXPECT_EQ(i4(get(d.get(), u"_handle__")), 0);
  EXPECT_EQ(obj(get(d.get(), u"State")), nullptr);
  EXPECT_EQ(i4(get(state.get(), u"Count")), 0);
  EXPECT_EQ(i4(get(state.get(), u"CurrentState")), -1);
  // A put on the missing line's states is accepted without an error, as is AddNode below.
  EXPECT_EQ(put(state.get(), u"CurrentState", {I(0)}), S_OK);
  EXPECT_EQ(i4(get(node.get(), u"X")), 0);
  Variant l, i;
  EXPECT_EQ(call(node.get(), u"GetLink", DISPATCH_METHOD, {I(0), ref(l), ref(i)}), S_OK);
  EXPECT_TRUE(i == I(-1));
  EXPECT_EQ(call(d.get(), u"AddNode", DISPATCH_METHOD, {I(1), I(1)}), S_OK);
}
