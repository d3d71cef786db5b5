#pragma once
// The class-object table: class objects a program registers for others and
// for itself to create from. CoGetClassObject asks it before the registry.
// Every entry belongs to the apartment (thread) that registered it; a later
// transport serves CLSCTX_LOCAL_SERVER requests of other processes from the
// same table through lookupClassObject.
#include <cstdint>

#include "platform/com/Unknown.h"

namespace com {

// How a registered class object may be used.
constexpr uint32_t REGCLS_SINGLEUSE = 0;     // one activation, then it leaves the table
constexpr uint32_t REGCLS_MULTIPLEUSE = 1;   // any number; with LOCAL_SERVER it also serves in-process
constexpr uint32_t REGCLS_MULTI_SEPARATE = 2;  // any number, only in the contexts given

constexpr HRESULT CO_E_OBJNOTREG = hr(0x800401FB);
constexpr HRESULT CO_E_NOTINITIALIZED = hr(0x800401F0);

// Keeps a reference to `object` until revoked; `cookie` gets a number that is
// never 0 and never reused. CO_E_NOTINITIALIZED when the calling thread has
// not called CoInitialize; E_INVALIDARG for a null object or a context of 0.
HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, uint32_t context, uint32_t flags,
                              uint32_t* cookie);
// Removes the entry and releases its object; CO_E_OBJNOTREG for an unknown
// cookie or one registered by another thread.
HRESULT CoRevokeClassObject(uint32_t cookie);

// The registered class object of clsid for a request in `context`, asked for
// iid. REGDB_E_CLASSNOTREG when no entry serves that context.
HRESULT lookupClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** out);

// Whether CoInitialize is in force on the calling thread.
bool isComInitialized();

}  // namespace com
