/*
 * Names the viewer's script classes, their interfaces and their event interfaces by constants
 * fixed at compile time. CLSID marks a class, IID an interface that is called and DIID an event
 * interface that a client implements. The values differ in their first group alone, which counts
 * up from 6C1F2A40 to 6C1F2A4F in the order of the list.
 */
#pragma once
// Fixed identifiers of the viewer's script-facing classes and interfaces.
#include "platform/com/Types.h"

namespace viewer::guids {

using com::Guid;

// Clients find a class or an interface by its exact value, so an entry must keep its value once in
// use, and no two may be equal.
constexpr Guid CLSID_TVRApplication = Guid::fromString("6C1F2A40-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRApplication = Guid::fromString("6C1F2A41-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid DIID_ITVRApplicationEvents = Guid::fromString("6C1F2A42-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRATimers = Guid::fromString("6C1F2A43-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRATimers = Guid::fromString("6C1F2A44-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRADebug = Guid::fromString("6C1F2A45-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRADebug = Guid::fromString("6C1F2A46-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid DIID_ITVRADebugEvents = Guid::fromString("6C1F2A47-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRDebug = Guid::fromString("6C1F2A48-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRDebug = Guid::fromString("6C1F2A49-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAMenus = Guid::fromString("6C1F2A4A-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAMenus = Guid::fromString("6C1F2A4B-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAMenu = Guid::fromString("6C1F2A4C-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAMenu = Guid::fromString("6C1F2A4D-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAMenuItem = Guid::fromString("6C1F2A4E-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAMenuItem = Guid::fromString("6C1F2A4F-8E55-4B0B-9A3D-2F71C0D5E901");

}  // namespace viewer::guids
