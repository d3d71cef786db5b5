/*
 * Pins down how the engine behaves as a VBScript interpreter, from single expressions up to whole
 * programs that work with dispatch objects. Expressions go through eval and statements through
 * body, which wraps them in a function T and runs it; the result is compared with a Variant of the
 * expected type. Place objects record what scripts pass to them, so a test can look at a call from
 * the object's side. Errors gather in one list: the language tables expect it to stay empty, and
 * the error tests read number, line and text from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/ScriptEngine.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageService.h"
#include "tests/script/VbsTown.h"

using namespace com;
using script::ScriptEngine;
using script::ScriptError;
using scripttest::Place;

namespace {

class VbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language is chosen first, because changing it drops the code already added.
    ASSERT_TRUE(engine.SetLanguage("VBScript"));
    engine.SetErrorHandler([this](const ScriptError& e) { reported.push_back(e); });
  }
  Variant eval(const std::string& text) { return engine.Eval(text); }
  // A function body run once: "Function T()" ... "End Function".
  Variant body(const std::string& lines) {
    std::string code = "Function T()\r\n" + lines + "\r\nEnd Function\r\n";
    EXPECT_TRUE(engine.AddCode(code)) << lines;
    return engine.Run("T", {});
  }
  std::string lastError() const { return reported.empty() ? std::string() : reported.back().description; }

  ScriptEngine engine;
  std::vector<ScriptError> reported;
};

Variant S(const char16_t* s) { return Variant::bstr(s); }
Variant B(bool b) { return Variant::boolean(b); }

struct Case {
  const char* text;
  Variant want;
};

TEST_F(VbsTest, OperatorsCoerceAsTheLanguageDoes) {
  // Integers start as 2-byte values and widen only when the result needs it. True is -1, so True +
  // True is -2 and Not 0 is -1, since And, Or and Not work on bits. Mod takes the sign of its left
  // operand: -7 Mod 3 is -1. Null spreads through + and =, but & treats it as empty text, and And
  // and Or ignore it when the other side settles the result. &HFFFF fills 16 bits and so reads as
  // -1, while &H10000 needs four bytes.
  const Case cases[] = {
      {"1 + 2", Variant::i2(3)},
      {"32767 + 1", Variant::i4(32768)},           // 2-byte overflow widens
      {"2147483647 + 1", Variant::r8(2147483648.0)},  // 4-byte overflow becomes a double
      {"\"a\" & 1", S(u"a1")},
      {"\"1\" + 2", Variant::r8(3)},               // numeric text adds as a number
      {"\"a\" + \"b\"", S(u"ab")},
      {"Empty + 1", Variant::i2(1)},
      {"Empty & \"x\"", S(u"x")},
      {"Null + 1", Variant::null()},
      {"Null & \"x\"", S(u"x")},
      {"7 \\ 2", Variant::i2(3)},
      {"7 Mod 3", Variant::i2(1)},
      {"-7 Mod 3", Variant::i2(-1)},
      {"7.6 \\ 2", Variant::i4(4)},  // operands round first; a double makes it 4-byte
      {"7 / 2", Variant::r8(3.5)},
      {"2 ^ 10", Variant::r8(1024)},
      {"-2 ^ 2", Variant::r8(-4)},  // ^ binds tighter than negation
      {"2 * 3 + 4 * 5", Variant::i2(26)},
      {"True + True", Variant::i2(-2)},
      {"5 = \"5\"", B(true)},
      {"5 < \"x\"", B(true)},  // a number is less than text that is no number
      {"\"abc\" < \"abd\"", B(true)},
      {"\"B\" > \"a\"", B(false)},  // binary comparison
      {"Empty = 0", B(true)},
      {"Empty = \"\"", B(true)},
      {"Null = Null", Variant::null()},
      {"Not 0", Variant::i2(-1)},
      {"Not True", B(false)},
      {"True And Null", Variant::null()},
      {"False And Null", B(false)},
      {"True Or Null", B(true)},
      {"6 And 3", Variant::i2(2)},
      {"6 Or 3", Variant::i2(7)},
      {"6 Xor 3", Variant::i2(5)},
      {"True Eqv False", B(false)},
      {"False Imp False", B(true)},
      {"1 < 2 And 2 < 3", B(true)},
      {"Nothing Is Nothing", B(true)},
      {"&HFF", Variant::i2(255)},
      {"&HFFFF", Variant::i2(-1)},
      {"&H10000", Variant::i4(65536)},
      {"1.5E3", Variant::r8(1500)},
  };
  for (const Case& c : cases) EXPECT_TRUE(eval(c.text) == c.want) << c.text;
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, ConversionsAndKindsFollowTheLanguage) {
  // Halves round to the even neighbour, so CInt(2.5) is 2 and CInt(3.5) is 4; Round follows the
  // same rule. For negative numbers Int goes down and Fix goes towards zero: -2.5 gives -3 and -2.
  // Hex shows the width of its argument, so -1 has four digits as a 2-byte integer and eight after
  // CLng. IsDate reads day.month.year and turns down the 31st of February because there is no such
  // day.
  const Case cases[] = {
      {"CInt(2.5)", Variant::i2(2)},
      {"CInt(3.5)", Variant::i2(4)},
      {"CLng(\"12\")", Variant::i4(12)},
      {"CDbl(\"1.25\")", Variant::r8(1.25)},
      {"CStr(1.5)", S(u"1.5")},
      {"CStr(1/3)", S(u"0.333333333333333")},
      {"CStr(1E+20)", S(u"1E+20")},
      {"CStr(True)", S(u"True")},
      {"CBool(\"true\")", B(true)},
      {"CBool(0)", B(false)},
      {"CByte(200)", Variant::ui1(200)},
      {"TypeName(1)", S(u"Integer")},
      {"TypeName(100000)", S(u"Long")},
      {"TypeName(1.5)", S(u"Double")},
      {"TypeName(\"\")", S(u"String")},
      {"TypeName(Empty)", S(u"Empty")},
      {"TypeName(Null)", S(u"Null")},
      {"TypeName(Nothing)", S(u"Nothing")},
      {"TypeName(Array())", S(u"Variant()")},
      {"VarType(1)", Variant::i2(2)},
      {"VarType(#2026-12-26#)", Variant::i2(7)},
      {"VarType(\"x\")", Variant::i2(8)},
      {"IsNumeric(\"12.5\")", B(true)},
      {"IsNumeric(\"x\")", B(false)},
      {"IsEmpty(Empty)", B(true)},
      {"IsNull(Null)", B(true)},
      {"IsArray(Array(1))", B(true)},
      {"IsObject(Nothing)", B(true)},
      {"IsDate(\"26.12.2026\")", B(true)},
      {"IsDate(\"31.02.2026\")", B(false)},
      {"Int(-2.5)", Variant::r8(-3)},
      {"Fix(-2.5)", Variant::r8(-2)},
      {"Abs(-3)", Variant::i2(3)},
      {"Round(2.5)", Variant::r8(2)},
      {"Round(3.14159, 2)", Variant::r8(3.14)},
      {"Sgn(-4)", Variant::i2(-1)},
      {"Hex(255)", S(u"FF")},
      {"Hex(-1)", S(u"FFFF")},
      {"Hex(CLng(-1))", S(u"FFFFFFFF")},
      {"Oct(8)", S(u"10")},
      {"Sqr(16)", Variant::r8(4)},
  };
  for (const Case& c : cases) EXPECT_TRUE(eval(c.text) == c.want) << c.text;
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, StringArrayAndDateBuiltIns) {
  // Positions count from 1, and InStr and InStrRev give them from the start of the text even when
  // the search begins at 4 or runs backwards. Splitting an empty text gives an array without
  // elements, so UBound is -1. One month after 31 January is cut back to 28 February, and 2 * 100
  // + 28 gives 228. Month 13 in DateSerial rolls over into January of the next year. Now changes
  // from run to run, so only the presence of text is checked.
  const Case cases[] = {
      {"Len(\"abc\")", Variant::i4(3)},
      {"Left(\"abcdef\", 2)", S(u"ab")},
      {"Mid(\"abcdef\", 2, 3)", S(u"bcd")},
      {"Mid(\"abc\", 5)", S(u"")},
      {"Right(\"abc\", 5)", S(u"abc")},
      {"InStr(\"abcabc\", \"c\")", Variant::i4(3)},
      {"InStr(4, \"abcabc\", \"c\")", Variant::i4(6)},
      {"InStr(1, \"ABC\", \"b\", 1)", Variant::i4(2)},
      {"InStrRev(\"abcabc\", \"b\")", Variant::i4(5)},
      {"Replace(\"a-b-c\", \"-\", \"+\")", S(u"a+b+c")},
      {"UCase(\"abc\") & LCase(\"DEF\")", S(u"ABCdef")},
      {"\"[\" & Trim(\"  x  \") & LTrim(\" y\") & RTrim(\"z \") & \"]\"", S(u"[xyz]")},
      {"Chr(65) & Asc(\"A\")", S(u"A65")},
      {"StrComp(\"a\", \"B\", 1)", Variant::i2(-1)},
      {"Space(3) & String(3, \"z\")", S(u"   zzz")},
      {"StrReverse(\"abc\")", S(u"cba")},
      {"UBound(Array(1, 2, 3))", Variant::i4(2)},
      {"Join(Split(\"a,b,c\", \",\"), \"-\")", S(u"a-b-c")},
      {"UBound(Split(\"\"))", Variant::i4(-1)},
      {"Split(\"a b\")(1)", S(u"b")},
      {"Year(#2026-12-26#)", Variant::i2(2026)},
      {"Month(DateAdd(\"m\", 1, #2026-01-31#)) * 100 + Day(DateAdd(\"m\", 1, #2026-01-31#))", Variant::i2(228)},
      {"DateDiff(\"d\", #2026-01-01#, #2026-12-26#)", Variant::i4(359)},
      {"Weekday(#2026-12-26#)", Variant::i2(7)},
      {"DatePart(\"q\", #2026-05-01#)", Variant::i4(2)},
      {"CStr(DateSerial(2026, 12, 26))", S(u"26.12.2026")},
      {"CStr(DateSerial(2026, 13, 1))", S(u"01.01.2027")},
      {"CStr(TimeSerial(16, 5, 0))", S(u"16:05:00")},
      {"CStr(#2026-12-26# + 1)", S(u"27.12.2026")},
      {"FormatNumber(1234.5)", S(u"1 234,50")},
      {"FormatNumber(0.5, 1)", S(u"0,5")},
      {"vbCrLf = Chr(13) & Chr(10)", B(true)},
      {"Len(CStr(Now)) > 0", B(true)},
  };
  for (const Case& c : cases) EXPECT_TRUE(eval(c.text) == c.want) << c.text;
  EXPECT_TRUE(reported.empty()) << lastError();
}

struct BodyCase {
  const char* lines;
  Variant want;
};

TEST_F(VbsTest, StatementsRunAsWritten) {
  // Variables that were never assigned start as Empty, which counts as 0 in s + i and as "" in s &
  // i; the loops rely on this. Step -3 visits 10, 7, 4 and 1, giving "10741". Do Until i >= 5 with
  // steps of 2 passes 2 and 4 and stops at 6. Dim a(3) sets the highest index, not the size, so 1
  // + 4 + UBound is 8.
  const BodyCase cases[] = {
      {"x = 5\r\nIf x > 3 Then\r\n T = \"big\"\r\nElseIf x > 1 Then\r\n T = \"mid\"\r\nElse\r\n T = \"small\"\r\nEnd If",
       S(u"big")},
      {"x = 2\r\nIf x > 3 Then\r\n T = 1\r\nElseIf x > 1 Then\r\n T = 2\r\nElse\r\n T = 3\r\nEnd If", Variant::i2(2)},
      {"If 1 > 2 Then T = 1 Else T = 2", Variant::i2(2)},
      {"If True Then T = 1: T = T + 1", Variant::i2(2)},
      {"For i = 1 To 10\r\n s = s + i\r\nNext\r\nT = s", Variant::i2(55)},
      {"For i = 10 To 1 Step -3\r\n s = s & i\r\nNext\r\nT = s", S(u"10741")},
      {"For i = 1 To 10\r\n If i = 4 Then Exit For\r\nNext\r\nT = i", Variant::i2(4)},
      {"For Each v In Array(1, 2, 3)\r\n s = s + v\r\nNext\r\nT = s", Variant::i2(6)},
      {"Do While i < 5\r\n i = i + 1\r\nLoop\r\nT = i", Variant::i2(5)},
      {"Do Until i >= 5\r\n i = i + 2\r\nLoop\r\nT = i", Variant::i2(6)},
      {"Do\r\n i = i + 1\r\nLoop While i < 3\r\nT = i", Variant::i2(3)},
      {"Do\r\n i = i + 1\r\nLoop Until True\r\nT = i", Variant::i2(1)},
      {"Do\r\n i = i + 1\r\n If i = 7 Then Exit Do\r\nLoop\r\nT = i", Variant::i2(7)},
      {"While i < 4\r\n i = i + 1\r\nWend\r\nT = i", Variant::i2(4)},
      {"Select Case 7\r\nCase 1, 2\r\n T = \"a\"\r\nCase 5 To 8\r\n T = \"b\"\r\nCase Else\r\n T = \"c\"\r\nEnd Select",
       S(u"b")},
      {"Select Case \"x\"\r\nCase \"y\"\r\n T = 1\r\nCase Is > \"w\"\r\n T = 2\r\nEnd Select", Variant::i2(2)},
      {"Select Case 0\r\nCase 1\r\n T = 1\r\nCase Else\r\n T = 9\r\nEnd Select", Variant::i2(9)},
      {"Const K = 40\r\nT = K + 2", Variant::i2(42)},
      {"Dim a(3)\r\na(0) = 1: a(3) = 4\r\nT = a(0) + a(3) + UBound(a)", Variant::i4(8)},
      {"Dim a()\r\nReDim a(1)\r\na(1) = \"k\"\r\nReDim Preserve a(5)\r\nT = a(1) & UBound(a)", S(u"k5")},
      {"Dim m(2, 3)\r\nm(2, 3) = 7\r\nT = m(2, 3) + UBound(m, 2)", Variant::i4(10)},
      {"a = Array(1, 2)\r\nb = a\r\nb(0) = 9\r\nT = a(0) & b(0)", S(u"19")},  // assignment copies arrays
      {"s = \"a\" & _\r\n  \"b\"\r\nT = s ' a comment\r\nRem another", S(u"ab")},
      {"x = 1 :  : x = x + 1\r\nT = x", Variant::i2(2)},
      {"T = Len(\"x\"): Exit Function\r\nT = 99", Variant::i4(1)},
  };
  for (const BodyCase& c : cases) {
    // Each case starts without the names left by the one before. The language and the error
    // handler survive the reset, so body can go on in VBScript and the final check still covers
    // all cases.
    engine.Reset();
    EXPECT_TRUE(body(c.lines) == c.want) << c.lines << " -> " << lastError();
  }
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, ProceduresPassByReferenceUnlessByVal) {
  // In T, a starts at 1. Bump a makes it 2, Keep changes only its own copy, the brackets in Bump
  // (a) turn the argument into a value, and Call Bump(a) makes it 3, because there the brackets
  // belong to the call.
  ASSERT_TRUE(engine.AddCode(
      "Sub Bump(n)\r\n n = n + 1\r\nEnd Sub\r\n"
      "Sub Keep(ByVal n)\r\n n = n + 1\r\nEnd Sub\r\n"
      "Function Fact(n)\r\n If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\r\nEnd Function\r\n"
      "Function T()\r\n a = 1\r\n Bump a\r\n Keep a\r\n Bump (a)\r\n Call Bump(a)\r\n T = a\r\nEnd Function\r\n"
      "Function Twice(x)\r\n Twice = x * 2\r\nEnd Function"));
  EXPECT_TRUE(engine.Run("T", {}) == Variant::i2(3));  // (a) is passed by value
  // The product outgrows the 2-byte range on the way, so the result is a 4-byte integer.
  EXPECT_TRUE(engine.Run("Fact", {Variant::i4(10)}) == Variant::i4(3628800));
  EXPECT_TRUE(engine.Run("twice", {Variant::r8(1.25)}) == Variant::r8(2.5));  // names ignore case
  engine.Run("Twice", {});
  ASSERT_EQ(reported.size(), 1u);
  // Leaving out a declared argument is error 450. It is not filled with Empty.
  EXPECT_EQ(reported[0].number, 450);
}

TEST_F(VbsTest, GlobalObjectsConstantsAndFunctionsPassedToProceduresKeepTheirValues) {
  ComPtr<IDispatch> page = Place::make();
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  // Kind takes its parameter by reference, but none of the three arguments is an ordinary
  // variable: page is an object added by the host, K a constant, and Seven a function called
  // without brackets, whose result 7 is what gets passed. Each has to arrive as its value.
  ASSERT_TRUE(engine.AddCode("Const K = 5\r\nFunction Kind(x)\r\n Kind = TypeName(x)\r\nEnd Function\r\n"
                             "Function Seven()\r\n Seven = 7\r\nEnd Function\r\n"
                             "Function T()\r\n T = Kind(page) & Kind(K) & Kind(Seven) & K\r\nEnd Function"));
  EXPECT_TRUE(engine.Run("T", {}) == S(u"PlaceIntegerInteger5")) << lastError();
  // Assigning to one of them is refused.
  EXPECT_TRUE(body("K = 1") == Variant());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].number, 501);
}

TEST_F(VbsTest, GeneratedFunctionsWithTraceLinesCallTheDebugObject) {
  ComPtr<IDispatch> dbg = Place::make();
  // What the viewer generates in a debug run: the header, a trace line, the
  // single-blank second line, the body (a line ending in ':' gets its own
  // trace), the closing line; and a variable the application object adds.
  std::string text =
      "Function F(a, b)\r\n"
      "debug.TraceLine \"F\",0:\r\n"
      " \r\n"
      "x = a + b:\r\n"
      "debug.TraceLine \"F\",2:\r\n"
      "F = x * 2\r\n"
      "End Function\r\n";
  // F mentions debug before any such object has been added. That must compile, because the name is
  // looked up only when F runs.
  ASSERT_TRUE(engine.AddCode(text)) << lastError();
  ASSERT_TRUE(engine.AddCode("Dim counter"));
  ASSERT_TRUE(engine.AddCode("Function Main()\r\n \r\ncounter = counter + 1\r\nEnd Function\r\n"));
  ASSERT_TRUE(engine.AddObject("debug", dbg.get()));
  // x is 3 + 4 = 7 and F returns 14. The colon at the end of a line is followed by an empty
  // statement, which does nothing.
  EXPECT_TRUE(engine.Run("F", {Variant::i4(3), Variant::i4(4)}) == Variant::i4(14));
  engine.Run("Main", {});
  // counter was declared in one piece and raised in another. It began as Empty, so adding 1 gives
  // 1.
  EXPECT_TRUE(engine.Eval("counter") == Variant::i2(1));
  const auto& traces = Place::of(dbg)->traces;
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0], (std::pair<Bstr, int32_t>(u"F", 0)));
  EXPECT_EQ(traces[1], (std::pair<Bstr, int32_t>(u"F", 2)));
  // An event text of a form, evaluated.
  EXPECT_TRUE(engine.AddCode("Function Pair(p, q)\r\n \r\nPair = p & \"+\" & q\r\nEnd Function\r\n"));
  EXPECT_TRUE(engine.Eval("Pair(\"a\",\"b\")") == S(u"a+b"));
  // A statement as event text runs too.
  engine.Eval("counter = 5: counter = counter + 1");
  EXPECT_TRUE(engine.Eval("counter") == Variant::i2(6));
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, RunPassesDispatchArgumentsAndMembersChain) {
  ComPtr<IDispatch> page = Place::make();
  Place::of(page)->name = u"P";
  ASSERT_TRUE(engine.AddCode(
      "Function Map_Click(info, x, y)\r\n \r\n"
      "info.Name = \"clicked \" & (x + y)\r\n"
      "Map_Click = info.NAME & \"/\" & info.child.name & \"/\" & TypeName(info)\r\n"
      "End Function"));
  // The object goes in as a plain argument and needs no global name. 10 + 20 is worked out before
  // it is joined to the text, and info.NAME finds the same member as info.Name. The child's name
  // is built from the parent's new name, so the assignment had already reached the object.
  Variant r = engine.Run("Map_Click", {Variant::dispatch(page.get()), Variant::i4(10), Variant::i4(20)});
  EXPECT_TRUE(r == S(u"clicked 30/child of clicked 30/Place")) << lastError();
  // Keywords after "." are member names; Set, Nothing and Is.
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  // Is compares identity: c and d refer to one child, while page is another object. After Set c =
  // Nothing the variable no longer refers to the child.
  ASSERT_TRUE(engine.AddCode(
      "Function T()\r\n Set c = page.Child\r\n Set d = c\r\n T = (c Is d) And Not (c Is page)\r\n"
      " Set c = Nothing\r\n T = T And (c Is Nothing)\r\nEnd Function"));
  EXPECT_TRUE(engine.Run("T", {}) == B(true)) << lastError();
  // With, and an object's default value where a value is wanted.
  EXPECT_TRUE(body("With page\r\n .Count = 4\r\n T = .Count + .Sum(1, 2) & \"|\" & page\r\nEnd With") ==
              S(u"7|default clicked 30"))
      << lastError();
}

TEST_F(VbsTest, VariablesComeBackFromInOutParameters) {
  ComPtr<IDispatch> page = Place::make();
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  // Called as a statement, without brackets: the object's output values are written back to the
  // script variables x and y.
  EXPECT_TRUE(body("x = 0: y = 0\r\npage.GetViewCoord x, y\r\nT = x & \",\" & y") == S(u"120,-45")) << lastError();
  // The same member used as a function. x again receives 120, and the return value in r adds 1, so
  // r + x is 121.
  EXPECT_TRUE(body("r = page.GetViewCoord(x, y)\r\nT = r + x") == Variant::i4(121)) << lastError();
  // Expressions in those places are passed as values and left alone.
  EXPECT_TRUE(body("x = 1\r\npage.GetViewCoord (x), x + 0\r\nT = x") == Variant::i2(1)) << lastError();
  // Parameters that are not [in, out] get values, never references.
  EXPECT_TRUE(body("n = 5\r\npage.Echo n\r\nT = n") == Variant::i2(5));
  // n is a 2-byte integer in the script. The object must see a plain 4-byte integer, with no
  // by-reference flag in the type.
  EXPECT_EQ(Place::of(page)->echoedType, VT_I4);
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, IndexedPutPassesTheValueFirstAndTheIndexSecond) {
  ComPtr<IDispatch> page = Place::make();
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  EXPECT_TRUE(body("page.Item(3) = \"x\"\r\nT = page.Item(2)") == S(u"item2")) << lastError();
  ASSERT_EQ(Place::of(page)->puts.size(), 1u);
  // The index comes first in the recorded pair and the text second, so a swap of the two on the
  // way to the object would show here.
  EXPECT_EQ(Place::of(page)->puts[0], (std::pair<int32_t, Bstr>(3, u"x")));
}

TEST_F(VbsTest, SmallIntegerLiteralsReachObjectsAsFourByteIntegers) {
  // The literal 2 is a 2-byte integer inside the script, but a member that
  // takes an id as a variant answers only texts and 4-byte integers.
  ComPtr<IDispatch> page = Place::make();
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  EXPECT_TRUE(eval("TypeName(2)") == S(u"Integer"));
  EXPECT_TRUE(eval("page.Value(2)") == S(u"by id"));
  // The widening applies to the argument as it is passed, so a variable holding 2 must behave like
  // the literal.
  EXPECT_TRUE(body("n = 2\r\nT = page.Value(n)") == S(u"by id"));
  EXPECT_TRUE(eval("page.Value(\"Caption\")") == S(u"by name Caption"));
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, EachMemberSiteLooksItsNameUpOncePerClass) {
  ComPtr<IDispatch> places[5];
  // There is one place in the code that reads Name, and five different objects pass through it.
  ASSERT_TRUE(engine.AddCode("Function N(o)\r\n N = o.Name\r\nEnd Function"));
  for (auto& p : places) {
    p = Place::make();
    engine.Run("N", {Variant::dispatch(p.get())});
  }
  int lookups = 0;
  for (auto& p : places) lookups += Place::of(p)->lookups;
  // The lookups are summed over all five objects. A total of 1 means the id found for the first
  // object was reused for the others, which is sound only because objects of one class give a name
  // the same id.
  EXPECT_EQ(lookups, 1);
  EXPECT_TRUE(reported.empty()) << lastError();
}

TEST_F(VbsTest, OnErrorResumeNextFillsErr) {
  ComPtr<IDispatch> page = Place::make();
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  // The failing statement is skipped and the next one runs, so T can still read the error from
  // Err.
  EXPECT_TRUE(body("On Error Resume Next\r\nx = 1 / 0\r\nT = Err.Number & \" \" & Err.Description") ==
              S(u"11 Division by zero"));
  // For a failing member, Err takes source and description from the object, not from the engine.
  EXPECT_TRUE(body("On Error Resume Next\r\npage.Fail\r\nT = Err.Source & \": \" & Err.Description") ==
              Variant::bstr(u"Test.Place: Нет такой улицы"));
  EXPECT_TRUE(body("On Error Resume Next\r\npage.Nope\r\nn = Err.Number\r\nErr.Clear\r\nT = n & \"/\" & Err.Number") ==
              S(u"438/0"));
  EXPECT_TRUE(body("On Error Resume Next\r\nErr.Raise 1000, \"Me\", \"Own error\"\r\nT = Err.Number & Err.Source & "
                   "Err.Description") == S(u"1000MeOwn error"));
  // Errors of a called function reach the caller's handler; the rest of the
  // callee does not run.
  ASSERT_TRUE(engine.AddCode("Function Bad()\r\n Bad = 1\r\n x = 1 / 0\r\n Bad = 2\r\nEnd Function"));
  // The error ends Bad at once, and in the caller the whole assignment is abandoned. So v receives
  // neither 1 nor 2 and stays Empty, while Err.Number is 11.
  EXPECT_TRUE(body("On Error Resume Next\r\nv = Bad()\r\nT = IsEmpty(v) & Err.Number") == S(u"True11"));
  EXPECT_TRUE(reported.empty()) << lastError();
  // GoTo 0 lets errors through again.
  body("On Error Resume Next\r\nx = 1 / 0\r\nOn Error GoTo 0\r\nx = 1 / 0\r\nT = 1");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].number, 11);
  EXPECT_EQ(reported[0].line, 5);
}

TEST_F(VbsTest, CompileErrorsCarryLineColumnAndText) {
  EXPECT_FALSE(engine.AddCode("Function F()\r\n x = (1 + \r\nEnd Function"));
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].number, 1023);
  EXPECT_EQ(reported[0].description, "Expected expression");
  EXPECT_EQ(reported[0].source, "VBScript compilation error");
  EXPECT_EQ(reported[0].line, 2);
  // Columns count from 1. The line has ten characters, so 11 is the place just after its end,
  // where an operand was still expected.
  EXPECT_EQ(reported[0].column, 11);
  EXPECT_EQ(reported[0].text, " x = (1 + ");
  // The failed piece defined nothing; later pieces go in.
  EXPECT_TRUE(engine.AddCode("Function G()\r\nG = 1\r\nEnd Function"));
  EXPECT_TRUE(engine.Run("G", {}) == Variant::i2(1));
  // Each text breaks a single rule. Blocks left open report what was expected to close them, so If
  // and Select share 1014 while Do gives 1019. Classes are refused with 1050 both where they are
  // declared and where New would create one.
  const std::pair<const char*, int32_t> bad[] = {
      {"If x Then\r\n y = 1\r\n", 1014},  {"For i = 1\r\nNext", 1013},
      {"x = \"open", 1033},                {"Class C\r\nEnd Class", 1050},
      {"Set x = New C", 1050},             {"Sub S\r\nFunction F\r\nEnd Function\r\nEnd Sub", 1024},
      {"x = 1 +* 2", 1023},                {"Do\r\nx = 1\r\n", 1019},
      {"Select Case x\r\nCase 1\r\n", 1014}, {"x = #not a date#", 1032},
  };
  for (auto& [code, number] : bad) {
    // Emptied for each case, so that a count of 1 also shows that one mistake is not reported
    // twice.
    reported.clear();
    EXPECT_FALSE(engine.AddCode(code)) << code;
    ASSERT_EQ(reported.size(), 1u) << code;
    EXPECT_EQ(reported[0].number, number) << code;
  }
}

TEST_F(VbsTest, RuntimeErrorsCarryLineAndText) {
  ComPtr<IDispatch> page = Place::make();
  ASSERT_TRUE(engine.AddObject("page", page.get()));
  ASSERT_TRUE(engine.AddCode("Dim g\r\nFunction G()\r\n  Dim a\r\n  a = 1 / 0\r\nEnd Function\r\n"
                             "Function H()\r\n  page.Fail\r\nEnd Function"));
  EXPECT_TRUE(engine.Run("G", {}) == Variant());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].number, 11);
  EXPECT_EQ(reported[0].source, "VBScript runtime error");
  EXPECT_EQ(reported[0].line, 4);
  EXPECT_EQ(reported[0].text, "  a = 1 / 0");
  EXPECT_EQ(engine.LastError().line, 4);
  engine.Run("H", {});
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1].description, text::Utf8ToCp1251("Нет такой улицы"));
  // The error keeps the source named by the object, unlike the division above, whose source is the
  // engine. Line text still comes from the script.
  EXPECT_EQ(reported[1].source, "Test.Place");
  EXPECT_EQ(reported[1].text, "  page.Fail");
  // Mistakes on the host's side use the same path as script errors: a missing function gives 35,
  // an incomplete expression 1023 and an unknown member 438. For Eval, the reported text is the
  // expression itself.
  engine.Run("Nope", {});
  EXPECT_EQ(reported.back().number, 35);
  engine.Eval("1 +");
  EXPECT_EQ(reported.back().number, 1023);
  engine.Eval("page.Unknown");
  EXPECT_EQ(reported.back().number, 438);
  EXPECT_EQ(reported.back().text, "page.Unknown");
}

// Stands in for both the message and the dialog service and writes each call to a log it does not
// own. It always answers: Question returns true, and InputText replaces the default it was given
// with "typed".
struct Recorder final : ui::MessageService, ui::DialogService {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void ShowMessage(const std::string& text) override { log->push_back("msg:" + text); }
  void ParamDialog(const std::string&, std::string&, std::string&) override {}
  bool Question(const std::string& title, const std::string& text, const std::string& first, const std::string&,
                ui::QuestionIcon) override {
    log->push_back("ask:" + title + ":" + text + ":" + first);
    return true;
  }
  bool InputText(const std::string& title, const std::string& prompt, std::string& text) override {
    log->push_back("input:" + title + ":" + prompt + ":" + text);
    text = "typed";
    return true;
  }
};

TEST_F(VbsTest, MsgBoxAndInputBoxGoThroughTheServices) {
  std::vector<std::string> log;
  // The setters hand back the services in use until now, which must be put in place again before
  // the test ends: the recorders point to the local log, and the services are shared beyond this
  // engine.
  auto oldMsg = ui::SetMessageService(std::make_unique<Recorder>(&log));
  auto oldDlg = ui::SetDialogService(std::make_unique<Recorder>(&log));
  // A plain MsgBox goes to ShowMessage. With vbYesNo it becomes a question, and the recorder's
  // true is returned to the script as 6; joined with the typed text this gives "6typed". A failed
  // expectation here does not leave the test, so the services are still restored.
  EXPECT_TRUE(body("MsgBox \"hi\"\r\nT = MsgBox(\"go?\", vbYesNo + vbQuestion, \"Q\") & InputBox(\"name\", \"N\", \"d\")") ==
              S(u"6typed"));
  ui::SetMessageService(std::move(oldMsg));
  ui::SetDialogService(std::move(oldDlg));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "msg:hi");
  // The label of the first button is part of the log entry, in the program's code page.
  EXPECT_EQ(log[1], text::Utf8ToCp1251("ask:Q:go?:Да"));
  EXPECT_EQ(log[2], "input:N:name:d");
}

TEST_F(VbsTest, ResetForgetsCodeAndTimeoutEndsLoops) {
  ASSERT_TRUE(engine.AddCode("Dim v\r\nv = 3"));
  engine.Reset();
  // After the reset v is an unknown name, and without Option Explicit such a name reads as Empty
  // and is no error.
  EXPECT_TRUE(engine.Eval("IsEmpty(v)") == B(true));
  engine.SetTimeout(50);
  // On Error Resume Next must not swallow the time limit, or the loop would simply go on for ever.
  ASSERT_TRUE(engine.AddCode("Sub Spin()\r\n On Error Resume Next\r\n Do\r\n Loop\r\nEnd Sub"));
  engine.Run("Spin", {});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].description, "Script timed out");
}

}  // namespace
