// Hostile VBScript texts: deep nesting, huge literals, runaway recursion and
// growth, every truncation and many corruptions of a real program. Each must
// end with an error or a result, never a crash or a hang.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script/ScriptEngine.h"

using com::Variant;
using script::ScriptEngine;
using script::ScriptError;

namespace {

// Reserves the full length first, so the large texts are built without repeated reallocation.
std::string repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// Each case gets an engine of its own, so neither code nor errors pass from one to the next. The
// handler captures this, so a Hostile must stay where it was built and not be copied or moved.
struct Hostile {
  ScriptEngine engine;
  std::vector<ScriptError> reported;
  Hostile() {
    engine.SetLanguage("VBScript");
    engine.SetTimeout(2000);
    engine.SetErrorHandler([this](const ScriptError& e) { reported.push_back(e); });
  }
  // 0 stands for no report at all; otherwise it is the number of the latest error.
  int32_t lastNumber() const { return reported.empty() ? 0 : reported.back().number; }
};

TEST(VbsHostileTest, DeepAndHugeTextsStopAtTheirBounds) {
  const size_t n = 20000;
  // The first nine texts nest or chain without measure, in brackets, operators, members, calls and
  // blocks, and all must stop with 28. The others have one overlong or malformed token, and the
  // number tells which kind: 1031 for numbers, 1030 for a name, 1033 for an unclosed string, 1032
  // for a bad date or character.
  const std::pair<std::string, int32_t> cases[] = {
      {"x = " + repeat("(", n) + "1" + repeat(")", n), 28},
      {"x = " + repeat("- ", n) + "1", 28},
      {"x = " + repeat("Not ", n) + "1", 28},
      {"x = 1" + repeat(" + 1", n), 28},
      {"x = a" + repeat(".b", n), 28},
      {"x = f" + repeat("(1)", 5000), 28},
      {repeat("If 1 Then\r\n", n), 28},
      {repeat("Do\r\n", n), 28},
      {"Sub S\r\n" + repeat("With x\r\n", n), 28},
      {"x = " + repeat("9", n), 1031},
      {"x = 1." + repeat("5", n), 1031},
      {repeat("a", 300) + " = 1", 1030},
      {"x = &H" + repeat("F", 40), 1031},
      {"x = \"" + repeat("a", n), 1033},
      {"x = #" + repeat("1", n) + "#", 1032},
      {std::string("x = \x01"), 1032},
  };
  for (const auto& [code, number] : cases) {
    Hostile h;
    EXPECT_FALSE(h.engine.AddCode(code)) << code.substr(0, 40);
    EXPECT_EQ(h.lastNumber(), number) << code.substr(0, 40);
    // Dropping four characters removes "x = " where a text starts with it, so Eval gets the bare
    // expression. The shortest text has five characters, so one is always left and substr cannot
    // throw.
    h.engine.Eval(code.substr(4));
    EXPECT_NE(h.lastNumber(), 0);
  }
}

TEST(VbsHostileTest, RunawayScriptsEndWithAnError) {
  // All of these compile and fail only when S runs. t doubles on each pass until memory is refused
  // (7); the three-dimensional array would need 1001 * 1001 * 1001 elements, about a billion;
  // 1E+308 * 10 is beyond the range of a double (6); Dim a(2) has the indexes 0 to 2, so a(3) is
  // out of range (9). The empty While loop breaks no rule and is ended only by the time limit.
  const std::pair<const char*, int32_t> cases[] = {
      {"Function Main()\r\n Main = Main(1)\r\nEnd Function\r\nFunction R(n)\r\n R = R(n + 1)\r\nEnd Function\r\n"
       "Sub S\r\n x = R(0)\r\nEnd Sub",
       28},
      {"Sub S\r\n t = \"x\"\r\n Do\r\n  t = t & t\r\n Loop\r\nEnd Sub", 7},
      {"Sub S\r\n ReDim a(100000000)\r\nEnd Sub", 7},
      {"Sub S\r\n Dim a(1000, 1000, 1000)\r\nEnd Sub", 7},
      {"Sub S\r\n x = Space(2000000000)\r\nEnd Sub", 7},
      {"Sub S\r\n x = String(-1, \"a\")\r\nEnd Sub", 5},
      {"Sub S\r\n x = DateAdd(\"yyyy\", 1E+300, Now)\r\nEnd Sub", 5},
      {"Sub S\r\n x = 1E+308 * 10\r\nEnd Sub", 6},
      {"Sub S\r\n x = CLng(\"1E+30\")\r\nEnd Sub", 6},
      {"Sub S\r\n Dim a(2)\r\n x = a(3)\r\nEnd Sub", 9},
      {"Sub S\r\n Set o = Nothing\r\n x = o.Name\r\nEnd Sub", 91},
      {"Sub S\r\n While True\r\n Wend\r\nEnd Sub", com::E_ABORT},
  };
  for (const auto& [code, number] : cases) {
    Hostile h;
    ASSERT_TRUE(h.engine.AddCode(code)) << code;
    // Shortens the limit of 2000 set in the constructor, so the endless loop does not hold up the
    // test.
    h.engine.SetTimeout(300);
    h.engine.Run("S", {});
    EXPECT_EQ(h.lastNumber(), number) << code;
  }
}

TEST(VbsHostileTest, TruncatedAndCorruptedProgramsNeverCrash) {
  const std::string program =
      "Option Explicit\r\nDim g, a(3)\r\nConst K = \"k\"\r\n"
      "Function Main()\r\n \r\nDim i, s\r\nOn Error Resume Next\r\n"
      "For i = 0 To 3: a(i) = i * 1.5 & K: Next\r\nFor Each s In a\r\n g = g & s & vbCrLf\r\nNext\r\n"
      "Do While Len(g) < 60: g = g + \"y\": Loop\r\n"
      "Select Case Left(g, 1)\r\nCase \"0\", \"1\": g = Mid(g, 2)\r\nCase Else: g = UCase(g)\r\nEnd Select\r\n"
      "If IsNumeric(g) Then Main = CLng(g) Else Main = Split(g, \"k\")(1)\r\n"
      "With Err\r\n .Clear\r\nEnd With\r\nReDim Preserve a(5): Main = Main & UBound(a) & #2026-12-26#\r\n"
      "End Function\r\nSub Tail(ByVal x, y)\r\n y = x ^ 2 \\ 3 Mod 2: Err.Raise 5\r\nEnd Sub\r\n";
  {
    // The whole program must work first; otherwise the cut and bent copies below would test
    // little. Main ends by joining text with &, so the result is a string.
    Hostile h;
    ASSERT_TRUE(h.engine.AddCode(program));
    Variant r = h.engine.Run("Main", {});
    EXPECT_EQ(r.vt(), com::VT_BSTR);
    EXPECT_TRUE(h.reported.empty()) << h.reported[0].description;
  }
  // Each prefix from the empty text to the full program is tried. Results are not compared,
  // because a cut may leave valid code or not; what counts is that both calls return.
  for (size_t len = 0; len <= program.size(); ++len) {
    Hostile h;
    h.engine.SetTimeout(200);
    h.engine.AddCode(program.substr(0, len));
    h.engine.Run("Main", {});
  }
  const char flips[] = {'\0', '(', ')', '"', ':', '\n', '_', '.', '#', '&', 'x', '\xFF'};
  for (size_t at = 0; at < program.size(); at += 3) {
    std::string bent = program;
    // Overwrites one character and leaves the length alone, so the rest of the program keeps its
    // place around the damage.
    bent[at] = flips[at % sizeof flips];
    Hostile h;
    h.engine.SetTimeout(200);
    h.engine.AddCode(bent);
    h.engine.Run("Main", {});
    // Main never calls Tail, so it is run separately to reach its statements as well.
    h.engine.Run("Tail", {Variant::i4(1), Variant::i4(2)});
  }
}

}  // namespace
