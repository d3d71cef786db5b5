// The class-object table: registration, the contexts an entry serves, single
// use, revoking, and CoGetClassObject asking it before the registry.
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/ClassObjects.h"
#include "platform/com/ComObject.h"
#include "platform/com/Runtime.h"

namespace {

using namespace com;

// Drives the class-object table through its public calls: CoRegisterClassObject puts a factory in,
// CoGetClassObject and CoCreateInstance find it by class id and context, and CoRevokeClassObject
// takes it out by cookie. The factory creates no objects; it counts the requests that reach it.
// The fixture initialises COM on the test's own thread before each test, which registration needs.
// The tests share one class id, so each ends with its entries revoked or used up and leaves none
// to answer in the next.
constexpr CLSID kClass = Guid::fromString("1B2C3D4E-0000-4000-8000-00000000A001");

class Factory final : public ComObject<Factory, IClassFactory> {
 public:
  explicit Factory(IUnknown* outer) : ComObject(outer) {}
  HRESULT CreateInstance(IUnknown*, const IID&, void** out) override {
    *out = nullptr;
    ++made;
    // An unusual failure code on purpose: when a caller of CoCreateInstance sees it, the request
    // reached this factory.
    return E_NOTIMPL;
  }
  HRESULT LockServer(bool) override { return S_OK; }
  int made = 0;
};

ComPtr<IClassFactory> makeFactory() {
  ComPtr<IClassFactory> f;
  createObject<Factory>(nullptr, IClassFactory::kIID, f.putVoid());
  return f;
}

class ClassObjects : public ::testing::Test {
 protected:
  void SetUp() override { CoInitialize(); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ClassObjects, RegisteredObjectServesCoGetClassObjectAndGoesWhenRevoked) {
  ComPtr<IClassFactory> f = makeFactory();
  uint32_t cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(f->AddRef(), 3u);  // ours, the table's, this one
  // Gives the probing count back, otherwise the check for 2 after the revoke would see 3.
  f->Release();

  // Multiple use from a local server also serves this process's own creations.
  for (uint32_t context : {CLSCTX_LOCAL_SERVER, CLSCTX_INPROC_SERVER, 0x15u}) {
    // Lives for one pass only, so its reference is gone before the counts are compared at the end.
    ComPtr<IClassFactory> got;
    EXPECT_EQ(CoGetClassObject(kClass, context, IClassFactory::kIID, got.putVoid()), S_OK) << context;
    EXPECT_EQ(got.get(), f.get());
  }
  ComPtr<IDispatch> obj;
  // The factory's own E_NOTIMPL comes back, and a count of exactly 1 shows that the three lookups
  // above created nothing.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, obj.putVoid()), E_NOTIMPL);
  EXPECT_EQ(static_cast<Factory*>(f.get())->made, 1);

  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // A cookie is good for one revoke; the second finds no entry.
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  ComPtr<IClassFactory> gone;
  EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_LOCAL_SERVER, IClassFactory::kIID, gone.putVoid()), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(f->AddRef(), 2u);  // the table let go
  f->Release();
}

TEST_F(ClassObjects, ContextsAndUseFollowTheFlags) {
  ComPtr<IClassFactory> f = makeFactory();
  uint32_t separate = 0, single = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTI_SEPARATE, &separate), S_OK);
  ComPtr<IClassFactory> got;
  // Separate use serves only the context given.
  EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_INPROC_SERVER, IClassFactory::kIID, got.putVoid()), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoRevokeClassObject(separate), S_OK);

  // The first entry is already revoked, so only this single-use one can answer the lookups that
  // follow.
  ASSERT_EQ(CoRegisterClassObject(kClass, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &single), S_OK);
  EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_LOCAL_SERVER, IClassFactory::kIID, got.putVoid()), S_OK);
  EXPECT_EQ(CoGetClassObject(kClass, CLSCTX_LOCAL_SERVER, IClassFactory::kIID, got.putVoid()), REGDB_E_CLASSNOTREG);
  // The first lookup used the entry up, so its cookie is dead as well and there is nothing left to
  // revoke.
  EXPECT_EQ(CoRevokeClassObject(single), CO_E_OBJNOTREG);
}

TEST_F(ClassObjects, RefusesBadArgumentsAndOtherThreads) {
  ComPtr<IClassFactory> f = makeFactory();
  // Starts at a value other than zero, so the check below proves that a refused registration
  // clears the cookie.
  uint32_t cookie = 7;
  EXPECT_EQ(CoRegisterClassObject(kClass, nullptr, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(CoRegisterClassObject(kClass, f.get(), 0, REGCLS_MULTIPLEUSE, &cookie), E_INVALIDARG);
  EXPECT_EQ(CoRegisterClassObject(kClass, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, nullptr), E_POINTER);

  HRESULT uninitialised = S_OK;
  // The new thread never calls CoInitialize, and the fixture's call does not count for it. The
  // join comes before the result is read, so the captured locals are neither raced on nor
  // outlived.
  std::thread([&] {
    uint32_t c = 0;
    uninitialised = CoRegisterClassObject(kClass, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &c);
  }).join();
  EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);

  ASSERT_EQ(CoRegisterClassObject(kClass, f.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  HRESULT foreign = S_OK;
  // The cookie is valid but belongs to the thread that registered it. The revoke that succeeds
  // afterwards shows that the refused one left the entry in place.
  std::thread([&] { foreign = CoRevokeClassObject(cookie); }).join();
  EXPECT_EQ(foreign, CO_E_OBJNOTREG);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

}  // namespace
