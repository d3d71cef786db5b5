/*
 * Compile-time GUID constants for a type library, its twelve classes, their twelve default
 * interfaces and the event interfaces of the two classes that have one. Each constant is
 * constexpr, so its text is parsed while compiling and the value can serve as a template argument
 * or in a constexpr table. Prefixes tell the kinds apart: LIBID for the library, CLSID for a
 * class, IID for the interface called on an object, DIID for the one an object calls back on.
 */
#pragma once
// The fixed identifiers of the viewer's automation server. They never change
// once chosen: registrations and clients refer to them.
#include "platform/com/Types.h"

namespace velmora::guids {

using com::Guid;

constexpr Guid LIBID_Velmora = Guid::fromString("01BF381D-EA94-44BC-899E-1F3CFAF6015F");

// Seven classes share one GUID tail and take first groups from a single run, with a class followed
// by its interface and then its events: 6C1F2A40 is the application class, 6C1F2A41 its interface,
// 6C1F2A42 its events, and 6C1F2A43 the next class.
constexpr Guid CLSID_TVRApplication = Guid::fromString("6C1F2A40-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRATimers = Guid::fromString("6C1F2A43-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRADebug = Guid::fromString("6C1F2A45-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRDebug = Guid::fromString("6C1F2A48-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAIBDataBase = Guid::fromString("247E9430-D90B-4B02-9B6F-59E47BD576C9");
constexpr Guid CLSID_TVRAMenus = Guid::fromString("6C1F2A4A-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAMenu = Guid::fromString("6C1F2A4C-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAMenuItem = Guid::fromString("6C1F2A4E-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid CLSID_TVRAForms = Guid::fromString("848D1C81-0B66-4003-B66A-10F3FAE4935C");
constexpr Guid CLSID_TVRAForm = Guid::fromString("EF3C82D8-EBD7-43C7-8496-9D8DACC1E1DD");
constexpr Guid CLSID_TVRABlobs = Guid::fromString("B1FB01D1-FA65-4E37-8D7D-DC65BBDB5671");
constexpr Guid CLSID_TVRABlob = Guid::fromString("6B217BC9-1B8D-4512-A681-E600EF68A25F");

// The shared run ends at 6C1F2A4F with the menu item interface and has no gaps, so a new
// identifier cannot be taken from inside it.
constexpr Guid IID_ITVRApplication = Guid::fromString("6C1F2A41-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRATimers = Guid::fromString("6C1F2A44-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRADebug = Guid::fromString("6C1F2A46-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRDebug = Guid::fromString("6C1F2A49-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAIBDataBase = Guid::fromString("837E2B13-0224-4351-89CD-786A96CE604E");
constexpr Guid IID_ITVRAMenus = Guid::fromString("6C1F2A4B-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAMenu = Guid::fromString("6C1F2A4D-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAMenuItem = Guid::fromString("6C1F2A4F-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid IID_ITVRAForms = Guid::fromString("EAC04856-B708-45A5-82E0-0C66CF8DF96A");
constexpr Guid IID_ITVRAForm = Guid::fromString("415086A4-F2F3-48BA-A0C7-D25DDB7B2F7C");
constexpr Guid IID_ITVRABlobs = Guid::fromString("B33A27C2-B548-4B94-A973-BA3773309D6A");
constexpr Guid IID_ITVRABlob = Guid::fromString("A4153437-F127-40A2-B390-229291D6B483");
constexpr Guid DIID_ITVRApplicationEvents = Guid::fromString("6C1F2A42-8E55-4B0B-9A3D-2F71C0D5E901");
constexpr Guid DIID_ITVRADebugEvents = Guid::fromString("6C1F2A47-8E55-4B0B-9A3D-2F71C0D5E901");

}  // namespace velmora::guids
