#pragma once
// Type descriptions: what a type library says about interfaces and classes.
// The library is data in code; dispatch tables produce the interface entries,
// and late binding answers from them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Types.h"
#include "platform/com/Variant.h"

namespace com {

enum class MemberKind : uint8_t { Method = 1, PropGet = 2, PropPut = 4 };

constexpr uint8_t PARAMFLAG_FIN = 0x1;
constexpr uint8_t PARAMFLAG_FOUT = 0x2;
constexpr uint8_t PARAMFLAG_FRETVAL = 0x8;

struct ParamDesc {
  std::string name;
  uint16_t type = VT_EMPTY;  // VarType, VT_VARIANT | VT_BYREF for [in, out] variants
  uint8_t flags = PARAMFLAG_FIN;
};

struct MemberDesc {
  std::string name;
  DISPID id = DISPID_UNKNOWN;
  MemberKind kind = MemberKind::Method;
  std::vector<ParamDesc> params;  // including the retval, which is last
  bool hidden = false;
  // Parameters the caller passes: all but the retval.
  unsigned argCount() const;
};

struct InterfaceDesc {
  std::string name;
  IID iid;
  std::string help;
  bool dual = true;  // false: dispatch-only (event interfaces)
  std::vector<MemberDesc> members;

  // Case-insensitive (ASCII and Cyrillic of the code page) name lookup.
  DISPID idOfName(std::u16string_view name) const;
  const MemberDesc* find(DISPID id, MemberKind kind) const;
  bool hasId(DISPID id) const;
};

struct CoclassDesc {
  std::string name;
  CLSID clsid;
  std::string doc;
  IID defaultInterface;
  IID sourceInterface;  // null when the class fires no events
  bool control = false;
  bool creatable = true;
};

struct EnumDesc {
  std::string name;
  std::vector<std::pair<std::string, int32_t>> values;
};

struct TypeLibDesc {
  std::string name;
  Guid libid;
  uint16_t major = 1;
  uint16_t minor = 0;
  LCID lcid = 1033;
  std::string help;
  bool hasControl = false;
  std::vector<InterfaceDesc> interfaces;
  std::vector<CoclassDesc> coclasses;
  std::vector<EnumDesc> enums;

  const InterfaceDesc* findInterface(const IID& iid) const;
  const CoclassDesc* findCoclass(const CLSID& clsid) const;
};

// Case-insensitive comparison used by name lookups: ASCII letters and the
// Cyrillic block fold to lower case.
bool namesEqual(std::u16string_view a, std::u16string_view b);
bool namesEqual(std::string_view asciiOr8bit, std::u16string_view b);

}  // namespace com
