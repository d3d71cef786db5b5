#pragma once
// A parsed description as plain records, for the run-time form to turn into
// controls: each component with its class, name, properties in the order
// they were applied, and its children.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/designed/form/FormDescription.h"

namespace forms {

struct FormComponent {
  FormClass cls = FormClass::Label;
  std::string name;  // the last Name applied; "" when none
  std::vector<FormProperty> properties;
  std::vector<std::unique_ptr<FormComponent>> children;

  std::string_view className() const { return ClassName(cls); }
  // The last value applied to the property (letter case ignored), null when none.
  const PropertyValue* Find(std::string_view property) const;
};

struct FormTree {
  std::vector<std::unique_ptr<FormComponent>> components;  // top level, text order
};

class FormTreeBuilder final : public FormBuilder {
 public:
  Id CreateComponent(Id parent, FormClass cls) override;
  void ApplyProperty(Id component, const FormProperty& property) override;

  FormTree& tree() { return tree_; }
  FormTree Take() {
    byId_.clear();
    return std::move(tree_);
  }

 private:
  FormTree tree_;
  std::vector<FormComponent*> byId_;  // id - 1; observes tree_
};

// Parses `code` into `out`; the error text as ParseFormDescription gives it.
// On an error `out` holds the components built before it.
std::string ParseFormTree(std::string_view code, FormTree& out);

}  // namespace forms
