// A document's forms from its scripts: window.Forms, the form and control
// objects, the event dispatcher, and the windows going with their document.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "model/script/Form.h"
#include "model/script/Forms.h"
#include "platform/com/ClassObjects.h"
#include "tests/viewer_script/HostKit.h"
#include "viewer/designed/LiveForm.h"
#include "viewer/script/ScriptForms.h"

using namespace hostkit;
using com::DISPATCH_METHOD;
using com::DISPATCH_PROPERTYGET;
using com::DISPATCH_PROPERTYPUT;
using com::IDispatch;

namespace {

constexpr const char* kDesigned =
    "FORM F {"
    " TZDBUTTON(Name=\"Button1\" Caption=\"Go\" onClick=\"Clicked\")"
    " TZDEDIT(Name=\"Edit1\" Text=\"hello\")"
    " TZDGROUPBOX(Name=\"Group1\" Caption=\"G\") { TZDLABEL(Name=\"Inner\" Caption=\"in\") }"
    " TZDLISTBOX(Name=\"List1\")"
    " TZDBUTTON(Name=\"Quiet\" Caption=\"Q\")"
    " TZDBUTTON(Name=\"Stray\" Caption=\"S\" onClick=\"NotDeclared\")"
    "}";

// Adds definitions to the document being written.
std::function<void(TMapDocument&)> WithForms(std::vector<std::tuple<std::string, int32_t, std::string>> forms) {
  return [forms](TMapDocument& doc) {
    for (const auto& [name, type, code] : forms) {
      // Stored names are read as they are, repeated ones included.
      auto f = std::make_unique<TMapForm>(name, type);
      f->Code = code;
      doc.ScriptData().forms->forms.push_back(std::move(f));
    }
  };
}

TMapForm& Def(viewer::TScriptHost& host, int i = 0) { return *host.ScriptData().forms->GetItem(i); }

void Click(TMapForm& form, const char* name) {
  auto* b = qobject_cast<QAbstractButton*>(forms::ControlByName(form, name));
  ASSERT_TRUE(b) << name;
  b->click();
}

Variant Get(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args = {}) {
  Variant r;
  EXPECT_EQ(com::invokeByName(d, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args, &r), com::S_OK) << "get";
  return r;
}

std::string NameOf(const Variant& control) {
  IDispatch* d = control.deref().dispatchVal();
  if (!d) return "(null)";
  return text::Utf16ToCp1251(Get(d, u"Name").bstrVal());
}

// The boxes shown after the first n.
std::vector<std::string> From(const std::vector<std::string>& all, size_t n) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
}

struct ScriptCase {
  int32_t language;
  std::vector<Fn> functions;
};

// A designed button whose onClick names a declared two-parameter function
// runs it with the form object and the button's object.
TEST_F(HostTest, DesignedButtonRunsItsFunctionWithFormAndControl) {
  const ScriptCase cases[] = {
      {0,
       {{"Main", "", "window.Forms.Form('F').Show(4);"},
        {"Clicked", "form, control",
         "window.alert(form.Name + ':' + control.Name + ':' + control.Caption + ':' + form.Objects('Edit1').Text);"}}},
      {1,
       {{"Main", "", "window.Forms.Form(\"F\").Show 4"},
        {"Clicked", "form, control",
         "window.alert form.Name & \":\" & control.Name & \":\" & control.Caption & \":\" & "
         "form.Objects(\"Edit1\").Text"}}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.language);
    const size_t seen = Shown().size();
    Start(files.Write("f" + std::to_string(c.language) + ".vtd", c.functions, c.language,
                      WithForms({{"F", form_type::Designed, kDesigned}})));
    ASSERT_TRUE(forms::GetVisible(Def(host)));
    Click(Def(host), "Button1");
    Click(Def(host), "Quiet");  // an empty onClick runs nothing
    Click(Def(host), "Stray");  // nor does an undeclared name
    EXPECT_EQ(From(Shown(), seen), std::vector<std::string>{"F:Button1:Go:hello"});
    EXPECT_EQ(host.ScriptLocation(), "") << "the event's location is put back";
    host.CloseFormWindows();
  }
}

// The closure belongs to its definition: of two stored definitions with one
// name, the second one's button runs its function.
TEST_F(HostTest, FormEventIsBoundToItsDefinitionNotItsName) {
  Start(files.Write("twins.vtd",
                    {{"Main", "", "window.Forms.Form(1).Show(4);"},
                     {"Clicked", "form, control", "window.alert('clicked ' + form.Type);"}},
                    0, WithForms({{"F", form_type::Label, "text"}, {"F", form_type::Designed, kDesigned}})));
  Click(Def(host, 1), "Button1");
  EXPECT_EQ(Shown(), std::vector<std::string>{"clicked 2"});
}

TEST_F(HostTest, HtmlEventTextIsDecodedAndEvaluated) {
  Start(files.Write("h.vtd", {{"Main", "", ""}, {"Say", "t", "window.alert('said ' + t);"}}, 0,
                    WithForms({{"H", form_type::Html, "<a href='about:blankSay(1)'>x</a>"}})));
  struct Case {
    const char* text;
    std::vector<std::string> shown;
  } cases[] = {
      {"Say('a%20b')", {"said a b"}},
      {"Say('%2541')", {"said A"}},  // %25 is a percent sign, decoded again with the 41
      {"Say(7)", {"said 7"}},
      {"Nope('x')", {}},  // no such function
      {"Say", {}},        // no "("
      {" Say('x')", {}},  // the name is compared exactly
  };
  ASSERT_TRUE(Def(host).OnFormEvent) << "definitions read with the document get the dispatcher";
  for (const Case& c : cases) {
    const size_t seen = Shown().size();
    Def(host).OnFormEvent(nullptr, "H", c.text);
    EXPECT_EQ(From(Shown(), seen), c.shown) << c.text;
  }
}

// In VBScript an apostrophe starts a comment: the link's apostrophes reach it
// as double quotes.
TEST_F(HostTest, HtmlEventApostrophesBecomeQuotesForVbscript) {
  Start(files.Write("hv.vtd", {{"Main", "", ""}, {"Say", "t", "window.alert \"said \" & t\r\nSay = 0"}}, 1,
                    WithForms({{"H", form_type::Html, "<p>page</p>"}})));
  Def(host).OnFormEvent(nullptr, "H", "Say('a%20b')");
  EXPECT_EQ(Shown(), std::vector<std::string>{"said a b"});
}

// Objects through the automation interface: positions count the window's own
// controls in creation order; names reach into groups, letter case counting.
TEST_F(HostTest, ObjectsByIndexAgainstByName) {
  Start(files.Write("o.vtd", {{"Main", "", ""}}, 0,
                    WithForms({{"F", form_type::Designed, kDesigned}, {"T", form_type::Label, "text"}})));
  ComPtr<IDispatch> all = viewer::MakeFormsObject(host.ScriptData().forms->Handle());
  ASSERT_TRUE(all);
  ComPtr<IDispatch> form(Get(all.get(), u"Form", {Variant::bstr(u"F")}).dispatchVal());
  ASSERT_TRUE(form);
  EXPECT_EQ(NameOf(Get(form.get(), u"Objects", {Variant::i4(0)})), "(null)") << "no window yet";
  EXPECT_EQ(com::invokeByName(form.get(), u"Show", DISPATCH_METHOD, {Variant::i4(4)}), com::S_OK);
  struct Case {
    Variant index;
    const char* name;
  } cases[] = {
      {Variant::i4(0), "Button1"}, {Variant::i4(1), "Edit1"},         {Variant::i2(2), "Group1"},
      {Variant::i4(3), "List1"},   {Variant::i4(6), "(null)"},        {Variant::i4(-1), "(null)"},
      {Variant::bstr(u"Inner"), "Inner"}, {Variant::bstr(u"inner"), "(null)"}, {Variant::bstr(u"Edit1"), "Edit1"},
      {Variant::r8(1), "(null)"},  {Variant::boolean(true), "(null)"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(Get(form.get(), u"Objects", {c.index})), c.name) << c.name;
  ComPtr<IDispatch> label(Get(all.get(), u"Form", {Variant::i4(1)}).dispatchVal());
  ASSERT_TRUE(label);
  com::invokeByName(label.get(), u"Show", DISPATCH_METHOD, {Variant::i4(4)});
  EXPECT_EQ(NameOf(Get(label.get(), u"Objects", {Variant::i4(0)})), "(null)") << "only designed forms have objects";
  EXPECT_EQ(Get(all.get(), u"Form", {Variant::bstr(u"f")}).deref().dispatchVal(), nullptr);
  EXPECT_EQ(Get(all.get(), u"Form", {Variant::i4(2)}).deref().dispatchVal(), nullptr);
  EXPECT_EQ(Get(all.get(), u"Count").i4Val(), 2);
}

// The font and strings objects, reached through the control object.
TEST_F(HostTest, FontAndStringsThroughDispatchObjects) {
  Start(files.Write("fs.vtd", {{"Main", "", "window.Forms.Form('F').Show(4);"}}, 0,
                    WithForms({{"F", form_type::Designed, kDesigned}})));
  ComPtr<IDispatch> all = viewer::MakeFormsObject(host.ScriptData().forms->Handle());
  ComPtr<IDispatch> form(Get(all.get(), u"Form", {Variant::i4(0)}).dispatchVal());
  ComPtr<IDispatch> button(Get(form.get(), u"Objects", {Variant::bstr(u"Button1")}).dispatchVal());
  ASSERT_TRUE(button);
  ComPtr<IDispatch> font(Get(button.get(), u"Font").dispatchVal());
  ASSERT_TRUE(font);
  auto put = [](IDispatch* d, const char16_t* name, Variant v) {
    EXPECT_EQ(com::invokeByName(d, name, DISPATCH_PROPERTYPUT, {std::move(v)}), com::S_OK);
  };
  put(font.get(), u"Color", Variant::i4(0xFF0000));
  QWidget* w = forms::ControlByName(Def(host), "Button1");
  EXPECT_EQ(w->palette().color(QPalette::ButtonText), QColor(Qt::blue)) << "0xFF0000 is blue";
  EXPECT_EQ(Get(font.get(), u"Color").i4Val(), 0xFF0000);
  put(font.get(), u"Style", Variant::i4(8));
  put(font.get(), u"Style", Variant::i4(0));
  EXPECT_EQ(Get(font.get(), u"Style").i4Val(), 8) << "Style 8 then 0 stays bold";
  EXPECT_TRUE(w->font().bold());
  com::DISPID id = 0;
  EXPECT_EQ(com::getIDOfName(font.get(), u"color", id), com::DISP_E_UNKNOWNNAME) << "font names compare exactly";
  EXPECT_EQ(Get(button.get(), u"Enabled").deref().boolVal().value, -1) << "late-bound booleans are -1";
  Variant ignored;
  EXPECT_EQ(com::invokeByName(button.get(), u"Caption", DISPATCH_PROPERTYPUT, {Variant::bstr(u"Stop")}, &ignored),
            com::S_OK);
  EXPECT_EQ(Get(button.get(), u"Caption").bstrVal(), u"Stop") << "a put with a result pointer is still a put";

  ComPtr<IDispatch> list(Get(form.get(), u"Objects", {Variant::bstr(u"List1")}).dispatchVal());
  ComPtr<IDispatch> items(Get(list.get(), u"Items").dispatchVal());
  ASSERT_TRUE(items);
  struct Case {
    const char16_t* member;
    Variant arg;
    Variant expected;
  } cases[] = {
      {u"String", Variant::i4(0), Variant::bstr(u"")},  {u"Add", Variant::bstr(u"Alpha"), Variant::i4(0)},
      {u"Add", Variant::bstr(u"Beta"), Variant::i4(1)}, {u"IndexOf", Variant::bstr(u"bETA"), Variant::i4(1)},
      {u"IndexOf", Variant::bstr(u"Gamma"), Variant::i4(-1)}, {u"String", Variant::i4(1), Variant::bstr(u"Beta")},
  };
  for (const Case& c : cases) {
    const Variant r = Get(items.get(), c.member, {c.arg});
    EXPECT_EQ(r.vt(), c.expected.vt());
    if (r.vt() == com::VT_BSTR) EXPECT_EQ(r.bstrVal(), c.expected.bstrVal());
    else EXPECT_EQ(r.i4Val(), c.expected.i4Val());
  }
  EXPECT_EQ(Get(items.get(), u"Count").i4Val(), 2);
  EXPECT_EQ(static_cast<QListWidget*>(forms::ControlByName(Def(host), "List1"))->count(), 2);
}

// A plain read of a method is refused: a client that reads a member before it
// calls it runs the method once. Call statements (no result wanted) still run.
TEST_F(HostTest, StringsMethodsRunOncePerCall) {
  struct Case {
    int32_t language;
    const char* main;
    const char* expected;
  } cases[] = {
      {0, "var s = window.Forms.Form('F').Objects('List1').Items; s.Add('a'); window.alert(s.Count);", "1"},
      {0, "var s = window.Forms.Form('F').Objects('List1').Items; var n = s.Add('a'); s.Add('b');"
          "window.alert(n + ' ' + s.Count + ' ' + s.String(1) + ' ' + s.IndexOf('B'));", "0 2 b 1"},
      {0, "var s = window.Forms.Form('F').Objects('List1').Items; s.Add('a'); s.Clear(); window.alert(s.Count);", "0"},
      {1, "Set s = window.Forms.Form(\"F\").Objects(\"List1\").Items\r\ns.Add \"a\"\r\nCall s.Add(\"b\")\r\n"
          "n = s.Add(\"c\")\r\ns.String(0) = \"z\"\r\nwindow.alert n & \" \" & s.Count & \" \" & s.String(0)", "2 3 z"},
      {1, "Set s = window.Forms.Form(\"F\").Objects(\"List1\").Items\r\ns.Add \"a\"\r\ns.Clear\r\nwindow.alert s.Count", "0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    const size_t seen = Shown().size();
    const std::string main = c.language == 0 ? std::string("window.Forms.Form('F').Show(4);") + c.main
                                             : std::string("window.Forms.Form(\"F\").Show 4\r\n") + c.main;
    Start(files.Write("s" + std::to_string(n++) + ".vtd", {{"Main", "", main}}, c.language,
                      WithForms({{"F", form_type::Designed, kDesigned}})));
    EXPECT_EQ(From(Shown(), seen), std::vector<std::string>{c.expected});
  }
  ComPtr<IDispatch> items = [&] {
    ComPtr<IDispatch> control = viewer::MakeControlObject(forms::ControlByName(Def(host), "List1"));
    return ComPtr<IDispatch>(Get(control.get(), u"Items").dispatchVal());
  }();
  ASSERT_TRUE(items);
  Variant r;
  EXPECT_EQ(com::invokeByName(items.get(), u"Add", DISPATCH_PROPERTYGET, {}, &r), com::DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(com::invokeByName(items.get(), u"String", DISPATCH_PROPERTYGET, {}, &r), com::DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Get(items.get(), u"Count").i4Val(), 0) << "a refused read adds nothing";
}

// Shown from the document's script in every mode: 0 and 6 leave the window
// hidden until Visible is put true; modal modes return when it closes.
TEST_F(HostTest, ShowModesFromTheDocumentsScript) {
  Start(files.Write("m.vtd",
                    {{"Main", "", ""},
                     {"ShowIn", "m",
                      "var f = window.Forms.Form('F'); f.Show(m); var before = f.Visible; f.Visible = true;"
                      "window.alert(m + ' ' + before + ' ' + f.Visible);"}},
                    0, WithForms({{"F", form_type::Designed, kDesigned}})));
  struct Case {
    int32_t mode;
    const char* shown;
  } cases[] = {{0, "0 false true"}, {6, "6 false true"}, {3, "3 true true"}, {4, "4 true true"},
               {5, "5 true true"},  {1, "1 false true"}, {2, "2 false true"}};
  for (const Case& c : cases) {
    const size_t seen = Shown().size();
    // A modal window is closed from outside its loop.
    if (c.mode == 1 || c.mode == 2) QTimer::singleShot(20, [this] { forms::Hide(Def(host)); });
    host.RunViewerFunction("ShowIn", {Variant::i4(c.mode)});
    EXPECT_EQ(From(Shown(), seen), std::vector<std::string>{c.shown});
    host.CloseFormWindows();
  }
}

// The form object's members from a script, each case on a shown form.
TEST_F(HostTest, FormMembersFromAScript) {
  Start(files.Write("members.vtd", {{"Main", "", ""}}, 0,
                    WithForms({{"L", form_type::Label, "first"}, {"D", form_type::Designed, kDesigned}})));
  struct Case {
    const char* code;  // runs after L was shown in mode 4 as "f"
    const char* result;
  } cases[] = {
      {"f.Name = 'Other'; '' + f.Name", "L"},  // a put changes nothing
      {"f.Type + ' ' + window.Forms.Form('D').Type", "0 2"},
      {"f.Code = 'second'; '' + f.Code", "second"},
      {"f.Caption = 'New'; '' + f.Caption", "New"},
      {"f.Hide(); '' + f.Visible", "false"},
      {"f.Visible = false; f.Visible = true; '' + f.Visible", "true"},
      {"f.ShowContext(); '' + f.Visible", "true"},
      {"'' + (window.Forms.Form('D').Objects(0) === null)", "true"},  // D has no window
      {"'' + (window.Forms.Form(-1) === null && window.Forms.Form(true) === null)", "true"},
  };
  for (const Case& c : cases) {
    Variant r = host.Engine()->Eval(std::string("var f = window.Forms.Form('L'); f.Show(4); ") + c.code);
    EXPECT_EQ(text::Utf16ToCp1251(r.bstrVal()), c.result) << c.code;
  }
  // A shown label form shows a new Code at once; a new Caption only from the next Show.
  host.Engine()->Eval("var f = window.Forms.Form('L'); f.Caption = 'One'; f.Show(4); f.Caption = 'Two'; f.Code = 'now';");
  QWidget* w = forms::LiveWindowOf(Def(host))->window();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("One"));
  EXPECT_EQ(w->findChild<QLabel*>()->text(), QStringLiteral("now"));
  host.Engine()->Eval("window.Forms.Form('L').SetBounds(-1, -1, 200, 100)");
  const QRect g = w->geometry();
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_EQ(g, QRect((screen.width() - 200) / 2, (screen.height() - 100) / 2, 200, 100)) << "applied at once";
  // Delete takes the window along; an object kept over it acts unbound.
  QPointer<QWidget> gone = w;
  Variant after = host.Engine()->Eval(
      "var kept = window.Forms.Form('L'); window.Forms.Delete(0); window.Forms.Delete(5);"
      "window.Forms.Count + ' ' + kept.Name + '|' + kept.Visible + ' ' + kept.Type");
  EXPECT_EQ(after.bstrVal(), u"1 |false 0");
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

// A script deletes the form whose modal loop runs; its Show returns, and an
// error in an event's function is reported without stopping later events.
TEST_F(HostTest, FormGoneUnderItsModalLoopAndErrorsInEvents) {
  Start(files.Write("modal.vtd",
                    {{"Main", "", ""},
                     {"Modal", "", "window.Timers.Add('Drop', 10); window.Forms.Form('F').Show(2); window.alert('back');"},
                     {"Drop", "", "window.Timers.Delete(0); window.Forms.Delete(0);"},
                     {"Clicked", "form, control", "window.alert('click'); nosuch();"}},
                    0, WithForms({{"F", form_type::Designed, kDesigned}})));
  host.RunViewerFunction("Modal");
  EXPECT_EQ(Shown(), std::vector<std::string>{"back"});
  EXPECT_EQ(host.ScriptData().forms->GetCount(), 0);
  host.Engine()->Eval("window.Forms.Add('F', 2); var f = window.Forms.Form('F');"
                      "f.Code = 'FORM{TZDBUTTON(Name=\"Button1\" onClick=\"Clicked\")}'; f.Show(4);");
  Click(Def(host), "Button1");
  Click(Def(host), "Button1");
  const std::vector<std::string> shown = From(Shown(), 1);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "click");
  EXPECT_NE(shown[1].find("nosuch"), std::string::npos) << shown[1];
  EXPECT_EQ(shown[2], "click");
}

// A click's function may delete its own form or show it anew (a new window
// under the old one's event); objects of the old window then act unbound.
TEST_F(HostTest, EventFunctionReplacesOrDeletesItsOwnForm) {
  struct Case {
    const char* body;
    const char* shown;
    int32_t formsLeft;
  } cases[] = {
      // The old control lives until its event has returned.
      {"keep = control; form.Show(4); window.alert(keep.Caption + ' ' + form.Objects('Button1').Caption);", "Go Go",
       1},
      {"keep = control; window.Forms.Delete(0); window.alert(form.Name + '|' + control.Caption);", "|Go", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const size_t seen = Shown().size();
    Start(files.Write("own" + std::to_string(n++) + ".vtd",
                      {{"Main", "", "window.Forms.Form('F').Show(4);"}, {"Clicked", "form, control", c.body}}, 0,
                      WithForms({{"F", form_type::Designed, kDesigned}})));
    QPointer<QWidget> old = forms::LiveWindowOf(Def(host))->window();
    Click(Def(host), "Button1");
    EXPECT_EQ(From(Shown(), seen), std::vector<std::string>{c.shown});
    EXPECT_EQ(host.ScriptData().forms->GetCount(), c.formsLeft);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "the old window goes after its event";
    EXPECT_EQ(host.Engine()->Eval("String(keep.Caption)").bstrVal(), u"undefined");
  }
}

// Objects made by the object map start unbound; _initialize_ binds once, and
// only to an object of the right kind.
TEST(FormObjects, UnboundUntilInitialisedOnce) {
  auto make = [](auto create) {
    ComPtr<IDispatch> d;
    EXPECT_EQ(create(nullptr, com::IID_IDispatch, d.putVoid()), com::S_OK);
    return d;
  };
  ComPtr<IDispatch> all = make(viewer::CreateFormsObject);
  ComPtr<IDispatch> one = make(viewer::CreateFormObject);
  ASSERT_TRUE(all && one);
  ComPtr<IDispatch> refused;
  EXPECT_EQ(viewer::CreateFormsObject(one.get(), com::IID_IDispatch, refused.putVoid()), com::CLASS_E_NOAGGREGATION);

  EXPECT_EQ(Get(all.get(), u"Count").i4Val(), 0);
  EXPECT_EQ(Get(all.get(), u"Add", {Variant::bstr(u"A"), Variant::i4(0)}).i4Val(), -1);
  EXPECT_EQ(Get(all.get(), u"Form", {Variant::i4(0)}).deref().dispatchVal(), nullptr);
  EXPECT_EQ(Get(one.get(), u"Name").bstrVal(), u"");
  EXPECT_EQ(Get(one.get(), u"Visible").deref().boolVal().value, 0);
  EXPECT_EQ(Get(one.get(), u"Objects", {Variant::i4(0)}).deref().dispatchVal(), nullptr);
  EXPECT_EQ(com::invokeByName(one.get(), u"Show", DISPATCH_METHOD, {Variant::i4(4)}), com::S_OK);

  TMapForms first, second;
  first.Add("One", form_type::Label);
  second.Add("Two", form_type::Label);
  auto init = [](IDispatch* d, uint32_t h) {
    EXPECT_EQ(com::invokeByName(d, u"_initialize_", DISPATCH_METHOD, {Variant::i4(static_cast<int32_t>(h))}),
              com::S_OK);
  };
  init(all.get(), first.GetItem(0)->Handle());  // a definition is no forms list
  EXPECT_EQ(Get(all.get(), u"Count").i4Val(), 0);
  init(all.get(), first.Handle());
  init(all.get(), second.Handle());  // later calls are ignored
  EXPECT_EQ(NameOf(Get(all.get(), u"Form", {Variant::i4(0)})), "One");
  init(one.get(), second.GetItem(0)->Handle());
  EXPECT_EQ(Get(one.get(), u"Name").bstrVal(), u"Two");
  second.Delete(0);
  EXPECT_EQ(Get(one.get(), u"Name").bstrVal(), u"") << "a deleted definition leaves its objects unbound";
}

// Definitions added by a script get the dispatcher too.
TEST_F(HostTest, AddedFormRaisesEvents) {
  Start(files.Write("add.vtd",
                    {{"Main", "",
                      "var i = window.Forms.Add('N', 2); var again = window.Forms.Add('N', 0);"
                      "var f = window.Forms.Form(i); f.Code = 'FORM{TZDBUTTON(Name=\"B\" onClick=\"Hit\")}'; f.Show(4);"
                      "window.alert(i + ' ' + again);"},
                     {"Hit", "form, control", "window.alert('hit ' + control.Name);"}}));
  Click(Def(host), "B");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"0 -1", "hit B"}));
}

// Windows go with their document and with the main window; objects a script
// kept read empty afterwards.
TEST_F(HostTest, WindowsGoWithTheirDocument) {
  const std::string a = files.Write("a.vtd",
                                    {{"Main", "", "window.Forms.Form('F').Show(4);"},
                                     {"Clicked", "form, control", "kept = control; keptForm = form;"}},
                                    0, WithForms({{"F", form_type::Designed, kDesigned}}));
  Start(a);
  Click(Def(host), "Button1");
  auto* live = forms::LiveWindowOf(Def(host));
  ASSERT_TRUE(live);
  QPointer<QWidget> window = live->window();
  host.LoadFromDocumentFile(files.Write("b.vtd", {{"Main", "", ""}}));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "replacing the document frees its windows";
  Variant caption = host.Engine()->Eval("String(kept.Caption) + ' ' + String(keptForm.Name)");
  EXPECT_EQ(caption.bstrVal(), u"undefined ") << "a kept control or form object acts unbound";

  Start(a);
  Def(host).Width = 10;
  QPointer<QWidget> again = forms::LiveWindowOf(Def(host))->window();
  again->resize(240, 120);
  host.CloseFormWindows();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(again.isNull());
  EXPECT_EQ(Def(host).Width, 240) << "bounds are copied back first";
}

// A designed form's ActiveX control hosts a class this process serves (here
// the map control's class object, registered as the viewer registers its own)
// and hands the hosted object to scripts as its Interface.
TEST_F(HostTest, ActiveXInterfaceIsTheHostedObject) {
  com::CoInitialize();
  ComPtr<com::IClassFactory> factory;
  ASSERT_EQ(tvrx::module().getClassObject(tvrx::guids::CLSID_TovVelmoraX, com::IClassFactory::kIID, factory.putVoid()),
            com::S_OK);
  uint32_t cookie = 0;
  ASSERT_EQ(com::CoRegisterClassObject(tvrx::guids::CLSID_TovVelmoraX, factory.get(), com::CLSCTX_INPROC_SERVER,
                                       com::REGCLS_MULTIPLEUSE, &cookie),
            com::S_OK);
  const std::string code = "FORM{TZDACTIVEX(Name=\"Map\" Align=\"Client\" GUID=\"" +
                           com::toString(tvrx::guids::CLSID_TovVelmoraX) + "\") TZDACTIVEX(Name=\"None\" GUID=\"" +
                           "{12345678-9ABC-4DEF-8123-456789ABCDEF}\")}";
  Start(files.Write("ax.vtd",
                    {{"Main", "",
                      "var f = window.Forms.Form('F');\r\n"
                      "f.Show(4);\r\n"
                      "var map = f.Objects('Map').Interface;\r\n"
                      "window.alert(typeof(map.FileName) + ' ' + f.Objects('None').Interface);"}},
                    0, WithForms({{"F", form_type::Designed, code}})));
  EXPECT_EQ(Shown(), std::vector<std::string>{"string undefined"});
  host.CloseFormWindows();
  com::CoRevokeClassObject(cookie);
  com::CoUninitialize();
}

}  // namespace
