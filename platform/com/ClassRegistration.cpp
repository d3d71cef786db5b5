/*
 * Writes a server's registry entries in two independent steps, one for each class and one for the
 * type library with its interfaces. Both build their version text through the same helper, so a
 * class's version matches the library key it refers to. Removal covers the class keys alone.
 */
#include "platform/com/ClassRegistration.h"

namespace com {
namespace {

// In-process proxies for dual interfaces come from the automation marshaler.
constexpr const char* kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

}  // namespace

std::string clsidKey(const CLSID& clsid) { return "CLSID\\" + toString(clsid); }

std::string versionText(const TypeLibDesc& lib) { return std::to_string(lib.major) + "." + std::to_string(lib.minor); }

void registerClassKeys(Registry& reg, const CLSID& clsid, const std::string& progId, const std::string& description,
                       const std::string& serverKey, const std::string& server, const TypeLibDesc& lib) {
  const std::string key = clsidKey(clsid);
  reg.setValue(key, "", description);
  reg.setValue(key + "\\" + serverKey, "", server);
  reg.setValue(key + "\\" + serverKey, "ThreadingModel", "Apartment");
  reg.setValue(progId, "", description);
  reg.setValue(progId + "\\CLSID", "", toString(clsid));
  reg.setValue(key + "\\ProgID", "", progId);
  reg.setValue(key + "\\Version", "", versionText(lib));
  reg.setValue(key + "\\Typelib", "", toString(lib.libid));
}

// Everything registerClassKeys writes lies under one of these two trees, so a subkey added there
// needs no change here. The TypeLib and Interface keys stay.
void unregisterClassKeys(Registry& reg, const CLSID& clsid, const std::string& progId) {
  reg.deleteTree(clsidKey(clsid));
  reg.deleteTree(progId);
}

HRESULT registerTypeLib(Registry& reg, const TypeLibDesc& lib, const std::string& path, const std::string& helpDir) {
  // Checked before the first write, so this failure leaves the registry untouched.
  if (path.empty()) return TYPE_E_CANTLOADLIBRARY;
  const std::string libid = toString(lib.libid);
  const std::string key = "TypeLib\\" + libid + "\\" + versionText(lib);
  reg.setValue(key, "", lib.help);
  reg.setValue(key + "\\FLAGS", "", lib.hasControl ? "2" : "0");
  // Locale 1033 is filed under 0 and others under their own number: version 1.0 with lcid 1033
  // gives 1.0\0\linux64, with 1049 it gives 1.0\1049\linux64.
  reg.setValue(key + "\\" + std::to_string(lib.lcid == 1033 ? 0 : lib.lcid) + "\\linux64", "", path);
  reg.setValue(key + "\\HELPDIR", "", helpDir);
  for (const InterfaceDesc& d : lib.interfaces) {
    const std::string ik = "Interface\\" + toString(d.iid);
    reg.setValue(ik, "", d.name);
    reg.setValue(ik + "\\ProxyStubClsid32", "", kAutomationProxy);
    reg.setValue(ik + "\\TypeLib", "", libid);
    // The library's keys are split by version below the LIBID, so an interface has to record both
    // to lead back to its description.
    reg.setValue(ik + "\\TypeLib", "Version", versionText(lib));
  }
  return S_OK;
}

}  // namespace com
