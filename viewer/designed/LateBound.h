#pragma once
// The late-bound objects scripts reach a designed control through: the
// control itself, its font and its item list. Each points at its control
// without owning it; once the control is gone, reads give empty values and
// writes change nothing.
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "viewer/designed/DesignLib.h"

namespace forms {

class TTVRAFont {
 public:
  explicit TTVRAFont(QWidget* control) : control_(control) {}
  // "Name" 0, "Color" 1, "Size" 2, "Style" 3, compared exactly; else -1.
  static int IdOfName(std::string_view name);
  DesignValue Get(int id) const;
  void Put(int id, const DesignValue& value);
  bool alive() const { return !control_.isNull(); }

 private:
  TTovDesignLib* model() const;
  QPointer<QWidget> control_;
};

class TTVRAStrings {
 public:
  explicit TTVRAStrings(QWidget* control) : control_(control) {}
  // "Count" 0, "String" 1, "Clear" 2, "Add" 3, "IndexOf" 4, compared exactly; else -1.
  static int IdOfName(std::string_view name);
  // A call that wants a result.
  DesignValue Get(int id, const std::vector<DesignValue>& args);
  // A put or a call statement: String(index) = text takes the text first.
  void Put(int id, const std::vector<DesignValue>& args);
  bool alive() const { return !control_.isNull(); }

 private:
  TTovDesignLib* model() const;
  QPointer<QWidget> control_;
};

class TFormObject {
 public:
  using Value = std::variant<std::monostate, bool, int32_t, std::string, std::shared_ptr<TTVRAFont>,
                             std::shared_ptr<TTVRAStrings>, com::ComPtr<com::IDispatch>>;

  explicit TFormObject(QWidget* control);
  // The property index, letter case ignored; -1 for a name the control lacks.
  // Names stay known after the control is gone (reads then give nothing).
  int IdOfName(std::string_view name) const;
  // Align reads as its number; Font and Items as new objects.
  Value Get(int id) const;
  // The setter's outcome is not reported.
  void Put(int id, const DesignValue& value);
  bool alive() const { return !control_.isNull(); }
  QWidget* control() const { return control_; }

 private:
  TTovDesignLib* model() const;
  QPointer<QWidget> control_;
  std::optional<FormClass> cls_;  // of the control at creation; none for another widget
};

}  // namespace forms
