/*
 * Drives a ScriptEngine from the host side with small JScript pieces: code goes in through
 * AddCode, functions are called with Run, expressions are evaluated with Eval, and Variants are
 * compared on the way out. Failures are seen twice, as entries in the list filled by the error
 * handler and as the engine's LastError. Pieces share one global scope until Reset or a change of
 * language empties it, so the tests rely on the order in which they add code. Town objects come in
 * only where reference counts or calls to an object matter.
 */
#include <gtest/gtest.h>

#include "platform/script/ScriptEngine.h"
#include "platform/text/Cp1251.h"
#include "tests/script/Town.h"

using namespace com;
using script::ScriptEngine;
using script::ScriptError;

namespace {

class ScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler appends, so reported keeps each error in order, while LastError holds just the
    // latest one.
    engine.SetErrorHandler([this](const ScriptError& e) { reported.push_back(e); });
  }
  ScriptEngine engine;
  std::vector<ScriptError> reported;
};

TEST_F(ScriptEngineTest, RunsFunctionsWithArgumentsAndResultsOfEachType) {
  ASSERT_TRUE(engine.AddCode("function same(x) { return x; }\r\n"
                             "function kind(x) { return typeof x; }\r\n"
                             "function add(a, b) { return a + b; }"));
  struct Case {
    Variant in;
    Variant back;  // what comes back through the script
    const char16_t* kind;
  };
  // The script has a single number type, so the width of an integer is lost on the way in: i2 12
  // and ui1 200 come back as i4. A whole double comes back as i4 if it fits, as 3.0 does; 1e12 is
  // whole but too large for 32 bits and stays a double. typeof null is "object" by the language's
  // own rule.
  const Case cases[] = {
      {Variant::i4(-7), Variant::i4(-7), u"number"},
      {Variant::i2(12), Variant::i4(12), u"number"},
      {Variant::ui1(200), Variant::i4(200), u"number"},
      {Variant::r8(2.5), Variant::r8(2.5), u"number"},
      {Variant::r8(3.0), Variant::i4(3), u"number"},  // whole numbers come back as integers
      {Variant::r8(1e12), Variant::r8(1e12), u"number"},
      {Variant::boolean(true), Variant::boolean(true), u"boolean"},
      {Variant::bstr(u"text"), Variant::bstr(u"text"), u"string"},
      {Variant::bstr(u""), Variant::bstr(u""), u"string"},
      {Variant::null(), Variant::null(), u"object"},
      {Variant(), Variant(), u"undefined"},
  };
  // Each value goes through twice: same shows what returns to the host, kind what the script
  // itself saw.
  for (const Case& c : cases) {
    EXPECT_TRUE(engine.Run("same", {c.in}) == c.back) << int(c.in.vt());
    EXPECT_TRUE(engine.Run("kind", {c.in}) == Variant::bstr(c.kind)) << int(c.in.vt());
  }
  EXPECT_TRUE(engine.Run("add", {Variant::i4(2), Variant::i4(3)}) == Variant::i4(5));
  EXPECT_TRUE(engine.Run("add", {Variant::bstr(u"a"), Variant::i4(1)}) == Variant::bstr(u"a1"));
  EXPECT_TRUE(engine.Run("same", {}) == Variant());  // missing arguments are undefined
  EXPECT_TRUE(reported.empty());
}

TEST_F(ScriptEngineTest, CodeAddedInPiecesSharesGlobalsAndEvalSeesThem) {
  ASSERT_TRUE(engine.AddCode("var total = 40;"));
  ASSERT_TRUE(engine.AddCode("function bump() { return ++total; }"));
  // ++total returns the raised value, 41, and leaves it in the global, so the Eval that follows
  // gives 42.
  EXPECT_TRUE(engine.Run("bump", {}) == Variant::i4(41));
  EXPECT_TRUE(engine.Eval("total + 1") == Variant::i4(42));
  EXPECT_TRUE(engine.Eval("-0.5") == Variant::r8(-0.5));
}

TEST_F(ScriptEngineTest, SyntaxErrorsGiveTheLineAndItsText) {
  // The error is on the second line, and the reported text is that line without its \r\n.
  EXPECT_FALSE(engine.AddCode("var a = 1;\r\nvar b = ;\r\nvar c = 3;"));
  ASSERT_EQ(reported.size(), 1u);
  const ScriptError& e = engine.LastError();
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.text, "var b = ;");
  EXPECT_FALSE(e.description.empty());
  EXPECT_EQ(e.source, "JScript compilation error");
  EXPECT_NE(e.number, 0);
  // Later code still goes in; the failed piece defined nothing.
  EXPECT_TRUE(engine.AddCode("function ok() { return typeof a; }"));
  // A syntax error stops the whole piece before any of it runs, so even the valid first line has
  // not declared a.
  EXPECT_TRUE(engine.Run("ok", {}) == Variant::bstr(u"undefined"));
}

TEST_F(ScriptEngineTest, RuntimeErrorsGiveTheLineWithinTheirPiece) {
  ASSERT_TRUE(engine.AddCode("var x = 1;"));
  ASSERT_TRUE(engine.AddCode("function f() {\r\n  var o = null;\r\n  return o.y;\r\n}"));
  EXPECT_TRUE(engine.Run("f", {}) == Variant());
  ASSERT_EQ(reported.size(), 1u);
  // Lines are counted from the start of the piece that holds the function; the piece added before
  // does not shift them. The text keeps its indentation.
  EXPECT_EQ(engine.LastError().line, 3);
  EXPECT_EQ(engine.LastError().text, "  return o.y;");
  EXPECT_EQ(engine.LastError().source, "JScript runtime error");
  // A thrown value that is not an Error still describes itself.
  ASSERT_TRUE(engine.AddCode("function g() { throw 'plain'; }"));
  engine.Run("g", {});
  EXPECT_EQ(engine.LastError().description, "plain");
  // Global code that throws: AddCode fails and reports.
  EXPECT_FALSE(engine.AddCode("undefinedFunction();"));
  // One report each for f, g and the global code that failed.
  EXPECT_EQ(reported.size(), 3u);
  // Clears the engine's own record only; the list in the test is separate.
  engine.ClearError();
  EXPECT_TRUE(engine.LastError().empty());
}

TEST_F(ScriptEngineTest, RunOfAnUndefinedFunctionReports) {
  ASSERT_TRUE(engine.AddCode("var notAFunction = 3;"));
  for (const char* name : {"missing", "notAFunction"}) {
    reported.clear();
    EXPECT_TRUE(engine.Run(name, {}) == Variant());
    ASSERT_EQ(reported.size(), 1u) << name;
    // The message must name the function asked for, whether it does not exist or, like
    // notAFunction, holds something that cannot be called.
    EXPECT_NE(engine.LastError().description.find(name), std::string::npos);
  }
}

TEST_F(ScriptEngineTest, ResetForgetsCodeAndObjects) {
  ComPtr<IDispatch> town = scripttest::Town::make();
  ASSERT_TRUE(engine.AddObject("town", town.get()));
  ASSERT_TRUE(engine.AddCode("var kept = 1; function f() { return kept; }"));
  // One reference is held by the local variable and one by the engine. Reset must give the
  // engine's back at once, without waiting for the engine to be destroyed.
  EXPECT_EQ(scripttest::Town::of(town)->refCount(), 2u);
  engine.Reset();
  EXPECT_EQ(scripttest::Town::of(town)->refCount(), 1u);
  EXPECT_TRUE(engine.Eval("typeof town + typeof kept") == Variant::bstr(u"undefinedundefined"));
  EXPECT_TRUE(engine.Run("f", {}) == Variant());
  // The single report comes from Run. typeof on an undeclared name is no error, so the Eval before
  // it adds none.
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ScriptEngineTest, NativeErrorsCarryDescriptionAndNumber) {
  struct Case {
    const char* body;
    const char16_t* expected;  // description|number
  };
  // "same": the description is the message.
  const Case cases[] = {
      {"null.x", u"same|-2146823281"},
      {"undefinedName + 1", u"same|-2146823279"},
      {"eval('var = ;')", u"same|-2146827286"},
      {"throw new Error('plain')", u"same|0"},
      {"throw new RangeError('r')", u"same|-2146823259"},
      {"var e = new Error('a'); e.description = 'b'; e.number = 7; throw e", u"b|7"},
  };
  for (const Case& c : cases) {
    // The function wrapper gives return a place to go and keeps variables such as e from reaching
    // the next case through the global scope.
    std::string code = std::string("(function () { try { ") + c.body +
                       "; } catch (e) { return (e.description === e.message ? 'same' : e.description) + '|' + "
                       "e.number; } })()";
    EXPECT_TRUE(engine.Eval(code) == Variant::bstr(c.expected)) << c.body;
  }
  // Uncaught: the error object's number reaches the host.
  ASSERT_TRUE(engine.AddCode("function f() { null.x; }"));
  engine.Run("f", {});
  EXPECT_EQ(engine.LastError().number, -2146823281);
  EXPECT_FALSE(engine.LastError().description.empty());
}

TEST_F(ScriptEngineTest, CyrillicCodeArrivesAsUtf16) {
  ASSERT_TRUE(engine.AddCode(text::Utf8ToCp1251("function greet(who) { return 'Привет, ' + who + '!'; }")));
  EXPECT_TRUE(engine.Run("greet", {Variant::bstr(u"Ёжик")}) == Variant::bstr(u"Привет, Ёжик!"));
  // Characters outside the basic plane stay two code units, as in UTF-16.
  ASSERT_TRUE(engine.AddCode("function len(s) { return s.length; } function same(s) { return s; }"));
  // One character outside the basic plane arrives as a surrogate pair, so length is 2.
  EXPECT_TRUE(engine.Run("len", {Variant::bstr(u"\U0001F600")}) == Variant::i4(2));
  EXPECT_TRUE(engine.Run("same", {Variant::bstr(u"\U0001F600x")}) == Variant::bstr(u"\U0001F600x"));
  // Error texts come back in the engine's code page.
  EXPECT_FALSE(engine.AddCode(text::Utf8ToCp1251("throw new Error('Сбой');")));
  EXPECT_EQ(engine.LastError().description, text::Utf8ToCp1251("Сбой"));
}

TEST_F(ScriptEngineTest, LanguagesAreJScriptAndVBScript) {
  EXPECT_EQ(engine.Language(), "JScript");
  // A name that is not known leaves the current language in force. Known names match without
  // regard to case, and Language returns the engine's own spelling.
  EXPECT_FALSE(engine.SetLanguage("Perl"));
  EXPECT_EQ(engine.Language(), "JScript");
  ASSERT_TRUE(engine.AddCode("function f() { return 1; }"));
  ASSERT_TRUE(engine.SetLanguage("vbscript"));
  EXPECT_EQ(engine.Language(), "VBScript");
  // The language change dropped the JScript code.
  EXPECT_TRUE(engine.Run("f", {}) == Variant());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(engine.AddCode("Function f()\r\n f = 2\r\nEnd Function\r\n"));
  // The same small whole number comes back as i2 here and as i4 under JScript, because VBScript
  // has a 2-byte integer type of its own.
  EXPECT_TRUE(engine.Run("f", {}) == Variant::i2(2));
  // Back to JScript: the language change dropped the VBScript code.
  ASSERT_TRUE(engine.SetLanguage("JSCRIPT"));
  EXPECT_TRUE(engine.Eval("typeof f") == Variant::bstr(u"undefined"));
  // Still the one report from the missing f: typeof of the dropped function gives "undefined"
  // without an error.
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(ScriptEngineTest, TimeoutInterruptsScriptsThatKeepCallingObjects) {
  ComPtr<IDispatch> town = scripttest::Town::make();
  ASSERT_TRUE(engine.AddObject("town", town.get()));
  // The loop has no end of its own and crosses into the object twice per pass, once to read Count
  // and once to write it, so the limit must also take effect in a script that spends its time in
  // such calls.
  ASSERT_TRUE(engine.AddCode("function spin() { for (;;) { town.Count = town.Count + 1; } }"));
  engine.SetTimeout(50);
  EXPECT_EQ(engine.Timeout(), 50);
  engine.Run("spin", {});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(engine.LastError().description, "Script timed out");
  // Shows that the loop was really running when it was stopped, not refused at the start.
  EXPECT_GT(scripttest::Town::of(town)->count, 0);
}

}  // namespace
