#pragma once
// Registration of the library's classes and type library in the class
// registry (platform/com/Registry.h).
#include <string>

#include "ActiveX/server/Module.h"
#include "platform/com/ClassRegistration.h"
#include "platform/com/Registry.h"
#include "platform/com/TypeDesc.h"

namespace tvrx {

// The type library: data in code, built once from the object map.
const com::TypeLibDesc& typeLibrary();

// DllRegisterServer / DllUnregisterServer over the registry file at
// Registry::defaultPath(), with module().path() as the server's file.
com::HRESULT registerServer();
com::HRESULT unregisterServer();

// The same over a loaded registry, for a given server path (tests).
com::HRESULT registerServer(com::Registry& reg, const std::string& serverPath);
com::HRESULT unregisterServer(com::Registry& reg, const std::string& serverPath);

// RegisterTypeLib: the LIBID's keys and those of every interface.
using com::registerTypeLib;

}  // namespace tvrx
