/*
 * Reads the text description of a form in one forward pass and drives a FormBuilder as it goes,
 * with no tree in between. ParseFormDescription handles keywords and nesting, while
 * ParseProperties reads one parenthesised list; both advance the same string view, so each step
 * must leave it at the next meaningful character. An empty string means success, and other results
 * are messages in code page 1251.
 */
#include "viewer/designed/form/FormDescription.h"

#include "platform/text/Cp1251.h"

namespace forms {
namespace {

constexpr size_t kQuoted = 32;

// The cast matters where char is signed: Cyrillic letters in code page 1251 would be negative
// there and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

void SkipBlanks(std::string_view& t) {
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  t.remove_prefix(i);
}

std::string_view TrimRight(std::string_view t) {
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

std::string_view Trim(std::string_view t) {
  SkipBlanks(t);
  return TrimRight(t);
}

std::string Head(std::string_view t) { return std::string(t.substr(0, kQuoted)); }

// Decodes Font and Items values; false when the value does not decode.
bool MakeValue(PropertyKind kind, std::string_view text, PropertyValue& out) {
  if (kind == PropertyKind::Font) {
    auto font = HexToFont(text);
    if (!font) return false;
    out = std::move(*font);
  } else if (kind == PropertyKind::Items) {
    auto items = HexToItems(text);
    if (!items) return false;
    out = std::move(*items);
  } else {
    out = std::string(text);
  }
  return true;
}

// One property list up to and including its ")", applying each property as
// soon as it has been read.
std::string ParseProperties(FormClass cls, FormBuilder::Id id, std::string_view& t,
                            FormBuilder& builder) {
  SkipBlanks(t);
  while (!t.empty() && t.front() != ')') {
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return ErrorParameters(t);
    const std::string_view name = Trim(t.substr(0, eq));
    t.remove_prefix(eq + 1);
    SkipBlanks(t);
    if (t.empty() || t.front() != '"') return ErrorParameters(t);
    t.remove_prefix(1);
    // There is no escape for a quote, so a value ends at the next one and cannot contain any
    // itself.
    const size_t close = t.find('"');
    if (close == std::string_view::npos) return ErrorParameters(t);
    const std::string_view value = t.substr(0, close);

    const int index = PropertyIndex(cls, name);
    if (index >= 0) {
      const PropertyInfo* info = Property(cls, index);
      FormProperty p{index, info->name, {}};
      // An unknown name or a value that does not decode is skipped silently and reading goes on;
      // only broken syntax stops the parse.
      if (MakeValue(info->kind, value, p.value)) builder.ApplyProperty(id, p);
    }
    t.remove_prefix(close + 1);
    SkipBlanks(t);
  }
  if (t.empty()) return ErrorUnexpectedEnd();
  t.remove_prefix(1);
  SkipBlanks(t);
  return {};
}

}  // namespace

const std::string& ErrorNoFormKeyword() {
  static const std::string s = text::Utf8ToCp1251("Ошибка: Не найдено ключевое слово FORM");
  return s;
}

const std::string& ErrorUnexpectedEnd() {
  static const std::string s = text::Utf8ToCp1251("Ошибка: Неожиданное окончание описания формы.");
  return s;
}

std::string ErrorComponentFormat(std::string_view rest) {
  static const std::string s = text::Utf8ToCp1251("Ошибка: Неправильный формат описагия кампонента: ");
  return s + Head(rest) + " ... ";
}

std::string ErrorUnknownKeyword(std::string_view keyword) {
  static const std::string s = text::Utf8ToCp1251("Ошибка: Неизвестное ключевое слово ");
  return s + std::string(keyword);
}

std::string ErrorParameters(std::string_view rest) {
  static const std::string s = text::Utf8ToCp1251("Ошибка: Некорректное описание параметров: ");
  return s + Head(rest) + " ...";
}

std::string ParseFormDescription(std::string_view code, FormBuilder& builder) {
  std::string_view t = code;
  SkipBlanks(t);
  if (t.substr(0, 4) != "FORM") return ErrorNoFormKeyword();
  const size_t brace = t.find('{');
  // "FORM" without a brace is an empty form, not an error.
  if (brace == std::string_view::npos) return {};
  t.remove_prefix(brace + 1);
  SkipBlanks(t);

  // The lists being read, innermost last, each with the control its children
  // go into. Text after the top-level "}" continues the top-level list, and a
  // text that ends inside child blocks closes them all without error.
  std::vector<FormBuilder::Id> open{FormBuilder::kWindow};
  while (!t.empty()) {
    if (t.front() == '}') {
      t.remove_prefix(1);
      SkipBlanks(t);
      // The window's own entry is never popped, so open.back() is valid even after surplus closing
      // braces.
      if (open.size() > 1) open.pop_back();
      continue;
    }
    const size_t paren = t.find('(');
    if (paren == std::string_view::npos) return ErrorComponentFormat(t);
    const std::string_view keyword = TrimRight(t.substr(0, paren));
    const auto cls = ClassFromKeyword(keyword);
    if (!cls) return ErrorUnknownKeyword(keyword);
    t.remove_prefix(paren + 1);

    // The control is created before its list is read, because each property is applied to its id
    // at once. An error inside the list therefore leaves a partly configured control behind.
    const FormBuilder::Id id = builder.CreateComponent(open.back(), *cls);
    std::string err = ParseProperties(*cls, id, t, builder);
    if (!err.empty()) return err;
    // Text must follow a property list: "FORM { TZDEDIT()" is an error, while "FORM {
    // TZDGROUPBOX() { TZDEDIT() }" passes, since there the end comes after a brace.
    if (t.empty()) return ErrorUnexpectedEnd();
    if (t.front() == '{') {
      // The list starts with the window's entry, so exactly kMaxFormNesting child blocks may be
      // open at once and the next one is refused.
      if (open.size() > kMaxFormNesting) return ErrorComponentFormat(t);
      t.remove_prefix(1);
      SkipBlanks(t);
      // A label cannot hold controls: its children go beside it.
      open.push_back(*cls == FormClass::Label ? open.back() : id);
    }
  }
  return {};
}

}  // namespace forms
