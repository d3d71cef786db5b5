/*
 * Builds the type library description in memory from the object map and hands out one shared
 * instance. Every map entry yields a coclass and its dual interface; the two event interfaces and
 * the enums are then added by hand. Registration looks classes up in the result and writes its
 * keys from it.
 */
#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Registration.h"

namespace tvrx {
namespace {

com::InterfaceDesc eventsOfControl() {
  com::InterfaceDesc d;
  d.name = "ITovVelmoraXEvents";
  d.iid = guids::DIID_ITovVelmoraXEvents;
  d.help = "Events interface for TovVelmoraX Control";
  d.dual = false;
  // Appends to d, so the order of the calls below is the order of declaration, while the id
  // argument alone sets the DISPID.
  auto ev = [&](com::DISPID id, const char* name, std::vector<com::ParamDesc> params) {
    com::MemberDesc m;
    m.name = name;
    m.id = id;
    m.params = std::move(params);
    d.members.push_back(std::move(m));
  };
  using com::ParamDesc;
  ev(1, "OnMapMove", {ParamDesc{"Page", com::VT_DISPATCH}});
  ev(2, "OnMouseMove", {ParamDesc{"EventsInfo", com::VT_DISPATCH}, ParamDesc{"X", com::VT_I4}, ParamDesc{"Y", com::VT_I4}});
  ev(3, "OnMouseDown", {ParamDesc{"EventsInfo", com::VT_DISPATCH}, ParamDesc{"X", com::VT_I4}, ParamDesc{"Y", com::VT_I4}});
  // Declared with the line click before the object click, whatever their DISPIDs.
  ev(5, "OnCommObjectClick", {ParamDesc{"EventsInfo", com::VT_DISPATCH}, ParamDesc{"CommObject", com::VT_DISPATCH}});
  ev(4, "OnMapObjectClick", {ParamDesc{"EventsInfo", com::VT_DISPATCH}, ParamDesc{"MapObject", com::VT_DISPATCH}});
  return d;
}

com::TypeLibDesc build() {
  com::TypeLibDesc lib;
  lib.name = "TVRX";
  lib.libid = guids::LIBID_TVRX;
  lib.major = 1;
  lib.minor = 0;
  lib.lcid = 1033;
  lib.help = "TVRX Library";
  lib.hasControl = true;
  for (const ObjectEntry& e : objectMap()) {
    com::CoclassDesc c;
    c.name = e.coclass;
    c.clsid = e.clsid;
    c.doc = e.description;
    c.defaultInterface = e.iid;
    c.sourceInterface = e.sourceIid;
    c.control = e.control;
    c.creatable = true;
    lib.coclasses.push_back(std::move(c));

    // A class without a description still has its interface, without members.
    com::InterfaceDesc d;
    if (e.describe) d = e.describe();
    // These fields are set after describe(), whose assignment replaces the whole of d; the object
    // map therefore has the last word on name and IID.
    d.name = e.interfaceName;
    d.iid = e.iid;
    d.help = std::string("Dispatch interface for ") + e.description;
    d.dual = true;
    lib.interfaces.push_back(std::move(d));
  }
  // The event interfaces follow the 19 from the map, at indexes 19 and 20, so a coclass and its
  // default interface share an index.
  lib.interfaces.push_back(eventsOfControl());
  com::InterfaceDesc docEvents;
  docEvents.name = "ITVRDocumentEvents";
  docEvents.iid = guids::DIID_ITVRDocumentEvents;
  docEvents.help = "Events interface for TVRDocument Object";
  docEvents.dual = false;
  lib.interfaces.push_back(std::move(docEvents));
  lib.enums.push_back({"TxMouseButton", {{"mbLeft", 0}, {"mbRight", 1}, {"mbMiddle", 2}}});
  lib.enums.push_back({"FigureType",
                       {{"ftLine", 1}, {"ftRectangle", 2}, {"ftEllipce", 3}, {"ftTetragon", 4}, {"ftTriangle", 5},
                        {"ftSector", 6}}});
  return lib;
}

}  // namespace

const com::TypeLibDesc& typeLibrary() {
  // Built on the first call, with initialization guarded by the language against concurrent
  // callers; the reference stays valid until program exit.
  static const com::TypeLibDesc lib = build();
  return lib;
}

}  // namespace tvrx
