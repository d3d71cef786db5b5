#include "ActiveX/server/Registration.h"

#include <exception>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Wrapper.h"

namespace tvrx {
namespace {

// Registers in-process proxies for dual interfaces by the automation marshaler.
constexpr const char* kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

std::string clsidKey(const com::CLSID& c) { return "CLSID\\" + com::toString(c); }

std::string versionText(const com::TypeLibDesc& lib) {
  return std::to_string(lib.major) + "." + std::to_string(lib.minor);
}

// Steps 1 and 2 of class registration: the type library from the server's
// file and the class's entry in it.
com::HRESULT loadClass(const std::string& path, const com::CLSID& clsid, const com::CoclassDesc*& out) {
  out = nullptr;
  if (path.empty()) return com::TYPE_E_CANTLOADLIBRARY;
  out = typeLibrary().findCoclass(clsid);
  return out ? com::S_OK : com::TYPE_E_ELEMENTNOTFOUND;
}

com::HRESULT registerClass(com::Registry& reg, const ObjectEntry& e, const std::string& path) {
  const com::CoclassDesc* c = nullptr;
  com::HRESULT r = loadClass(path, e.clsid, c);
  if (com::SUCCEEDED(r)) {
    const com::TypeLibDesc& lib = typeLibrary();
    const std::string key = clsidKey(e.clsid);
    reg.setValue(key, "", c->doc);
    reg.setValue(key + "\\InprocServer32", "", path);
    reg.setValue(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    reg.setValue(e.progId, "", c->doc);
    reg.setValue(std::string(e.progId) + "\\CLSID", "", com::toString(e.clsid));
    reg.setValue(key + "\\ProgID", "", e.progId);
    reg.setValue(key + "\\Version", "", versionText(lib));
    reg.setValue(key + "\\Typelib", "", com::toString(lib.libid));
    r = registerTypeLib(reg, lib, path, std::string());
  }
  if (e.control) {
    // The control's keys are written whatever the steps above gave.
    const std::string key = clsidKey(e.clsid);
    reg.setValue(key + "\\MiscStatus", "", "0");
    reg.setValue(key + "\\MiscStatus\\1", "", std::to_string(0x20191));
    reg.setValue(key + "\\ToolboxBitmap32", "", path + ",1");
    reg.setValue(key + "\\Control", "", "");
    reg.setValue(key + "\\Verb", "", "");
    reg.setValue(key + "\\Verb\\0", "", "Properties,0,2");
  }
  return r;
}

std::string helpDirOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

template <class F>
com::HRESULT guarded(F&& f) {
  try {
    return f();
  } catch (const std::exception& x) {
    return raiseError(x.what(), guids::CLSID_TovVelmoraX, com::IID{});
  } catch (...) {
    return raiseError(std::string(), guids::CLSID_TovVelmoraX, com::IID{});
  }
}

}  // namespace

com::HRESULT registerTypeLib(com::Registry& reg, const com::TypeLibDesc& lib, const std::string& path,
                             const std::string& helpDir) {
  if (path.empty()) return com::TYPE_E_CANTLOADLIBRARY;
  const std::string libid = com::toString(lib.libid);
  const std::string key = "TypeLib\\" + libid + "\\" + versionText(lib);
  reg.setValue(key, "", lib.help);
  reg.setValue(key + "\\FLAGS", "", lib.hasControl ? "2" : "0");
  reg.setValue(key + "\\" + std::to_string(lib.lcid == 1033 ? 0 : lib.lcid) + "\\linux64", "", path);
  reg.setValue(key + "\\HELPDIR", "", helpDir);
  for (const com::InterfaceDesc& d : lib.interfaces) {
    const std::string ik = "Interface\\" + com::toString(d.iid);
    reg.setValue(ik, "", d.name);
    reg.setValue(ik + "\\ProxyStubClsid32", "", kAutomationProxy);
    reg.setValue(ik + "\\TypeLib", "", libid);
    reg.setValue(ik + "\\TypeLib", "Version", versionText(lib));
  }
  return com::S_OK;
}

com::HRESULT registerServer(com::Registry& reg, const std::string& path) {
  return guarded([&] {
    for (const ObjectEntry& e : objectMap()) {
      com::HRESULT r = registerClass(reg, e, path);
      if (com::FAILED(r)) return r;
    }
    return registerTypeLib(reg, typeLibrary(), path, helpDirOf(path));
  });
}

com::HRESULT unregisterServer(com::Registry& reg, const std::string& path) {
  return guarded([&] {
    for (const ObjectEntry& e : objectMap()) {
      const com::CoclassDesc* c = nullptr;
      if (com::FAILED(loadClass(path, e.clsid, c))) continue;
      reg.deleteTree(clsidKey(e.clsid));
      reg.deleteTree(e.progId);
    }
    return com::S_OK;
  });
}

com::HRESULT registerServer() {
  return guarded([] {
    com::Registry reg(com::Registry::defaultPath());
    // Keys written before a failing class stay, as they would in place.
    com::HRESULT r = com::S_OK;
    if (!reg.update([&](com::Registry& g) { r = registerServer(g, module().path()); })) return com::REGDB_E_WRITEREGDB;
    return r;
  });
}

com::HRESULT unregisterServer() {
  return guarded([] {
    com::Registry reg(com::Registry::defaultPath());
    reg.update([](com::Registry& g) { unregisterServer(g, module().path()); });
    return com::S_OK;
  });
}

}  // namespace tvrx
