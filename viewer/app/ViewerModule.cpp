#include "viewer/app/ViewerModule.h"

#include "platform/com/ClassObjects.h"
#include "platform/com/ComObject.h"
#include "viewer/auto/ObjectMap.h"
#include "viewer/auto/VelmoraGuids.h"
#include "viewer/blobs/TTVRABlobsImpl.h"
#include "viewer/db/TTVRAIBDataBaseImpl.h"
#include "viewer/script/ScriptForms.h"
#include "viewer/script/ScriptObjects.h"

namespace velmora {
namespace {

// Makes an instance, aggregated when outer is given (the factory has already
// refused an outer object with an interface other than IUnknown).
using InstanceCreator = com::HRESULT (*)(com::IUnknown* outer, const com::IID& iid, void** out);

struct Creator {
  com::CLSID clsid;
  InstanceCreator create;
};

// How each class of the object map is made.
constexpr Creator kCreators[] = {
    {guids::CLSID_TVRApplication, viewer::CreateApplicationObject},
    {guids::CLSID_TVRATimers, viewer::CreateTimersObject},
    {guids::CLSID_TVRADebug, viewer::CreateHostDebugObject},
    {guids::CLSID_TVRDebug, viewer::CreateDebugObject},
    {guids::CLSID_TVRAIBDataBase, CreateIBDataBase},
    {guids::CLSID_TVRAMenus, viewer::CreateMenusObject},
    {guids::CLSID_TVRAMenu, viewer::CreateMenuObject},
    {guids::CLSID_TVRAMenuItem, viewer::CreateMenuItemObject},
    {guids::CLSID_TVRAForms, viewer::CreateFormsObject},
    {guids::CLSID_TVRAForm, viewer::CreateFormObject},
    {guids::CLSID_TVRABlobs, CreateBlobs},
    {guids::CLSID_TVRABlob, CreateBlob},
};

// null: the factory answers E_NOTIMPL.
InstanceCreator creatorOf(const com::CLSID& clsid) {
  for (const Creator& c : kCreators)
    if (c.clsid == clsid) return c.create;
  return nullptr;
}

// The standard class factory of one class of the object map. Its locks count
// in the module; the factory itself does not, so registering it keeps no
// automation start alive.
class TViewerClassFactory final : public com::ComObject<TViewerClassFactory, com::IClassFactory> {
 public:
  TViewerClassFactory(com::IUnknown* outer, const ViewerClass* c) : ComObject(outer), create_(creatorOf(c->clsid)) {}

  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override {
    if (!out) return com::E_POINTER;
    *out = nullptr;
    if (outer && !(iid == com::IID_IUnknown)) return com::CLASS_E_NOAGGREGATION;
    if (!create_) return com::E_NOTIMPL;
    try {
      return create_(outer, iid, out);
    } catch (...) {
      return com::E_OUTOFMEMORY;
    }
  }

  com::HRESULT LockServer(bool lock) override {
    if (lock)
      ViewerModule().Lock();
    else
      ViewerModule().Unlock();
    return com::S_OK;
  }

 private:
  InstanceCreator create_;
};

}  // namespace

void TViewerModule::Init(bool automation) {
  mainThread_ = std::this_thread::get_id();
  automation_ = automation;
}

int32_t TViewerModule::Unlock() {
  const int32_t n = --locks_;
  if (n == 0 && automation_ && quit_) quit_();
  return n;
}

void TViewerModule::LastClientGone() {
  if (locks_.load() == 0 && automation_ && quit_) quit_();
}

com::HRESULT TViewerModule::RegisterClassObjects() {
  for (const ViewerClass& c : viewerObjectMap()) {
    com::ComPtr<com::IClassFactory> factory;
    com::HRESULT r = com::createObject<TViewerClassFactory>(nullptr, com::IClassFactory::kIID, factory.putVoid(), &c);
    if (com::FAILED(r)) return r;
    uint32_t cookie = 0;
    r = com::CoRegisterClassObject(c.clsid, factory.get(), com::CLSCTX_LOCAL_SERVER, com::REGCLS_MULTIPLEUSE, &cookie);
    if (com::FAILED(r)) return r;
    cookies_.push_back(cookie);
  }
  return com::S_OK;
}

void TViewerModule::RevokeClassObjects() {
  for (uint32_t cookie : cookies_) com::CoRevokeClassObject(cookie);
  cookies_.clear();
}

TViewerModule& ViewerModule() {
  static TViewerModule m;
  return m;
}

}  // namespace velmora
