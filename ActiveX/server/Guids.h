/*
 * Lists the ids by which COM finds the type library, its classes and its interfaces, each turned
 * from text to binary at compile time. A CLSID asks for an instance of a class and an IID for an
 * interface on it; the class headers republish the pair as kCLSID and kIID. The CLSIDs also serve
 * inside the library, where child passes one with a handle to have a wrapper of the right class
 * made.
 */
#pragma once
// The fixed identifiers of the control library. They never change once
// chosen: registrations, containers' saved pages and the viewer refer to them.
#include "platform/com/Types.h"

namespace tvrx::guids {

using com::Guid;

// Names the type library as a whole, not a class that can be created.
constexpr Guid LIBID_TVRX = Guid::fromString("CF920203-60F9-4178-A394-4294EDF3DF29");

// The class ids start here. They must all differ, because Module::getClassObject takes the first
// entry of the object map that matches.
constexpr Guid CLSID_TovVelmoraX = Guid::fromString("EAA38DAC-177A-42FB-8DFE-1AB75C33A0E6");
constexpr Guid CLSID_TVRDocument = Guid::fromString("C4163484-F685-45E9-9666-3879C220F135");
// Stands for a whole schema, TParams in the model. The next id is a single definition in it,
// returned by both get_Items and get_Param.
constexpr Guid CLSID_TVRParams = Guid::fromString("4BB7AE73-882C-4B71-A00C-06FD05C3DEED");
constexpr Guid CLSID_TVRParam = Guid::fromString("1015252A-A6C5-4774-ACE3-1A08D7FA428C");
constexpr Guid CLSID_TVRPages = Guid::fromString("E523982F-4330-4919-B792-44A92B76DAD0");
constexpr Guid CLSID_TVRPage = Guid::fromString("C9DBEAE3-AF67-4496-B8A3-1DE9F18331D8");
// get_Map binds this class to the page's own handle, unlike the next one, which get_Communications
// binds to the handle of the page's level list.
constexpr Guid CLSID_TVRMapLayers = Guid::fromString("103EA49B-7C8C-4D0D-A7D7-4C00083CB770");
constexpr Guid CLSID_TVRCommLayers = Guid::fromString("B7839A87-5CAA-448F-ACFF-615528F9E522");
constexpr Guid CLSID_TVRMapLayer = Guid::fromString("B0CBAB50-BCA7-4A65-BFD5-AE33FA3DB537");
constexpr Guid CLSID_TVRCommLayer = Guid::fromString("486A7E62-D6B5-49B4-AB49-37947F80B6C3");
constexpr Guid CLSID_TVRCommObject = Guid::fromString("912B049C-36FD-4FE1-9991-8BE40A0430F3");
constexpr Guid CLSID_TVRMapObject = Guid::fromString("9901DF52-196A-416B-ABD5-A2D718F9CB10");
constexpr Guid CLSID_TVRCommNode = Guid::fromString("D3BFE95D-865C-4C4F-A5B7-EE778DE233FB");
constexpr Guid CLSID_TVRMarks = Guid::fromString("5D68A53F-ED1F-4AD5-BF1E-95D01B40DBE0");
constexpr Guid CLSID_TVRMark = Guid::fromString("4F443FE0-294F-42FE-96F2-0AEC77B08958");
constexpr Guid CLSID_TVRFigure = Guid::fromString("76FBBCE8-4D25-4712-A46B-12247F80D31B");
// A page's Params returns this class, bound to what Values() gives, and so not the TVRParams class
// that serves the definitions.
constexpr Guid CLSID_TVRObjectParam = Guid::fromString("9DEC6EA8-9AF4-4B0E-B58A-BBE8A46B34EA");
constexpr Guid CLSID_TVRCommState = Guid::fromString("F0D8780E-8C6E-49A0-BF2C-CF4C5C6246A0");
constexpr Guid CLSID_TVREventsInfo = Guid::fromString("C7227EDB-5A17-420D-B73A-904F5953F0BD");

// The interface ids start here. A published one stands for a fixed order of methods, so a changed
// interface needs a new id, not a reused one.
constexpr Guid IID_ITovVelmoraX = Guid::fromString("5E3E5A6D-F8F8-4EC0-862E-7C3268A0BF96");
constexpr Guid IID_ITVRDocument = Guid::fromString("F3A25F94-6146-40F1-848C-448B0AC2CCD6");
constexpr Guid IID_ITVRParams = Guid::fromString("618B2F92-8500-4B00-8133-B55FA3614D54");
constexpr Guid IID_ITVRParam = Guid::fromString("F2DA7E30-C5B5-4853-995B-7F1C1BE8AB65");
constexpr Guid IID_ITVRPages = Guid::fromString("3CD26737-8E54-4C84-9977-576E948A364D");
constexpr Guid IID_ITVRPage = Guid::fromString("D8BA8BF0-2511-441F-8181-CF5737B487AE");
constexpr Guid IID_ITVRMapLayers = Guid::fromString("7289BBCD-1844-48C2-AEB5-1664B1B7EB16");
constexpr Guid IID_ITVRCommLayers = Guid::fromString("9B86C559-63CB-4D2A-8A6A-0B1B8B8E2BA7");
constexpr Guid IID_ITVRMapLayer = Guid::fromString("DD561E42-B646-442A-8409-57C65F0E5879");
constexpr Guid IID_ITVRCommLayer = Guid::fromString("773F9C50-FB03-4123-8AE1-98E4C86F6272");
constexpr Guid IID_ITVRCommObject = Guid::fromString("4FDB1124-E6F3-4B77-8517-0C1BE8D16615");
constexpr Guid IID_ITVRMapObject = Guid::fromString("D5647806-1AE1-4A15-9025-73D5550EAA50");
constexpr Guid IID_ITVRCommNode = Guid::fromString("F038F266-C10E-4926-BC57-3967FFEB0276");
constexpr Guid IID_ITVRMarks = Guid::fromString("E8B1CE7B-6ABF-4BC2-9A64-E10645C3F357");
constexpr Guid IID_ITVRMark = Guid::fromString("302EF5FA-D5E9-4891-BC96-65E5A60D3BBD");
constexpr Guid IID_ITVRFigure = Guid::fromString("4BD8024F-E18B-4F7F-BDA9-3104849E6541");
constexpr Guid IID_ITVRObjectParam = Guid::fromString("49BD8218-0D0D-44DB-A1B2-70E4C900FDF9");
constexpr Guid IID_ITVRCommState = Guid::fromString("0C8A617F-E2F0-49CF-B90D-61C199390BA0");
constexpr Guid IID_ITVREventsInfo = Guid::fromString("ACF0BC82-472A-45D4-8F3E-071A2C3D15BE");
// By the usual COM prefix these are dispatch interfaces, whose members are called by number
// through Invoke and not through vtable slots of their own.
constexpr Guid DIID_ITovVelmoraXEvents = Guid::fromString("475743EE-E0AE-49DC-9A72-8BDACE2D60FE");
constexpr Guid DIID_ITVRDocumentEvents = Guid::fromString("68228230-4D20-48DB-9B58-2AC5F24C3940");

}  // namespace tvrx::guids
