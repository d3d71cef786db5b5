/*
 * Exercises the scripting objects of a document: its pages, its parameter list and single
 * parameters. The tests reach them by wrapping engine handles, then compare what a script reads
 * with the engine's own state. Collections and items read from a parent are new wrappers each
 * time, while the data stays in the document, so changes made through one are seen through
 * another. Once the document is destroyed, wrappers still held answer with empty values. Two tests
 * also write a temporary file to check opening and saving.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ActiveX/objects/TTVRDocumentImpl.h"
#include "ActiveX/objects/TTVRPagesImpl.h"
#include "ActiveX/objects/TTVRParamsImpl.h"
#include "model/draw/DrawSwitches.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "model/script/ScriptData.h"
#include "tests/activex/ObjectModelTestKit.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MessageRecorder.h"

using namespace omtest;
using namespace com;
namespace g = tvrx::guids;

namespace {

ComPtr<IDispatch> docOf(TMapDocument& doc) { return wrap(g::CLSID_TVRDocument, doc.Handle()); }

std::string tempPath(const char* name) { return ::testing::TempDir() + name; }

}  // namespace

TEST(Document, ObjectPropertiesGiveNewWrappersOnTheDocumentsParts) {
  TMapDocument doc;
  ComPtr<IDispatch> d = docOf(doc);
  struct Case {
    const char16_t* name;
    const char16_t* probe;  // a member the child answers
  } cases[] = {{u"Params", u"Count"}, {u"CommMarks", u"Count"}, {u"MapMarks", u"Count"},
               {u"CommCollections", u"Count"}, {u"Pages", u"Count"}};
  // Two reads must give two different objects, and Count read from the first must be a number.
  for (const Case& c : cases) {
    Variant a = get(d.get(), c.name), b = get(d.get(), c.name);
    ASSERT_NE(obj(a), nullptr) << std::string(c.name, c.name + 3);
    EXPECT_NE(obj(a), obj(b));
    EXPECT_EQ(get(obj(a), c.probe).vt(), VT_I4);
  }
  // Marks added directly to the engine show up in Count through newly read wrappers.
  doc.MarkLibrary().Add();
  EXPECT_EQ(i4(get(obj(get(d.get(), u"CommMarks")), u"Count")), 1);
  doc.ObjectLibrary().Add(1);
  EXPECT_EQ(i4(get(obj(get(d.get(), u"MapMarks")), u"Count")), 1);
}

TEST(Document, ScriptDataIsTheLiveHandleOfTheScriptData) {
  auto doc = std::make_unique<TMapDocument>();
  ComPtr<IDispatch> d = docOf(*doc);
  int32_t h = i4(get(d.get(), u"ScriptData"));
  // The handle travels as a signed number and is cast back before it is resolved.
  EXPECT_EQ(live::resolve<TMapScriptData>(static_cast<uint32_t>(h)), &doc->ScriptData());
  doc.reset();
  // The script data goes with its document, so a handle kept in a script stops resolving and
  // doesn't dangle.
  EXPECT_EQ(live::resolve<TMapScriptData>(static_cast<uint32_t>(h)), nullptr);
  EXPECT_EQ(i4(get(d.get(), u"ScriptData")), 0);
}

TEST(Document, SwitchesAreModuleWideAndWriteOnly) {
  TMapDocument one, two;
  ComPtr<IDispatch> a = docOf(one);
  EXPECT_EQ(put(a.get(), u"Compas", {B(0)}), S_OK);
  EXPECT_FALSE(CompassShown());
  EXPECT_EQ(put(a.get(), u"ContrastObjects", {B(-1)}), S_OK);
  EXPECT_TRUE(ContrastObjects());
  Variant v;
  // There is a put and no get, so reading fails with member not found.
  EXPECT_EQ(call(a.get(), u"Compas", DISPATCH_PROPERTYGET, {}, &v), DISP_E_MEMBERNOTFOUND);
  ComPtr<IDispatch> b = docOf(two);
  // A second document changes the same switches back; here 1 counts as true just as -1 did above.
  EXPECT_EQ(put(b.get(), u"Compas", {B(1)}), S_OK);
  EXPECT_EQ(put(b.get(), u"ContrastObjects", {B(0)}), S_OK);
  EXPECT_TRUE(CompassShown());
  EXPECT_FALSE(ContrastObjects());
}

TEST(Document, OpenMovesEveryPageToItsContent) {
  const std::string path = tempPath("om-open.vtd");
  {
    // This block ends the source document before the file is loaded into another one.
    TMapDocument src;
    TMapPages& pages = src.Pages();
    pages.Add();
    TMapPage* full = pages.GetItem(0);
    full->AddLayer();
    AddSquare(*full->GetLayer(0), 1000, 500, 40);
    AddSquare(*full->GetLayer(0), 1200, 800, 40);
    pages.Add();  // an empty page
    ASSERT_EQ(src.SaveToFile(path), 0);
  }
  TMapDocument doc;
  ComPtr<IDispatch> d = docOf(doc);
  EXPECT_EQ(call(d.get(), u"Open", DISPATCH_METHOD, {Variant::bstr(text::Cp1251ToUtf16(path))}), S_OK);
  ASSERT_EQ(doc.Pages().GetCount(), 2);
  ComPtr<IDispatch> pages = ComPtr<IDispatch>(obj(get(d.get(), u"Pages")));
  // Page 0 lands on 1000, 500, the smaller x and the smaller y of its two squares; the empty page
  // stays at 0, 0.
  struct Case {
    int page;
    int32_t x, y;
  } cases[] = {{0, 1000, 500}, {1, 0, 0}};
  for (const Case& c : cases) {
    ComPtr<IDispatch> page(obj(get(pages.get(), u"Page", {I(c.page)})));
    Variant x, y;
    EXPECT_EQ(call(page.get(), u"GetViewCoord", DISPATCH_METHOD, {ref(x), ref(y)}), S_OK);
    EXPECT_EQ(i4(x), c.x) << c.page;
    EXPECT_EQ(i4(y), c.y) << c.page;
  }
  std::remove(path.c_str());
}

TEST(Document, OpenAndSaveReportNothingThroughTheirResult) {
  MessageRecorder messages;
  TMapDocument doc;
  doc.Pages().Add();
  ComPtr<IDispatch> d = docOf(doc);
  // Open gives no value and no error for a missing file, and the page added before is kept.
  EXPECT_EQ(run(d.get(), u"Open", {S(u"/no/such/folder/map.vtd")}).vt(), VT_EMPTY);
  EXPECT_EQ(doc.Pages().GetCount(), 1);  // unchanged
  EXPECT_EQ(call(d.get(), u"Save", DISPATCH_METHOD, {S(u"/no/such/folder/map.vtd")}), S_OK);

  const std::string path = tempPath("om-save.vtd");
  EXPECT_EQ(call(d.get(), u"Save", DISPATCH_METHOD, {Variant::bstr(text::Cp1251ToUtf16(path))}), S_OK);
  TMapDocument back;
  // Success of Save can't be told from its result, so the file is loaded back; LoadFromFile
  // returns 0 when it worked.
  EXPECT_EQ(back.LoadFromFile(path), 0);
  EXPECT_EQ(back.Pages().GetCount(), 1);
  std::remove(path.c_str());
}

TEST(Params, AddAndInsertKeepTheSystemsIdsAndFindByTheirId) {
  TMapDocument doc;
  TParams& schema = doc.Schema();
  // A new document already has parameters in its schema, so counts are taken relative to this one.
  const int before = schema.GetCount();
  ComPtr<IDispatch> p = wrap(g::CLSID_TVRParams, schema.Handle());
  // Ids up to 65535 are refused without an error, negative ones too; 65536 is the first that gets
  // in.
  EXPECT_EQ(run(p.get(), u"Add", {I(65535), S(u"Low"), I(3), S(u"")}).vt(), VT_EMPTY);
  EXPECT_EQ(run(p.get(), u"Add", {I(-7), S(u"Neg"), I(3), S(u"")}).vt(), VT_EMPTY);
  EXPECT_EQ(i4(get(p.get(), u"Count")), before);
  run(p.get(), u"Add", {I(65536), S(u"Улица"), I(3), S(u"Главная")});
  EXPECT_EQ(i4(get(p.get(), u"Count")), before + 1);
  ComPtr<IDispatch> found(obj(get(p.get(), u"Param", {I(65536)})));
  ASSERT_TRUE(found);
  EXPECT_TRUE(get(found.get(), u"Name") == S(u"Улица"));
  EXPECT_TRUE(get(found.get(), u"Value") == S(u"Главная"));

  run(p.get(), u"Insert", {I(0), I(70000), S(u"First"), I(1), S(u"")});
  EXPECT_EQ(schema.GetItem(0)->Id, 70000);
  // Id 100 is in the refused range, so the parameter inserted before stays first.
  run(p.get(), u"Insert", {I(0), I(100), S(u"Low"), I(1), S(u"")});
  EXPECT_EQ(schema.GetItem(0)->Id, 70000);
}

TEST(Params, MissesAreNullAndBadIndexesChangeNothing) {
  TMapDocument doc;
  TParams& schema = doc.Schema();
  const int n = schema.GetCount();
  ComPtr<IDispatch> p = wrap(g::CLSID_TVRParams, schema.Handle());
  // n is the first index past the end and 1 << 30 a very large one; a miss is a null object, not
  // an error.
  for (int32_t index : {-1, n, 1 << 30}) {
    Variant v = get(p.get(), u"Items", {I(index)});
    EXPECT_EQ(v.vt(), VT_DISPATCH);
    EXPECT_EQ(obj(v), nullptr) << index;
  }
  EXPECT_EQ(obj(get(p.get(), u"Param", {I(123456)})), nullptr);
  EXPECT_NE(obj(get(p.get(), u"Items", {I(n - 1)})), nullptr);
  for (int32_t index : {-1, n}) {
    EXPECT_EQ(call(p.get(), u"Delete", DISPATCH_METHOD, {I(index)}), S_OK);
    EXPECT_EQ(schema.GetCount(), n);
  }
}

TEST(Params, InsertOutsideTheListFailsWithTheListsError) {
  TMapDocument doc;
  TParams& schema = doc.Schema();
  const int n = schema.GetCount();
  ComPtr<IDispatch> p = wrap(g::CLSID_TVRParams, schema.Handle());
  ExcepInfo e;
  // Unlike Delete, Insert treats a bad index as an error. The id 70000 is an accepted one, so the
  // index is the cause.
  EXPECT_EQ(call(p.get(), u"Insert", DISPATCH_METHOD, {I(n + 1), I(70000), S(u"X"), I(1), S(u"")}, nullptr, &e),
            DISP_E_EXCEPTION);
  EXPECT_EQ(e.bstrSource, u"TVRX.TVRParams");
  EXPECT_FALSE(e.bstrDescription.empty());
  EXPECT_EQ(schema.GetCount(), n);

  auto typedParams = typed<tvrx::ITVRParams>(p.get());
  ASSERT_TRUE(typedParams);
  // The typed call has no ExcepInfo to fill, so the error is read from the thread's error
  // information.
  EXPECT_EQ(typedParams->Insert(-1, 70000, "X", 1, ""), DISP_E_EXCEPTION);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(info), S_OK);
  Guid iid;
  info->GetGUID(&iid);
  EXPECT_TRUE(iid == g::IID_ITVRParams);
}

TEST(Param, FieldsAndTheReadOnlyByte) {
  TParams schema;
  schema.Add(70000, "Name", 2, "1.5");
  TParam& def = *schema.GetItem(0);
  ComPtr<IDispatch> p = wrap(g::CLSID_TVRParam, def.Handle());
  EXPECT_EQ(i4(get(p.get(), u"ID")), 70000);
  EXPECT_EQ(i4(get(p.get(), u"Type")), 2);
  EXPECT_TRUE(get(p.get(), u"Name") == S(u"Name"));
  EXPECT_TRUE(get(p.get(), u"ReadOnly") == B(0));
  // The put value is cut to its low byte: 0x0102 leaves 2 and -1 leaves 255, and the byte reads
  // back unchanged.
  struct Case {
    int16_t put;
    uint8_t stored;
  } cases[] = {{-1, 255}, {0, 0}, {1, 1}, {0x0102, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(put(p.get(), u"ReadOnly", {B(c.put)}), S_OK);
    EXPECT_EQ(def.ReadOnly, c.stored);
    EXPECT_TRUE(get(p.get(), u"ReadOnly") == B(c.stored));
  }
  EXPECT_EQ(put(p.get(), u"Value", {S(u"Öль")}), S_OK);
  EXPECT_EQ(def.GetValue(), "?\xEB\xFC");  // the code page's substitute
  EXPECT_TRUE(get(p.get(), u"Value") == S(u"?ль"));
  put(p.get(), u"Value", {S(u"")});
  EXPECT_FALSE(def.HasValueText());
  Variant v;
  EXPECT_EQ(call(p.get(), u"Name", DISPATCH_PROPERTYPUT, {S(u"Other")}), DISP_E_MEMBERNOTFOUND);
}

TEST(Pages, AddDeleteAndTheCurrentPage) {
  TMapDocument doc;
  ComPtr<IDispatch> p = wrap(g::CLSID_TVRPages, doc.Pages().Handle());
  EXPECT_EQ(i4(get(p.get(), u"CurrentPage")), -1);
  EXPECT_EQ(i4(get(p.get(), u"Count")), 0);
  EXPECT_EQ(obj(get(p.get(), u"Page", {I(0)})), nullptr);
  // Add returns the new page's index and makes that page current.
  for (int expect : {0, 1, 2}) {
    EXPECT_EQ(i4(run(p.get(), u"Add", {I(1000000), I(10)})), expect);
    EXPECT_EQ(i4(get(p.get(), u"CurrentPage")), expect);
  }
  // The first argument of Add is the radius, the second the unit factor.
  EXPECT_EQ(doc.Pages().GetItem(2)->GetRadius(), 1000000);
  EXPECT_EQ(doc.Pages().GetItem(2)->GetUnitFactor(), 10);
  EXPECT_EQ(obj(get(p.get(), u"Page", {I(3)})), nullptr);
  EXPECT_EQ(obj(get(p.get(), u"Page", {I(-1)})), nullptr);

  // With three pages, 3 is the first index past the end; both calls succeed and delete nothing.
  for (int32_t bad : {-1, 3}) {
    EXPECT_EQ(call(p.get(), u"Delete", DISPATCH_METHOD, {I(bad)}), S_OK);
    EXPECT_EQ(doc.Pages().GetCount(), 3);
  }
  run(p.get(), u"Delete", {I(2)});
  EXPECT_EQ(i4(get(p.get(), u"Count")), 2);
  EXPECT_EQ(put(p.get(), u"CurrentPage", {I(0)}), S_OK);
  EXPECT_EQ(doc.Pages().GetCurrent(), 0);
  // -1 is accepted as no current page.
  put(p.get(), u"CurrentPage", {I(-1)});
  EXPECT_EQ(i4(get(p.get(), u"CurrentPage")), -1);

  auto t = typed<tvrx::ITVRPages>(p.get());
  ASSERT_TRUE(t);
  int32_t count = 0;
  EXPECT_EQ(t->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST(Pages, TheSamePageReadTwiceIsTwoObjectsOnOnePage) {
  TMapDocument doc;
  doc.Pages().Add();
  ComPtr<IDispatch> p = wrap(g::CLSID_TVRPages, doc.Pages().Handle());
  Variant a = get(p.get(), u"Page", {I(0)}), b = get(p.get(), u"Page", {I(0)});
  ASSERT_NE(obj(a), nullptr);
  EXPECT_NE(obj(a), obj(b));
  // The scale is kept in the page, so the other wrapper reads the new value.
  EXPECT_EQ(put(obj(a), u"Scale", {I(250)}), S_OK);
  EXPECT_EQ(i4(get(obj(b), u"Scale")), 250);
}

TEST(Document, WrappersOutlivingTheDocumentAnswerAsMissing) {
  auto doc = std::make_unique<TMapDocument>();
  doc->Pages().Add();
  ComPtr<IDispatch> d = docOf(*doc);
  ComPtr<IDispatch> pages(obj(get(d.get(), u"Pages")));
  ComPtr<IDispatch> params(obj(get(d.get(), u"Params")));
  ComPtr<IDispatch> param(obj(get(params.get(), u"Items", {I(0)})));
  ASSERT_TRUE(pages && params && param);
  // Destroys the pages and parameters too, with four wrappers still held.
  doc.reset();
  EXPECT_EQ(obj(get(d.get(), u"Pages")), nullptr);
  EXPECT_EQ(i4(get(pages.get(), u"Count")), 0);
  EXPECT_EQ(i4(get(pages.get(), u"CurrentPage")), -1);
  EXPECT_EQ(obj(get(pages.get(), u"Page", {I(0)})), nullptr);
  EXPECT_EQ(call(pages.get(), u"Add", DISPATCH_METHOD, {I(1), I(1)}), S_OK);
  EXPECT_EQ(i4(get(params.get(), u"Count")), 0);
  EXPECT_TRUE(get(param.get(), u"Name") == S(u""));
  // Puts and calls without an engine object still return S_OK, so a script that holds on too long
  // keeps running.
  EXPECT_EQ(put(param.get(), u"Value", {S(u"x")}), S_OK);
  EXPECT_EQ(call(d.get(), u"Open", DISPATCH_METHOD, {S(u"x.vtd")}), S_OK);
}

TEST(Document, UnboundWrappersTouchNothing) {
  for (const CLSID& c : {g::CLSID_TVRDocument, g::CLSID_TVRPages, g::CLSID_TVRParams, g::CLSID_TVRParam}) {
    ComPtr<IDispatch> d = fresh(c);
    ASSERT_TRUE(d);
    // The handle is made up, so the wrapper stays unbound and _initialize_ still succeeds.
    EXPECT_EQ(call(d.get(), u"_initialize_", DISPATCH_METHOD, {I(0x7FFFFFF0)}), S_OK);
    Variant v;
    DISPID id;
    // Classes without a Count are passed over.
    if (getIDOfName(d.get(), u"Count", id) == S_OK) {
      EXPECT_EQ(call(d.get(), u"Count", DISPATCH_PROPERTYGET, {}, &v), S_OK);
      EXPECT_TRUE(v == I(0));
    }
  }
}

TEST(Document, OffersTheConnectionPointOfItsEvents) {
  TMapDocument doc;
  ComPtr<IDispatch> d = docOf(doc);
  // The container is reached by asking the wrapper for another interface; the events' id must find
  // a connection point in it.
  auto cpc = typed<IConnectionPointContainer>(d.get());
  ASSERT_TRUE(cpc);
  ComPtr<IConnectionPoint> cp;
  EXPECT_EQ(cpc->FindConnectionPoint(g::DIID_ITVRDocumentEvents, cp.put()), S_OK);
  EXPECT_TRUE(cp);
}
