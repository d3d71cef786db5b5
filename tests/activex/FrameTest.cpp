/*
 * Tests the COM server's frame at two levels. The Frame tests call the module linked into the test
 * program and check its class objects, lock count and aggregation rules. The ServerLibrary test
 * loads the built library, registers it in a private registry file and creates an object through
 * the runtime. Its steps depend on their order: register, create, release the object, unregister,
 * and then let the runtime drop the library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ActiveX/control/TVREventsInfo.h"
#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Module.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registry.h"
#include "platform/com/Runtime.h"

using namespace com;
using namespace tvrx;

TEST(Frame, ClassObjectsAreSharedAndUnknownClassesRefused) {
  ComPtr<IClassFactory> a, b;
  ASSERT_EQ(module().getClassObject(guids::CLSID_TVREventsInfo, IClassFactory::kIID, a.putVoid()), S_OK);
  ASSERT_EQ(module().getClassObject(guids::CLSID_TVREventsInfo, IID_IUnknown, b.putVoid()), S_OK);
  // Both sides are compared as IUnknown because a and b were requested under different interfaces;
  // they must still be one shared object.
  EXPECT_EQ(static_cast<IUnknown*>(a.get()), b.get());

  // A non-null start value makes the later null check meaningful: a failing call has to clear the
  // out pointer, not leave it as it was.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(module().getClassObject(guids::IID_ITVRPage, IClassFactory::kIID, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(module().getClassObject(guids::CLSID_TVREventsInfo, IClassFactory::kIID, nullptr), E_POINTER);
  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(module().getClassObject(guids::CLSID_TVREventsInfo, IID_IDispatch, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST(Frame, LockCountFollowsInstancesAndServerLocks) {
  // Counts are taken relative to base, since other objects in the process may already hold the
  // module. Only with a base of 0 can canUnloadNow be expected to answer S_OK at the end.
  const int32_t base = module().lockCount();
  ComPtr<IClassFactory> f;
  ASSERT_EQ(module().getClassObject(guids::CLSID_TVREventsInfo, IClassFactory::kIID, f.putVoid()), S_OK);
  EXPECT_EQ(module().lockCount(), base);  // the class object holds none

  ComPtr<IDispatch> obj;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IDispatch, obj.putVoid()), S_OK);
  EXPECT_EQ(module().lockCount(), base + 1);
  f->LockServer(true);
  EXPECT_EQ(module().lockCount(), base + 2);
  // Releasing the instance while the server lock remains shows the two counted separately: base +
  // 2, then base + 1, then base.
  obj.reset();
  EXPECT_EQ(module().lockCount(), base + 1);
  f->LockServer(false);
  EXPECT_EQ(module().lockCount(), base);
  if (base == 0) {
    EXPECT_EQ(module().canUnloadNow(), S_OK);
  }
}

TEST(Frame, FactoryChecksItsArguments) {
  ComPtr<IClassFactory> f;
  ASSERT_EQ(module().getClassObject(guids::CLSID_TVREventsInfo, IClassFactory::kIID, f.putVoid()), S_OK);
  EXPECT_EQ(f->CreateInstance(nullptr, IID_IDispatch, nullptr), E_POINTER);
  // outer is declared before inner and info and so is destroyed after them. That matters because
  // the aggregated object's interfaces delegate to outer, their Release included.
  ComPtr<IDispatch> outer = makeEventsInfo(0);
  void* p = reinterpret_cast<void*>(1);
  // COM allows an aggregated object to be requested only as IUnknown, so asking for IDispatch
  // together with an outer object is refused.
  EXPECT_EQ(f->CreateInstance(outer.get(), IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  // Aggregated: the inner IUnknown, whose other interfaces delegate to outer.
  ComPtr<IUnknown> inner;
  ASSERT_EQ(f->CreateInstance(outer.get(), IID_IUnknown, inner.putVoid()), S_OK);
  ComPtr<ITVREventsInfo> info;
  ASSERT_EQ(inner->QueryInterface(ITVREventsInfo::kIID, info.putVoid()), S_OK);
  EXPECT_NE(static_cast<IUnknown*>(info.get()), inner.get());
}

// The built server, loaded the way hosts load it: registered into a registry
// file of the test's own, then created through CoCreateInstance.
class ServerLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name keeps test processes that run at the same time out of
    // each other's registry file.
    dir_ = std::filesystem::temp_directory_path() / ("vt_com_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    regPath_ = (dir_ / "registry").string();
    setenv("VT_COM_REGISTRY", regPath_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VT_COM_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string regPath_;
};

TEST_F(ServerLibrary, RegistersCreatesThroughTheRegistryAndUnloads) {
  // Unregistered: nothing to create.
  ComPtr<IDispatch> obj;
  EXPECT_EQ(CoCreateInstance(guids::CLSID_TVREventsInfo, 0x15, obj), REGDB_E_CLASSNOTREG);

  // This handle keeps the library mapped until the dlclose at the end, so the function pointers
  // stay valid whatever the runtime does with its own hold on it.
  void* lib = dlopen(TVRX_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"));
  auto unreg = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, "DllUnregisterServer"));
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(lib, "DllCanUnloadNow"));
  auto getClass = reinterpret_cast<DllGetClassObjectFn>(dlsym(lib, "DllGetClassObject"));
  ASSERT_TRUE(reg && unreg && canUnload && getClass);
  // The mangled name of tvrx::module(), which the Frame tests call directly. Here it must not be
  // visible from outside the library.
  EXPECT_EQ(dlsym(lib, "_ZN4tvrx6moduleEv"), nullptr);  // only the four entry points
  ASSERT_EQ(reg(), S_OK);

  Registry r(regPath_);
  ASSERT_TRUE(r.load());
  // Both paths are made canonical before comparing, so a different spelling of the same file does
  // not fail the test.
  const std::string server = std::filesystem::canonical(TVRX_SERVER_PATH).string();
  EXPECT_EQ(std::filesystem::canonical(*r.value("CLSID\\" + toString(guids::CLSID_TVREventsInfo) + "\\InprocServer32")),
            server);
  CLSID byProgId;
  ASSERT_EQ(CLSIDFromProgID("TVRX.TVREventsInfo", byProgId), S_OK);
  EXPECT_TRUE(byProgId == guids::CLSID_TVREventsInfo);
  std::string progId;
  ASSERT_EQ(ProgIDFromCLSID(guids::CLSID_TVRPage, progId), S_OK);
  EXPECT_EQ(progId, "TVRX.TVRPage");

  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClass(guids::IID_ITVRPage, IClassFactory::kIID, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);

  // The class is registered by now, so this failure comes from the context of 0 alone.
  EXPECT_EQ(CoCreateInstance(guids::CLSID_TVREventsInfo, 0, obj), E_INVALIDARG);
  ASSERT_EQ(CoCreateInstance(guids::CLSID_TVREventsInfo, 0x15, obj), S_OK);
  ASSERT_TRUE(obj);
  EXPECT_EQ(canUnload(), S_FALSE);
  // Late binding by name against the server's type information.
  EXPECT_EQ(invokeByName(obj.get(), u"_initialize_", DISPATCH_METHOD, {Variant::i4(0x11)}), S_OK);
  Variant v;
  EXPECT_EQ(invokeByName(obj.get(), u"shift", DISPATCH_PROPERTYGET, {}, &v), S_OK);
  EXPECT_TRUE(v == Variant::boolean(VariantBool(1)));
  EXPECT_EQ(invokeByName(obj.get(), u"mRight", DISPATCH_PROPERTYGET, {}, &v), S_OK);
  EXPECT_TRUE(v == Variant::i4(1));
  // The object is what made canUnload answer S_FALSE above, so it has to go before S_OK can be
  // expected.
  obj.reset();
  EXPECT_EQ(canUnload(), S_OK);

  ASSERT_EQ(unreg(), S_OK);
  // The entry point changed the registry file, not r, so r must be loaded again before its keys
  // are checked.
  ASSERT_TRUE(r.load());
  EXPECT_FALSE(r.hasKey("CLSID\\" + toString(guids::CLSID_TVREventsInfo)));
  EXPECT_FALSE(r.hasKey("TVRX.TVREventsInfo"));
  // Unregistering removes the class and ProgID keys but leaves the type library's key in place.
  EXPECT_TRUE(r.hasKey("TypeLib\\" + toString(guids::LIBID_TVRX)));

  // Releasing the last object does not unload anything by itself: the runtime still counts the
  // server until CoFreeUnusedLibraries asks for unused ones to be dropped.
  EXPECT_EQ(loadedServerCount(), 1u);
  CoFreeUnusedLibraries();
  EXPECT_EQ(loadedServerCount(), 0u);
  dlclose(lib);
}
