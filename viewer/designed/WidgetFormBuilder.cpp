/*
 * Receives the parser's component and property calls and turns them into widgets under one form
 * widget. Ids tie the two together: CreateComponent appends a control and returns its one-based
 * position, and ApplyProperty uses that id to reach the control's property model. The name search
 * walks the finished widget tree instead and needs no builder.
 */
#include "viewer/designed/WidgetFormBuilder.h"

namespace forms {

FormBuilder::Id WidgetFormBuilder::CreateComponent(Id parent, FormClass cls) {
  QWidget* into = form_;
  if (parent != kWindow && parent >= 1 && static_cast<size_t>(parent) <= controls_.size())
    into = controls_[static_cast<size_t>(parent - 1)];
  // A deleted parent control leaves a null QPointer, so the new control lands on the form. With
  // the form gone too the id is -1, which ApplyProperty ignores.
  if (!into) into = form_;
  if (!into) return -1;
  QWidget* w = CreateDesignedControl(cls, into);
  TTovDesignLib::Of(w)->SetClickHandler(onClick_);
  w->show();  // shown with its parent; Visible = false hides it
  controls_.emplace_back(w);
  return static_cast<Id>(controls_.size());
}

void WidgetFormBuilder::ApplyProperty(Id component, const FormProperty& property) {
  if (component < 1 || static_cast<size_t>(component) > controls_.size()) return;
  QWidget* w = controls_[static_cast<size_t>(component - 1)];
  TTovDesignLib* m = w ? TTovDesignLib::Of(w) : nullptr;
  if (!m) return;
  if (const auto* s = std::get_if<std::string>(&property.value)) {
    m->SetProperty(property.name, *s);
  } else if (const auto* f = std::get_if<FontRecord>(&property.value)) {
    m->ApplyFont(*f);
  } else if (const auto* items = std::get_if<ItemList>(&property.value)) {
    if (m->HasItems()) m->SetItems(*items);
  }
}

std::string BuildDesignedForm(std::string_view code, QWidget* form, WidgetFormBuilder::ClickHandler onClick,
                              std::vector<QPointer<QWidget>>* controls) {
  WidgetFormBuilder builder(form, std::move(onClick));
  std::string error = ParseFormDescription(code, builder);
  if (controls) *controls = builder.controls();
  return error;
}

QWidget* FindDesignedControl(QWidget* form, std::string_view name) {
  if (!form) return nullptr;
  const QString wanted = QString::fromStdString(std::string(name));
  for (QObject* o : form->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || !TTovDesignLib::Of(w)) continue;
    // A control is tested before its children, so with duplicate names an outer one wins over
    // those inside it.
    if (w->objectName() == wanted) return w;
    if (QWidget* inner = FindDesignedControl(w, name)) return inner;
  }
  return nullptr;
}

}  // namespace forms
