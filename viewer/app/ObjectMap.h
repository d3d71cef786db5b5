#pragma once
// The viewer's object map: its 12 automation classes in registration order,
// and the type library built from them.
#include <span>

#include "platform/com/TypeDesc.h"
#include "platform/com/Unknown.h"

namespace velmora {

// Makes an instance, aggregated when outer is given (the factory has already
// refused an outer object with an interface other than IUnknown).
using InstanceCreator = com::HRESULT (*)(com::IUnknown* outer, const com::IID& iid, void** out);

struct ViewerClass {
  com::CLSID clsid;
  const char* coclass;      // "TVRApplication"
  const char* progId;       // "Velmora.TVRApplication"
  const char* description;  // null: the coclass's help string
  const char* help;         // the type library's help string, "TVRApplication Object"
  const char* interfaceName;
  com::IID iid;
  com::IID sourceIid;  // null when the class fires no events
  const char* sourceName;
  InstanceCreator create;  // null: the factory answers E_NOTIMPL
};

std::span<const ViewerClass> viewerObjectMap();
const ViewerClass* findViewerClass(const com::CLSID& clsid);
// The description a class is registered with.
const char* registeredDescription(const ViewerClass& c);

// The type library "Velmora", version 1.0, locale 1033.
const com::TypeLibDesc& viewerTypeLibrary();

}  // namespace velmora
