// The form description grammar, its error texts and hostile input.
#include <gtest/gtest.h>

#include "tests/viewer/FormTestUtil.h"
#include "viewer/designed/form/FormDescription.h"

using namespace forms;
using formtest::Parse;
using formtest::W;

namespace {

// Checks the form parser from two sides: the components it builds and the error text it returns.
// Both matter together, because components read before an error stay in the result. The table
// tests go through Parse, which flattens the tree to one line of text, while others call
// ParseFormTree or pass their own FormBuilder to see the raw calls. The later tests feed very
// deep, very long, cut and altered input, where the parser must stop with a known outcome.
struct GrammarCase {
  const char* name;
  std::string code;
  std::string tree;  // "" error expected unless `error` is set
  // Left out in the Grammar table, where each text must parse without an error.
  std::string error = {};
};

TEST(FormDescription, Grammar) {
  // In the expected trees, semicolons separate properties, braces hold children and a blank
  // separates siblings. Font hex is little-endian: 05000000 is the name length, then the five
  // bytes of Arial, FF000000 for colour 255, 0A000000 for size 10 and 09000000 for style 9. In
  // item lists 0D0A separates the lines. Running out of text right after a brace is accepted, so
  // several cases leave their blocks open.
  const GrammarCase cases[] = {
      {"FORM alone", "FORM", ""},
      {"empty braces", "FORM{}", ""},
      {"brace with nothing after", "FORM {", ""},
      {"leading blanks, text before brace ignored", " \r\n\tFORM Form1 (Caption=\"x\") TZDLABEL(\n{}", ""},
      {"one label", "FORM{TZDLABEL(Caption=\"Hi\" Left=\"3\")}", "TZDLabel(Caption=Hi;Left=3)"},
      {"blanks everywhere allowed",
       "FORM {\n  TZDBUTTON \t ( Caption = \"OK\"\n Top=  \"1\" )\n }\n",
       "TZDButton(Caption=OK;Top=1)"},
      {"blank inside value kept", "FORM{TZDEDIT(Text=\" a b \")}", "TZDEdit(Text= a b )"},
      {"empty list and empty value", "FORM{TZDEDIT() TZDEDIT(Text=\"\")}", "TZDEdit() TZDEdit(Text=)"},
      {"value taken literally", "FORM{TZDLABEL(Caption=\"(a=b){c}\")}", "TZDLabel(Caption=(a=b){c})"},
      {"name in other case", "FORM{TZDLABEL(caption=\"c\" LEFT=\"1\")}", "TZDLabel(Caption=c;Left=1)"},
      {"later value wins, both kept in order", "FORM{TZDLABEL(Left=\"1\" Left=\"2\")}", "TZDLabel(Left=1;Left=2)"},
      {"unknown and foreign names skipped",
       "FORM{TZDGROUPBOX(Bogus=\"1\" Font=\"00\" Caption=\"g\")}", "TZDGroupBox(Caption=g)"},
      {"every class",
       "FORM{TZDLABEL() TZDBUTTON() TZDCOMBOBOX() TZDGROUPBOX() TZDCHECKBOX() TZDRADIOBUTTON() "
       "TZDEDIT() TZDMEMO() TZDLISTBOX() TZDACTIVEX(GUID=\"{00000000-0000-0000-0000-000000000000}\")}",
       "TZDLabel() TZDButton() TZDComboBox() TZDGroupBox() TZDCheckBox() TZDRadioButton() TZDEdit() "
       "TZDMemo() TZDListBox() TZDActiveX(GUID={00000000-0000-0000-0000-000000000000})"},
      {"plain values pass as text",
       "FORM{TZDCHECKBOX(Align=\"client\" Checked=\"False\" Width=\"$40\" onClick=\"Go\" Height=\"99999999999999999999\")}",
       "TZDCheckBox(Align=client;Checked=False;Width=$40;onClick=Go;Height=99999999999999999999)"},
      {"font and items decoded",
       "FORM{TZDLISTBOX(Font=\"05000000417269616CFF0000000A00000009000000\" Items=\"610D0A620D0A63\" ItemIndex=\"1\")}",
       "TZDListBox(Font=font:Arial/255/10/9;Items=items:a|b|c;ItemIndex=1)"},
      {"memo items, odd digit", "FORM{TZDMEMO(Items=\"610A6\")}", "TZDMemo(Items=items:a)"},
      {"undecodable font and items change nothing",
       "FORM{TZDMEMO(Font=\"0100\" Items=\"6X\" Left=\"1\")}", "TZDMemo(Left=1)"},
      {"nested group boxes and a sibling",
       "FORM{TZDGROUPBOX(Name=\"outer\"){TZDGROUPBOX(Name=\"inner\")} TZDEDIT(Name=\"e\")}",
       "TZDGroupBox(Name=outer){TZDGroupBox(Name=inner)} TZDEdit(Name=e)"},
      {"children in text order",
       "FORM{TZDGROUPBOX(){TZDLABEL() TZDGROUPBOX(){TZDEDIT()}TZDBUTTON()}TZDMEMO()}",
       "TZDGroupBox(){TZDLabel() TZDGroupBox(){TZDEdit()} TZDButton()} TZDMemo()"},
      {"empty child block", "FORM{TZDGROUPBOX() { \n } TZDEDIT()}", "TZDGroupBox() TZDEdit()"},
      {"ends after a child block", "FORM{TZDGROUPBOX(){TZDEDIT()}", "TZDGroupBox(){TZDEdit()}"},
      {"ends inside child blocks", "FORM{TZDGROUPBOX(){TZDGROUPBOX(){", "TZDGroupBox(){TZDGroupBox()}"},
      {"text after the closing brace continues the list",
       "FORM{TZDEDIT()} TZDMEMO() }} TZDLABEL()}", "TZDEdit() TZDMemo() TZDLabel()"},
      {"label children go beside it",
       "FORM{TZDGROUPBOX(){TZDLABEL(){TZDEDIT()} TZDBUTTON()}}", "TZDGroupBox(){TZDLabel() TZDEdit() TZDButton()}"},
      {"cyrillic text", W("FORM{TZDLABEL(Caption=\"Привет\")}"), W("TZDLabel(Caption=Привет)")},
  };
  for (const auto& c : cases) {
    const auto r = Parse(c.code);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.tree, c.tree) << c.name;
  }
}

TEST(FormDescription, ComponentNameIsLastNameApplied) {
  FormTree t;
  // The two spellings name the same property. Both values are applied in order, so the second one
  // gives the component its name.
  ASSERT_EQ(ParseFormTree("FORM{TZDEDIT(Name=\"a\" name=\"b\")}", t), "");
  ASSERT_EQ(t.components.size(), 1u);
  EXPECT_EQ(t.components[0]->name, "b");
  // Lookup ignores case as well, and returns the later of the two values.
  const auto* v = t.components[0]->Find("NAME");
  ASSERT_TRUE(v);
  EXPECT_EQ(std::get<std::string>(*v), "b");
  EXPECT_EQ(t.components[0]->Find("Text"), nullptr);
}

TEST(FormDescription, ErrorTexts) {
  // Excerpts in the error texts stop at 32 characters. With 36 here, the last four must be
  // missing, so the excerpt ends with the digit 5.
  const std::string longRest = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36 characters
  const std::string head = longRest.substr(0, 32);
  // The parser's texts are in a single-byte code page, so W converts these literals before the
  // bytes are compared. The wording must match letter for letter.
  const std::string comp = W("Ошибка: Неправильный формат описагия кампонента: ");
  const std::string param = W("Ошибка: Некорректное описание параметров: ");
  const std::string unknown = W("Ошибка: Неизвестное ключевое слово ");
  const std::string form = W("Ошибка: Не найдено ключевое слово FORM");
  const std::string end = W("Ошибка: Неожиданное окончание описания формы.");
  // The tree column shows what was built before the error. A label whose list is broken still
  // appears, because it is created before its properties are read. Each excerpt starts where
  // reading stopped: after "Left= " it begins at the 5, and for an unclosed quote at the first
  // character of the value.
  const GrammarCase cases[] = {
      {"empty code", "", "", form},
      {"other word", "DIALOG{}", "", form},
      {"small letters", "form{}", "", form},
      {"word before", "x FORM{}", "", form},
      {"no parenthesis", "FORM{TZDLABEL() " + longRest, "TZDLabel()", comp + head + " ... "},
      {"no parenthesis, short", "FORM{ abc", "", comp + "abc ... "},
      {"keyword in small letters", "FORM{tzdlabel()}", "", unknown + "tzdlabel"},
      {"keyword with inner blank", "FORM{TZD LABEL ()}", "", unknown + "TZD LABEL"},
      {"ends in property list", "FORM{TZDLABEL(Caption=\"a\"", "TZDLabel(Caption=a)", end},
      {"ends after open parenthesis", "FORM{TZDLABEL(", "TZDLabel()", end},
      {"ends after component", "FORM{TZDLABEL() \n", "TZDLabel()", end},
      {"no equals sign", "FORM{TZDLABEL(Caption \"a\")}", "TZDLabel()", param + "Caption \"a\")} ..."},
      {"no opening quote", "FORM{TZDLABEL(Left= 5 " + longRest, "TZDLabel()", param + ("5 " + longRest).substr(0, 32) + " ..."},
      {"nothing after equals", "FORM{TZDLABEL(Left=  ", "TZDLabel()", param + " ..."},
      {"no closing quote", "FORM{TZDLABEL(Left=\"1\" Top=\"2)}", "TZDLabel(Left=1)", param + "2)} ..."},
  };
  for (const auto& c : cases) {
    const auto r = Parse(c.code);
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.tree, c.tree) << c.name;
  }
}

// The expected bytes are written out instead of going through W, so a conversion mistake cannot
// hide by affecting both sides equally.
TEST(FormDescription, ErrorTextBytes) {
  // The unexpected-end text, byte for byte in the system code page.
  const std::string expected =
      "\xCE\xF8\xE8\xE1\xEA\xE0: \xCD\xE5\xEE\xE6\xE8\xE4\xE0\xED\xED\xEE\xE5 \xEE\xEA\xEE\xED\xF7\xE0\xED\xE8\xE5 "
      "\xEE\xEF\xE8\xF1\xE0\xED\xE8\xFF \xF4\xEE\xF0\xEC\xFB.";
  EXPECT_EQ(ErrorUnexpectedEnd(), expected);
  // The component text ends with a blank after the dots and the parameter text does not.
  EXPECT_EQ(ErrorComponentFormat("").substr(ErrorComponentFormat("").size() - 5), " ... ");
  EXPECT_EQ(ErrorParameters("").substr(ErrorParameters("").size() - 4), " ...");
}

TEST(FormDescription, DeepNestingIsBounded) {
  // Opens the given number of group boxes, one inside the other, and closes none. The caller adds
  // a closing brace if the text should end without an error.
  auto nested = [](size_t depth) {
    std::string s = "FORM{";
    for (size_t i = 0; i < depth; ++i) s += "TZDGROUPBOX(){";
    return s + "TZDEDIT()";
  };
  // At the limit every block holds its child; beyond it the parser stops.
  FormTree t;
  // One brace is enough for all the open blocks. Without it the text would end right after a
  // component, which is an error.
  EXPECT_EQ(ParseFormTree(nested(kMaxFormNesting) + "}", t), "");
  size_t depth = 0;
  // Follows the first child down to the edit field, the first component without children. With two
  // boxes the walk goes outer, inner, edit and counts 2, so the result is the number of boxes.
  for (const FormComponent* c = t.components.at(0).get(); !c->children.empty(); c = c->children[0].get()) ++depth;
  EXPECT_EQ(depth, kMaxFormNesting);

  const auto deep = Parse(nested(kMaxFormNesting + 1));
  // The excerpt starts at the brace that would open one level too many.
  EXPECT_EQ(deep.error, ErrorComponentFormat("{TZDEDIT()"));
  // Without a limit, a recursive parser could use up the stack at this depth. Only the first 20
  // characters are compared, since an excerpt of the input follows them.
  const auto hostile = Parse(nested(200000));
  EXPECT_EQ(hostile.error.substr(0, 20), ErrorComponentFormat("").substr(0, 20));
}

TEST(FormDescription, HostileInputFinishes) {
  const std::string big(1 << 20, 'A');
  // The error function receives the whole megabyte and shortens it itself, so the expected text
  // needs no cutting here.
  EXPECT_EQ(Parse("FORM{" + big).error, ErrorComponentFormat(big));
  EXPECT_EQ(Parse("FORM{TZDLABEL(Caption=\"" + big).error, ErrorParameters(big));
  // Values are kept as text during parsing, so a number far too large for any integer type is no
  // error.
  EXPECT_EQ(Parse("FORM{TZDLABEL(Left=\"" + std::string(100000, '9') + "\")}").error, "");
  std::string many = "FORM{";
  for (int i = 0; i < 20000; ++i) many += "TZDEDIT(Text=\"x\" Left=\"1\")";
  FormTree t;
  EXPECT_EQ(ParseFormTree(many + "}", t), "");
  EXPECT_EQ(t.components.size(), 20000u);
  std::string braces = "FORM{" + std::string(500000, '{') + std::string(500000, '}');
  EXPECT_EQ(Parse(braces).error.substr(0, 20), ErrorComponentFormat("").substr(0, 20));
  // Surplus closing braces are skipped, however many there are.
  EXPECT_EQ(Parse("FORM{" + std::string(500000, '}')).error, "");
  // The length 27 must be given. Built from the literal alone, the string would end at the
  // embedded NUL, after 23 characters.
  std::string zeros("FORM{TZDLABEL(Caption=\"\0\")}", 27);
  EXPECT_EQ(Parse(zeros).error, "");
}

// A sample as a designer writes it, cut at every length and with every byte
// replaced: the parser always finishes with "" or one of its texts.
const std::string kSample =
    "FORM Form1\r\n{\r\n"
    "  TZDGROUPBOX(Name=\"Box\" Left=\"8\" Top=\"8\" Width=\"200\" Height=\"120\" Caption=\"Options\")\r\n"
    "  {\r\n"
    "    TZDCHECKBOX(Name=\"Check\" Caption=\"On\" Checked=\"true\" "
    "Font=\"05000000417269616CFF0000000A00000009000000\")\r\n"
    "    TZDCOMBOBOX(Name=\"Combo\" Items=\"610D0A620D0A63\" ItemIndex=\"1\")\r\n"
    "  }\r\n"
    "  TZDBUTTON(Name=\"Ok\" Caption=\"OK\" onClick=\"OkClick\")\r\n"
    "}\r\n";

// Tells whether an error is one the parser is meant to give. The two fixed texts must match
// exactly; the others carry a part of the input, so only their beginning is compared.
bool KnownOutcome(const std::string& err) {
  if (err.empty() || err == ErrorNoFormKeyword() || err == ErrorUnexpectedEnd()) return true;
  for (const std::string& prefix : {ErrorComponentFormat(""), ErrorParameters(""), ErrorUnknownKeyword("")}) {
    // The stem ends just after the first colon and its blank, before the part that changes with
    // the input.
    const std::string stem = prefix.substr(0, prefix.find(':') + 2);
    if (err.compare(0, stem.size(), stem) == 0) return true;
  }
  return false;
}

TEST(FormDescription, SampleParses) {
  // The two sweeps below start from this sample, so it has to parse cleanly as it stands.
  const auto r = Parse(kSample);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.tree,
            "TZDGroupBox(Name=Box;Left=8;Top=8;Width=200;Height=120;Caption=Options)"
            "{TZDCheckBox(Name=Check;Caption=On;Checked=true;Font=font:Arial/255/10/9) "
            "TZDComboBox(Name=Combo;Items=items:a|b|c;ItemIndex=1)} "
            "TZDButton(Name=Ok;Caption=OK;onClick=OkClick)");
}

TEST(FormDescription, TruncationSweep) {
  size_t errors = 0;
  // Runs from the empty text up to and including the whole sample.
  for (size_t n = 0; n <= kSample.size(); ++n) {
    const auto r = Parse(kSample.substr(0, n));
    EXPECT_TRUE(KnownOutcome(r.error)) << n;
    // Adds 1 for each cut that gives an error.
    errors += !r.error.empty();
  }
  EXPECT_GT(errors, kSample.size() / 2) << "most cuts fall inside a component";
}

TEST(FormDescription, CorruptionSweep) {
  for (size_t i = 0; i < kSample.size(); ++i) {
    for (char b : {'{', '}', '(', ')', '"', '=', '\0', ' ', 'x'}) {
      // Starts from a fresh copy each time, so exactly one position is altered and the length
      // stays the same.
      std::string s = kSample;
      s[i] = b;
      // Only the kind of outcome is checked, because many changes are harmless, such as an x
      // inside a caption. The byte is printed as a number since NUL would not be readable.
      EXPECT_TRUE(KnownOutcome(Parse(s).error)) << i << " " << int(b);
    }
  }
}

}  // namespace

namespace {

// Logs the builder calls, to show the order the run-time form receives them.
struct CallLog final : FormBuilder {
  std::vector<std::string> calls;
  // Raised before use, so the first component is 1 and 0 is left to mean the form itself as
  // parent.
  Id next = 0;
  // The returned id is what the parser hands back later, as the parent of child components and as
  // the target of ApplyProperty.
  Id CreateComponent(Id parent, FormClass cls) override {
    calls.push_back("create " + std::to_string(++next) + " in " + std::to_string(parent) + " " +
                    std::string(ClassName(cls)));
    return next;
  }
  // Logs the property's index in its class list, so the numbers expected below depend on the order
  // of those lists.
  void ApplyProperty(Id component, const FormProperty& p) override {
    calls.push_back("set " + std::to_string(component) + " " + std::to_string(p.index) + " " +
                    formtest::DumpValue(p.value));
  }
};

TEST(FormDescription, BuilderCallsInTextOrder) {
  CallLog log;
  // The text breaks off inside the value of X. The error does not undo anything: the calls made
  // before it stay in the log.
  EXPECT_EQ(ParseFormDescription("FORM{TZDGROUPBOX(Left=\"1\"){TZDEDIT(Text=\"t\")} TZDMEMO(Top=\"2\" Top=\"3\" X=\"", log),
            ErrorParameters(""));
  // "set 1 3 1" reads as component 1, property 3 (Left), value 1. Top has index 5, and both of its
  // values reach the builder in order; the parser does not merge them.
  EXPECT_EQ(log.calls, (std::vector<std::string>{
                           "create 1 in 0 TZDGroupBox",
                           "set 1 3 1",
                           "create 2 in 1 TZDEdit",
                           "set 2 9 t",
                           "create 3 in 0 TZDMemo",
                           "set 3 5 2",
                           "set 3 5 3",
                       }));
}

}  // namespace
