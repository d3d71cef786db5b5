/*
 * One constant table describes the twelve automation classes, and everything else here is derived
 * from it: the lookups by CLSID, the registration text and the type library description. A new or
 * changed row therefore reaches all of them together. The table has static storage, so the spans,
 * row pointers and strings handed out stay valid while the program runs.
 */
#include "viewer/auto/ObjectMap.h"

#include <array>

#include "viewer/auto/VelmoraGuids.h"

namespace velmora {
namespace {

using namespace guids;

// In registration order.
const std::array<ViewerClass, 12> kClasses = {{
    {CLSID_TVRApplication, "TVRApplication", "Velmora.TVRApplication", nullptr, "TVRApplication Object",
     "ITVRApplication", IID_ITVRApplication, DIID_ITVRApplicationEvents, "ITVRApplicationEvents"},
    {CLSID_TVRATimers, "TVRATimers", "Velmora.TVRATimers", nullptr, "TVRATimers Object", "ITVRATimers",
     IID_ITVRATimers, {}, nullptr},
    {CLSID_TVRADebug, "TVRADebug", "Velmora.TVRADebug", "TVR Application debugging interface", "TVRADebug Object",
     "ITVRADebug", IID_ITVRADebug, DIID_ITVRADebugEvents, "ITVRADebugEvents"},
    {CLSID_TVRDebug, "TVRDebug", "Velmora.TVRDebug", nullptr, "TVRDebug Object", "ITVRDebug", IID_ITVRDebug, {},
     nullptr},
    {CLSID_TVRAIBDataBase, "TVRAIBDataBase", "Velmora.TVRAIBDataBase", nullptr, "TVRAIBDataBase Object",
     "ITVRAIBDataBase", IID_ITVRAIBDataBase, {}, nullptr},
    {CLSID_TVRAMenus, "TVRAMenus", "Velmora.TVRAMenus", nullptr, "TVRAMenus Object", "ITVRAMenus", IID_ITVRAMenus,
     {}, nullptr},
    {CLSID_TVRAMenu, "TVRAMenu", "Velmora.TVRAMenu", nullptr, "TVRAMenu Object", "ITVRAMenu", IID_ITVRAMenu, {},
     nullptr},
    {CLSID_TVRAMenuItem, "TVRAMenuItem", "Velmora.TVRAMenuItem", nullptr, "TVRAMenuItem Object", "ITVRAMenuItem",
     IID_ITVRAMenuItem, {}, nullptr},
    {CLSID_TVRAForms, "TVRAForms", "Velmora.TVRAForms", nullptr, "TVRForms Object", "ITVRAForms", IID_ITVRAForms, {},
     nullptr},
    {CLSID_TVRAForm, "TVRAForm", "Velmora.TVRAForm", nullptr, "TVRForm Object", "ITVRAForm", IID_ITVRAForm, {},
     nullptr},
    {CLSID_TVRABlobs, "TVRABlobs", "Velmora.TVRABlobs", nullptr, "TVRABlobs Object", "ITVRABlobs", IID_ITVRABlobs,
     {}, nullptr},
    {CLSID_TVRABlob, "TVRABlob", "Velmora.TVRABlob", nullptr, "TVRABlob Object", "ITVRABlob", IID_ITVRABlob, {},
     nullptr},
}};

// Walks the table once and gives each class an interface and a coclass, plus an events interface
// where it has one. Twelve rows, two of them with events, yield 14 interfaces and 12 coclasses.
com::TypeLibDesc buildLibrary() {
  com::TypeLibDesc lib;
  lib.name = "Velmora";
  lib.libid = LIBID_Velmora;
  lib.major = 1;
  lib.minor = 0;
  lib.lcid = 1033;
  lib.help = "Velmora Library";
  for (const ViewerClass& c : kClasses) {
    com::InterfaceDesc d;
    d.name = c.interfaceName;
    d.iid = c.iid;
    d.help = std::string("Dispatch interface for ") + c.help;
    lib.interfaces.push_back(std::move(d));
    // The source name decides whether a class has events; a row with a name must also carry the
    // source IID, since both are copied.
    if (c.sourceName) {
      com::InterfaceDesc e;
      e.name = c.sourceName;
      e.iid = c.sourceIid;
      e.help = std::string("Events interface for ") + c.help;
      // Event sinks are reached through IDispatch::Invoke alone, so this interface is not dual.
      e.dual = false;
      lib.interfaces.push_back(std::move(e));
    }
    com::CoclassDesc k;
    k.name = c.coclass;
    k.clsid = c.clsid;
    k.doc = c.help;
    // The coclass refers to its interfaces by IID, not by position in the list; without events the
    // source IID stays all zero.
    k.defaultInterface = c.iid;
    k.sourceInterface = c.sourceIid;
    lib.coclasses.push_back(std::move(k));
  }
  return lib;
}

}  // namespace

std::span<const ViewerClass> viewerObjectMap() { return kClasses; }

// Null for an unknown CLSID, which the two name lookups below turn into an empty string, so their
// callers get no null pointer.
const ViewerClass* findViewerClass(const com::CLSID& clsid) {
  for (const ViewerClass& c : kClasses)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

const char* progIdOf(const com::CLSID& clsid) {
  const ViewerClass* c = findViewerClass(clsid);
  return c ? c->progId : "";
}

const char* interfaceNameOf(const com::CLSID& clsid) {
  const ViewerClass* c = findViewerClass(clsid);
  return c ? c->interfaceName : "";
}

// TVRADebug has its own text and registers as "TVR Application debugging interface"; TVRATimers
// has none and falls back to "TVRATimers Object".
const char* registeredDescription(const ViewerClass& c) { return c.description ? c.description : c.help; }

const com::TypeLibDesc& viewerTypeLibrary() {
  // Built on the first call and shared afterwards; initialization of a local static is
  // thread-safe.
  static const com::TypeLibDesc lib = buildLibrary();
  return lib;
}

}  // namespace velmora
