/*
 * Tests the rules shared by the automation wrappers, on a small wrapper over a fake page so that
 * no real document is needed. A TestPage starts unbound; _initialize_ gives it a handle, and from
 * then on each accessor asks engine() for the live page and gives an empty answer when there is
 * none. Calls mostly go through IDispatch as a script's would, with a few made directly on the
 * class.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Wrapper.h"

using namespace com;
using namespace tvrx;

namespace {

// A stand-in engine object of the page kind.
struct FakePage {
  static constexpr live::Kind kLiveKind = live::kinds::Page;
  uint32_t Handle() const { return live_.handle(); }
  int32_t scale = 100;
  uint8_t visible = 1;
  std::string name;
  // Ties the handle to this object's address, so a page must stay where it was made. Destroying
  // the page ends the handle, and wrappers bound to it then act as unbound.
  live::LiveHandle live_{kLiveKind, this};
};

// Supplies a live handle of a kind that TestPage must refuse.
struct FakeLayer {
  static constexpr live::Kind kLiveKind = live::kinds::Layer;
  live::LiveHandle live_{kLiveKind, this};
};

struct ITestPage : IDispatch {
  static constexpr IID kIID = guids::IID_ITVRPage;
};

class TestPage final : public Wrapper<TestPage, ITestPage, FakePage> {
 public:
  static constexpr CLSID kCLSID = guids::CLSID_TVRPage;
  using Wrapper::Wrapper;

  // Built once, on first use. A get and a put under one number form a single property; 1 is the
  // number that init calls by.
  static const DispatchTable<TestPage>& table() {
    static const auto t = DispatchTable<TestPage>("ITVRPage", ITestPage::kIID)
                              .method(1, "_initialize_", &TestPage::_initialize_, {"MapPage"})
                              .get(2, "Scale", &TestPage::get_Scale)
                              .put(2, "Scale", &TestPage::put_Scale)
                              .get(3, "Visible", &TestPage::get_Visible)
                              .put(3, "Visible", &TestPage::put_Visible)
                              .get(4, "Name", &TestPage::get_Name)
                              .put(4, "Name", &TestPage::put_Name)
                              .method(5, "Explode", &TestPage::Explode)
                              .get(6, "Info", &TestPage::get_Info);
    return t;
  }

  // The result is set before the page is looked up, so a missing page yields 0 and S_OK.
  HRESULT get_Scale(int32_t* v) {
    *v = 0;
    FakePage* p = engine();
    if (!p) return S_OK;
    *v = p->scale;
    return S_OK;
  }
  HRESULT put_Scale(int32_t v) {
    if (FakePage* p = engine()) p->scale = v;
    return S_OK;
  }
  HRESULT get_Visible(VariantBool* v) {
    *v = VariantBool();
    if (FakePage* p = engine()) *v = flagOut(p->visible);
    return S_OK;
  }
  HRESULT put_Visible(VariantBool v) {
    if (FakePage* p = engine()) p->visible = flagIn(v);
    return S_OK;
  }
  HRESULT get_Name(std::string* v) {
    v->clear();
    if (FakePage* p = engine()) *v = p->name;
    return S_OK;
  }
  HRESULT put_Name(const std::string& v) {
    if (FakePage* p = engine()) p->name = v;
    return S_OK;
  }
  HRESULT Explode() {
    FakePage* p = engine();
    if (!p) return S_OK;
    // The page check stays outside; guard turns the exception into DISP_E_EXCEPTION and error
    // information.
    return guard([&] {
      p->scale = 1;  // what ran before the exception stays
      throw std::runtime_error("\xCD\xE5\xF2 \xF1\xEB\xEE\xFF");  // "Нет слоя"
    });
  }
  // An object result: a child made through the object map.
  HRESULT get_Info(ComPtr<IDispatch>* v) {
    FakePage* p = engine();
    // With a zero handle makeChild gives null and S_OK, so a missing page has no Info.
    return makeChild(guids::CLSID_TVREventsInfo, p ? 0x21u : 0u, v);
  }
};

ComPtr<IDispatch> makePage() {
  ComPtr<IDispatch> d;
  EXPECT_EQ(createInstance<TestPage>(nullptr, IID_IDispatch, d.putVoid()), S_OK);
  return d;
}

Variant get(IDispatch* d, const char16_t* name) {
  Variant v;
  EXPECT_EQ(invokeByName(d, name, DISPATCH_PROPERTYGET, {}, &v), S_OK) << "get";
  return v;
}

// The cast keeps the bits, so a handle such as 0xDEADBEEF travels as a negative number.
HRESULT init(IDispatch* d, uint32_t handle) {
  return invoke(d, 1, DISPATCH_METHOD, {Variant::i4(static_cast<int32_t>(handle))});
}

}  // namespace

TEST(Conventions, InitializeBindsOnceAndOnlyToALiveObjectOfItsKind) {
  auto page = std::make_unique<FakePage>();
  FakePage other;
  FakeLayer layer;
  ComPtr<IDispatch> d = makePage();
  // boundHandle isn't in the dispatch table, so the test needs the class itself.
  auto* w = static_cast<TestPage*>(static_cast<ITestPage*>(d.get()));

  // A refused handle leaves the wrapper at 0, still free to be bound by the right one later.
  EXPECT_EQ(init(d.get(), layer.live_.handle()), S_OK);  // wrong kind
  EXPECT_EQ(w->boundHandle(), 0u);
  EXPECT_EQ(init(d.get(), 0xDEADBEEF), S_OK);  // any number a client makes up
  EXPECT_EQ(w->boundHandle(), 0u);
  EXPECT_EQ(init(d.get(), page->Handle()), S_OK);
  EXPECT_EQ(w->boundHandle(), page->Handle());
  EXPECT_EQ(init(d.get(), other.Handle()), S_OK);  // never rebound
  EXPECT_EQ(w->boundHandle(), page->Handle());
  EXPECT_TRUE(get(d.get(), u"Scale") == Variant::i4(100));
}

TEST(Conventions, UnboundAndGoneWrappersAnswerAsMissingObjects) {
  ComPtr<IDispatch> unbound = makePage();
  EXPECT_TRUE(get(unbound.get(), u"Scale") == Variant::i4(0));
  EXPECT_TRUE(get(unbound.get(), u"Name") == Variant::bstr(u""));
  // A put without a page is dropped but reported as done.
  EXPECT_EQ(invokeByName(unbound.get(), u"Scale", DISPATCH_PROPERTYPUT, {Variant::i4(5)}), S_OK);
  Variant info = get(unbound.get(), u"Info");
  // A missing object keeps the type VT_DISPATCH with a null pointer.
  EXPECT_EQ(info.vt(), VT_DISPATCH);
  EXPECT_EQ(info.dispatchVal(), nullptr);

  auto page = std::make_unique<FakePage>();
  ComPtr<IDispatch> d = makePage();
  init(d.get(), page->Handle());
  page.reset();  // the engine object goes while the wrapper lives
  EXPECT_TRUE(get(d.get(), u"Scale") == Variant::i4(0));
  EXPECT_EQ(invokeByName(d.get(), u"Scale", DISPATCH_PROPERTYPUT, {Variant::i4(5)}), S_OK);
  // Explode leaves before it can throw when the page is gone.
  EXPECT_EQ(invokeByName(d.get(), u"Explode", DISPATCH_METHOD, {}), S_OK);
  EXPECT_EQ(get(d.get(), u"Info").dispatchVal(), nullptr);
}

TEST(Conventions, BooleansAreTheStoredByteAndStringsTheCodePage) {
  FakePage page;
  ComPtr<IDispatch> d = makePage();
  init(d.get(), page.Handle());
  EXPECT_TRUE(get(d.get(), u"Visible") == Variant::boolean(VariantBool(1)));
  // True is -1, whose low byte is 255; it is stored and read back as that number, just as the
  // initial 1 came back as 1.
  EXPECT_EQ(invokeByName(d.get(), u"Visible", DISPATCH_PROPERTYPUT, {Variant::boolean(true)}), S_OK);
  EXPECT_EQ(page.visible, 255);
  EXPECT_TRUE(get(d.get(), u"Visible") == Variant::boolean(VariantBool(255)));

  // Windows-1251 has no place for the last character, so it is stored as a question mark and the
  // original is lost to the reader.
  EXPECT_EQ(invokeByName(d.get(), u"Name", DISPATCH_PROPERTYPUT, {Variant::bstr(u"Улица 中")}), S_OK);
  EXPECT_EQ(page.name, "\xD3\xEB\xE8\xF6\xE0 ?");
  EXPECT_TRUE(get(d.get(), u"Name") == Variant::bstr(u"Улица ?"));
}

TEST(Conventions, ExceptionBecomesErrorInformationOfTheClass) {
  FakePage page;
  ComPtr<IDispatch> d = makePage();
  init(d.get(), page.Handle());
  ExcepInfo e;
  EXPECT_EQ(invokeByName(d.get(), u"Explode", DISPATCH_METHOD, {}, nullptr, &e), DISP_E_EXCEPTION);
  EXPECT_EQ(e.bstrDescription, u"Нет слоя");
  // The source names the class, while the GUID read further down is the interface's.
  EXPECT_EQ(e.bstrSource, u"TVRX.TVRPage");
  EXPECT_EQ(page.scale, 1);

  // Direct callers read it from the thread's error information.
  auto* w = static_cast<TestPage*>(static_cast<ITestPage*>(d.get()));
  EXPECT_EQ(w->Explode(), DISP_E_EXCEPTION);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(info), S_OK);
  Guid g;
  info->GetGUID(&g);
  EXPECT_TRUE(g == guids::IID_ITVRPage);
}

TEST(Conventions, ChildrenAreNewObjectsBoundThroughTheObjectMap) {
  FakePage page;
  ComPtr<IDispatch> d = makePage();
  init(d.get(), page.Handle());
  Variant a = get(d.get(), u"Info"), b = get(d.get(), u"Info");
  ASSERT_NE(a.dispatchVal(), nullptr);
  EXPECT_NE(a.dispatchVal(), b.dispatchVal());
  EXPECT_TRUE(get(a.dispatchVal(), u"Shift") == Variant::boolean(VariantBool(1)));
  EXPECT_TRUE(get(a.dispatchVal(), u"mMiddle") == Variant::boolean(VariantBool(1)));
  EXPECT_TRUE(get(b.dispatchVal(), u"mLeft") == Variant::boolean(VariantBool(0)));
}

TEST(Conventions, MakeChildReportsCreationFailures) {
  ComPtr<IDispatch> out;
  // Zero means no object, which is a success; an interface id is no creatable class; a null result
  // pointer fails even with a zero handle.
  EXPECT_EQ(makeChild(guids::CLSID_TVREventsInfo, 0, &out), S_OK);
  EXPECT_FALSE(out);
  EXPECT_EQ(makeChild(guids::IID_ITVRPage, 5, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(out);
  EXPECT_EQ(makeChild(guids::CLSID_TVRPage, 0, nullptr), E_POINTER);
}

TEST(Conventions, TypeInformationDescribesTheTable) {
  ComPtr<IDispatch> d = makePage();
  unsigned n = 0;
  EXPECT_EQ(d->GetTypeInfoCount(&n), S_OK);
  EXPECT_EQ(n, 1u);
  ComPtr<ITypeInfo> ti;
  ASSERT_EQ(d->GetTypeInfo(0, 0, ti.put()), S_OK);
  EXPECT_EQ(ti->describe().name, "ITVRPage");
  // Names match without regard to case.
  EXPECT_EQ(ti->describe().idOfName(u"scale"), 2);
  // One type description means 0 is the sole valid index.
  EXPECT_EQ(d->GetTypeInfo(1, 0, ti.put()), DISP_E_BADINDEX);
}
