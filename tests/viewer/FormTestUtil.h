/*
 * Parses a form description and renders the resulting component tree as text, so a test can
 * compare structure, property order and values with one plain string. Parse runs the parser and
 * passes the tree to Dump, which recurses into children and formats each property through
 * DumpValue.
 */
#pragma once
// Shared helpers of the form description tests.
#include <string>

#include "platform/text/Cp1251.h"
#include "viewer/designed/form/FormTree.h"

namespace formtest {

// Windows-1251 bytes of a UTF-8 literal.
inline std::string W(const char* utf8) { return text::Utf8ToCp1251(utf8); }

inline std::string DumpValue(const forms::PropertyValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* f = std::get_if<forms::FontRecord>(&v))
    return "font:" + f->name + "/" + std::to_string(f->color) + "/" + std::to_string(f->size) + "/" +
           std::to_string(f->style);
  std::string out = "items:";
  // What is neither text nor a font must be an item list; std::get throws on any other
  // alternative. An empty list gives "items:", and a and b give "items:a|b".
  const auto& items = std::get<forms::ItemList>(v);
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "|" : "") + items[i];
  return out;
}

// "TZDLabel(Caption=a;Left=3){...children...}" for each component, siblings
// separated by blanks.
inline void Dump(const std::vector<std::unique_ptr<forms::FormComponent>>& list, std::string& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& c = *list[i];
    if (i) out += ' ';
    out += std::string(c.className()) + "(";
    for (size_t p = 0; p < c.properties.size(); ++p)
      out += (p ? ";" : "") + std::string(c.properties[p].name) + "=" + DumpValue(c.properties[p].value);
    out += ")";
    if (!c.children.empty()) {
      out += "{";
      Dump(c.children, out);
      out += "}";
    }
  }
}

inline std::string Dump(const forms::FormTree& t) {
  std::string out;
  Dump(t.components, out);
  return out;
}

struct Parsed {
  std::string error;
  std::string tree;
};

inline Parsed Parse(const std::string& code) {
  forms::FormTree t;
  std::string err = forms::ParseFormTree(code, t);
  // The tree is dumped even when err is set, so a test can also see what a failed parse left in t.
  return {err, Dump(t)};
}

}  // namespace formtest
