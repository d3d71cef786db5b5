#include "viewer/app/Registration.h"

#include "viewer/auto/ObjectMap.h"

namespace velmora {
namespace {

// In-process proxies for dual interfaces come from the automation marshaler.
constexpr const char* kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

std::string clsidKey(const com::CLSID& c) { return "CLSID\\" + com::toString(c); }

std::string versionText(const com::TypeLibDesc& lib) {
  return std::to_string(lib.major) + "." + std::to_string(lib.minor);
}

std::string folderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

std::string LocalServerCommand(const std::string& programPath) {
  // A path with blanks is quoted: no short form of a path exists here.
  const bool blanks = programPath.find_first_of(" \t") != std::string::npos;
  return (blanks ? "\"" + programPath + "\"" : programPath) + " /Automation";
}

com::HRESULT RegisterViewerServer(com::Registry& reg, const std::string& programPath) {
  if (programPath.empty()) return com::TYPE_E_CANTLOADLIBRARY;
  const com::TypeLibDesc& lib = viewerTypeLibrary();
  for (const ViewerClass& c : viewerObjectMap()) {
    const std::string key = clsidKey(c.clsid);
    const char* description = registeredDescription(c);
    reg.setValue(key, "", description);
    reg.setValue(key + "\\LocalServer32", "", LocalServerCommand(programPath));
    reg.setValue(key + "\\LocalServer32", "ThreadingModel", "Apartment");
    reg.setValue(c.progId, "", description);
    reg.setValue(std::string(c.progId) + "\\CLSID", "", com::toString(c.clsid));
    reg.setValue(key + "\\ProgID", "", c.progId);
    reg.setValue(key + "\\Version", "", versionText(lib));
    reg.setValue(key + "\\Typelib", "", com::toString(lib.libid));
  }
  return RegisterViewerTypeLib(reg, programPath);
}

com::HRESULT UnregisterViewerServer(com::Registry& reg) {
  for (const ViewerClass& c : viewerObjectMap()) {
    reg.deleteTree(clsidKey(c.clsid));
    reg.deleteTree(c.progId);
  }
  return com::S_OK;
}

com::HRESULT RegisterViewerTypeLib(com::Registry& reg, const std::string& programPath) {
  if (programPath.empty()) return com::TYPE_E_CANTLOADLIBRARY;
  const com::TypeLibDesc& lib = viewerTypeLibrary();
  const std::string libid = com::toString(lib.libid);
  const std::string key = "TypeLib\\" + libid + "\\" + versionText(lib);
  reg.setValue(key, "", lib.help);
  reg.setValue(key + "\\FLAGS", "", "0");
  reg.setValue(key + "\\0\\linux64", "", programPath);
  reg.setValue(key + "\\HELPDIR", "", folderOf(programPath));
  for (const com::InterfaceDesc& d : lib.interfaces) {
    const std::string ik = "Interface\\" + com::toString(d.iid);
    reg.setValue(ik, "", d.name);
    reg.setValue(ik + "\\ProxyStubClsid32", "", kAutomationProxy);
    reg.setValue(ik + "\\TypeLib", "", libid);
    reg.setValue(ik + "\\TypeLib", "Version", versionText(lib));
  }
  return com::S_OK;
}

void WriteFileAssociation(com::Registry& reg, const std::string& programPath) {
  reg.setValue(".vtd", "", "TovVelmora");
  reg.setValue("TovVelmora\\DefaultIcon", "", programPath + ", 0");
  reg.setValue("TovVelmora\\shell\\open\\command", "", "\"" + programPath + "\" \"%1\"");
}

void RemoveFileAssociation(com::Registry& reg) {
  reg.deleteTree(".vtd");
  reg.deleteTree("TovVelmora");
}

}  // namespace velmora
