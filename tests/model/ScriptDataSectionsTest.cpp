// Sections of the script part: exact layouts, round trips, older versions and
// the edge cases of reading.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/file/Tags.h"
#include "model/script/ScriptData.h"
#include "tests/support/ScriptFixtures.h"

namespace {

using namespace scriptfx;

// Checks how menus, functions and forms are laid out in the script part and how their readers
// treat old, foreign and damaged sections. Objects are either filled and written with WriteChunk,
// then compared byte by byte, or read with ReadChunk from sections built by hand and compared
// through Dump. WriteChunk returns a size that includes the 8-byte head, while ReadChunk returns
// the offset where the section ends, or 0 on failure. The script part, its lists and single items
// differ in what they discard before reading, and separate tests hold each of these behaviours.
TEST(ScriptDataSections, LengthsAreTheBodiesAsLaidOut) {
  TMapFunction fn("f");
  fn.parameters = "(a, b)";
  fn.body = "return a+b;";
  TMapForm form("Dlg", form_type::Designed);
  form.Caption = "Hello";
  form.Code = "x";
  TMapMenuItem plain("Open");
  plain.ShortCut = "F3";
  plain.Function = "Go";
  plain.Name = "mi";
  TMapMenuItem withIcon("Open");
  // An icon adds 16 * 16 colours of 4 bytes, the 1024 in the expected length; an item without one
  // stores no pixel bytes.
  withIcon.icon = std::make_unique<TMenuIcon>();

  struct Case {
    const char* what;
    std::function<int64_t(io::File&)> write;
    uint32_t tag;
    uint32_t length;
  };
  const std::vector<Case> cases = {
      {"function", [&](io::File& f) { return fn.WriteChunk(f, 0); }, tags::FunctionV2, 12 + 1 + 6 + 11},
      {"form", [&](io::File& f) { return form.WriteChunk(f, 0); }, tags::FormV2, 32 + 3 + 5 + 1},
      {"item", [&](io::File& f) { return plain.WriteChunk(f, 0); }, tags::MenuItem, 25 + 4 + 2 + 2 + 2},
      {"item with icon", [&](io::File& f) { return withIcon.WriteChunk(f, 0); }, tags::MenuItem, 25 + 4 + 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    io::File f;
    // The returned size counts the 8-byte head, but the length field inside the head does not.
    EXPECT_EQ(c.write(f), int64_t(8 + c.length));
    ASSERT_EQ(f.Size(), 8u + c.length);
    EXPECT_EQ(ReadU32(f.Bytes(), 0), c.tag);
    EXPECT_EQ(ReadU32(f.Bytes(), 4), c.length);
  }
}

TEST(ScriptDataSections, ListLengthsCountTheirNestedSections) {
  TMapScriptData sd;
  // Add returns an index, not the new element, so GetItem is needed to reach it.
  TMapMenu& menu = *sd.menus->GetItem(sd.menus->Add());
  menu.name = "M";
  TMapMenuItem& top = *menu.GetItem(menu.Add("ab"));
  top.Add("c");  // 8 + 25 + 1 = 34 bytes
  // top: 8 + 25 + 2 + 34 = 69; menu: 8 + 8 + 1 + 69 = 86; menus: 8 + 4 + 86 = 98
  sd.functions->Add("f");  // 8 + 12 + 1 = 21; functions: 8 + 8 + 21 = 37
  sd.forms->Add("g", 1);   // 8 + 32 + 1 = 41; forms: 8 + 4 + 41 = 53
  std::vector<uint8_t> b = Written(sd);
  ASSERT_EQ(b.size(), 8u + 98 + 37 + 53);
  EXPECT_EQ(ReadU32(b, 0), tags::ScriptDataV2);
  EXPECT_EQ(ReadU32(b, 4), 98u + 37 + 53);
  EXPECT_EQ(ReadU32(b, 8), tags::Menus);
  // Each stored length is the section's full size less its own head: 98 - 8 here, then 86 - 8 for
  // the menu and 69 - 8 for the top item.
  EXPECT_EQ(ReadU32(b, 12), 90u);
  EXPECT_EQ(ReadU32(b, 16), 1u);       // menu count
  EXPECT_EQ(ReadU32(b, 20), tags::Menu);
  EXPECT_EQ(ReadU32(b, 24), 78u);
  EXPECT_EQ(ReadU32(b, 33), 1u);       // item count after the name
  EXPECT_EQ(ReadU32(b, 37), tags::MenuItem);
  EXPECT_EQ(ReadU32(b, 41), 61u);
  // The functions section starts right after the part's head and the menus, at 8 + 98 = 106; the
  // forms follow at 106 + 37 = 143.
  EXPECT_EQ(ReadU32(b, 106), tags::Functions);
  EXPECT_EQ(ReadU32(b, 110), 29u);
  EXPECT_EQ(ReadU32(b, 143), tags::Forms);
  EXPECT_EQ(ReadU32(b, 147), 45u);

  // Empty lists are heads with their fixed fields only.
  TMapScriptData empty;
  std::vector<uint8_t> e = Written(empty);
  // After the part's own head, menus and forms each take a head and a count, 12 bytes, and
  // functions take 16 because a language precedes or follows their count.
  EXPECT_EQ(e.size(), 8u + 12 + 16 + 12);
  TMapScriptData back;
  io::File f(e);
  EXPECT_EQ(back.ReadChunk(f, 0), int64_t(e.size()));
  EXPECT_EQ(Dump(back), Dump(empty));
}

TEST(ScriptDataSections, IconColoursAreWrittenColumnByColumn) {
  TMapMenuItem item("x");
  item.icon = std::make_unique<TMenuIcon>();
  // Multiplying x by 100 keeps every pixel value distinct, since y stays below 16, so swapped
  // coordinates cannot go unnoticed.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) item.icon->SetPixel(x, y, uint32_t(x * 100 + y));
  item.icon->SetPixel(3, 4, 0xFFFFFFFFu);  // the top byte survives
  io::File f;
  ASSERT_EQ(item.WriteChunk(f, 0), 8 + 25 + 1 + 1024);
  // The flag follows the 8-byte head, a 4-byte number, the caption's count and single character,
  // and three empty text counts, which puts it at offset 29.
  const size_t flag = 8 + 4 + 5 + 12;
  EXPECT_EQ(f.Bytes()[flag], 1);
  for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(ReadU32(f.Bytes(), flag + 1 + 4 * y), y);  // (0,0) .. (0,3)
  EXPECT_EQ(ReadU32(f.Bytes(), flag + 1 + 4 * 16), 100u);                                // (1,0)
  // Pixel (x, y) is colour number 16 * x + y, so (3, 4) is number 52 and starts 208 bytes after
  // the first colour.
  EXPECT_EQ(ReadU32(f.Bytes(), flag + 1 + 4 * (3 * 16 + 4)), 0xFFFFFFFFu);

  TMapMenuItem back;
  EXPECT_EQ(back.ReadChunk(f, 0), int64_t(f.Size()));
  ASSERT_NE(back.icon, nullptr);
  EXPECT_EQ(back.icon->colours, item.icon->colours);
  EXPECT_EQ(back.icon->Pixel(3, 4), 0xFFFFFFFFu);
  // Column 16 is one past the last; reading it gives 0 instead of a neighbouring colour.
  EXPECT_EQ(back.icon->Pixel(16, 0), 0u);
}

TEST(ScriptDataSections, RoundTripKeepsEveryField) {
  // The language number is carried through as stored, whichever of these values it has.
  for (int32_t language : {0, 1, 7}) {
    SCOPED_TRACE(language);
    TMapScriptData sd;
    FillSample(sd, language);
    // Starting at offset 12 shows up any position taken from the file's start instead of the
    // section's. The reader's result still equals the buffer size because it is an end offset.
    std::vector<uint8_t> b = Written(sd, 12);
    io::File f(b);
    TMapScriptData back;
    EXPECT_EQ(back.ReadChunk(f, 12), int64_t(b.size()));
    EXPECT_FALSE(f.HasCorruption());
    EXPECT_EQ(Dump(back), Dump(sd));
    // Comparing the bytes as well catches a field that Dump might not print.
    EXPECT_EQ(Written(back, 12), b);
    // the sample holds what the round trip is meant to cover
    EXPECT_EQ(back.forms->GetCount(), 5);
    EXPECT_NE(back.menus->GetItem(0)->GetItem(0)->icon, nullptr);
    EXPECT_EQ(back.menus->GetItem(0)->GetItem(1)->icon, nullptr);
    EXPECT_EQ(back.menus->GetItem(0)->GetItem(1)->GetItem(0)->GetItem(0)->Caption, "Deeper");
  }
}

TEST(ScriptDataSections, VersionOneScriptPartHasNoForms) {
  Bytes v1body;
  v1body.raw(MenusSection({MenuSection("M", {ItemSection("Go")})}));
  v1body.raw(FunctionsSection(1, {FunctionSection(tags::FunctionV1, "Go", "", "abc")}));
  Bytes v1 = Section(tags::ScriptDataV1, v1body);

  TMapScriptData sd;
  // The part is filled beforehand so that the old forms must be removed by the read, even though a
  // version one part has no forms section to replace them.
  FillSample(sd);
  io::File f = v1.file();
  EXPECT_EQ(sd.ReadChunk(f, 0), int64_t(v1.size()));
  EXPECT_EQ(sd.menus->GetCount(), 1);
  EXPECT_EQ(sd.menus->GetItem(0)->name, "M");
  EXPECT_EQ(sd.menus->GetItem(0)->GetItem(0)->Caption, "Go");
  EXPECT_EQ(sd.functions->language, 1);
  ASSERT_EQ(sd.functions->GetCount(), 1);
  EXPECT_EQ(sd.functions->GetItem(0)->body, "abc");
  EXPECT_EQ(sd.forms->GetCount(), 0);
}

TEST(ScriptDataSections, ReadingReplacesAllThreeLists) {
  TMapScriptData source;
  // The source holds less than the sample, so any old element that survived the read would show up
  // in the dump.
  source.menus->Add();
  source.functions->Add("only");
  source.forms->Add("one", 2);
  std::vector<uint8_t> b = Written(source);

  TMapScriptData sd;
  FillSample(sd);
  io::File f(b);
  EXPECT_EQ(sd.ReadChunk(f, 0), int64_t(b.size()));
  EXPECT_EQ(Dump(sd), Dump(source));
}

TEST(ScriptDataSections, AnotherTagLeavesTheScriptPartAsItWas) {
  // One tag is an unknown version of the script part, the others are not script parts at all; each
  // is passed over to its end. The lists behave differently and lose their content on a foreign
  // tag.
  for (uint32_t tag : {tags::ScriptDataV2 + 1, tags::Menus, tags::Params, 0u}) {
    SCOPED_TRACE(tag);
    Bytes b = Section(tag, Bytes().u32(0).u32(0).u32(0));
    TMapScriptData sd;
    FillSample(sd);
    const std::string before = Dump(sd);
    io::File f = b.file();
    EXPECT_EQ(sd.ReadChunk(f, 0), int64_t(b.size()));
    EXPECT_EQ(Dump(sd), before);
  }
}

TEST(ScriptDataSections, ListReadersEmptyThemselvesWhateverTheTag) {
  const Bytes foreign = Section(tags::Mark, Bytes().u32(1).u32(2));
  io::File f = foreign.file();
  TMapScriptData sd;
  FillSample(sd);
  // The single menu has to be tried before the menu list, because reading the list empties it and
  // there would be no item 0 left.
  EXPECT_EQ(sd.menus->GetItem(0)->ReadChunk(f, 0), int64_t(foreign.size()));
  EXPECT_EQ(sd.menus->GetItem(0)->GetCount(), 0);
  EXPECT_EQ(sd.menus->GetItem(0)->name, "\xD4\xE0\xE9\xEB");  // the name is only read with the tag
  EXPECT_EQ(sd.menus->ReadChunk(f, 0), int64_t(foreign.size()));
  EXPECT_EQ(sd.menus->GetCount(), 0);
  EXPECT_EQ(sd.functions->ReadChunk(f, 0), int64_t(foreign.size()));
  EXPECT_EQ(sd.functions->GetCount(), 0);
  EXPECT_EQ(sd.functions->language, 1);  // only read with the tag
  EXPECT_EQ(sd.forms->ReadChunk(f, 0), int64_t(foreign.size()));
  EXPECT_EQ(sd.forms->GetCount(), 0);
}

TEST(ScriptDataSections, ForeignChildrenStayAsPlaceholders) {
  struct Case {
    const char* what;
    Bytes section;
    std::string expect;
  };
  // Each list is given a child it cannot read: a function among menus, or a form with an unknown
  // version among functions and forms. The child still takes a place in the list, so the count and
  // the positions of later elements hold.
  const Bytes fn = FunctionSection(tags::FunctionV2, "f", "", "");
  const Bytes form3 = FormSection(0x80070003, 2, 1, 1, 1, 1, "x", "", "");
  // A placeholder keeps its constructor's values and takes nothing from the skipped body: the
  // foreign form stores type 2 and bounds of 1, yet dumps as type 0 with 0,0,100x100.
  const std::vector<Case> cases = {
      {"menus", MenusSection({fn, MenuSection("M", {})}), "menu 4E6577206D656E75\nmenu 4D\nlanguage 0\n"},
      {"functions", FunctionsSection(0, {form3, fn}), "language 0\nfunction  () \nfunction 66 () \n"},
      {"forms", FormsSection({form3, FormSection(tags::FormV2, 1, 2, 3, 4, 5, "y", "", "")}),
       "language 0\nform  type=0 0,0,100x100  \nform 79 type=1 2,3,4x5  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMapScriptData sd;
    io::File f = c.section.file();
    int64_t end = 0;
    if (std::string(c.what) == "menus") end = sd.menus->ReadChunk(f, 0);
    if (std::string(c.what) == "functions") end = sd.functions->ReadChunk(f, 0);
    if (std::string(c.what) == "forms") end = sd.forms->ReadChunk(f, 0);
    EXPECT_EQ(end, int64_t(c.section.size()));
    EXPECT_EQ(Dump(sd), c.expect);
  }
}

TEST(ScriptDataSections, StoredNamesAreTakenAsTheyAre) {
  // Reading accepts empty and duplicate names, while Add refuses a name already present and
  // returns -1. IndexOf finds the first of two equal names, so the second is reachable by index
  // alone.
  Bytes b = FunctionsSection(0, {FunctionSection(tags::FunctionV2, "", "", ""),
                                 FunctionSection(tags::FunctionV2, "Main", "", "a"),
                                 FunctionSection(tags::FunctionV2, "Main", "", "ab")});
  TMapFunctions fns;
  io::File f = b.file();
  EXPECT_EQ(fns.ReadChunk(f, 0), int64_t(b.size()));
  ASSERT_EQ(fns.GetCount(), 3);
  EXPECT_EQ(fns.GetItem(0)->name, "");
  EXPECT_EQ(fns.IndexOf("Main"), 1);
  // The second stored byte, 0x62, loses its index 1 and becomes 0x61.
  EXPECT_EQ(fns.GetItem(2)->body, std::string("aa"));  // "ab" as stored, restored
  EXPECT_EQ(fns.Add("Main"), -1);

  Bytes g = FormsSection({FormSection(tags::FormV2, 0, 0, 0, 0, 0, "F", "", ""),
                          FormSection(tags::FormV2, 1, 0, 0, 0, 0, "F", "", "")});
  TMapForms forms;
  io::File h = g.file();
  EXPECT_EQ(forms.ReadChunk(h, 0), int64_t(g.size()));
  ASSERT_EQ(forms.GetCount(), 2);
  EXPECT_EQ(forms.IndexOf("F"), 0);
}

TEST(ScriptDataSections, AnItemReaderKeepsTheChildrenItHas) {
  Bytes b = ItemSection("p", {ItemSection("c1"), ItemSection("c2")});
  TMapMenuItem item("old");
  // Unlike the lists, an item does not empty itself: the stored children are appended behind this
  // one, while the caption is overwritten. Reading twice into the same item would therefore double
  // its children.
  item.Add("kept");
  io::File f = b.file();
  EXPECT_EQ(item.ReadChunk(f, 0), int64_t(b.size()));
  EXPECT_EQ(item.Caption, "p");
  ASSERT_EQ(item.GetCount(), 3);
  EXPECT_EQ(item.GetItem(0)->Caption, "kept");
  EXPECT_EQ(item.GetItem(2)->Caption, "c2");
}

// Counts the levels along the first children. It relies on GetItem(0) giving null for an item
// without children, and a null start counts as depth 0.
int Depth(const TMapMenuItem* it) {
  int d = 0;
  for (; it; it = it->GetItem(0)) ++d;
  return d;
}

TEST(ScriptDataSections, ItemsNestAtMostSixtyFourDeep) {
  // The depths lie just below, at and just above the limit, then far beyond it. Levels past the
  // limit are dropped and recorded as corruption, but the menu still ends at its own end.
  for (int depth : {63, 64, 65, 100, 20000}) {
    SCOPED_TRACE(depth);
    Bytes b = MenuSection("M", {ItemChain(depth)});
    TMapMenu menu;
    io::File f = b.file();
    EXPECT_EQ(menu.ReadChunk(f, 0), int64_t(b.size()));
    EXPECT_EQ(Depth(menu.GetItem(0)), std::min(depth, TMapMenuItem::kMaxDepth));
    EXPECT_EQ(f.HasCorruption(), depth > TMapMenuItem::kMaxDepth);
    // the deepest item kept is read whole; only what lies below it is passed over
    const TMapMenuItem* last = menu.GetItem(0);
    while (last->GetItem(0)) last = last->GetItem(0);
    // The chain numbers its items from 0 in the reserved field, so the deepest item kept carries
    // its depth less one: 62 for a chain of 63.
    EXPECT_EQ(last->reserved, std::min(depth, TMapMenuItem::kMaxDepth) - 1);
  }
}

// Damaged but readable sections: what each reader keeps and where it ends.
TEST(ScriptDataSections, HostileCountsAndLengthsAreBoundedBySections) {
  struct Case {
    const char* what;
    Bytes section;
    std::function<int64_t(TMapScriptData&, io::File&)> read;
    std::string expect;
    bool ends;  // the reader returns its own end (not 0)
  };
  const Bytes menu = MenuSection("M", {});
  Bytes shortIcon;  // flag 1, then only 100 bytes
  {
    Bytes body;
    // These are the item's first number, four empty text counts and the icon flag; the 100 bytes
    // that follow fall 924 short of a full icon.
    body.i32(0).u32(0).u32(0).u32(0).u32(0).u8(1).raw(std::string(100, 'x'));
    shortIcon = MenuSection("M", {Section(tags::MenuItem, body)});
  }
  Bytes longName;  // a function name count far past the section
  // The section length of 8 covers the count and four characters, so the name is cut to those four
  // and the next function is still found from the section's end.
  longName.u32(tags::FunctionV2).u32(8).u32(0xFFFFFFFFu).raw("abcd");
  Bytes hugeText = FunctionsSection(0, {longName, FunctionSection(tags::FunctionV2, "g", "", "")});
  auto menus = [](TMapScriptData& s, io::File& f) { return s.menus->ReadChunk(f, 0); };
  // A menu reader needs an existing menu to fill, so one is added first.
  auto menu0 = [](TMapScriptData& s, io::File& f) { return s.menus->GetItem(s.menus->Add())->ReadChunk(f, 0); };
  auto fns = [](TMapScriptData& s, io::File& f) { return s.functions->ReadChunk(f, 0); };
  auto whole = [](TMapScriptData& s, io::File& f) { return s.ReadChunk(f, 0); };
  // The menus claim 0x7FFFFFF8 body bytes but hold four, so they run past the script part, which
  // nevertheless ends at its own end.
  Bytes overrunMenus = Section(tags::ScriptDataV2, Bytes()
                                                       .raw(Bytes().section(tags::Menus, Bytes().u32(0), 0x7FFFFFF8u))
                                                       .raw(FunctionsSection(0, {})));
  // Two kinds of damage differ in the result. If a count or a child is wrong, the reader still
  // returns its own end, so what follows can be read. If its own length overruns the file, it
  // returns 0, though the menu it could reach is kept.
  const std::vector<Case> cases = {
      {"count 0xFFFFFFFF", ListSection(tags::Menus, Bytes(), 0xFFFFFFFFu, {menu}), menus,
       "menu 4D\nlanguage 0\n", true},
      {"count past the body", ListSection(tags::Menus, Bytes(), 1000, {menu, menu}), menus,
       "menu 4D\nmenu 4D\nlanguage 0\n", true},
      {"short icon block", shortIcon, menu0, "menu 4D\n  item  sc= fn= name= res=0\nlanguage 0\n", true},
      {"text count past the section", hugeText, fns, "language 0\nfunction 61626364 () \nfunction 67 () \n", true},
      {"child length 0x7FFFFFF8", ListSection(tags::Menus, Bytes(), 1, {Bytes().section(tags::Menu, Bytes(), 0x7FFFFFF8u)}),
       menus, "menu \nlanguage 0\n", true},  // read as far as it goes
      {"own length 0xFFFFFFFF", Bytes().section(tags::Menus, Bytes().u32(1).raw(menu), 0xFFFFFFFFu), menus,
       "menu 4D\nlanguage 0\n", false},
      {"failed part ends the script part", overrunMenus, whole, "language 0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMapScriptData sd;
    io::File f = c.section.file();
    int64_t end = c.read(sd, f);
    EXPECT_EQ(end, c.ends ? int64_t(c.section.size()) : 0);
    // The end offset alone does not reveal the damage, since most of these reads return a normal
    // end; the file's corruption record does.
    EXPECT_TRUE(f.HasCorruption());
    EXPECT_EQ(Dump(sd), c.expect);
  }
}

TEST(ScriptDataSections, ReadersAtBadOffsetsFail) {
  Bytes b = Section(tags::ScriptDataV2, Bytes());
  // The section is a bare 8-byte head, so offset 3 leaves 5 bytes, too few for a head, and its
  // size leaves none. Adding a head's size to INT64_MAX would overflow, so that offset needs a
  // check that avoids the sum.
  for (int64_t at : {int64_t(-1), int64_t(3), int64_t(b.size()), INT64_MAX}) {
    SCOPED_TRACE(at);
    TMapScriptData sd;
    FillSample(sd);
    const std::string before = Dump(sd);
    io::File f = b.file();
    EXPECT_EQ(sd.ReadChunk(f, at), 0);
    EXPECT_EQ(Dump(sd), before);
  }
}

}  // namespace
