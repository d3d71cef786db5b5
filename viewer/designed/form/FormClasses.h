#pragma once
// The ten designed control classes, their description keywords and their
// property lists, as the property model names them.
#include <optional>
#include <string_view>

namespace forms {

enum class FormClass {
  Label,
  Button,
  ComboBox,
  GroupBox,
  CheckBox,
  RadioButton,
  Edit,
  Memo,
  ListBox,
  ActiveX,
};
inline constexpr int kFormClassCount = 10;

// How a property's value is written in a description and read by its setter.
enum class PropertyKind {
  Align,      // by name
  Boolean,    // false only for the exact text "false"
  Integer,
  Text,       // Name, Caption, Text
  Font,       // hexadecimal font record
  Items,      // hexadecimal text of the list, one item per line
  Guid,       // class id in braces
  Interface,  // read only
  OnClick,    // name of a script function
};

struct PropertyInfo {
  std::string_view name;
  PropertyKind kind;
};

// The keyword of a description ("TZDLABEL"), compared exactly.
std::optional<FormClass> ClassFromKeyword(std::string_view keyword);
std::string_view ClassKeyword(FormClass cls);
// The control's class name ("TZDLabel").
std::string_view ClassName(FormClass cls);

// Eight common properties, the class's own, then "onClick".
int PropertyCount(FormClass cls);
// Null outside 0 .. PropertyCount - 1.
const PropertyInfo* Property(FormClass cls, int index);
// Letter case ignored; -1 when the class has no such property.
int PropertyIndex(FormClass cls, std::string_view name);

}  // namespace forms
