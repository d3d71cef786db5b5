// List operations and element lifetimes of the script part.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/script/ScriptData.h"

namespace {

TEST(ScriptDataLists, NewElementsHoldTheirInitialValues) {
  TMapScriptData sd;
  EXPECT_EQ(sd.menus->GetCount(), 0);
  EXPECT_EQ(sd.functions->GetCount(), 0);
  EXPECT_EQ(sd.forms->GetCount(), 0);
  EXPECT_EQ(sd.functions->language, 0);

  // Add returns the position of the new element, and GetItem turns it into a pointer that the list
  // still owns.
  TMapMenu* menu = sd.menus->GetItem(sd.menus->Add());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->name, "New menu");
  EXPECT_EQ(menu->GetCount(), 0);

  TMapMenuItem* item = menu->GetItem(menu->Add("Open"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption, "Open");
  EXPECT_EQ(item->Function, "");
  EXPECT_EQ(item->ShortCut, "");
  EXPECT_EQ(item->Name, "");
  EXPECT_EQ(item->reserved, 0);
  EXPECT_EQ(item->GetCount(), 0);
  EXPECT_EQ(item->icon, nullptr);

  TMapFunction fn("Main");
  EXPECT_EQ(fn.name, "Main");
  EXPECT_EQ(fn.parameters, "");
  EXPECT_EQ(fn.body, "");

  TMapForm form("Dlg", form_type::Html);
  EXPECT_EQ(form.Name, "Dlg");
  // Compared with the plain number because Html must stay 1, whatever the constant is called.
  EXPECT_EQ(form.Type, 1);
  EXPECT_EQ(form.Caption, "");
  EXPECT_EQ(form.Code, "");
  EXPECT_EQ(form.Width, 100);
  EXPECT_EQ(form.Height, 100);
  EXPECT_EQ(form.Left, 0);
  EXPECT_EQ(form.Top, 0);
  // A new form has neither a run-time window nor an event handler; both are attached later from
  // outside.
  EXPECT_EQ(form.window, nullptr);
  EXPECT_FALSE(form.OnFormEvent);
}

TEST(ScriptDataLists, NameUniqueAddsCompareBytesCaseSensitively) {
  TMapFunctions fns;
  EXPECT_EQ(fns.Add("Main"), 0);
  // A name already in the list gives -1 and adds nothing; otherwise Add returns the new position.
  // Names that differ only in case count as different, so "main" is accepted next to "Main".
  EXPECT_EQ(fns.Add("Main"), -1);
  EXPECT_EQ(fns.GetCount(), 1);
  EXPECT_EQ(fns.IndexOf("main"), -1);
  EXPECT_EQ(fns.IndexOf("Main"), 0);
  EXPECT_EQ(fns.Add("main"), 1);
  // Windows-1251 capital and small "Я" differ only in the byte.
  EXPECT_EQ(fns.Add("\xDF"), 2);
  EXPECT_EQ(fns.Add("\xFF"), 3);
  EXPECT_EQ(fns.IndexOf("\xFF"), 3);
  // An empty name is an ordinary name: accepted once, refused the second time.
  EXPECT_EQ(fns.Add(""), 4);
  EXPECT_EQ(fns.Add(""), -1);

  TMapForms forms;
  EXPECT_EQ(forms.Add("Main", form_type::Html), 0);
  // Forms are unique by name alone. A different type does not make the second "Main" acceptable,
  // and the refused add must not change the type of the first.
  EXPECT_EQ(forms.Add("Main", form_type::Designed), -1);
  EXPECT_EQ(forms.GetItem(0)->Type, form_type::Html);
  EXPECT_EQ(forms.IndexOf("MAIN"), -1);
  EXPECT_EQ(forms.Add("MAIN", 7), 1);
  EXPECT_EQ(forms.GetItem(1)->Type, 7);  // unknown types are kept as given
}

// Each list with three elements; indexes outside the list do nothing.
struct ListCase {
  const char* name;
  // Must leave exactly three elements in the list under test, building its parents first where it
  // is nested. The other functions walk down from the script data again on each call, so no
  // pointer is kept between steps.
  std::function<void(TMapScriptData&)> fill;
  std::function<int32_t(TMapScriptData&)> count;
  std::function<bool(TMapScriptData&, int32_t)> get;  // GetItem gave non-null
  std::function<void(TMapScriptData&, int32_t)> del;
};

TEST(ScriptDataLists, IndexesOutsideTheListDoNothing) {
  const std::vector<ListCase> cases = {
      {"menus", [](TMapScriptData& s) { for (int i = 0; i < 3; ++i) s.menus->Add(); },
       [](TMapScriptData& s) { return s.menus->GetCount(); },
       [](TMapScriptData& s, int32_t i) { return s.menus->GetItem(i) != nullptr; },
       [](TMapScriptData& s, int32_t i) { s.menus->Delete(i); }},
      {"menu", [](TMapScriptData& s) { TMapMenu* m = s.menus->GetItem(s.menus->Add()); for (int i = 0; i < 3; ++i) m->Add("x"); },
       [](TMapScriptData& s) { return s.menus->GetItem(0)->GetCount(); },
       [](TMapScriptData& s, int32_t i) { return s.menus->GetItem(0)->GetItem(i) != nullptr; },
       [](TMapScriptData& s, int32_t i) { s.menus->GetItem(0)->Delete(i); }},
      {"item", [](TMapScriptData& s) { TMapMenu* m = s.menus->GetItem(s.menus->Add()); TMapMenuItem* it = m->GetItem(m->Add("p")); for (int i = 0; i < 3; ++i) it->Add("c"); },
       [](TMapScriptData& s) { return s.menus->GetItem(0)->GetItem(0)->GetCount(); },
       [](TMapScriptData& s, int32_t i) { return s.menus->GetItem(0)->GetItem(0)->GetItem(i) != nullptr; },
       [](TMapScriptData& s, int32_t i) { s.menus->GetItem(0)->GetItem(0)->Delete(i); }},
      {"functions", [](TMapScriptData& s) { for (const char* n : {"a", "b", "c"}) s.functions->Add(n); },
       [](TMapScriptData& s) { return s.functions->GetCount(); },
       [](TMapScriptData& s, int32_t i) { return s.functions->GetItem(i) != nullptr; },
       [](TMapScriptData& s, int32_t i) { s.functions->Delete(i); }},
      {"forms", [](TMapScriptData& s) { for (const char* n : {"a", "b", "c"}) s.forms->Add(n, 0); },
       [](TMapScriptData& s) { return s.forms->GetCount(); },
       [](TMapScriptData& s, int32_t i) { return s.forms->GetItem(i) != nullptr; },
       [](TMapScriptData& s, int32_t i) { s.forms->Delete(i); }},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMapScriptData sd;
    c.fill(sd);
    ASSERT_EQ(c.count(sd), 3);
    // Covers the nearest positions on both sides, -1 and 3, and the extreme values, where index
    // arithmetic could overflow.
    for (int32_t bad : {-1, 3, INT32_MIN, INT32_MAX}) {
      EXPECT_FALSE(c.get(sd, bad));
      c.del(sd, bad);
      EXPECT_EQ(c.count(sd), 3);
    }
    EXPECT_TRUE(c.get(sd, 2));
    // A valid delete after the refused ones shows that the list still works.
    c.del(sd, 1);
    EXPECT_EQ(c.count(sd), 2);
  }
}

TEST(ScriptDataLists, DeletingDestroysTheWholeSubtree) {
  TMapMenus menus;
  TMapMenu* menu = menus.GetItem(menus.Add());
  TMapMenuItem* top = menu->GetItem(menu->Add("top"));
  TMapMenuItem* child = top->GetItem(top->Add("child"));
  TMapMenuItem* grandchild = child->GetItem(child->Add("grandchild"));
  grandchild->icon = std::make_unique<TMenuIcon>();
  // Handles are taken while the elements live. After the deletes the raw pointers dangle, and only
  // a handle can be asked whether its element still exists.
  const uint32_t hChild = child->Handle(), hGrand = grandchild->Handle(), hMenu = menu->Handle();
  // Shows that the handle resolves beforehand; otherwise the null results below would prove
  // nothing.
  ASSERT_EQ(live::resolve<TMapMenuItem>(hGrand), grandchild);

  // Only the child is deleted by name of position, but the grandchild belongs to it and must go
  // too. The menu above them stays alive.
  top->Delete(0);
  EXPECT_EQ(live::resolve<TMapMenuItem>(hChild), nullptr);
  EXPECT_EQ(live::resolve<TMapMenuItem>(hGrand), nullptr);
  EXPECT_EQ(live::resolve<TMapMenu>(hMenu), menu);
  menus.Delete(0);
  EXPECT_EQ(live::resolve<TMapMenu>(hMenu), nullptr);
}

// A stand-in for the viewer's run-time form that logs what is asked of it.
class FakeWindow : public TFormWindow {
 public:
  // The log is held by reference and written by the destructor, so it must outlive the window. The
  // tests declare it before the form or list for that reason.
  FakeWindow(TFormBounds b, std::vector<std::string>& log) : b_(b), log_(log) {}
  ~FakeWindow() override { log_.push_back("destroyed"); }
  TFormBounds Bounds() const override {
    // Allowed in a const method because the constness does not extend to the vector behind the
    // reference.
    log_.push_back("bounds");
    return b_;
  }

 private:
  TFormBounds b_;
  std::vector<std::string>& log_;
};

TEST(ScriptDataLists, FreeWindowTakesTheBoundsThenDestroysTheWindow) {
  std::vector<std::string> log;
  TMapForm form("Dlg", form_type::Designed);
  form.FreeWindow();  // no window: nothing happens
  EXPECT_EQ(form.Width, 100);

  // The bounds are given as left, top, width and height, four different numbers so that swapped
  // fields would show.
  form.window = std::make_unique<FakeWindow>(TFormBounds{11, 22, 333, 444}, log);
  form.FreeWindow();
  EXPECT_EQ(form.window, nullptr);
  EXPECT_EQ(form.Left, 11);
  EXPECT_EQ(form.Top, 22);
  EXPECT_EQ(form.Width, 333);
  EXPECT_EQ(form.Height, 444);
  // The order is the point: a destroyed window can no longer be asked for its bounds.
  EXPECT_EQ(log, (std::vector<std::string>{"bounds", "destroyed"}));
  // The window pointer is already null, so a second call adds nothing to the log.
  form.FreeWindow();
  EXPECT_EQ(log.size(), 2u);
}

TEST(ScriptDataLists, DestroyingAFormFreesItsWindowFirst) {
  std::vector<std::string> log;
  {
    // The inner block ends the form's life while the log remains, so the log can be read
    // afterwards. No explicit FreeWindow is needed: the destructor asks for the bounds and then
    // destroys the window.
    TMapForm form("Dlg", 0);
    form.window = std::make_unique<FakeWindow>(TFormBounds{1, 2, 3, 4}, log);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"bounds", "destroyed"}));

  log.clear();
  TMapForms forms;
  forms.Add("a", 0);
  forms.GetItem(0)->window = std::make_unique<FakeWindow>(TFormBounds{}, log);
  // Deleting through the list must run the same steps as a form going out of scope.
  forms.Delete(0);
  EXPECT_EQ(log, (std::vector<std::string>{"bounds", "destroyed"}));
}

TEST(ScriptDataLists, EveryElementRegistersItsOwnKind) {
  TMapScriptData sd;
  TMapMenu* m = sd.menus->GetItem(sd.menus->Add());
  TMapMenuItem* it = m->GetItem(m->Add("x"));
  TMapFunction* f = sd.functions->GetItem(sd.functions->Add("f"));
  // The function and the form may both be called "f", since names are unique only within their own
  // list.
  TMapForm* fm = sd.forms->GetItem(sd.forms->Add("f", 0));
  // The script data and its three lists have handles of their own, just like the elements. Each
  // must resolve to the exact object when asked for with its own type.
  EXPECT_EQ(live::resolve<TMapScriptData>(sd.Handle()), &sd);
  EXPECT_EQ(live::resolve<TMapMenus>(sd.menus->Handle()), sd.menus.get());
  EXPECT_EQ(live::resolve<TMapFunctions>(sd.functions->Handle()), sd.functions.get());
  EXPECT_EQ(live::resolve<TMapForms>(sd.forms->Handle()), sd.forms.get());
  EXPECT_EQ(live::resolve<TMapMenu>(m->Handle()), m);
  EXPECT_EQ(live::resolve<TMapMenuItem>(it->Handle()), it);
  EXPECT_EQ(live::resolve<TMapFunction>(f->Handle()), f);
  EXPECT_EQ(live::resolve<TMapForm>(fm->Handle()), fm);
  // A handle of one kind never resolves as another.
  EXPECT_EQ(live::resolve<TMapMenu>(it->Handle()), nullptr);
}

}  // namespace
