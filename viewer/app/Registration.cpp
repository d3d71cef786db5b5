/*
 * Fills the registry from the viewer's object map and type library, and writes the entries that
 * tie ".vtd" documents to the program. The functions change only the registry object handed in, so
 * loading it before and saving it after is the caller's part.
 */
#include "viewer/app/Registration.h"

#include "platform/com/ClassRegistration.h"
#include "viewer/auto/ObjectMap.h"

namespace velmora {
namespace {

// Keeps the closing slash: "/opt/v/app" gives "/opt/v/", and a path without a slash gives an empty
// string.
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
  // The check comes before the loop, so an unknown program path leaves the registry without a
  // single new key.
  if (programPath.empty()) return com::TYPE_E_CANTLOADLIBRARY;
  const com::TypeLibDesc& lib = viewerTypeLibrary();
  for (const ViewerClass& c : viewerObjectMap())
    com::registerClassKeys(reg, c.clsid, c.progId, registeredDescription(c), "LocalServer32",
                           LocalServerCommand(programPath), lib);
  return RegisterViewerTypeLib(reg, programPath);
}

com::HRESULT UnregisterViewerServer(com::Registry& reg) {
  for (const ViewerClass& c : viewerObjectMap()) com::unregisterClassKeys(reg, c.clsid, c.progId);
  return com::S_OK;
}

com::HRESULT RegisterViewerTypeLib(com::Registry& reg, const std::string& programPath) {
  return com::registerTypeLib(reg, viewerTypeLibrary(), programPath, folderOf(programPath));
}

void WriteFileAssociation(com::Registry& reg, const std::string& programPath) {
  reg.setValue(".vtd", "", "TovVelmora");
  reg.setValue("TovVelmora\\DefaultIcon", "", programPath + ", 0");
  // Quotes stand around "%1" as well, so that a document path with blanks reaches the program as
  // one argument.
  reg.setValue("TovVelmora\\shell\\open\\command", "", "\"" + programPath + "\" \"%1\"");
}

void RemoveFileAssociation(com::Registry& reg) {
  reg.deleteTree(".vtd");
  reg.deleteTree("TovVelmora");
}

}  // namespace velmora
