#pragma once
// The viewer's entries in the class registry: its 12 classes started as a
// local server, its type library, and the document file association.
#include <string>

#include "platform/com/Registry.h"
#include "platform/com/Types.h"

namespace velmora {

// LocalServer32's value: the program's absolute path, in double quotes when it
// holds blanks, then " /Automation".
std::string LocalServerCommand(const std::string& programPath);

// Every class of the object map, in order, then the type library.
com::HRESULT RegisterViewerServer(com::Registry& reg, const std::string& programPath);
// Every class's key and ProgID key; the type library stays registered.
com::HRESULT UnregisterViewerServer(com::Registry& reg);
// The library's keys and those of its interfaces, from the program file.
com::HRESULT RegisterViewerTypeLib(com::Registry& reg, const std::string& programPath);

// ".vtd" -> "TovVelmora", its icon and open command.
void WriteFileAssociation(com::Registry& reg, const std::string& programPath);
void RemoveFileAssociation(com::Registry& reg);

}  // namespace velmora
