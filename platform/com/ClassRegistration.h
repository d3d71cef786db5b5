#pragma once
// The registry keys of a server's classes and type library, the same for an
// in-process server and a local one (platform/com/Registry.h).
#include <string>

#include "platform/com/Registry.h"
#include "platform/com/TypeDesc.h"

namespace com {

// "CLSID\{...}"
std::string clsidKey(const CLSID& clsid);
// "1.0"
std::string versionText(const TypeLibDesc& lib);

// The keys of one class: its CLSID key with the description, the server's
// key (serverKey, "InprocServer32" or "LocalServer32", holding server),
// its ProgID both ways, the version and the type library of lib.
void registerClassKeys(Registry& reg, const CLSID& clsid, const std::string& progId, const std::string& description,
                       const std::string& serverKey, const std::string& server, const TypeLibDesc& lib);
// Removes the class's CLSID and ProgID keys.
void unregisterClassKeys(Registry& reg, const CLSID& clsid, const std::string& progId);

// RegisterTypeLib: the LIBID's keys and those of every interface.
HRESULT registerTypeLib(Registry& reg, const TypeLibDesc& lib, const std::string& path, const std::string& helpDir);

}  // namespace com
