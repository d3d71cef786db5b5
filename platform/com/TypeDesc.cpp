/*
 * Lookups over type descriptions by linear scan, in which the first match in declaration order
 * wins. Names are compared through one per-character fold that keeps the length, so both
 * namesEqual overloads can reject on size first. A miss gives DISPID_UNKNOWN, null or false, and a
 * returned pointer refers into the description's own vectors, so it lasts only until those change.
 */
#include "platform/com/TypeDesc.h"

namespace com {

namespace {
char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);  // А..Я
  if (c == 0x0401) return 0x0451;                                           // Ё
  // These letters sit 80 below their lower-case forms, not 32: U+0406 becomes U+0456.
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);  // Ѐ..Џ
  return c;
}
}  // namespace

bool namesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool namesEqual(std::string_view ascii, std::u16string_view b) {
  if (ascii.size() != b.size()) return false;
  // The cast stops a byte above 0x7F from sign-extending; 0xC0 is then compared as U+00C0, not as
  // a code page letter.
  for (size_t i = 0; i < ascii.size(); ++i)
    if (fold(static_cast<unsigned char>(ascii[i])) != fold(b[i])) return false;
  return true;
}

unsigned MemberDesc::argCount() const {
  unsigned n = 0;
  for (const ParamDesc& p : params)
    if (!(p.flags & PARAMFLAG_FRETVAL)) ++n;
  return n;
}

DISPID InterfaceDesc::idOfName(std::u16string_view name) const {
  for (const MemberDesc& m : members)
    if (namesEqual(m.name, name)) return m.id;
  return DISPID_UNKNOWN;
}

const MemberDesc* InterfaceDesc::find(DISPID id, MemberKind kind) const {
  for (const MemberDesc& m : members)
    if (m.id == id && m.kind == kind) return &m;
  return nullptr;
}

bool InterfaceDesc::hasId(DISPID id) const {
  for (const MemberDesc& m : members)
    if (m.id == id) return true;
  return false;
}

const InterfaceDesc* TypeLibDesc::findInterface(const IID& iid) const {
  for (const InterfaceDesc& d : interfaces)
    if (d.iid == iid) return &d;
  return nullptr;
}

const CoclassDesc* TypeLibDesc::findCoclass(const CLSID& clsid) const {
  for (const CoclassDesc& c : coclasses)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

}  // namespace com
