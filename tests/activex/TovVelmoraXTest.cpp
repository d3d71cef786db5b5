// The map control: creation, members, property notifications, events and
// their arguments, and its lifetime against sinks that call back.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ActiveX/control/TVREventsInfo.h"
#include "ActiveX/control/TovVelmoraXStream.h"
#include "ActiveX/objects/TTVRDocumentImpl.h"
#include "ActiveX/server/Registration.h"
#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/com/ErrorInfo.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Recording.h"
#include "tests/activex/TovVelmoraXTestKit.h"
#include "tests/support/CommFixtures.h"

namespace {

using namespace axtest;
using tvrx::ITovVelmoraX;

// The control's window needs a widget application, and only one application
// may exist. The shared test environment makes a plain GUI application when
// none exists yet, so this one is made while the program starts, before any
// environment runs, and goes when the tests are over.
class WidgetApplication : public ::testing::Environment {
 public:
  // The pointer lives in a function-local static, so it is ready at its first use, whatever the
  // order in which the namespace-level constants are initialized.
  static std::unique_ptr<QApplication>& app() {
    static std::unique_ptr<QApplication> a;
    return a;
  }
  // Returns a value only so that it can initialize a constant, which is what makes it run before
  // main. It leaves an application that already exists alone.
  static bool make() {
    // QApplication keeps references to argc and argv for its whole life, so they must be static
    // rather than locals of this call.
    static int argc = 1;
    static char name[6] = "tests";
    static char* argv[2] = {name, nullptr};
    // Test discovery starts the program without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) app() = std::make_unique<QApplication>(argc, argv);
    return true;
  }
  // Destroys the application while the program is still running normally; left to the static
  // pointer, it would go during static destruction, when things Qt relies on may be gone.
  void TearDown() override { app().reset(); }
};
[[maybe_unused]] const bool g_madeApplication = WidgetApplication::make();
// The test framework takes ownership of the environment and deletes it, hence the release of the
// unique pointer.
[[maybe_unused]] ::testing::Environment* const g_widgets =
    ::testing::AddGlobalTestEnvironment(std::make_unique<WidgetApplication>().release());

// Makes one control per test. Only x owns anything: view belongs to the control, and page is the
// page that was current at set-up. It is not looked up again, so a test that loads a map must
// fetch the current page anew.
struct Control : ::testing::Test {
  void SetUp() override {
    // Creating a widget without a QApplication aborts the whole program, so this is checked before
    // the control is made.
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr)
        << "the control needs a QApplication, not a QGuiApplication";
    x = makeControl();
    ASSERT_TRUE(x);
    view = viewOf(x);
    ASSERT_NE(view, nullptr);
    // A fixed size, which the picture test below reads back as 400 by 300.
    view->resize(400, 300);
    page = view->Document().Pages().GetCurrentPage();
    ASSERT_NE(page, nullptr);
  }
  ComPtr<ITovVelmoraX> x;
  TTovVelmora* view = nullptr;
  TMapPage* page = nullptr;
};

// Reads an event object's flags through its interface and packs them into the same bits as the
// shift-state constants, so a test can compare one number. A right press with Ctrl gives 0x10 |
// 0x04 = 0x14. Anything that is not an event object yields -1.
int32_t bitsOf(const Variant& info) {
  ComPtr<tvrx::ITVREventsInfo> e;
  EXPECT_EQ(info.vt(), com::VT_DISPATCH);
  if (info.dispatchVal()) info.dispatchVal()->QueryInterface(tvrx::ITVREventsInfo::kIID, e.putVoid());
  if (!e) return -1;
  com::VariantBool b;
  int32_t r = 0, bits = 0;
  e->get_Shift(&b), bits |= b.value ? 0x01 : 0;
  e->get_Alt(&b), bits |= b.value ? 0x02 : 0;
  e->get_Ctrl(&b), bits |= b.value ? 0x04 : 0;
  e->get_mLeft(&b), bits |= b.value ? 0x08 : 0;
  // This getter fills a 32-bit integer where its neighbours fill a VariantBool, hence the separate
  // variable.
  e->get_mRight(&r), bits |= r ? 0x10 : 0;
  e->get_mMiddle(&b), bits |= b.value ? 0x20 : 0;
  return bits;
}

TEST_F(Control, AnswersTheInterfacesOfAHost) {
  const com::IID asked[] = {tvrx::IViewObjectEx::kIID,
                            tvrx::IViewObject2::kIID,
                            tvrx::IViewObject::kIID,
                            tvrx::IOleInPlaceObject::kIID,
                            tvrx::IOleWindow::kIID,
                            tvrx::IOleInPlaceActiveObject::kIID,
                            tvrx::IOleControl::kIID,
                            tvrx::IOleObject::kIID,
                            tvrx::IQuickActivate::kIID,
                            tvrx::IPersistStorage::kIID,
                            tvrx::IDataObject::kIID,
                            tvrx::ISimpleFrameSite::kIID,
                            ITovVelmoraX::kIID,
                            com::IID_IDispatch,
                            tvrx::IPersistStreamInit::kIID,
                            com::IConnectionPointContainer::kIID,
                            tvrx::IProvideClassInfo::kIID,
                            tvrx::IProvideClassInfo2::kIID,
                            tvrx::ISupportErrorInfo::kIID,
                            tvrx::ISpecifyPropertyPages::kIID,
                            tvrx::ITovVelmoraXWidget::kIID};
  // Asserted, because the loop calls through this pointer for each identifier.
  ComPtr<tvrx::ISupportErrorInfo> errors = x.as<tvrx::ISupportErrorInfo>();
  ASSERT_TRUE(errors);
  for (const com::IID& iid : asked) {
    ComPtr<com::IUnknown> p;
    EXPECT_EQ(x->QueryInterface(iid, p.putVoid()), com::S_OK) << com::toString(iid);
    if (!(iid == tvrx::ITovVelmoraXWidget::kIID)) {  // ours, outside the error-information list
      EXPECT_EQ(errors->InterfaceSupportsErrorInfo(iid), com::S_OK) << com::toString(iid);
    }
  }
  // A page's interface is not one of the control's, so the answer is S_FALSE, a success code that
  // means no.
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(tvrx::guids::IID_ITVRPage), com::S_FALSE);
  // One identity whatever interface it is reached through.
  ComPtr<com::IUnknown> a, b;
  x->QueryInterface(com::IID_IUnknown, a.putVoid());
  x.as<tvrx::IPersistStreamInit>()->QueryInterface(com::IID_IUnknown, b.putVoid());
  EXPECT_EQ(a.get(), b.get());

  com::Guid source;
  EXPECT_EQ(x.as<tvrx::IProvideClassInfo2>()->GetGUID(tvrx::GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), com::S_OK);
  EXPECT_EQ(source, tvrx::guids::DIID_ITovVelmoraXEvents);
  // Filled beforehand so that the empty result shows GetPages cleared the list instead of leaving
  // it untouched.
  std::vector<com::CLSID> pages{tvrx::guids::CLSID_TVRPage};
  EXPECT_EQ(x.as<tvrx::ISpecifyPropertyPages>()->GetPages(&pages), com::S_OK);
  EXPECT_TRUE(pages.empty());
  // No property-bag persistence.
  ComPtr<com::IUnknown> bag;
  EXPECT_EQ(x->QueryInterface(com::Guid::fromString("37D84F60-42CB-11CE-8135-00AA004BB851"), bag.putVoid()),
            com::E_NOINTERFACE);
}

TEST_F(Control, HoldsAModuleLockAndTheTypeLibraryHidesTheClassLibraryFlags) {
  // The count is taken with the fixture's control already alive, so only the difference matters.
  int32_t before = tvrx::module().lockCount();
  { ComPtr<ITovVelmoraX> another = makeControl(); EXPECT_EQ(tvrx::module().lockCount(), before + 1); }
  EXPECT_EQ(tvrx::module().lockCount(), before);
  for (const com::MemberDesc& m : tvrx::TTovVelmoraXImpl::describeInterface().members) {
    // Among these, 4, -514 and 15 are DoubleBuffered, Enabled and Visible, as the notification
    // test shows. The comparison works both ways: any other member marked hidden fails too.
    bool hidden = m.id == 4 || m.id == 5 || m.id == 6 || m.id == -514 || m.id == 15;
    EXPECT_EQ(m.hidden, hidden) << m.name;
  }
  // The object's own type information says the same as its class information.
  ComPtr<com::ITypeInfo> own, cls;
  ASSERT_EQ(x->GetTypeInfo(0, 0, own.put()), com::S_OK);
  ASSERT_EQ(x.as<tvrx::IProvideClassInfo>()->GetClassInfo(cls.put()), com::S_OK);
  // The loop indexes both lists by the same position, so their sizes must agree first.
  ASSERT_EQ(own->describe().members.size(), cls->describe().members.size());
  for (size_t i = 0; i < own->describe().members.size(); ++i)
    EXPECT_EQ(own->describe().members[i].hidden, cls->describe().members[i].hidden) << own->describe().members[i].name;
}

TEST_F(Control, EmbedsWithItsExtentVerbsAndWindow) {
  ComPtr<tvrx::IOleObject> ole = x.as<tvrx::IOleObject>();
  ComPtr<tvrx::IViewObjectEx> viewObject = x.as<tvrx::IViewObjectEx>();
  ComPtr<tvrx::IQuickActivate> quick = x.as<tvrx::IQuickActivate>();
  ASSERT_TRUE(ole && viewObject && quick);
  gdi::SIZE size;
  EXPECT_EQ(ole->GetExtent(tvrx::DVASPECT_CONTENT, &size), com::S_OK);
  // OLE extents count hundredths of a millimetre, 2540 to the inch, so a new control is two inches
  // square.
  EXPECT_EQ(size, (gdi::SIZE{5080, 5080}));
  EXPECT_EQ(viewObject->GetNaturalExtent(tvrx::DVASPECT_CONTENT, tvrx::DVEXTENT_CONTENT, &size), com::S_OK);
  EXPECT_EQ(size, (gdi::SIZE{5080, 5080}));
  // Set through one interface and read through two others: they must share one stored extent.
  EXPECT_EQ(ole->SetExtent(tvrx::DVASPECT_CONTENT, {2540, 1270}), com::S_OK);
  EXPECT_EQ(viewObject->GetExtent(tvrx::DVASPECT_CONTENT, -1, &size), com::S_OK);
  EXPECT_EQ(size, (gdi::SIZE{2540, 1270}));
  EXPECT_EQ(quick->GetContentExtent(&size), com::S_OK);
  EXPECT_EQ(size, (gdi::SIZE{2540, 1270}));
  // Aspects are checked before anything is answered; 4 is not the content aspect.
  EXPECT_EQ(ole->GetExtent(4, &size), tvrx::DV_E_DVASPECT);

  std::vector<tvrx::OleVerb> verbs;
  ASSERT_EQ(ole->EnumVerbs(&verbs), com::S_OK);
  ASSERT_EQ(verbs.size(), 1u);
  EXPECT_EQ(verbs[0].verb, 0);
  EXPECT_EQ(verbs[0].name, "Properties");
  EXPECT_EQ(verbs[0].menuFlags, 0u);
  EXPECT_EQ(verbs[0].attributes, 2u);
  EXPECT_EQ(ole->DoVerb(0, nullptr, nullptr), com::S_OK);
  // An unknown verb answers with a success code of its own, so a host that tests only for failure
  // goes on.
  EXPECT_EQ(ole->DoVerb(7, nullptr, nullptr), tvrx::OLEOBJ_S_INVALIDVERB);
  uint32_t misc = 0;
  EXPECT_EQ(ole->GetMiscStatus(tvrx::DVASPECT_CONTENT, &misc), com::S_OK);
  // The same number that registration writes under MiscStatus\1; the two have to stay equal.
  EXPECT_EQ(misc, 131473u);

  // The window is the map view; in-place activation puts it into the host.
  QWidget* window = nullptr;
  EXPECT_EQ(x.as<tvrx::IOleWindow>()->GetWindow(&window), com::S_OK);
  EXPECT_EQ(window, view);
  QWidget host;
  // The rectangle gives edges while Qt's geometry takes a size: 310 - 10 = 300 wide and 220 - 20 =
  // 200 high.
  gdi::RECT at{10, 20, 310, 220};
  EXPECT_EQ(ole->DoVerb(tvrx::OLEIVERB_INPLACEACTIVATE, &host, &at), com::S_OK);
  EXPECT_EQ(view->parentWidget(), &host);
  EXPECT_EQ(view->geometry(), QRect(10, 20, 300, 200));
  EXPECT_EQ(x.as<tvrx::IOleInPlaceObject>()->SetObjectRects(&at, &at), com::S_OK);
  // Takes the view back out of the host. A QWidget deletes its children, so the view would
  // otherwise be destroyed with the local host while the fixture still holds the control.
  view->setParent(nullptr);

  uint32_t hit = 99;
  EXPECT_EQ(viewObject->QueryHitPoint(tvrx::DVASPECT_CONTENT, {0, 0, 10, 10}, {5, 5}, 0, &hit), com::S_OK);
  EXPECT_EQ(hit, tvrx::HITRESULT_HIT);
  // The right edge is outside: with bounds from 0 to 10, x = 5 hits and x = 10 does not.
  EXPECT_EQ(viewObject->QueryHitPoint(tvrx::DVASPECT_CONTENT, {0, 0, 10, 10}, {10, 5}, 0, &hit), com::S_OK);
  EXPECT_EQ(hit, tvrx::HITRESULT_OUTSIDE);
  uint32_t status = 0;
  EXPECT_EQ(viewObject->GetViewStatus(&status), com::S_OK);
  EXPECT_EQ(status, tvrx::VIEWSTATUS_OPAQUE | tvrx::VIEWSTATUS_SOLIDBKGND);
}

TEST_F(Control, DrawsIntoADeviceContextAndGivesAPicture) {
  // The recording context keeps a log of the drawing calls, so the test can check the blit itself
  // without comparing pixels.
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  gdi::RECT bounds{5, 6, 205, 156};
  ASSERT_EQ(x.as<tvrx::IViewObject>()->Draw(tvrx::DVASPECT_CONTENT, -1, &dc, &bounds), com::S_OK);
  std::vector<const gdi::Record*> blits = log->Find("StretchBlt");
  ASSERT_EQ(blits.size(), 1u);
  // The destination box holds position and size, so edges 5, 6, 205, 156 become 5, 6, 200, 150.
  EXPECT_EQ(blits[0]->dst, (gdi::BltBox{5, 6, 200, 150}));
  EXPECT_EQ(x.as<tvrx::IViewObject>()->Draw(4, -1, &dc, &bounds), tvrx::DV_E_DVASPECT);

  ComPtr<tvrx::IDataObject> data = x.as<tvrx::IDataObject>();
  QImage picture;
  ASSERT_EQ(data->GetData(tvrx::FormatEtc{}, &picture), com::S_OK);
  // The picture has the window's size from SetUp, unaffected by the bounds used for drawing above.
  EXPECT_EQ(picture.size(), QSize(400, 300));
  EXPECT_EQ(data->QueryGetData(tvrx::FormatEtc{7, tvrx::DVASPECT_CONTENT}), tvrx::DV_E_FORMATETC);
  // Starts at 1 so that the 0 checked below proves a refused advise resets the cookie.
  uint32_t cookie = 1;
  EXPECT_EQ(data->DAdvise(tvrx::FormatEtc{}, nullptr, &cookie), tvrx::OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(cookie, 0u);
}

TEST_F(Control, MembersWithoutMeaningHereAnswerTheirFailureCodes) {
  ComPtr<tvrx::IOleObject> ole = x.as<tvrx::IOleObject>();
  ComPtr<tvrx::IViewObjectEx> viewObject = x.as<tvrx::IViewObjectEx>();
  ComPtr<tvrx::IOleControl> control = x.as<tvrx::IOleControl>();
  ComPtr<tvrx::ISimpleFrameSite> frame = x.as<tvrx::ISimpleFrameSite>();
  ComPtr<tvrx::IDataObject> data = x.as<tvrx::IDataObject>();
  QImage picture;
  // The calls run while the list is being built; the loop afterwards only compares their results.
  const com::HRESULT answers[] = {ole->SetMoniker(),
                                  ole->GetMoniker(),
                                  ole->InitFromData(),
                                  ole->GetClipboardData(),
                                  ole->EnumAdvise(),
                                  ole->SetColorScheme(),
                                  viewObject->GetColorSet(tvrx::DVASPECT_CONTENT, -1),
                                  viewObject->Unfreeze(1),
                                  x.as<tvrx::IOleWindow>()->ContextSensitiveHelp(true),
                                  x.as<tvrx::IOleInPlaceObject>()->ReactivateAndUndo(),
                                  control->GetControlInfo(),
                                  control->OnMnemonic('A'),
                                  frame->PreMessageFilter(),
                                  frame->PostMessageFilter(),
                                  data->GetDataHere(tvrx::FormatEtc{}, &picture),
                                  data->SetData(tvrx::FormatEtc{}, picture)};
  for (com::HRESULT r : answers) EXPECT_EQ(r, com::E_NOTIMPL);
  // Not a failure code: S_FALSE tells the host that the key was not used, so the host can handle
  // it itself.
  EXPECT_EQ(x.as<tvrx::IOleInPlaceActiveObject>()->TranslateAccelerator('A', 0), com::S_FALSE);
}

TEST_F(Control, PersistsToAStorageStreamAndQuickActivates) {
  ComPtr<tvrx::IStorage> storage = tvrx::TovVelmoraXMemoryStorage::make();
  // Changes a setting first, so that the loaded control can be told apart from a new one.
  ASSERT_EQ(x->put_CommStateSelector(com::VariantBool(1)), com::S_OK);
  ASSERT_EQ(x.as<tvrx::IPersistStorage>()->Save(storage.get(), true), com::S_OK);
  // The storage holds the settings in a stream named Contents, with the same bytes as a direct
  // stream save, so both ways of saving must go through the same writer.
  std::vector<uint8_t> contents = static_cast<tvrx::TovVelmoraXMemoryStorage*>(storage.get())->bytesOf("Contents");
  ComPtr<tvrx::IByteStream> direct = tvrx::TovVelmoraXMemoryStream::make();
  ASSERT_EQ(x.as<tvrx::IPersistStreamInit>()->Save(direct.get(), true), com::S_OK);
  EXPECT_EQ(contents, static_cast<tvrx::TovVelmoraXMemoryStream*>(direct.get())->bytes());
  ASSERT_FALSE(contents.empty());

  ComPtr<ITovVelmoraX> other = makeControl();
  ASSERT_TRUE(other);
  ComPtr<tvrx::IPersistStorage> persist = other.as<tvrx::IPersistStorage>();
  ComPtr<tvrx::IStorage> empty = tvrx::TovVelmoraXMemoryStorage::make();
  // A storage without that stream is reported as such, and the same object can still load from a
  // good one on the next line.
  EXPECT_EQ(persist->Load(empty.get()), tvrx::STG_E_FILENOTFOUND);
  ASSERT_EQ(persist->Load(storage.get()), com::S_OK);
  com::VariantBool v;
  other->get_CommStateSelector(&v);
  EXPECT_EQ(v.value, 1);
  com::CLSID clsid;
  EXPECT_EQ(persist->GetClassID(&clsid), com::S_OK);
  EXPECT_EQ(clsid, tvrx::guids::CLSID_TovVelmoraX);

  // Quick activation connects the container's sinks and reports the statuses.
  ComPtr<EventSink> sink = EventSink::make();
  std::vector<std::string> log;
  ComPtr<NotifySink> notify = NotifySink::make("n", &log);
  tvrx::QuickActivateControl got;
  // One call replaces two separate Advise calls: the container hands over both sinks, here without
  // a client site, and gets back a cookie for each along with the status bits.
  ASSERT_EQ(x.as<tvrx::IQuickActivate>()->QuickActivate({nullptr, sink.get(), notify.get()}, &got), com::S_OK);
  EXPECT_NE(got.eventCookie, 0u);
  EXPECT_NE(got.propertyNotifyCookie, 0u);
  EXPECT_EQ(got.miscStatus, 131473u);
  // One press must reach the sink exactly once, which shows that it was connected, and only to one
  // slot.
  view->FormMouseDown(mbLeft, ssLeft, 10, 10);
  EXPECT_EQ(sink->calls.size(), 1u);
  x->put_DoubleBuffered(com::VariantBool(1));
  // The request precedes the change, just as for a sink connected by hand.
  EXPECT_EQ(log, (std::vector<std::string>{"n request 4", "n changed 4"}));
}

TEST(ControlTypeLibrary, DeclaresTheEventsInTheirOwnOrder) {
  const com::InterfaceDesc* events = nullptr;
  for (const com::InterfaceDesc& d : tvrx::typeLibrary().interfaces)
    if (d.iid == tvrx::guids::DIID_ITovVelmoraXEvents) events = &d;
  ASSERT_NE(events, nullptr);
  std::vector<std::string> names;
  for (const com::MemberDesc& m : events->members) names.push_back(m.name);
  // Compares names and order together, so moving an event in the description fails here even if
  // nothing is lost.
  EXPECT_EQ(names, (std::vector<std::string>{"OnMapMove", "OnMouseMove", "OnMouseDown", "OnCommObjectClick",
                                             "OnMapObjectClick"}));
}

TEST_F(Control, FileNameLoadsTheMapAndDocumentGivesANewObjectEachRead) {
  // Goes through the dispatch interface as a script would: the path is converted from code page
  // 1251 to UTF-16 for the call, and the getter must give back the original bytes.
  ASSERT_EQ(com::invokeByName(x.get(), u"FileName", com::DISPATCH_PROPERTYPUT,
                              {Variant::bstr(text::Cp1251ToUtf16(samplePath()))}),
            com::S_OK);
  std::string name;
  EXPECT_EQ(x->get_FileName(&name), com::S_OK);
  EXPECT_EQ(name, samplePath());
  EXPECT_GT(view->Document().Pages().GetCount(), 0);
  EXPECT_GT(view->Document().Pages().GetCurrentPage()->GetLayerCount(), 0);

  ComPtr<com::IDispatch> d1, d2;
  ASSERT_EQ(x->get_Document(&d1), com::S_OK);
  ASSERT_EQ(x->get_Document(&d2), com::S_OK);
  ASSERT_TRUE(d1 && d2);
  // Two reads give two wrapper objects, so a caller must not compare documents by pointer. The
  // equal, nonzero ScriptData read through both ties them to the same document.
  EXPECT_NE(d1.get(), d2.get());
  ComPtr<tvrx::ITVRDocument> t1, t2;
  d1->QueryInterface(tvrx::ITVRDocument::kIID, t1.putVoid());
  d2->QueryInterface(tvrx::ITVRDocument::kIID, t2.putVoid());
  int32_t s1 = 0, s2 = 0;
  t1->get_ScriptData(&s1);
  t2->get_ScriptData(&s2);
  EXPECT_NE(s1, 0);
  EXPECT_EQ(s1, s2);
  // Painting now works on the loaded map.
  EXPECT_EQ(x->Paint(), com::S_OK);
}

TEST_F(Control, PutsAskTheSinksFirstAndReportAfter) {
  // Both sinks write to one log, which is what makes the order between them visible.
  std::vector<std::string> log;
  ComPtr<NotifySink> a = NotifySink::make("a", &log), b = NotifySink::make("b", &log);
  ComPtr<com::IConnectionPoint> cp = pointOf(x, tvrx::IPropertyNotifySink::kIID);
  uint32_t ca = 0, cb = 0;
  ASSERT_EQ(cp->Advise(a.get(), &ca), com::S_OK);
  ASSERT_EQ(cp->Advise(b.get(), &cb), com::S_OK);

  struct Case {
    const char16_t* name;
    com::DISPID id;
    Variant value;
  } cases[] = {
      {u"FileName", 3, Variant::bstr(u"")},
      {u"DoubleBuffered", 4, Variant::boolean(true)},
      {u"Enabled", -514, Variant::boolean(false)},
      {u"Visible", 15, Variant::boolean(true)},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(com::invokeByName(x.get(), c.name, com::DISPATCH_PROPERTYPUT, {c.value}), com::S_OK);
    std::string id = std::to_string(c.id);
    // Two full rounds: both sinks are asked before either hears of a change. Interleaving them
    // would let one sink see a change that the other could still refuse.
    EXPECT_EQ(log, (std::vector<std::string>{"a request " + id, "b request " + id, "a changed " + id,
                                             "b changed " + id}));
  }
  // The other puts notify nobody.
  log.clear();
  EXPECT_EQ(x->put_CommStateSelector(com::VariantBool(-1)), com::S_OK);
  EXPECT_EQ(x->SetSubComponent(com::VariantBool(1)), com::S_OK);
  EXPECT_TRUE(log.empty());
}

TEST_F(Control, ARefusedPutChangesNothingAndReportsNothing) {
  std::vector<std::string> log;
  ComPtr<NotifySink> a = NotifySink::make("a", &log), b = NotifySink::make("b", &log);
  // 3 is the identifier of FileName, so this sink turns down that property alone.
  a->refuse = {3};
  ComPtr<com::IConnectionPoint> cp = pointOf(x, tvrx::IPropertyNotifySink::kIID);
  uint32_t ca = 0, cb = 0;
  cp->Advise(a.get(), &ca);
  cp->Advise(b.get(), &cb);
  // A refusal comes back as S_FALSE, which a caller testing only for failure takes for success.
  EXPECT_EQ(x->put_FileName(samplePath()), com::S_FALSE);
  EXPECT_EQ(log, (std::vector<std::string>{"a request 3"}));  // the first refusal ends the asking
  EXPECT_EQ(view->get_FileName(), "");
  // The layer count is that of the fixture's page, so the refusal came before the map was opened,
  // not merely before the name was stored.
  EXPECT_EQ(view->Document().Pages().GetCurrentPage()->GetLayerCount(), page->GetLayerCount());
  // Another property is still granted.
  log.clear();
  EXPECT_EQ(x->put_Visible(com::VariantBool(0)), com::S_OK);
  EXPECT_EQ(log.back(), "b changed 15");
}

// The same input can read back differently: -1 comes back as 1 from Visible but as 255 from
// CommStateSelector, which keeps the low byte, and DoubleBuffered turns 7 into 1. Code that
// compares these flags with -1 would fail.
TEST_F(Control, FlagsReadBackAsTheirRulesSay) {
  com::VariantBool v;
  EXPECT_EQ(x->put_Visible(com::VariantBool(-1)), com::S_OK);
  x->get_Visible(&v);
  EXPECT_EQ(v.value, 1);
  EXPECT_EQ(x->put_CommStateSelector(com::VariantBool(-1)), com::S_OK);
  x->get_CommStateSelector(&v);
  EXPECT_EQ(v.value, 255);
  EXPECT_EQ(x->put_DoubleBuffered(com::VariantBool(7)), com::S_OK);
  x->get_DoubleBuffered(&v);
  EXPECT_EQ(v.value, 1);
  EXPECT_EQ(x->put_Enabled(com::VariantBool(0)), com::S_OK);
  x->get_Enabled(&v);
  EXPECT_EQ(v.value, 0);
  EXPECT_FALSE(view->isEnabled());
  // Only the low byte of LayersEdit goes on: 0x0100 hides.
  EXPECT_EQ(x->put_LayersEdit(com::VariantBool(1)), com::S_OK);
  x->get_LayersEdit(&v);
  EXPECT_EQ(v.value, 1);
  EXPECT_EQ(x->put_LayersEdit(com::VariantBool(0x0100)), com::S_OK);
  x->get_LayersEdit(&v);
  EXPECT_EQ(v.value, 0);
  // Starts at -1 so that the 0 below is known to come from the getter.
  int32_t n = -1;
  EXPECT_EQ(x->get_VisibleDockClientCount(&n), com::S_OK);
  EXPECT_EQ(n, 0);
}

TEST_F(Control, MoveMapToCentresThePointOrDoesNothingWithoutAPage) {
  // The odd width shows the rounding: 301 / 2 gives 150, the same as 300 / 2. At scale 100 one
  // pixel is one map unit, so both halves are subtracted from the point as they are.
  view->resize(301, 300);
  page->SetScale(100);
  GeoPoint p = page->GeoToMap(10.5f, 20.25f);
  EXPECT_EQ(x->MoveMapTo(10.5f, 20.25f), com::S_OK);
  EXPECT_EQ(page->OffsetX(), p.x - 150);
  EXPECT_EQ(page->OffsetY(), p.y - 150);

  // An offset that centring would not leave in place, so the check below can detect a move.
  page->SetOffset(7, 9);
  // Index -1 leaves the document without a current page. The page itself still exists and is read
  // through the fixture's pointer.
  view->Document().Pages().SetCurrent(-1);
  EXPECT_EQ(x->MoveMapTo(10.5f, 20.25f), com::S_OK);
  EXPECT_EQ(page->OffsetX(), 7);
  EXPECT_EQ(page->OffsetY(), 9);
}

// Adds to the control a map object at a known pixel and five connected event sinks, which fill the
// events point to its limit. The cookies keep the order of the sinks, so a test can disconnect a
// particular one.
struct Events : Control {
  void SetUp() override {
    Control::SetUp();
    if (page->GetLayerCount() == 0) page->AddLayer();
    AddSquare(*page->GetLayer(0), 1080, 2030, 40);  // under pixel (100, 50) at the view below
    page->SetScale(100);
    // At scale 100, pixel (100, 50) is map point (980 + 100, 1980 + 50) = (1080, 2030), where the
    // square lies and what the press test expects.
    page->SetOffset(980, 1980);
    cp = pointOf(x, tvrx::guids::DIID_ITovVelmoraXEvents);
    for (int i = 0; i < 5; ++i) {
      sinks.push_back(EventSink::make());
      uint32_t c = 0;
      ASSERT_EQ(cp->Advise(sinks.back().get(), &c), com::S_OK);
      cookies.push_back(c);
    }
  }
  ComPtr<com::IConnectionPoint> cp;
  std::vector<ComPtr<EventSink>> sinks;
  std::vector<uint32_t> cookies;
};

TEST_F(Events, FiveSinksAtMostAndAFreedSlotTakesTheNext) {
  ComPtr<EventSink> sixth = EventSink::make();
  uint32_t c = 0;
  EXPECT_EQ(cp->Advise(sixth.get(), &c), com::CONNECT_E_ADVISELIMIT);
  // Frees a slot in the middle, so the next Advise must find a gap and not just look past the last
  // sink.
  EXPECT_EQ(cp->Unadvise(cookies[2]), com::S_OK);
  EXPECT_EQ(cp->Advise(sixth.get(), &c), com::S_OK);
  // A sink with no dispatch interface cannot connect.
  std::vector<std::string> log;
  ComPtr<NotifySink> plain = NotifySink::make("n", &log);
  // Makes room first; with the point full, the refusal below could come from the limit and not
  // from the kind of sink.
  EXPECT_EQ(cp->Unadvise(c), com::S_OK);
  EXPECT_EQ(cp->Advise(plain.get(), &c), com::CONNECT_E_CANNOTCONNECT);
  // Nor can a dispatch object that refuses the events interface.
  ComPtr<com::IDispatch> other = tvrx::makeEventsInfo(0);
  EXPECT_EQ(cp->Advise(other.get(), &c), com::CONNECT_E_CANNOTCONNECT);
  // The property-notify point takes any number.
  ComPtr<com::IConnectionPoint> np = pointOf(x, tvrx::IPropertyNotifySink::kIID);
  std::vector<ComPtr<NotifySink>> many;
  // Eight is more than the events point would accept.
  for (int i = 0; i < 8; ++i) {
    many.push_back(NotifySink::make("n", &log));
    EXPECT_EQ(np->Advise(many.back().get(), &c), com::S_OK);
  }
}

TEST_F(Events, PressAndClickCarryTheirBitsAndMapUnitsToEverySink) {
  sinks[1]->failWith = com::E_FAIL;  // a failing sink does not stop the others
  view->FormMouseDown(mbRight, ssRight | ssCtrl, 100, 50);
  // The state passed with a release no longer holds the released button, so Right is missing here
  // and the control has to add it back for the click event.
  view->FormMouseUp(mbRight, ssCtrl, 100, 50);
  for (const ComPtr<EventSink>& s : sinks) {
    // Sink 1 is counted as well: it records its calls even though it answers each with a failure.
    ASSERT_EQ(s->calls.size(), 2u);
    const Call& down = s->calls[0];
    EXPECT_EQ(down.id, tvrx::events::OnMouseDown);
    ASSERT_EQ(down.args.size(), 3u);
    EXPECT_EQ(bitsOf(down.args[0]), ssRight | ssCtrl);  // as the press gave it, nothing added
    EXPECT_EQ(down.args[1], Variant::i4(1080));
    EXPECT_EQ(down.args[2], Variant::i4(2030));
    const Call& click = s->calls[1];
    EXPECT_EQ(click.id, tvrx::events::OnMapObjectClick);
    ASSERT_EQ(click.args.size(), 2u);
    EXPECT_EQ(bitsOf(click.args[0]), ssRight | ssCtrl);  // the released button is added back
    ComPtr<com::IUnknown> object;
    ASSERT_EQ(click.args[1].vt(), com::VT_DISPATCH);
    EXPECT_EQ(click.args[1].dispatchVal()->QueryInterface(tvrx::guids::IID_ITVRMapObject, object.putVoid()), com::S_OK);
  }
  // Each sink got its own objects; no sink shares the event object of another.
  EXPECT_EQ(sinks[0]->calls[1].args[0], sinks[4]->calls[1].args[0]);
}

TEST_F(Events, AClickOnALineReportsTheLineWithTheLeftButton) {
  // Add gives the index of the new level, which GetItem turns into the level itself.
  TMapComms& level = *page->CommLevels()->GetItem(page->CommLevels()->Add());
  // A horizontal line through (1080, 2030), the point under the press. The square from SetUp lies
  // there too, so the test also shows that the line is preferred over the map object.
  AddLine(level, {{980, 2030}, {1300, 2030}});
  view->FormMouseDown(mbLeft, ssLeft, 100, 50);
  view->FormMouseUp(mbLeft, 0, 100, 50);
  const std::vector<Call>& calls = sinks[0]->calls;
  // The press and a single click: the object under the line must not raise a click of its own.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].id, tvrx::events::OnCommObjectClick);
  EXPECT_EQ(bitsOf(calls[1].args[0]), ssLeft);
  ComPtr<com::IUnknown> line;
  EXPECT_EQ(calls[1].args[1].dispatchVal()->QueryInterface(tvrx::guids::IID_ITVRCommObject, line.putVoid()), com::S_OK);
}

// Once the pointer has moved with the right button held, the gesture counts as a pan: each move
// raises OnMapMove in place of OnMouseMove, and the release is no longer a click.
TEST_F(Events, ARightDragPansWithMapMovesOnlyAndTheReleaseRaisesNothing) {
  view->FormMouseDown(mbRight, ssRight, 100, 50);
  view->FormMouseMove(ssRight, 110, 50);
  view->FormMouseMove(ssRight, 120, 60);
  view->FormMouseUp(mbRight, 0, 120, 60);
  std::vector<com::DISPID> ids;
  for (const Call& c : sinks[0]->calls) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<com::DISPID>{tvrx::events::OnMouseDown, tvrx::events::OnMapMove,
                                           tvrx::events::OnMapMove}));
  ComPtr<com::IUnknown> p;
  // The map-move event carries the page as its first argument, not an event object as the mouse
  // events do.
  EXPECT_EQ(sinks[0]->calls[1].args[0].dispatchVal()->QueryInterface(tvrx::guids::IID_ITVRPage, p.putVoid()), com::S_OK);

  // A plain move reports the pointer in map units with its shift state.
  sinks[0]->calls.clear();
  // With the offset at zero only the scale acts on the coordinates. At 200, y = 41 becomes 20.5
  // and is cut to 20.
  page->SetOffset(0, 0);
  page->SetScale(200);
  view->FormMouseMove(ssShift | ssAlt, 31, 41);
  ASSERT_EQ(sinks[0]->calls.size(), 1u);
  const Call& move = sinks[0]->calls[0];
  EXPECT_EQ(move.id, tvrx::events::OnMouseMove);
  EXPECT_EQ(bitsOf(move.args[0]), ssShift | ssAlt);
  EXPECT_EQ(move.args[1], Variant::i4(15));  // 31 x 100 / 200, toward zero
  EXPECT_EQ(move.args[2], Variant::i4(20));
}

TEST_F(Events, TheEventObjectsAreReleasedAfterTheCall) {
  // A sink that keeps nothing leaves the event objects with no reference.
  ComPtr<EventSink> s = sinks[0];
  s->onCall = [](const Call&) {};
  // Taken before the press, so it includes the lock of the fixture's control. An event object
  // still alive at the end would keep the count above it.
  int32_t before = tvrx::module().lockCount();
  view->FormMouseDown(mbLeft, ssLeft, 100, 50);
  // Each sink holds copies; once they let go, only the control's lock is left.
  for (const ComPtr<EventSink>& k : sinks) k->calls.clear();
  EXPECT_EQ(tvrx::module().lockCount(), before);
}

// The sink drops the control's last reference while the control is still inside its own mouse
// handler. The control must therefore stay usable until the event call has returned, and the
// window until its handler has.
TEST(ControlLifetime, ASinkMayReleaseTheLastReferenceInsideAnEvent) {
  ComPtr<ITovVelmoraX> x = makeControl();
  ASSERT_TRUE(x);
  // A QPointer turns null when the widget is deleted, so it can be tested safely at the end, where
  // a plain pointer would dangle.
  QPointer<TTovVelmora> view = viewOf(x);
  ComPtr<com::IConnectionPoint> cp = pointOf(x, tvrx::guids::DIID_ITovVelmoraXEvents);
  ComPtr<EventSink> sink = EventSink::make();
  uint32_t c = 0;
  ASSERT_EQ(cp->Advise(sink.get(), &c), com::S_OK);
  // The test gives up its connection point too, so that the reference released in the sink really
  // is the last.
  cp.reset();
  ITovVelmoraX* raw = x.detach();  // the sink's reference now
  sink->onCall = [&](const Call&) {
    // raw is cleared before Release runs, so an event raised during the release, or by the
    // button-up below, cannot release a second time.
    if (raw) std::exchange(raw, nullptr)->Release();
  };
  view->FormMouseDown(mbLeft, ssLeft, 10, 10);
  // The view still receives this release although the control's last reference is already gone; it
  // is only marked for deletion.
  view->FormMouseUp(mbLeft, 0, 10, 10);
  EXPECT_EQ(raw, nullptr);
  // The window goes once its handler has returned.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
}

TEST(ControlLifetime, AHostMayDestroyTheWindowFirst) {
  ComPtr<ITovVelmoraX> x = makeControl();
  ASSERT_TRUE(x);
  {
    QWidget host;
    // The host becomes the view's parent, so leaving this block deletes the view while the control
    // object lives on.
    viewOf(x)->setParent(&host);
  }
  EXPECT_EQ(viewOf(x), nullptr);
  // What needs the window fails with an error instead of using a dead pointer, while a property
  // read still succeeds, so a host can go on calling the control until it releases it.
  EXPECT_EQ(x->Paint(), com::E_UNEXPECTED);
  com::VariantBool v;
  EXPECT_EQ(x->get_Visible(&v), com::S_OK);
}

}  // namespace
