/*
 * Compile-time GUID constants that tie the automation server's tables together. The object map in
 * ObjectMap.cpp joins each class to its interfaces through them, and ViewerModule.cpp uses the
 * same class values to find the function that makes an instance. Both compare or copy the values
 * only, so the order of the declarations has no effect.
 */
#pragma once
// The fixed identifiers of the viewer's automation server. They never change
// once chosen: registrations and clients refer to them.
#include "platform/com/Types.h"

namespace velmora::guids {

using com::Guid;

// buildLibrary pairs this with version 1.0 and locale 1033; COM identifies a registered type
// library by its GUID together with version and locale.
constexpr Guid LIBID_Velmora = Guid::fromString("01BF381D-EA94-44BC-899E-1F3CFAF6015F");

// A class needs a row under its CLSID in two tables. With a row in the object map but none among
// the creators, its class object still registers, but CreateInstance answers E_NOTIMPL.
constexpr Guid CLSID_TVRApplication = Guid::fromString("864CC722-7DF2-4755-9858-9169DD2AF676");
constexpr Guid CLSID_TVRATimers = Guid::fromString("FE185497-2D8B-4828-98D0-CA06DDB8F06A");
constexpr Guid CLSID_TVRADebug = Guid::fromString("6E63E788-9A9E-487B-BD2C-1B8A8DBBA741");
constexpr Guid CLSID_TVRDebug = Guid::fromString("F5F29E2D-D60E-4A9A-AA2D-9BFF2973EEE3");
constexpr Guid CLSID_TVRAIBDataBase = Guid::fromString("247E9430-D90B-4B02-9B6F-59E47BD576C9");
constexpr Guid CLSID_TVRAMenus = Guid::fromString("3CB20897-773F-4467-AFBE-6738352A9F61");
constexpr Guid CLSID_TVRAMenu = Guid::fromString("3BDCEB86-5515-42CB-90A6-AFEEB1AA8690");
constexpr Guid CLSID_TVRAMenuItem = Guid::fromString("89445CC8-9AA2-4632-80FD-41E8495F1502");
constexpr Guid CLSID_TVRAForms = Guid::fromString("848D1C81-0B66-4003-B66A-10F3FAE4935C");
constexpr Guid CLSID_TVRAForm = Guid::fromString("EF3C82D8-EBD7-43C7-8496-9D8DACC1E1DD");
constexpr Guid CLSID_TVRABlobs = Guid::fromString("B1FB01D1-FA65-4E37-8D7D-DC65BBDB5671");
constexpr Guid CLSID_TVRABlob = Guid::fromString("6B217BC9-1B8D-4512-A681-E600EF68A25F");

// These values share no pattern with the class identifiers, so the pairing of a class with its
// interface exists only in the object map's rows.
constexpr Guid IID_ITVRApplication = Guid::fromString("E750B5EB-7D35-4D33-99D6-272EB71FA372");
constexpr Guid IID_ITVRATimers = Guid::fromString("C017BACD-2AF6-4CDE-AA13-65A7019DEDB9");
constexpr Guid IID_ITVRADebug = Guid::fromString("B65100FD-CEDA-430A-87D0-C6E907A9A157");
constexpr Guid IID_ITVRDebug = Guid::fromString("B2E30888-6E82-4799-80D0-6F20FB3EFF45");
constexpr Guid IID_ITVRAIBDataBase = Guid::fromString("837E2B13-0224-4351-89CD-786A96CE604E");
constexpr Guid IID_ITVRAMenus = Guid::fromString("936FB44C-9547-4BD3-8CFB-9883D8D9CA94");
constexpr Guid IID_ITVRAMenu = Guid::fromString("745A405A-EB8D-46F6-AF0C-FDE931514FE4");
constexpr Guid IID_ITVRAMenuItem = Guid::fromString("CB6B1AB1-932B-4D59-9B81-BBC06AC96AC9");
constexpr Guid IID_ITVRAForms = Guid::fromString("EAC04856-B708-45A5-82E0-0C66CF8DF96A");
constexpr Guid IID_ITVRAForm = Guid::fromString("415086A4-F2F3-48BA-A0C7-D25DDB7B2F7C");
constexpr Guid IID_ITVRABlobs = Guid::fromString("B33A27C2-B548-4B94-A973-BA3773309D6A");
constexpr Guid IID_ITVRABlob = Guid::fromString("A4153437-F127-40A2-B390-229291D6B483");
// Just the application and the TVRADebug class have events; the other rows of the object map leave
// the source IID all zero.
constexpr Guid DIID_ITVRApplicationEvents = Guid::fromString("7A6A4C62-2CE1-4813-883E-C26E2B80E9E5");
constexpr Guid DIID_ITVRADebugEvents = Guid::fromString("9FF5ABD5-0CC0-4418-8A32-752402E0653C");

}  // namespace velmora::guids
