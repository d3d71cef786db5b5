/*
 * Lets late-bound callers reach designed controls through numbers instead of names. IdOfName turns
 * a name into an id, and Get or Put then acts on that id. TFormObject serves a control's own
 * properties and hands out a TTVRAFont or TTVRAStrings when Font or Items is read. Get and Put
 * look the model up again from the held control; without one, reads give default values and writes
 * do nothing.
 */
#include "viewer/designed/LateBound.h"

#include <string>

namespace forms {
namespace {

// Wraps to a signed 16-bit number: 65535 becomes -1 and 70000 becomes 4464. A text that does not
// parse leaves i at 0, as do the other kinds of value.
int32_t Low16Signed(const DesignValue& v) {
  int32_t i = 0;
  if (const auto* n = std::get_if<int32_t>(&v)) i = *n;
  else if (const auto* b = std::get_if<bool>(&v)) i = *b ? -1 : 0;
  else if (const auto* s = std::get_if<std::string>(&v)) ParseDesignInteger(*s, i);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFF));
}

int32_t Int32(const DesignValue& v) {
  int32_t i = 0;
  if (const auto* n = std::get_if<int32_t>(&v)) i = *n;
  else if (const auto* b = std::get_if<bool>(&v)) i = *b ? -1 : 0;
  else if (const auto* s = std::get_if<std::string>(&v)) ParseDesignInteger(*s, i);
  return i;
}

std::string Text(const DesignValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<int32_t>(&v)) return std::to_string(*n);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  return {};
}

// A missing argument reads as the empty value, which the helpers above turn into 0 or an empty
// text. The empty value is static because a reference to it is returned.
const DesignValue& Arg(const std::vector<DesignValue>& args, size_t i) {
  static const DesignValue kEmpty;
  return i < args.size() ? args[i] : kEmpty;
}

}  // namespace

// Letter case matters here. The ids must match the cases in Get and Put.
int TTVRAFont::IdOfName(std::string_view name) {
  if (name == "Name") return 0;
  if (name == "Color") return 1;
  if (name == "Size") return 2;
  if (name == "Style") return 3;
  return -1;
}

TTovDesignLib* TTVRAFont::model() const { return control_ ? TTovDesignLib::Of(control_) : nullptr; }

DesignValue TTVRAFont::Get(int id) const {
  TTovDesignLib* m = model();
  if (!m) return int32_t{0};
  switch (id) {
    case 0:
      return m->FontName();
    case 1:
      return m->FontColor();
    case 2:
      return m->FontSize();
    case 3:
      return static_cast<int32_t>(m->FontStyle());
    default:
      return int32_t{0};
  }
}

void TTVRAFont::Put(int id, const DesignValue& value) {
  TTovDesignLib* m = model();
  if (!m || std::holds_alternative<std::monostate>(value)) return;
  switch (id) {
    case 0:
      m->SetFontName(Text(value));
      break;
    case 1:
      m->SetFontColor(Int32(value));
      break;
    case 2:
      // A size that wraps to 0 or below is ignored by SetFontSize.
      m->SetFontSize(Low16Signed(value));
      break;
    case 3:
      // Styles can only be added this way; putting 0 leaves them as they are.
      m->AddFontStyle(static_cast<uint32_t>(Int32(value)) & 0xFFFF);
      break;
    default:
      break;
  }
}

int TTVRAStrings::IdOfName(std::string_view name) {
  if (name == "Count") return 0;
  if (name == "String") return 1;
  if (name == "Clear") return 2;
  if (name == "Add") return 3;
  if (name == "IndexOf") return 4;
  return -1;
}

TTovDesignLib* TTVRAStrings::model() const {
  TTovDesignLib* m = control_ ? TTovDesignLib::Of(control_) : nullptr;
  return m && m->HasItems() ? m : nullptr;
}

DesignValue TTVRAStrings::Get(int id, const std::vector<DesignValue>& args) {
  TTovDesignLib* m = model();
  // Without a list the answers keep their type: an empty text for String, -1 for IndexOf and 0 for
  // the others.
  if (!m) return id == 1 ? DesignValue(std::string()) : DesignValue(int32_t{id == 4 ? -1 : 0});
  switch (id) {
    case 0:
      return static_cast<int32_t>(m->ItemCount());
    case 1:
      return m->Item(Low16Signed(Arg(args, 0)));
    case 2:
      // Clear and Add take effect through Get as well as Put, so reading these ids changes the
      // list.
      m->ClearItems();
      return int32_t{0};
    case 3:
      return static_cast<int32_t>(m->AddItem(Text(Arg(args, 0))));
    case 4:
      return static_cast<int32_t>(m->IndexOfItem(Text(Arg(args, 0))));
    default:
      return int32_t{0};
  }
}

void TTVRAStrings::Put(int id, const std::vector<DesignValue>& args) {
  TTovDesignLib* m = model();
  if (!m) return;
  switch (id) {
    case 1:
      // The new text comes first and the index second, whereas Get takes the index as its first
      // argument.
      if (args.size() >= 2) m->SetItem(Low16Signed(args[1]), Text(args[0]));
      break;
    case 2:
      m->ClearItems();
      break;
    case 3:
      m->AddItem(Text(Arg(args, 0)));
      break;
    default:
      break;
  }
}

TTovDesignLib* TFormObject::model() const { return control_ ? TTovDesignLib::Of(control_) : nullptr; }

TFormObject::TFormObject(QWidget* control) : control_(control) {
  // The class is remembered here, so IdOfName still resolves names after the control is gone.
  if (TTovDesignLib* m = model()) cls_ = m->cls();
}

int TFormObject::IdOfName(std::string_view name) const { return cls_ ? PropertyIndex(*cls_, name) : -1; }

TFormObject::Value TFormObject::Get(int id) const {
  TTovDesignLib* m = model();
  // Ids are positions in the class's property table.
  if (!m || id < 0 || id >= m->PropertyCount()) return {};
  const DesignValue v = m->GetProperty(m->PropertyName(id));
  return std::visit(
      [&](const auto& x) -> Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, AlignValue>) {
          // Align is read as its number, so Client gives 5, not its name.
          return static_cast<int32_t>(x.value);
        } else if constexpr (std::is_same_v<T, ObjectMarker>) {
          // A new object is made at each read. It holds the control, not the model, and so shares
          // its live state.
          if (x == ObjectMarker::Font) return std::make_shared<TTVRAFont>(control_.data());
          return std::make_shared<TTVRAStrings>(control_.data());
        } else {
          return x;
        }
      },
      v);
}

void TFormObject::Put(int id, const DesignValue& value) {
  TTovDesignLib* m = model();
  if (!m || id < 0 || id >= m->PropertyCount() || std::holds_alternative<std::monostate>(value)) return;
  // The result code is not passed on; the caller cannot tell a refused value from one that was
  // set.
  m->SetProperty(m->PropertyName(id), value);
}

}  // namespace forms
