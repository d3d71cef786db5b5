#pragma once
// The text a designed form keeps in its Code: which controls it holds, how
// they nest and their property values. Descriptions come from documents, so
// parsing is bounded: nesting is limited and every step consumes text.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/designed/form/FormClasses.h"
#include "viewer/designed/form/FormHex.h"

namespace forms {

using ItemList = std::vector<std::string>;
// Text for every property but Font and Items, which arrive decoded; the
// property's setter converts the text (and ignores what it cannot convert).
using PropertyValue = std::variant<std::string, FontRecord, ItemList>;

struct FormProperty {
  int index = -1;         // in the class's property list
  std::string_view name;  // as the property model spells it
  PropertyValue value;
};

// Receives the controls in text order and each property right after it was
// read, so a later value of the same property wins.
class FormBuilder {
 public:
  using Id = int;
  static constexpr Id kWindow = 0;

  virtual ~FormBuilder() = default;
  // A new control inside `parent` (kWindow or an id this builder returned).
  virtual Id CreateComponent(Id parent, FormClass cls) = 0;
  // Only properties the class has; a Font or Items value that does not decode
  // is not passed, leaving the property as it was.
  virtual void ApplyProperty(Id component, const FormProperty& property) = 0;
};

// Child blocks nested deeper than this end parsing with the component error.
inline constexpr size_t kMaxFormNesting = 64;

// "" on success, else one of the error texts below (Windows-1251). Controls
// built before an error stay built.
std::string ParseFormDescription(std::string_view code, FormBuilder& builder);

// The error texts, Windows-1251. The component and parameter errors append
// the first 32 characters of the offending text.
const std::string& ErrorNoFormKeyword();
const std::string& ErrorUnexpectedEnd();
std::string ErrorComponentFormat(std::string_view rest);
std::string ErrorUnknownKeyword(std::string_view keyword);
std::string ErrorParameters(std::string_view rest);

}  // namespace forms
