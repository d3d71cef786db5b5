/*
 * Constant tables that say which keyword stands for which control class and which properties that
 * class has, with lookups in both directions. A property index is a position in three joined
 * lists: the common ones, the class's own, then the click property. PropertyCount, Property and
 * PropertyIndex all rely on that one layout, so they have to change together.
 */
#include "viewer/designed/form/FormClasses.h"

#include <array>
#include <span>

#include "platform/base/AsciiCase.h"

namespace forms {
namespace {

using K = PropertyKind;

// These take indexes 0 to 7 in every class, so adding or removing an entry shifts the index of
// each class's own properties and of "onClick".
constexpr std::array<PropertyInfo, 8> kCommon = {{
    {"Align", K::Align},
    {"Enabled", K::Boolean},
    {"Height", K::Integer},
    {"Left", K::Integer},
    {"Name", K::Text},
    {"Top", K::Integer},
    {"Visible", K::Boolean},
    {"Width", K::Integer},
}};
constexpr PropertyInfo kOnClick = {"onClick", K::OnClick};

constexpr PropertyInfo kLabel[] = {{"Caption", K::Text}, {"Font", K::Font}, {"WordWrap", K::Boolean}};
constexpr PropertyInfo kButton[] = {{"Caption", K::Text}, {"Font", K::Font}};
constexpr PropertyInfo kListLike[] = {{"Font", K::Font}, {"Items", K::Items}, {"ItemIndex", K::Integer}};
constexpr PropertyInfo kGroupBox[] = {{"Caption", K::Text}};
constexpr PropertyInfo kCheckable[] = {{"Caption", K::Text}, {"Checked", K::Boolean}, {"Font", K::Font}};
constexpr PropertyInfo kEdit[] = {{"Font", K::Font}, {"Text", K::Text}};
constexpr PropertyInfo kMemo[] = {{"Font", K::Font}, {"Items", K::Items}};
constexpr PropertyInfo kActiveX[] = {{"GUID", K::Guid}, {"Interface", K::Interface}};

struct ClassInfo {
  std::string_view keyword;
  std::string_view name;
  std::span<const PropertyInfo> own;
};

// The rows must stay in the order of FormClass: Info uses the enum value as the row number, and
// ClassFromKeyword turns a row number back into the enum.
constexpr std::array<ClassInfo, kFormClassCount> kClasses = {{
    {"TZDLABEL", "TZDLabel", kLabel},
    {"TZDBUTTON", "TZDButton", kButton},
    {"TZDCOMBOBOX", "TZDComboBox", kListLike},
    {"TZDGROUPBOX", "TZDGroupBox", kGroupBox},
    {"TZDCHECKBOX", "TZDCheckBox", kCheckable},
    {"TZDRADIOBUTTON", "TZDRadioButton", kCheckable},
    {"TZDEDIT", "TZDEdit", kEdit},
    {"TZDMEMO", "TZDMemo", kMemo},
    {"TZDLISTBOX", "TZDListBox", kListLike},
    {"TZDACTIVEX", "TZDActiveX", kActiveX},
}};

const ClassInfo& Info(FormClass cls) { return kClasses[static_cast<size_t>(cls)]; }

}  // namespace

std::optional<FormClass> ClassFromKeyword(std::string_view keyword) {
  for (size_t i = 0; i < kClasses.size(); ++i)
    if (kClasses[i].keyword == keyword) return static_cast<FormClass>(i);
  return std::nullopt;
}

std::string_view ClassKeyword(FormClass cls) { return Info(cls).keyword; }
std::string_view ClassName(FormClass cls) { return Info(cls).name; }

int PropertyCount(FormClass cls) {
  return static_cast<int>(kCommon.size() + Info(cls).own.size() + 1);
}

// For an Edit, 7 is "Width", 8 and 9 are its own "Font" and "Text", 10 is "onClick" and 11 gives
// null. The pointer refers to a constant table, so it stays valid for the whole run.
const PropertyInfo* Property(FormClass cls, int index) {
  const auto& own = Info(cls).own;
  if (index < 0) return nullptr;
  const size_t i = static_cast<size_t>(index);
  if (i < kCommon.size()) return &kCommon[i];
  if (i < kCommon.size() + own.size()) return &own[i - kCommon.size()];
  if (i == kCommon.size() + own.size()) return &kOnClick;
  return nullptr;
}

// Property names are plain ASCII, so ASCII case folding matches the model's
// case-insensitive list.
int PropertyIndex(FormClass cls, std::string_view name) {
  const int n = PropertyCount(cls);
  for (int i = 0; i < n; ++i)
    if (EqualsAsciiNoCase(Property(cls, i)->name, name)) return i;
  return -1;
}

}  // namespace forms
