/*
 * Gives tests script data by two routes: the section builders assemble stored bytes by hand, while
 * FillSample fills a live TMapScriptData that Written passes through the model's own writer.
 * Except in ItemChain, child sections are built before their parent, which takes them as ready
 * bytes and puts their count in front. Dump and Count walk menus, functions and forms in that
 * order, recursing through nested items.
 */
#include "tests/support/ScriptFixtures.h"

#include <algorithm>
#include <cstdio>

#include "model/file/Tags.h"

namespace scriptfx {

// The prefix counts bytes, so embedded zeros survive and an empty string is a zero count alone.
// Returns b so that calls can chain.
Bytes& Counted(Bytes& b, const std::string& s) { return b.u32(uint32_t(s.size())).raw(s); }

Bytes FunctionSection(uint32_t tag, const std::string& name, const std::string& params, const std::string& stored) {
  Bytes body;
  Counted(body, name);
  Counted(body, params);
  Counted(body, stored);
  return Section(tag, body);
}

Bytes FormSection(uint32_t tag, int32_t type, int32_t left, int32_t top, int32_t width, int32_t height,
                  const std::string& name, const std::string& caption, const std::string& stored) {
  Bytes body;
  body.i32(type).i32(left).i32(top).i32(width).i32(height);
  Counted(body, name);
  Counted(body, caption);
  Counted(body, stored);
  return Section(tag, body);
}

// The order written here is the layout, not the order of ItemFields. The icon byte decides whether
// colours follow; after a 0 the child count comes next.
Bytes ItemSection(const ItemFields& item) {
  Bytes body;
  body.i32(item.reserved);
  Counted(body, item.caption);
  Counted(body, item.shortCut);
  Counted(body, item.function);
  Counted(body, item.name);
  body.u8(item.icon ? 1 : 0);
  if (item.icon)
    for (uint32_t c : item.icon->colours) body.u32(c);
  body.u32(uint32_t(item.children.size()));
  for (const Bytes& c : item.children) body.raw(c);
  return Section(tags::MenuItem, body);
}

Bytes ItemSection(const std::string& caption, const std::vector<Bytes>& children) {
  ItemFields item;
  item.caption = caption;
  item.children = children;
  return ItemSection(item);
}

Bytes ItemChain(int depth) {
  // Written from the top down: the item with d descendants has 25 + 33 d body bytes.
  Bytes b;
  b.b.reserve(size_t(depth) * 33);
  for (int i = 0; i < depth; ++i) {
    uint32_t below = uint32_t(depth - 1 - i);
    // The size leaves out the item's own 8-byte header but covers each descendant whole, 25 + 8 =
    // 33 bytes. A depth of 3 gives sizes 91, 58 and 25, in 99 bytes altogether.
    b.u32(tags::MenuItem).u32(25 + 33 * below);
    b.i32(i).u32(0).u32(0).u32(0).u32(0).u8(0).u32(below ? 1 : 0);
  }
  return b;
}

// The count goes in unchecked against the children; the wrappers below pass the true number.
Bytes ListSection(uint32_t tag, const Bytes& fixed, uint32_t count, const std::vector<Bytes>& children) {
  Bytes body;
  body.raw(fixed).u32(count);
  for (const Bytes& c : children) body.raw(c);
  return Section(tag, body);
}

Bytes MenuSection(const std::string& name, const std::vector<Bytes>& items) {
  Bytes fixed;
  Counted(fixed, name);
  return ListSection(tags::Menu, fixed, uint32_t(items.size()), items);
}

Bytes MenusSection(const std::vector<Bytes>& menus) {
  return ListSection(tags::Menus, Bytes(), uint32_t(menus.size()), menus);
}

Bytes FunctionsSection(int32_t language, const std::vector<Bytes>& functions) {
  return ListSection(tags::Functions, Bytes().i32(language), uint32_t(functions.size()), functions);
}

Bytes FormsSection(const std::vector<Bytes>& forms) {
  return ListSection(tags::Forms, Bytes(), uint32_t(forms.size()), forms);
}

// Adds to what sd already holds. From an empty part it makes 2 menus, 5 items, 3 functions and 5
// forms, so Count finds 15 elements.
void FillSample(TMapScriptData& sd, int32_t language) {
  TMapMenus& menus = *sd.menus;
  TMapMenu& file = *menus.GetItem(menus.Add());
  file.name = "\xD4\xE0\xE9\xEB";  // "Файл"
  TMapMenuItem& open = *file.GetItem(file.Add("\xCE\xF2\xEA\xF0\xFB\xF2\xFC"));
  open.Function = "OpenMap";
  open.ShortCut = "Ctrl+O";
  open.Name = "miOpen";
  open.reserved = -7;
  open.icon = std::make_unique<TMenuIcon>();
  // Each pixel gets its own colour, such as 0xFF000203 at (2, 3), so swapped axes show up in a
  // comparison.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) open.icon->SetPixel(x, y, 0xFF000000u | uint32_t(x << 8 | y));
  TMapMenuItem& recent = *file.GetItem(file.Add("Recent"));
  TMapMenuItem& first = *recent.GetItem(recent.Add("First"));
  first.Function = "OpenFirst";
  TMapMenuItem& deeper = *first.GetItem(first.Add("Deeper"));
  deeper.icon = std::make_unique<TMenuIcon>();
  deeper.icon->SetPixel(15, 15, 0x8000000Fu);
  recent.Add("Second");
  menus.Add();  // an empty menu keeps its default name

  TMapFunctions& fns = *sd.functions;
  fns.language = language;
  TMapFunction& main = *fns.GetItem(fns.Add("Main"));
  main.parameters = "a, b";
  main.body = "return a + b; // \xEF\xF0\xE8\xE2\xE5\xF2";
  fns.GetItem(fns.Add("Empty"));
  TMapFunction& longer = *fns.GetItem(fns.Add("Long"));
  // 7 shares no factor with 256, so the low byte takes every value, zero included, within 256
  // steps.
  for (int i = 0; i < 700; ++i) longer.body.push_back(char(i * 7));

  TMapForms& forms = *sd.forms;
  // The type also feeds the geometry: -1 gives Left -10 and Height 199.
  const int32_t types[] = {form_type::Label, form_type::Html, form_type::Designed, 9, -1};
  for (int32_t t : types) {
    TMapForm& f = *forms.GetItem(forms.Add("Form" + std::to_string(t), t));
    f.Caption = "Caption \xC0";
    f.Code = t == form_type::Html ? "<b>\xFF\x80</b>" : "object Form1\n  Width = 10\nend";
    f.Left = 10 * t;
    f.Top = -5;
    f.Width = 320;
    f.Height = 200 + t;
  }
}

std::vector<uint8_t> Written(const TMapScriptData& sd, int64_t offset) {
  io::File f;
  sd.WriteChunk(f, offset);
  return f.Bytes();
}

namespace {

std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  // With a signed char, 0xC0 would widen to FFFFFFC0 and be cut to FFF by the 4-byte buffer.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

// Hex keeps a space or newline inside a text from passing for a separator, and the indent tells a
// child from a sibling. Only an item with an icon prints the icon part, so an all-zero icon still
// differs from none.
void DumpItem(std::string& out, const TMapMenuItem& it, int depth) {
  out += std::string(size_t(depth) * 2, ' ') + "item " + Hex(it.Caption) + " sc=" + Hex(it.ShortCut) +
         " fn=" + Hex(it.Function) + " name=" + Hex(it.Name) + " res=" + std::to_string(it.reserved);
  if (it.icon) {
    out += " icon=";
    for (uint32_t c : it.icon->colours) out += std::to_string(c) + ",";
  }
  out += "\n";
  for (const auto& c : it.items) DumpItem(out, *c, depth + 1);
}

// Items directly in a menu have depth 1, so maxDepth stays 0 without items; the sample reaches 3
// at "Deeper". Icons add nothing to textBytes.
void CountItem(Census& c, const TMapMenuItem& it, int depth) {
  ++c.elements;
  c.maxDepth = std::max(c.maxDepth, depth);
  c.textBytes += it.Caption.size() + it.ShortCut.size() + it.Function.size() + it.Name.size();
  for (const auto& ch : it.items) CountItem(c, *ch, depth + 1);
}

}  // namespace

std::string Dump(const TMapScriptData& sd) {
  std::string out;
  for (const auto& m : sd.menus->menus) {
    out += "menu " + Hex(m->name) + "\n";
    for (const auto& it : m->items) DumpItem(out, *it, 1);
  }
  out += "language " + std::to_string(sd.functions->language) + "\n";
  for (const auto& f : sd.functions->functions)
    out += "function " + Hex(f->name) + " (" + Hex(f->parameters) + ") " + Hex(f->body) + "\n";
  for (const auto& f : sd.forms->forms)
    out += "form " + Hex(f->Name) + " type=" + std::to_string(f->Type) + " " + std::to_string(f->Left) + "," +
           std::to_string(f->Top) + "," + std::to_string(f->Width) + "x" + std::to_string(f->Height) + " " +
           Hex(f->Caption) + " " + Hex(f->Code) + "\n";
  return out;
}

Census Count(const TMapScriptData& sd) {
  Census c;
  for (const auto& m : sd.menus->menus) {
    ++c.elements;
    c.textBytes += m->name.size();
    for (const auto& it : m->items) CountItem(c, *it, 1);
  }
  for (const auto& f : sd.functions->functions) {
    ++c.elements;
    c.textBytes += f->name.size() + f->parameters.size() + f->body.size();
  }
  for (const auto& f : sd.forms->forms) {
    ++c.elements;
    c.textBytes += f->Name.size() + f->Caption.size() + f->Code.size();
  }
  return c;
}

}  // namespace scriptfx
