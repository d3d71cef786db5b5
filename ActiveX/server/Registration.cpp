/*
 * Writes and removes the registry keys of the classes in the object map, plus those of the type
 * library. The overloads that take a registry do the work class by class; the ones without
 * arguments open the default registry file and run them inside its update with the module's own
 * path. Exceptions are turned into result codes on the way out.
 */
#include "ActiveX/server/Registration.h"

#include <exception>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Wrapper.h"

namespace tvrx {
namespace {

using com::clsidKey;

// Steps 1 and 2 of class registration: the type library from the server's
// file and the class's entry in it.
com::HRESULT loadClass(const std::string& path, const com::CLSID& clsid, const com::CoclassDesc*& out) {
  out = nullptr;
  // The path is only tested for being empty; the description itself comes from typeLibrary(), not
  // from the file.
  if (path.empty()) return com::TYPE_E_CANTLOADLIBRARY;
  out = typeLibrary().findCoclass(clsid);
  return out ? com::S_OK : com::TYPE_E_ELEMENTNOTFOUND;
}

com::HRESULT registerClass(com::Registry& reg, const ObjectEntry& e, const std::string& path) {
  const com::CoclassDesc* c = nullptr;
  com::HRESULT r = loadClass(path, e.clsid, c);
  if (com::SUCCEEDED(r)) {
    const com::TypeLibDesc& lib = typeLibrary();
    com::registerClassKeys(reg, e.clsid, e.progId, c->doc, "InprocServer32", path, lib);
    // Each class rewrites the type library keys with an empty help directory; registerServer's
    // last call supplies the real one.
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
  // Still the result of the class and type library steps; the control's extra keys do not alter
  // it.
  return r;
}

// Keeps the trailing separator: "C:\\x\\a.dll" gives "C:\\x\\", and a bare "a.dll" gives "".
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
      // A class that cannot be loaded is skipped, so an empty path removes nothing and still gives
      // S_OK.
      if (com::FAILED(loadClass(path, e.clsid, c))) continue;
      com::unregisterClassKeys(reg, e.clsid, e.progId);
    }
    return com::S_OK;
  });
}

com::HRESULT registerServer() {
  return guarded([] {
    com::Registry reg(com::Registry::defaultPath());
    // Keys written before a failing class stay, as they would in place.
    com::HRESULT r = com::S_OK;
    // A failed update outranks whatever r holds.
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
