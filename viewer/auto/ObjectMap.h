#pragma once
// The viewer's object map: its 12 automation classes in registration order,
// each with its identity (CLSID, ProgID, interfaces) and what registration and
// the type library need. The classes take their ProgIDs from here; the program
// adds how each is made.
#include <span>

#include "platform/com/TypeDesc.h"
#include "platform/com/Unknown.h"

namespace velmora {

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
};

std::span<const ViewerClass> viewerObjectMap();
const ViewerClass* findViewerClass(const com::CLSID& clsid);
// ProgID and interface name of a class, "" when it is not in the map.
const char* progIdOf(const com::CLSID& clsid);
const char* interfaceNameOf(const com::CLSID& clsid);
// The description a class is registered with.
const char* registeredDescription(const ViewerClass& c);

// The type library "Velmora", version 1.0, locale 1033.
const com::TypeLibDesc& viewerTypeLibrary();

}  // namespace velmora
