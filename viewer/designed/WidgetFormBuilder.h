#pragma once
// Builds a parsed description into designed controls inside a form widget.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "viewer/designed/DesignLib.h"
#include "viewer/designed/form/FormDescription.h"

namespace forms {

class WidgetFormBuilder final : public FormBuilder {
 public:
  using ClickHandler = std::function<void(TTovDesignLib&)>;

  // Controls go into `form`; each control's user clicks go to `onClick`.
  WidgetFormBuilder(QWidget* form, ClickHandler onClick) : form_(form), onClick_(std::move(onClick)) {}

  Id CreateComponent(Id parent, FormClass cls) override;
  void ApplyProperty(Id component, const FormProperty& property) override;

  // In creation order; a control deleted since reads as null.
  const std::vector<QPointer<QWidget>>& controls() const { return controls_; }

 private:
  QPointer<QWidget> form_;
  ClickHandler onClick_;
  std::vector<QPointer<QWidget>> controls_;  // id - 1
};

// Parses `code` into controls inside `form`; the parser's error text, "" on
// success. Controls built before an error stay.
std::string BuildDesignedForm(std::string_view code, QWidget* form, WidgetFormBuilder::ClickHandler onClick,
                              std::vector<QPointer<QWidget>>* controls = nullptr);

// Depth first through the form's designed controls, names compared exactly.
QWidget* FindDesignedControl(QWidget* form, std::string_view name);

}  // namespace forms
