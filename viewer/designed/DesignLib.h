#pragma once
// The property model every designed control carries: one small named set of
// properties read and written as values, with the conversions a description
// and a script rely on. Texts are Windows-1251 bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/Dispatch.h"
#include "viewer/designed/form/FormClasses.h"
#include "viewer/designed/form/FormHex.h"

class QPainter;
class QWidget;

namespace forms {

// Markers GetProperty hands its callers: the enumeration number of Align, and
// the object of Font or Items (the late-bound objects replace them).
struct AlignValue {
  int value = 0;
  bool operator==(const AlignValue&) const = default;
};
enum class ObjectMarker { Font, Items };

// The dispatch alternative is the ActiveX host's `Interface`.
using DesignValue =
    std::variant<std::monostate, bool, int32_t, std::string, AlignValue, ObjectMarker, com::ComPtr<com::IDispatch>>;

// "None" .. "Custom", numbers 0-6.
inline constexpr int kAlignCount = 7;
std::string_view AlignName(int value);
// Letter case ignored; -1 when not an Align name.
int AlignIndex(std::string_view name);

// The text as an integer: decimal, or hexadecimal after "$" or "0x", an
// optional sign first; false when it is not a number or does not fit.
bool ParseDesignInteger(std::string_view text, int32_t& out);
// A component name: a letter or "_" first, then letters, digits or "_".
bool IsValidComponentName(std::string_view name);

class TTovDesignLib {
 public:
  TTovDesignLib(QWidget* control, FormClass cls);
  TTovDesignLib(const TTovDesignLib&) = delete;
  TTovDesignLib& operator=(const TTovDesignLib&) = delete;

  // The model of a designed control; null for any other widget.
  static TTovDesignLib* Of(QWidget* widget);

  FormClass cls() const { return cls_; }
  QWidget* control() const { return control_; }

  int IndexOfProperty(std::string_view name) const;
  static int IndexOfClass(std::string_view className);
  std::string PropertyName(int index) const;
  int PropertyCount() const;

  DesignValue GetProperty(std::string_view name) const;
  // 0 done, 1 an error occurred (the property is then unchanged).
  int SetProperty(std::string_view name, const DesignValue& value);

  const std::string& onClick() const { return onClick_; }
  int align() const { return align_; }

  // Font, through the font object and the description's font record.
  std::string FontName() const;
  int32_t FontColor() const;
  int32_t FontSize() const;
  uint32_t FontStyle() const;
  void SetFontName(const std::string& name);
  void SetFontColor(int32_t color);
  void SetFontSize(int32_t points);
  // Adds the styles whose bits are set; removes none.
  void AddFontStyle(uint32_t bits);
  void ApplyFont(const FontRecord& record);

  // The item list (the memo's lines); false from HasItems for other classes.
  bool HasItems() const;
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  int ItemCount() const;
  std::string Item(int index) const;  // "" outside the list
  void SetItem(int index, const std::string& text);
  void ClearItems();
  int AddItem(const std::string& text);
  int IndexOfItem(std::string_view text) const;  // letter case ignored

  // Clicks made by the user run this; a click set by a property runs nothing.
  void SetClickHandler(std::function<void(TTovDesignLib&)> handler) { clickHandler_ = std::move(handler); }
  void Click();

  bool designMode() const { return designMode_; }
  void SetDesignMode(bool on);

  // The ActiveX host's class id, "" when none or not an ActiveX control.
  std::string GuidText() const;
  // The ActiveX host's class as the registry names it, "" when it names none.
  std::string ProgIdText() const;
  // The hosted object's dispatch; null when nothing is hosted.
  com::ComPtr<com::IDispatch> HostedInterface() const;

 private:
  int SetChecked(std::string_view name, bool value);
  void Realign();

  QWidget* control_;
  FormClass cls_;
  std::string onClick_;
  int align_ = 0;
  bool designMode_ = false;
  int32_t fontColor_ = static_cast<int32_t>(0x80000008);  // the window-text system colour
  std::string guid_;
  std::function<void(TTovDesignLib&)> clickHandler_;
};

// Lays out the aligned designed children of `parent` over its client area:
// Top, Bottom, Left, Right, then Client, each group in creation order.
void AlignDesignedChildren(QWidget* parent);

// A new designed control of the class inside `parent`, design mode off.
QWidget* CreateDesignedControl(FormClass cls, QWidget* parent);

// Draws the four 2 x 2 selection handles at the corners of a w x h control.
void PaintHandles(QPainter& painter, int w, int h);

}  // namespace forms
