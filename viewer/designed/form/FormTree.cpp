/*
 * Builds the component tree from the parser's builder calls and looks up properties in it. An id
 * is the component's position in byId_ plus one, which leaves 0 for the window; a parent id
 * outside the list puts the component at the top level.
 */
#include "viewer/designed/form/FormTree.h"

namespace forms {

const PropertyValue* FormComponent::Find(std::string_view property) const {
  const int index = PropertyIndex(cls, property);
  // Values are appended as they are applied, so the search runs backwards.
  for (auto it = properties.rbegin(); it != properties.rend(); ++it)
    if (it->index == index) return &it->value;
  return nullptr;
}

FormBuilder::Id FormTreeBuilder::CreateComponent(Id parent, FormClass cls) {
  auto c = std::make_unique<FormComponent>();
  c->cls = cls;
  // Taken before the move; the node stays where it is when the vectors of unique_ptr grow.
  FormComponent* raw = c.get();
  if (parent > 0 && static_cast<size_t>(parent) <= byId_.size())
    byId_[static_cast<size_t>(parent) - 1]->children.push_back(std::move(c));
  else
    tree_.components.push_back(std::move(c));
  byId_.push_back(raw);
  return static_cast<Id>(byId_.size());
}

void FormTreeBuilder::ApplyProperty(Id component, const FormProperty& property) {
  if (component <= 0 || static_cast<size_t>(component) > byId_.size()) return;
  FormComponent* c = byId_[static_cast<size_t>(component) - 1];
  if (property.index == PropertyIndex(c->cls, "Name")) {
    if (const auto* s = std::get_if<std::string>(&property.value)) c->name = *s;
  }
  c->properties.push_back(property);
}

std::string ParseFormTree(std::string_view code, FormTree& out) {
  FormTreeBuilder b;
  std::string err = ParseFormDescription(code, b);
  out = b.Take();
  return err;
}

}  // namespace forms
