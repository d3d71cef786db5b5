// The viewer's class objects: registered for the local server and serving the
// program's own creations, their locks counted, and the end of an automation
// start when the last lock goes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "platform/com/Runtime.h"
#include "viewer/app/ViewerModule.h"
#include "viewer/auto/ObjectMap.h"
#include "viewer/auto/VelmoraGuids.h"
#include "viewer/blobs/TTVRABlobsImpl.h"
#include "viewer/db/TTVRAIBDataBaseImpl.h"

namespace {

using namespace com;

class Module : public ::testing::Test {
 protected:
  void TearDown() override {
    m.RevokeClassObjects();
    m.SetQuitAction(nullptr);
    m.Init(false);
  }
  velmora::TViewerModule& m = velmora::ViewerModule();
};

TEST_F(Module, ClassObjectsServeEveryClassUntilRevoked) {
  ASSERT_EQ(m.RegisterClassObjects(), S_OK);
  EXPECT_TRUE(m.ClassObjectsRegistered());
  for (const velmora::ViewerClass& c : velmora::viewerObjectMap()) {
    ComPtr<IClassFactory> f;
    EXPECT_EQ(CoGetClassObject(c.clsid, CLSCTX_LOCAL_SERVER, IClassFactory::kIID, f.putVoid()), S_OK) << c.coclass;
    ComPtr<IClassFactory> own;
    EXPECT_EQ(CoGetClassObject(c.clsid, CLSCTX_INPROC_SERVER, IClassFactory::kIID, own.putVoid()), S_OK);
    EXPECT_EQ(own.get(), f.get());
    // Aggregation asks for IUnknown only.
    ComPtr<IUnknown> u;
    EXPECT_EQ(f->CreateInstance(f.get(), IID_IDispatch, u.putVoid()), CLASS_E_NOAGGREGATION);
  }
  m.RevokeClassObjects();
  EXPECT_FALSE(m.ClassObjectsRegistered());
  // Revoked, nothing in this process answers. The registry holds no local
  // server of the class, so nothing starts one either (the suite's registry
  // may, once a test has run the program).
  QTemporaryDir empty;
  const std::string suite = std::getenv("VT_COM_REGISTRY") ? std::getenv("VT_COM_REGISTRY") : "";
  ::setenv("VT_COM_REGISTRY", empty.filePath(QStringLiteral("registry")).toStdString().c_str(), 1);
  ComPtr<IClassFactory> f;
  EXPECT_EQ(CoGetClassObject(velmora::guids::CLSID_TVRApplication, CLSCTX_LOCAL_SERVER, IClassFactory::kIID,
                             f.putVoid()),
            REGDB_E_CLASSNOTREG);
  ::setenv("VT_COM_REGISTRY", suite.c_str(), 1);
}

TEST_F(Module, TheLastClientGoingEndsAnAutomationStartThatHoldsNoLock) {
  struct Case {
    bool automation;
    int locks;
    int quits;
  } cases[] = {{true, 0, 1}, {true, 1, 0}, {false, 0, 0}};
  for (const Case& c : cases) {
    m.Init(c.automation);
    int quits = 0;
    m.SetQuitAction([&] { ++quits; });
    for (int i = 0; i < c.locks; ++i) m.Lock();
    m.LastClientGone();
    EXPECT_EQ(quits, c.quits) << c.automation << " " << c.locks;
    m.SetQuitAction(nullptr);
    for (int i = 0; i < c.locks; ++i) m.Unlock();
  }
}

TEST_F(Module, FactoryLocksCountAndTheLastEndsAnAutomationStart) {
  struct Case {
    bool automation;
    int quits;
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    m.Init(c.automation);
    int quits = 0;
    m.SetQuitAction([&] { ++quits; });
    ASSERT_EQ(m.RegisterClassObjects(), S_OK);
    ComPtr<IClassFactory> f;
    ASSERT_EQ(CoGetClassObject(velmora::guids::CLSID_TVRABlobs, CLSCTX_LOCAL_SERVER, IClassFactory::kIID,
                               f.putVoid()),
              S_OK);
    EXPECT_EQ(m.LockCount(), 0);  // registered class objects hold no lock
    f->LockServer(true);
    f->LockServer(true);
    EXPECT_EQ(m.LockCount(), 2);
    f->LockServer(false);
    EXPECT_EQ(quits, 0);
    f->LockServer(false);
    EXPECT_EQ(m.LockCount(), 0);
    EXPECT_EQ(quits, c.quits) << c.automation;
    m.RevokeClassObjects();
  }
}

}  // namespace

namespace {

// The database and blob classes are made by their class as outside programs
// make them, under the identifiers the map registers.
TEST_F(Module, DatabaseAndBlobClassesAreMadeByClass) {
  ASSERT_EQ(m.RegisterClassObjects(), S_OK);
  struct Case {
    com::CLSID clsid;
    com::IID iid;
    com::CLSID own;
    com::IID ownIid;
  } cases[] = {
      {velmora::guids::CLSID_TVRAIBDataBase, velmora::guids::IID_ITVRAIBDataBase, velmora::TTVRAIBDataBaseImpl::kCLSID,
       velmora::ITVRAIBDataBase::kIID},
      {velmora::guids::CLSID_TVRABlobs, velmora::guids::IID_ITVRABlobs, velmora::TTVRABlobsImpl::kCLSID,
       velmora::ITVRABlobs::kIID},
      {velmora::guids::CLSID_TVRABlob, velmora::guids::IID_ITVRABlob, velmora::TTVRABlobImpl::kCLSID,
       velmora::ITVRABlob::kIID},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.clsid == c.own);
    EXPECT_TRUE(c.iid == c.ownIid);
    ComPtr<IDispatch> d;
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, d.putVoid()), S_OK);
    ASSERT_TRUE(d);
    ComPtr<IUnknown> typed;
    EXPECT_EQ(d->QueryInterface(c.iid, typed.putVoid()), S_OK);
  }
  ComPtr<IDispatch> db;
  ASSERT_EQ(CoCreateInstance(velmora::guids::CLSID_TVRAIBDataBase, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             db.putVoid()),
            S_OK);
  Variant r;
  EXPECT_EQ(invokeByName(db.get(), u"SQL", DISPATCH_METHOD, {Variant::bstr(u"SELECT 1 FROM RDB$DATABASE")}, &r), S_OK);
  EXPECT_TRUE(r == Variant::boolean(VariantBool(false)));  // not connected
}

}  // namespace
