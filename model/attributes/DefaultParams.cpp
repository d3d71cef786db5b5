/*
 * Keeps one table of built-in attributes per kind of owner and applies it in two steps.
 * AddDefaultParams puts the definitions into a schema; SetConstructionValues later writes the
 * starting texts into one element's values. Between the two the element needs its value blocks,
 * for example from FillMissing.
 */
#include "model/attributes/DefaultParams.h"

#include <span>

namespace {

struct Def {
  int32_t id;
  const char* name;
  int32_t type;
  const char* initial;  // value set at construction, or null
};

// Ids start at 1 here, so in a schema filled from this table id 1 sits at index 0 and FindById
// falls back to its search.
constexpr Def kDocument[] = {{1, "Map name", ptype::String, "New map"},
                             {2, "Autor", ptype::String, "Undefined"},
                             {3, "Scale", ptype::Integer, nullptr}};
constexpr Def kPage[] = {{0, "PageKey", ptype::String, nullptr},
                         {1, "PageName", ptype::String, "New page"},
                         {2, "Adjustment X", ptype::Integer, nullptr},
                         {3, "Adjustment Y", ptype::Integer, nullptr}};
constexpr Def kLayer[] = {{0, "LayerKey", ptype::String, nullptr}, {1, "LayerName", ptype::String, "New layer"}};
constexpr Def kObject[] = {{0, "ObjectKey", ptype::String, nullptr},
                           {1, "ObjectName", ptype::String, nullptr},
                           {2, "Caption", ptype::String, nullptr}};
constexpr Def kLevel[] = {{0, "LevelKey", ptype::String, nullptr}, {1, "LevelName", ptype::String, nullptr}};
constexpr Def kMark[] = {{0, "MarkKey", ptype::String, nullptr},
                         {1, "MarkName", ptype::String, nullptr},
                         {2, "Caption", ptype::String, nullptr}};

std::span<const Def> DefsOf(ParamOwner owner) {
  switch (owner) {
    case ParamOwner::Document: return kDocument;
    case ParamOwner::Page: return kPage;
    case ParamOwner::Layer: return kLayer;
    case ParamOwner::MapObject: return kObject;
    case ParamOwner::CommLevel: return kLevel;
    case ParamOwner::CommLine: return kObject;  // lines share the object attributes
    case ParamOwner::Mark: return kMark;
  }
  return {};
}

}  // namespace

void AddDefaultParams(TParams& schema, ParamOwner owner) {
  for (const Def& d : DefsOf(owner))
    if (!schema.FindById(d.id)) schema.Add(d.id, d.name, d.type, "");
}

void SetConstructionValues(TObjectParam& values, ParamOwner owner) {
  // SetValue ignores an id without a block, so calling this before the blocks exist would silently
  // lose "New page".
  for (const Def& d : DefsOf(owner))
    if (d.initial) values.SetValue(d.id, d.initial);
}
