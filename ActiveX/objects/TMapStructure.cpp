/*
 * Backs a small record that scripts read and write by field name through late binding. A caller
 * turns a name into a DISPID with GetIDsOfNames, then passes that number to Invoke to read or
 * replace the value. The DISPID is the field's position in two parallel vectors, which grow
 * together in addField. Nothing removes or reorders fields, so an id stays valid as long as the
 * record lives.
 */
#include "ActiveX/objects/TMapStructure.h"

#include "platform/com/TypeDesc.h"
#include "platform/text/Cp1251.h"

namespace tvrx {

com::ComPtr<TMapStructure> TMapStructure::make() {
  com::ComPtr<TMapStructure> rec;
  com::IDispatch* p = nullptr;
  // The downcast holds because createObject has just built this very class. attach takes over the
  // reference already counted, and on failure rec stays null.
  if (com::SUCCEEDED(com::createObject<TMapStructure>(nullptr, com::IID_IDispatch, reinterpret_cast<void**>(&p))))
    rec = com::ComPtr<TMapStructure>::attach(static_cast<TMapStructure*>(p));
  return rec;
}

int TMapStructure::indexOf(const std::string& name) const {
  std::u16string wanted = text::Cp1251ToUtf16(name);
  for (size_t i = 0; i < names_.size(); ++i)
    if (com::namesEqual(text::Cp1251ToUtf16(names_[i]), wanted)) return static_cast<int>(i);
  return -1;
}

void TMapStructure::addField(const std::string& name) {
  // A duplicate name keeps the existing slot and its value. With "X" present, adding "x" changes
  // nothing.
  if (indexOf(name) >= 0) return;
  names_.push_back(name);
  values_.emplace_back();
}

// The pointer goes into the vector's storage, so a later addField may invalidate it.
com::Variant* TMapStructure::field(int index) {
  if (index < 0 || static_cast<size_t>(index) >= values_.size()) return nullptr;
  return &values_[static_cast<size_t>(index)];
}

com::HRESULT TMapStructure::GetTypeInfoCount(unsigned* count) {
  if (!count) return com::E_POINTER;
  *count = 0;
  return com::S_OK;
}

com::HRESULT TMapStructure::GetTypeInfo(unsigned, com::LCID, com::ITypeInfo** out) {
  if (out) *out = nullptr;
  return com::DISP_E_BADINDEX;
}

com::HRESULT TMapStructure::GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                                          com::DISPID* ids) {
  if (!ids || !names) return com::E_POINTER;
  if (count == 0) return com::E_INVALIDARG;
  int i = indexOf(text::Utf16ToCp1251(names[0]));
  ids[0] = i >= 0 ? i : com::DISPID_UNKNOWN;
  return i >= 0 ? com::S_OK : com::DISP_E_UNKNOWNNAME;
}

com::HRESULT TMapStructure::Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t, com::DispParams* params,
                                   com::Variant* result, com::ExcepInfo*, unsigned*) {
  // The flags are not consulted: a result pointer means a read.
  com::Variant* slot = field(id);
  // Reading an id outside the fields gives integer 0, and writing one is dropped; both return
  // S_OK.
  if (result) {
    *result = slot ? *slot : com::Variant::i4(0);
    return com::S_OK;
  }
  if (slot && params && params->cArgs > 0 && params->rgvarg) {
    // A by-reference argument is stored by value; copy before releasing the
    // old value, which may be the very thing the argument refers to.
    com::Variant copy = params->rgvarg[0].deref();
    *slot = std::move(copy);
  }
  return com::S_OK;
}

}  // namespace tvrx
