// Attribute definitions, schemas and values: lookups, text conversions, default
// schemas and their sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/attributes/DefaultParams.h"
#include "model/attributes/Params.h"
#include "model/file/Tags.h"
#include "platform/text/Numbers.h"
#include "tests/support/Bytes.h"

namespace {

class SeparatorScope {
 public:
  // The old separator is read in the initializer list, which runs before the body changes it. The
  // setting is shared by all conversions, so the destructor must put it back, also when a failed
  // ASSERT leaves the test early.
  explicit SeparatorScope(char sep) : old_(text::DecimalSeparator()) { text::SetDecimalSeparator(sep); }
  ~SeparatorScope() { text::SetDecimalSeparator(old_); }

 private:
  char old_;
};

TEST(Params, FindByIdFastPathAndFallback) {
  TParams doc;
  AddDefaultParams(doc, ParamOwner::Document);  // ids 1, 2, 3
  // The lookup first tries the definition whose index equals the id, which is right only for
  // schemas numbered from 0. Here the ids start at 1, so id 2 sits at index 1 and has to be
  // searched for.
  EXPECT_EQ(doc.FindById(2), doc.GetItem(1));    // index 2 holds id 3: searched from the start
  EXPECT_EQ(doc.FindById(3), doc.GetItem(2));
  EXPECT_EQ(doc.FindById(0), nullptr);
  EXPECT_EQ(doc.FindById(-1), nullptr);

  TParams obj;
  AddDefaultParams(obj, ParamOwner::MapObject);
  // This definition lands at index 3, behind the original id 1 at index 1.
  obj.Add(1, "duplicate id", ptype::String, "");
  EXPECT_EQ(obj.FindById(1)->GetName(), "ObjectName");  // the first match wins
}

TEST(Params, InsertAndDeleteBounds) {
  TParams p;
  p.Add(0, "a", ptype::String, "");
  // Insert accepts positions from 0 to the count, where the count itself appends. With one
  // definition, 1 is allowed while 2 throws and leaves the list unchanged.
  EXPECT_THROW(p.Insert(2, 1, "b", ptype::String, ""), std::out_of_range);
  EXPECT_THROW(p.Insert(-1, 1, "b", ptype::String, ""), std::out_of_range);
  EXPECT_EQ(p.GetCount(), 1);
  EXPECT_EQ(p.Insert(1, 1, "b", ptype::String, ""), 1);
  EXPECT_EQ(p.Insert(0, 2, "c", ptype::String, ""), 0);
  // Delete ignores a bad index where Insert throws. The order is now c, a, b, so deleting index 0
  // brings "a" to the front.
  p.Delete(5);
  p.Delete(-1);
  EXPECT_EQ(p.GetCount(), 3);
  p.Delete(0);
  EXPECT_EQ(p.GetItem(0)->GetName(), "a");
  EXPECT_EQ(p.GetItem(3), nullptr);
}

TEST(Params, DefinitionsInAndPastTheSchemasOwnPlacesKeepOrderAndDeadHandles) {
  // The first few definitions live in the schema itself and the others apart;
  // edits move definitions between the two and reuse freed places.
  TParams p;
  struct Held {
    std::string name;
    uint32_t handle;
  };
  // The model repeats every edit on a plain vector and is the expected order. Handles of deleted
  // definitions go to the second list and are checked again after each later step.
  std::vector<Held> model;
  std::vector<uint32_t> gone;
  // A fixed seed gives the same sequence of edits on every run, so a step number in a failure
  // message can be reproduced.
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  int made = 0;
  for (int step = 0; step < 600; ++step) {
    const uint32_t what = rnd(10);
    const std::string name = "p" + std::to_string(made);
    // Of ten draws, 0 to 3 append, 4 and 5 insert, 6 to 8 delete, and 9 clears the list one time
    // in four. An empty model always appends, which also keeps the delete branch from calling
    // rnd(0), a division by zero.
    if (what < 4 || model.empty()) {
      p.Add(made, name, ptype::String, "");
      model.push_back({name, p.GetItem(p.GetCount() - 1)->Handle()});
      ++made;
    } else if (what < 6) {
      // The extra 1 lets the position equal the size, so inserting at the very end is covered too.
      const int at = int(rnd(uint32_t(model.size()) + 1));
      p.Insert(at, made, name, ptype::String, "");
      model.insert(model.begin() + at, {name, p.GetItem(at)->Handle()});
      ++made;
    } else if (what < 9) {
      const int at = int(rnd(uint32_t(model.size())));
      // The handle is noted before the erase removes it from the model.
      gone.push_back(model[size_t(at)].handle);
      p.Delete(at);
      model.erase(model.begin() + at);
    } else if (rnd(4) == 0) {
      for (const Held& h : model) gone.push_back(h.handle);
      p.Clear();
      model.clear();
    }
    ASSERT_EQ(p.GetCount(), int(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(p.GetItem(int(i))->GetName(), model[i].name) << "step " << step;
      // A handle has to follow its definition: after an edit has moved it, the handle must resolve
      // to the address that GetItem gives now.
      ASSERT_EQ(live::resolve<TParam>(model[i].handle), p.GetItem(int(i)));
    }
    // Old handles must stay dead even when a new definition occupies the place of the deleted one.
    for (uint32_t h : gone) ASSERT_EQ(live::resolve<TParam>(h), nullptr) << "step " << step;
  }
}

TEST(Params, DefinitionValueText) {
  TParam p(7, "n", ptype::String, "v");
  EXPECT_EQ(p.GetValue(), "v");
  // Setting an empty text leaves the definition without a value text, and reading it then gives an
  // empty string.
  p.SetValue("");
  EXPECT_FALSE(p.HasValueText());
  EXPECT_EQ(p.GetValue(), "");
}

TEST(Params, DefinitionSectionLengthAndRoundTrip) {
  struct Case {
    std::string name, value;
  } cases[] = {{"", ""}, {"Map name", ""}, {"x", "value text"}, {std::string("\xCA\xEB\xFE\xF7", 4), "\xC7\xED"}};
  for (const auto& c : cases) {
    TParam p(0x10001, c.name, ptype::Float, c.value);
    p.ReadOnly = 1;
    io::File f;
    int64_t size = p.WriteChunk(f, 0);
    // An empty value takes no bytes at all, while any other is stored with a closing zero.
    uint32_t valueSize = c.value.empty() ? 0 : uint32_t(c.value.size() + 1);
    // The length at offset 4 leaves out the 8-byte section head, hence 18 here and 26 for the
    // whole. For "x" with "value text": 1 + 11 + 18 = 30 stored, 38 returned.
    EXPECT_EQ(ReadU32(f.Bytes(), 4), c.name.size() + valueSize + 18) << c.name;
    EXPECT_EQ(size, int64_t(c.name.size() + valueSize + 26));
    // Starts with a different id, type, name and value, so what is compared below must have come
    // from the section.
    TParam q(kPlaceholderParamId, "", 0, "");
    EXPECT_EQ(q.ReadChunk(f, 0), size);
    EXPECT_EQ(q.Id, 0x10001);
    EXPECT_EQ(q.Type, ptype::Float);
    EXPECT_EQ(q.ReadOnly, 1);
    EXPECT_EQ(q.GetName(), c.name);
    EXPECT_EQ(q.GetValue(), c.value);
    EXPECT_EQ(q.HasValueText(), !c.value.empty());
  }
}

TEST(Params, IntegerValuesFromText) {
  TParams s;
  s.Add(0, "i", ptype::Integer, "");
  s.Add(1, "j", ptype::Integer2, "");
  TObjectParam v(&s);
  v.FillMissing();
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {{"7", "7"}, {"not a number", "7"}, {"", "0"}, {"-5", "-5"}, {"1.5", "-5"}};
  // The cases run in order on one value, and refused text leaves the previous result: "not a
  // number" keeps 7 and "1.5" keeps -5. Empty text is not refused but sets 0.
  for (int32_t id : {0, 1})
    for (const auto& c : cases) {
      v.SetValue(id, c.text);
      EXPECT_EQ(v.GetValue(id), c.expect) << id << " '" << c.text << "'";
    }
}

TEST(Params, FloatValuesUnderBothSeparators) {
  TParams s;
  s.Add(0, "f", ptype::Float, "");
  TObjectParam v(&s);
  v.FillMissing();
  struct Case {
    char sep;
    const char* text;
    // Order matters here as well, since refused text shows the value before it. The value is held
    // as a single, so "0,1" reads back as the nearest single written with 15 digits.
    const char* expect;
  } cases[] = {
      {',', "1,5", "1,5"},
      {',', "0,1", "0,100000001490116"},
      {',', "1.5", "0,100000001490116"},  // a point is no separator here: old value kept
      {',', "", "0"},
      {',', "1E39", "0"},   // not finite as a single: kept
      {'.', "1.5", "1.5"},
  };
  for (const auto& c : cases) {
    // Must cover both calls below, because the separator is used for reading the text and for
    // writing the value out again.
    SeparatorScope sep(c.sep);
    v.SetValue(0, c.text);
    EXPECT_EQ(v.GetValue(0), c.expect) << c.sep << " '" << c.text << "'";
  }
}

TEST(Params, StringValueShrinksInItsSection) {
  TParams s;
  s.Add(0, "s", ptype::String, "");
  TObjectParam v(&s);
  v.FillMissing();
  v.SetValue(0, "a much longer text");
  v.SetValue(0, "abc");
  EXPECT_EQ(v.GetValue(0), "abc");
  io::File f;
  // Section head 8, block head 8 (id and size), then "abc" with its closing zero, 4. Nothing of
  // the longer text is written.
  EXPECT_EQ(v.WriteChunk(f, 0), 8 + 8 + 4);
  // Offset 12 is the block's size field: 8 bytes of section head and 4 of id come before it.
  EXPECT_EQ(ReadU32(f.Bytes(), 12), 4u);  // size = length + 1
  TObjectParam w(&s);
  w.ReadChunk(f, 0);
  EXPECT_EQ(w.GetValue(0), "abc");
}

TEST(Params, ValuesByNameAndName) {
  TParams s;
  AddDefaultParams(s, ParamOwner::Document);
  TObjectParam v(&s);
  v.FillMissing();
  SetConstructionValues(v, ParamOwner::Document);
  v.SetValue(3, "2000");
  EXPECT_EQ(v.GetValueByName("Map name"), "New map");
  EXPECT_EQ(v.GetValueByName("Autor"), "Undefined");
  EXPECT_EQ(v.GetValueByName("Scale"), "2000");
  // Names are matched exactly, and a name that is not found gives an empty string instead of an
  // error.
  EXPECT_EQ(v.GetValueByName("map name"), "");  // case-sensitive
  EXPECT_EQ(v.GetValueByName("nothing"), "");
  v.SetValueByName("Autor", "Me");
  EXPECT_EQ(v.GetValue(2), "Me");
  EXPECT_EQ(v.GetName(3), "Scale");
  EXPECT_EQ(v.GetName(9), "");
  // GetId takes a position, while GetValue and GetName take an id: position 0 holds id 1. Only
  // GetId throws when its argument is out of range.
  EXPECT_EQ(v.GetId(0), 1);
  EXPECT_THROW(v.GetId(3), std::out_of_range);
  EXPECT_THROW(v.GetId(-1), std::out_of_range);
}

TEST(Params, AddRefusesUnknownUnusableAndPresentIds) {
  TParams s;
  s.Add(0, "s", ptype::String, "");
  s.Add(1, "placeholder", 0, "");
  s.Add(2, "odd", 9, "");
  TObjectParam v(&s);
  // Add returns the new value's position, or -1 when the id is already present, is not in the
  // schema, or has a type that cannot hold a value, here 0 and 9. A refused add leaves the stored
  // "x" alone.
  EXPECT_EQ(v.Add(0, "x"), 0);
  EXPECT_EQ(v.Add(0, "y"), -1);
  EXPECT_EQ(v.Add(1, ""), -1);
  EXPECT_EQ(v.Add(2, ""), -1);
  EXPECT_EQ(v.Add(5, ""), -1);
  EXPECT_EQ(v.GetValue(0), "x");
  EXPECT_EQ(v.GetCount(), 1);
}

TEST(Params, FillMissingIsIdempotent) {
  TParams s;
  s.Add(0, "", ptype::String, "");  // an empty name still gets exactly one value
  s.Add(1, "", ptype::Integer, "");
  s.Add(kPlaceholderParamId, "", 0, "");
  TObjectParam v(&s);
  v.FillMissing();
  // Three definitions give two values, because the placeholder with type 0 gets none.
  EXPECT_EQ(v.GetCount(), 2);
  v.FillMissing();
  EXPECT_EQ(v.GetCount(), 2);
}

TEST(Params, DefaultSchemasPerOwner) {
  struct Case {
    ParamOwner owner;
    std::vector<std::pair<int32_t, std::string>> defs;
    std::vector<std::pair<int32_t, std::string>> initial;
  } cases[] = {
      {ParamOwner::Document, {{1, "Map name"}, {2, "Autor"}, {3, "Scale"}}, {{1, "New map"}, {2, "Undefined"}, {3, "0"}}},
      {ParamOwner::Page,
       {{0, "PageKey"}, {1, "PageName"}, {2, "Adjustment X"}, {3, "Adjustment Y"}},
       {{0, ""}, {1, "New page"}, {2, "0"}, {3, "0"}}},
      {ParamOwner::Layer, {{0, "LayerKey"}, {1, "LayerName"}}, {{0, ""}, {1, "New layer"}}},
      {ParamOwner::MapObject, {{0, "ObjectKey"}, {1, "ObjectName"}, {2, "Caption"}}, {{2, ""}}},
      {ParamOwner::CommLevel, {{0, "LevelKey"}, {1, "LevelName"}}, {{1, ""}}},
      {ParamOwner::CommLine, {{0, "ObjectKey"}, {1, "ObjectName"}, {2, "Caption"}}, {{2, ""}}},
      {ParamOwner::Mark, {{0, "MarkKey"}, {1, "MarkName"}, {2, "Caption"}}, {{1, ""}}},
  };
  for (const auto& c : cases) {
    TParams s;
    AddDefaultParams(s, c.owner);
    AddDefaultParams(s, c.owner);  // adds nothing the second time
    ASSERT_EQ(s.GetCount(), int(c.defs.size()));
    for (size_t i = 0; i < c.defs.size(); ++i) {
      EXPECT_EQ(s.GetItem(int(i))->Id, c.defs[i].first);
      EXPECT_EQ(s.GetItem(int(i))->GetName(), c.defs[i].second);
      // The definitions themselves carry no text, so initial texts such as "New map" belong to the
      // element's values and not to the schema.
      EXPECT_FALSE(s.GetItem(int(i))->HasValueText());
    }
    TObjectParam v(&s);
    v.FillMissing();
    SetConstructionValues(v, c.owner);
    for (const auto& [id, value] : c.initial) EXPECT_EQ(v.GetValue(id), value) << c.defs[0].second;
  }
}

TEST(Params, DefaultsFillOnlyWhatTheStoredSchemaLacks) {
  TParams s;
  s.Add(1, "LayerName renamed", ptype::String, "kept");
  AddDefaultParams(s, ParamOwner::Layer);
  // Presence is decided by id and not by name: the renamed id 1 is left as it is, and only id 0 is
  // added. It goes to the end, so positions no longer match ids.
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.GetItem(0)->GetName(), "LayerName renamed");
  EXPECT_EQ(s.GetItem(1)->Id, 0);
  EXPECT_EQ(s.GetItem(1)->GetName(), "LayerKey");
}

TEST(Params, SchemaAndValuesRoundTrip) {
  // Fixes the separator because "2.5" is converted from text and back to text below.
  SeparatorScope sep('.');
  TParams s;
  s.Add(0, "s", ptype::String, "definition text");
  s.Add(1, "i", ptype::Integer, "");
  s.Add(2, "f", ptype::Float, "");
  s.Add(0x10000, "j", ptype::Integer2, "");
  s.GetItem(3)->ReadOnly = 1;
  TObjectParam v(&s);
  v.FillMissing();
  v.SetValue(0, "\xCF\xF0\xE8\xE2\xE5\xF2");
  v.SetValue(1, "-17");
  v.SetValue(2, "2.5");
  v.SetValue(0x10000, "99");
  io::File f;
  int64_t a = s.WriteChunk(f, 0);
  int64_t b = v.WriteChunk(f, a);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // The section head, then the six-byte text with its zero, then three numbers of 4 bytes, each
  // block with an 8-byte head: 8 + 15 + 36 = 59.
  EXPECT_EQ(b, 8 + (8 + 7) + 3 * (8 + 4));

  TParams s2;
  // The schema has to be read before the values, which take their types from it. WriteChunk
  // returns a size but ReadChunk returns the end position, so the values end at a + b.
  ASSERT_EQ(s2.ReadChunk(f, 0), a);
  TObjectParam v2(&s2);
  ASSERT_EQ(v2.ReadChunk(f, a), a + b);
  ASSERT_EQ(s2.GetCount(), 4);
  EXPECT_EQ(s2.GetItem(0)->GetValue(), "definition text");
  EXPECT_EQ(s2.GetItem(3)->ReadOnly, 1);
  EXPECT_EQ(v2.GetValue(0), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(v2.GetValue(1), "-17");
  EXPECT_EQ(v2.GetValue(2), "2.5");
  EXPECT_EQ(v2.GetValue(0x10000), "99");
}

TEST(Params, ValuesOfADeletedDefinitionDoNotLoseLaterValues) {
  TParams s;
  s.Add(0, "a", ptype::String, "");
  s.Add(1, "b", ptype::Integer, "");
  s.Add(2, "c", ptype::String, "");
  TObjectParam v(&s);
  v.FillMissing();
  v.SetValue(0, "first");
  v.SetValue(1, "5");
  v.SetValue(2, "third");
  // The element still holds three values when it is written, but the schema loaded below knows
  // only ids 0 and 2. The reader has to get past what it cannot place and still deliver "third".
  s.Delete(1);  // the value of id 1 stays in the element
  io::File f;
  int64_t a = s.WriteChunk(f, 0);
  int64_t b = v.WriteChunk(f, a);
  TParams s2;
  s2.ReadChunk(f, 0);
  TObjectParam v2(&s2);
  EXPECT_EQ(v2.ReadChunk(f, a), a + b);
  EXPECT_EQ(v2.GetCount(), 2);
  EXPECT_EQ(v2.GetValue(0), "first");
  EXPECT_EQ(v2.GetValue(2), "third");
}

TEST(Params, ValueBlocksFromTheFile) {
  TParams s;
  s.Add(0, "s", ptype::String, "");
  s.Add(1, "i", ptype::Integer, "");
  s.Add(2, "p", 0, "");
  // Each body is a run of blocks: id, size, then that many bytes. The size decides where the next
  // block starts, even when the type needs fewer bytes: the long integer takes 3 from four bytes
  // and skips the two nines. The short one reads 34 12, low byte first, as 0x1234 = 4660.
  struct Case {
    const char* name;
    Bytes body;
    std::vector<std::pair<int32_t, std::string>> expect;
  } cases[] = {
      {"duplicate id: first wins",
       Bytes().u32(1).u32(4).i32(10).u32(1).u32(4).i32(20).u32(0).u32(2).raw("x").u8(0),
       {{1, "10"}, {0, "x"}}},
      {"short integer block", Bytes().u32(1).u32(2).u8(0x34).u8(0x12), {{1, "4660"}}},
      {"long integer block", Bytes().u32(1).u32(6).i32(3).u8(9).u8(9).u32(0).u32(2).raw("y").u8(0), {{1, "3"}, {0, "y"}}},
      {"text without zero", Bytes().u32(0).u32(3).raw("abc"), {{0, "abc"}}},
      {"text with inner zero", Bytes().u32(0).u32(4).raw("ab").u8(0).raw("c"), {{0, "ab"}}},
      {"placeholder type passed over", Bytes().u32(2).u32(4).u32(1).u32(1).u32(4).i32(8), {{1, "8"}}},
      {"block longer than the section", Bytes().u32(1).u32(4).i32(8).u32(0).u32(0x7FFFFFFF).raw("zz"), {{1, "8"}}},
      {"cut block head", Bytes().u32(1).u32(4).i32(8).u32(0).u8(1), {{1, "8"}}},
  };
  for (auto& c : cases) {
    Bytes file = Section(tags::ObjectParam, c.body);
    io::File f = file.file();
    TObjectParam v(&s);
    // The end of the section is returned even when a block inside is cut off or claims too much.
    // Blocks read before the damaged one are kept.
    EXPECT_EQ(v.ReadChunk(f, 0), int64_t(file.size())) << c.name;
    // Has to stop the test on a mismatch, since GetId in the loop throws for a position past the
    // end.
    ASSERT_EQ(v.GetCount(), int(c.expect.size())) << c.name;
    for (size_t i = 0; i < c.expect.size(); ++i) {
      EXPECT_EQ(v.GetId(int(i)), c.expect[i].first) << c.name;
      EXPECT_EQ(v.GetValue(c.expect[i].first), c.expect[i].second) << c.name;
    }
  }
}

TEST(Params, ReadersReplaceWhatTheyHeld) {
  TParams s;
  s.Add(0, "s", ptype::String, "");
  TObjectParam v(&s);
  v.FillMissing();
  Bytes empty = Section(tags::ObjectParam, Bytes());
  io::File f = empty.file();
  // An empty section is just its 8-byte head. The value made by FillMissing is dropped and not
  // created again by reading.
  EXPECT_EQ(v.ReadChunk(f, 0), 8);
  EXPECT_EQ(v.GetCount(), 0);
}

TEST(Params, TextsOfEveryLengthAcrossEditsAndTheirSection) {
  // Five text attributes: the values of an element outgrow the room it keeps
  // in itself, and short and long texts replace each other.
  TParams s;
  for (int id = 0; id < 5; ++id) s.Add(id, "t" + std::to_string(id), ptype::String, "");
  // Lengths 15, 16 and 17 step across a size where short and long texts could be stored
  // differently, and 300 is far beyond it.
  const std::string texts[] = {"", "a", std::string(15, 'b'), std::string(16, 'c'), std::string(17, 'd'),
                               std::string(300, 'e'), "f"};
  TObjectParam v(&s);
  v.FillMissing();
  ASSERT_EQ(v.GetCount(), 5);
  for (size_t round = 0; round < 3 * std::size(texts); ++round) {
    // Within a round the five ids get five different texts: round 0 uses entries 0, 2, 4, 6 and 1.
    // Over the 21 rounds each id takes every text three times.
    for (int id = 0; id < 5; ++id) v.SetValue(id, texts[(round + size_t(id) * 2) % std::size(texts)]);
    // Checked only after all five are written, so a write that disturbs a neighbouring value is
    // noticed.
    for (int id = 0; id < 5; ++id)
      ASSERT_EQ(v.GetValue(id), texts[(round + size_t(id) * 2) % std::size(texts)]) << round << " " << id;
  }
  v.SetValue(3, v.GetValue(3));
  // The text is cut at its first zero byte, so only three of the 44 characters remain.
  v.SetValue(4, std::string("cut") + '\0' + std::string(40, 'x'));
  EXPECT_EQ(v.GetValue(4), "cut");
  // Delete takes a position. The schema still defines id 0, yet the reloaded element also has four
  // values, because reading does not fill gaps.
  v.Delete(0);
  ASSERT_EQ(v.GetCount(), 4);
  EXPECT_EQ(v.GetId(0), 1);
  io::File f;
  const int64_t end = v.WriteChunk(f, 0);
  TObjectParam w(&s);
  EXPECT_EQ(w.ReadChunk(f, 0), end);
  ASSERT_EQ(w.GetCount(), 4);
  for (int id = 1; id < 5; ++id) EXPECT_EQ(w.GetValue(id), v.GetValue(id)) << id;
  io::File g;
  // Writing the loaded values again must give the same bytes, which also covers their order.
  EXPECT_EQ(w.WriteChunk(g, 0), end);
  EXPECT_EQ(g.Bytes(), f.Bytes());
}

}  // namespace
