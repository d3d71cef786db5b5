/*
 * Checks how a script travels from a document file to the text handed to the script engine. The
 * reader tests write small documents, damage some of them byte by byte and load them into script
 * data that already holds a function, so the result code, the message shown and the surviving
 * functions can be compared together. The source tests then build a function's text for each
 * language, insert trace lines into it, and let a real engine decide which traced form is usable.
 * File-based tests have their own Files object, and cases that load build fresh script data, so no
 * case depends on an earlier one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/ScriptData.h"
#include "platform/script/ScriptEngine.h"
#include "tests/viewer_script/HostKit.h"
#include "viewer/script/ScriptSource.h"

using namespace hostkit;
using viewer::InsertTraceLines;
using viewer::SourceText;

namespace {

// A function to read from; each call gives a fresh one that lives to the
// end of the test.
const TMapFunction& F(const std::string& name, const std::string& params, const std::string& body) {
  // The vector holds pointers, so a reference returned earlier stays valid when a later call makes
  // the vector grow.
  static std::vector<std::unique_ptr<TMapFunction>> made;
  made.push_back(std::make_unique<TMapFunction>(name));
  made.back()->parameters = params;
  made.back()->body = body;
  return *made.back();
}

// Opening for both input and output keeps the existing content: only the bytes from offset `at` on
// are replaced and the rest of the file stays as written.
void Patch(const std::string& path, size_t at, std::initializer_list<uint8_t> bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  for (uint8_t b : bytes) f.put(static_cast<char>(b));
}

TEST(ScriptReader, ResultsAndMessages) {
  Files files;
  const std::string good = files.Write("good.vtd", {{"Main", "", "var a = 1;"}});
  const std::string v2 = files.Write("v2.vtd", {{"Other", "", ""}});
  // The version is four bytes at offset 4, low byte first, right after the four signature bytes.
  // {2, 0, 0, 0} therefore turns a valid file into version 2 and leaves its signature intact, so
  // the failure can only come from the version check.
  Patch(v2, 4, {2, 0, 0, 0});
  const std::string v5 = files.Write("v5.vtd", {{"Other", "", ""}});
  Patch(v5, 4, {5, 0, 0, 0});
  const std::string alien = files.Write("alien.vtd", {{"Other", "", ""}});
  Patch(alien, 0, {'X'});
  {
    // Three bytes are fewer than the signature itself, which must count as an unknown format (2)
    // and not as a failure to open (1).
    std::ofstream(files.Path("short.vtd"), std::ios::binary) << " dt";
  }
  {
    // Header only: no script part to read.
    std::ofstream(files.Path("noscript.vtd"), std::ios::binary) << std::string(" dtv\x03\0\0\0\0\0\0\0", 12);
  }
  struct Case {
    std::string path;
    int result;
    const char* message;  // UTF-8, "" for none
    const char* firstFunction;  // what the copy holds afterwards
  };
  const Case cases[] = {
      {good, 0, "", "Main"},
      {files.Path("missing.vtd"), 1, "Ошибка открытия файла", "Kept"},
      {alien, 2, "Неизвестный формат файла", "Kept"},
      {files.Path("short.vtd"), 2, "Неизвестный формат файла", "Kept"},
      {v2, 3, "Неподдерживаемая версия файла", "Kept"},
      // The control's loader reads versions 2 to 4 only: the viewer's copy
      // stays in step with it.
      {v5, 3, "Неподдерживаемая версия файла", "Kept"},
      {files.Path("noscript.vtd"), 0, "", "Kept"},
  };
  for (const Case& c : cases) {
    MessageRecorder rec;
    TMapScriptData data;
    // The function already present shows whether a load touched the list: a refused file, or one
    // without a script part, must leave "Kept" in place, while good.vtd must replace it with
    // "Main".
    AddFunctions(data, {{"Kept", "", ""}});
    EXPECT_EQ(viewer::LoadFromDocumentFile(data, c.path), c.result) << c.path;
    if (*c.message) {
      ASSERT_EQ(rec.Messages().size(), 1u) << c.path;
      EXPECT_EQ(rec.Messages()[0], T(c.message));
    } else {
      EXPECT_TRUE(rec.Messages().empty()) << c.path;
    }
    ASSERT_GE(data.functions->GetCount(), 1);
    EXPECT_EQ(data.functions->GetItem(0)->name, c.firstFunction) << c.path;
  }
}

TEST(ScriptReader, ACutFileKeepsNoScriptOfTheDocumentBefore) {
  Files files;
  // The length is given because the literal holds zero bytes; without it the string would end
  // after " dtv\x03", five bytes instead of twelve.
  const std::string head(" dtv\x03\0\0\0\0\0\0\0", 12);
  // Unlike the header-only file, these begin a section, and that is enough to empty the list: the
  // load still returns 0 without a message, but "Kept" is gone. In the second case e8 03, low byte
  // first, is 0x03e8 = 1000, far more than the few bytes that follow.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut.vtd", head + std::string("\x01\0\x02\0\x05", 5)},  // ends inside a section head
      {"overrun.vtd", head + std::string("\x01\0\x02\0\xe8\x03\0\0\0\0\0\0", 12)},  // 1000 bytes promised
  };
  for (const auto& c : cases) {
    {
      std::ofstream(files.Path(c.name), std::ios::binary) << c.bytes;
    }
    MessageRecorder rec;
    TMapScriptData data;
    AddFunctions(data, {{"Kept", "", ""}});
    EXPECT_EQ(viewer::LoadFromDocumentFile(data, files.Path(c.name)), 0) << c.name;
    EXPECT_TRUE(rec.Messages().empty()) << c.name;
    EXPECT_EQ(data.functions->GetCount(), 0) << c.name;
  }
}

TEST(ScriptSource, TextsOfEachLanguage) {
  const TMapFunction& f = F("Go", "a, b", "x = 1;\r\ny = 2;");
  struct Case {
    int32_t language;
    const char* text;
  };
  const Case cases[] = {
      {0, "function Go(a, b)\r\n{\r\nx = 1;\r\ny = 2;\r\n}\r\n"},
      {1, "Function Go(a, b)\r\n \r\nx = 1;\r\ny = 2;\r\nEnd Function\r\n"},
      {2, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceText(f, c.language), c.text) << c.language;
  TMapFunctions list;
  struct Lang {
    int32_t language;
    const char* name;
  };
  for (const Lang& l : {Lang{0, "JScript"}, Lang{1, "VBScript"}, Lang{2, "JScript"}, Lang{-7, "JScript"}}) {
    list.language = l.language;
    EXPECT_EQ(viewer::LanguageName(list), l.name);
  }
}

TEST(ScriptSource, TraceLines) {
  const std::string tr1 = "debug.TraceLine(\"f\",1);\r\n";
  const std::string tr2 = "debug.TraceLine(\"f\",2);\r\n";
  struct Case {
    std::string text;
    int32_t language;
    std::string traced;
  };
  const Case cases[] = {
      // The worked example: after the brace (1) and after a=1; (2), none
      // after b=2 or after the closing brace, the last line.
      {SourceText(F("f", "", "a=1;\r\nb=2"), 0), 0,
       "function f()\r\n{\r\n" + tr1 + "a=1;\r\n" + tr2 + "b=2\r\n}\r\n"},
      {SourceText(F("f", "", "/* note */\r\nb=2"), 0), 0,
       "function f()\r\n{\r\n" + tr1 + "/* note */\r\n" + tr2 + "b=2\r\n}\r\n"},
      {SourceText(F("f", "", "/* note */ \r\nb=2"), 0), 0,
       "function f()\r\n{\r\n" + tr1 + "/* note */ \r\nb=2\r\n}\r\n"},
      // Line 1 never: a header that ends in "{" gets none.
      {"function f() {\r\nx;\r\n}", 0, "function f() {\r\nx;\r\n" + tr1 + "}"},
      // An empty line ends with none of the characters.
      {SourceText(F("f", "", ""), 0), 0, "function f()\r\n{\r\n" + tr1 + "\r\n}\r\n"},
      // VBScript: after the header even with an empty body, and after lines
      // ending in ':' (not the last).
      {SourceText(F("f", "", ""), 1), 1,
       "Function f()\r\ndebug.TraceLine \"f\",0:\r\n \r\n\r\nEnd Function\r\n"},
      {SourceText(F("f", "", "a:\r\nb"), 1), 1,
       "Function f()\r\ndebug.TraceLine \"f\",0:\r\n \r\na:\r\ndebug.TraceLine \"f\",2:\r\nb\r\nEnd Function\r\n"},
      {"x;\r\ny;", 2, "x;\r\ny;"},
  };
  for (const Case& c : cases) EXPECT_EQ(InsertTraceLines(c.text, "f", c.language), c.traced) << c.text;
  // The name goes in as it stands.
  EXPECT_EQ(InsertTraceLines("a\r\nb;\r\nc", "Ш", 0), "a\r\nb;\r\ndebug.TraceLine(\"Ш\",1);\r\nc");
}

TEST(ScriptSource, DebugTextsAlwaysCompile) {
  script::ScriptEngine engine;
  // The syntax check is passed in as a callback, so the choice of form rests on what the engine
  // really accepts.
  auto compiles = [&](const std::string& code) { return engine.CheckSyntax(code); };
  using Form = viewer::TracedSource::Form;
  struct Case {
    const char* body;
    Form form;
  };
  // A trace after each matching line can break valid code: after "var o = {" it would land inside
  // the object literal. Such bodies keep only the trace after the function's own brace, which is
  // the Opening form.
  const Case cases[] = {
      {"var a = 1;\r\nvar b = 2;", Form::Full},
      {"if (a) {\r\n  b();\r\n}\r\nelse {\r\n  c();\r\n}", Form::Opening},
      {"var o = {\r\n  x: 1,\r\n  y: f()\r\n};", Form::Opening},
      {"var = ;", Form::Plain},  // broken as written: reported as written
  };
  for (const Case& c : cases) {
    viewer::TracedSource t = viewer::TraceForDebug(F("f", "", c.body), 0, compiles);
    EXPECT_EQ(t.form, c.form) << c.body;
    if (c.form != Form::Plain) {
      EXPECT_TRUE(engine.CheckSyntax(t.text)) << t.text;
      EXPECT_NE(t.text.find("debug.TraceLine(\"f\",1);"), std::string::npos) << t.text;
    } else {
      EXPECT_EQ(t.text, SourceText(F("f", "", c.body), 0));
    }
  }
}

}  // namespace
