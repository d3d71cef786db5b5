/*
 * Turns 8-bit script text into UTF-16, takes it through lexer, parser and compiler, and hands the
 * result to a single interpreter. AddCode, Run and Eval do their script work inside guarded, which
 * turns a thrown error into one report and a false return. Each added text stays in chunks_ under
 * the chunk number passed along with its unit, so an error raised much later can still be shown
 * with its source line. Eval keeps its text apart, under a number of its own.
 */
#include "platform/script/vbs/VbsEngine.h"

#include <new>

#include "platform/script/vbs/Compiler.h"
#include "platform/script/vbs/Interp.h"
#include "platform/script/vbs/Lexer.h"
#include "platform/script/vbs/Parser.h"
#include "platform/text/Cp1251.h"

namespace script::vbs {

namespace {
// Negative, so it can't collide with an index into chunks_, and different from the -1 that Error
// holds while its chunk is unknown.
constexpr int32_t kEvalChunk = -2;
constexpr const char* kCompileSource = "VBScript compilation error";
constexpr const char* kRuntimeSource = "VBScript runtime error";
}  // namespace

bool CheckSyntax(const std::string& code) {
  std::vector<Token> tokens;
  Error err;
  Unit unit;
  return Lex(text::Cp1251ToUtf16(code), tokens, err) && ParseUnit(tokens, unit, err);
}

VbsEngine::VbsEngine(std::function<void(const ScriptError&)> report)
    : report_(std::move(report)), interp_(std::make_unique<Interp>()) {}

// Defined here because Interp is incomplete in the header, and unique_ptr needs the full type to
// delete it.
VbsEngine::~VbsEngine() = default;

void VbsEngine::SetTimeout(int32_t ms) { interp_->SetTimeout(ms); }

// Lines count from 1. An unknown chunk, a line of 0 or less, or one past the end gives an empty
// text.
std::string VbsEngine::lineText(int32_t chunk, int32_t line) const {
  const std::u16string* src = nullptr;
  if (chunk == kEvalChunk) src = &evalText_;
  else if (chunk >= 0 && static_cast<size_t>(chunk) < chunks_.size()) src = &chunks_[static_cast<size_t>(chunk)];
  if (!src || line <= 0) return {};
  size_t start = 0;
  for (int32_t i = 1; i < line; ++i) {
    size_t nl = src->find_first_of(u"\r\n", start);
    if (nl == std::u16string::npos) return {};
    start = nl + 1;
    if ((*src)[nl] == '\r' && start < src->size() && (*src)[start] == '\n') ++start;
  }
  // After a trailing break start equals the size; substr accepts that and gives an empty line.
  size_t end = src->find_first_of(u"\r\n", start);
  return text::Utf16ToCp1251(src->substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
}

// Runs body; a script error, a time-out or an exhausted allocation becomes a
// report, and the call answers false.
template <class F>
bool VbsEngine::guarded(F&& body) {
  Error e;
  bool failed = true;
  try {
    interp_->StartClock();
    body();
    // Reached only when body returned normally; every catch leaves failed true and falls through
    // to the report.
    failed = false;
  } catch (Thrown& t) {
    e = std::move(t.e);
  } catch (Abort& a) {
    e = std::move(a.e);
  } catch (const std::bad_alloc&) {
    e.number = 7;
    e.description = ascii(standardDescription(7));
  } catch (const std::exception& x) {
    e.number = 51;
    e.description = ascii(standardDescription(51)) + u": " + ascii(x.what());
  }
  if (!failed) return true;
  ScriptError se;
  se.number = e.number;
  se.description = text::Utf16ToCp1251(e.description);
  // A source already set in the error wins; otherwise the compile flag picks between the two
  // standard names.
  se.source = !e.source.empty() ? text::Utf16ToCp1251(e.source) : e.compile ? kCompileSource : kRuntimeSource;
  se.line = e.line;
  se.column = e.column;
  se.text = lineText(e.chunk, e.line);
  if (report_) report_(se);
  return false;
}

bool VbsEngine::AddCode(const std::string& code) {
  // Taken before the push, so it is the index of the new text. The text stays even when compiling
  // fails: the report quotes from it, and later chunks keep their numbers.
  size_t chunk = chunks_.size();
  chunks_.push_back(text::Cp1251ToUtf16(code));
  return guarded([&] {
    std::vector<Token> tokens;
    Error err;
    auto unit = std::make_shared<Unit>();
    // The lexer and parser hand errors back in err; throwing them here gives them the same report
    // as a runtime error. Without the chunk number the report would have no source line.
    if (!Lex(chunks_[chunk], tokens, err) || !ParseUnit(tokens, *unit, err)) {
      err.compile = true;
      err.chunk = static_cast<int32_t>(chunk);
      throw Thrown{err};
    }
    tokens.clear();
    CompileUnit(*unit, chunk);
    interp_->AddUnit(std::move(unit), chunk);
  });
}

bool VbsEngine::AddObject(const std::string& name, com::IDispatch* object) {
  // Reported directly, without guarded, as no script code has run yet.
  if (!object || name.empty()) {
    ScriptError e;
    e.number = 5;
    e.description = standardDescription(5);
    e.source = kRuntimeSource;
    if (report_) report_(e);
    return false;
  }
  interp_->AddObject(text::Cp1251ToUtf16(name), object);
  return true;
}

com::Variant VbsEngine::Run(const std::string& name, const std::vector<com::Variant>& args) {
  com::Variant result;
  // Both conversions are inside the guard too, since toVariant refuses arrays. After a failure
  // result is still the default variant, so only the report tells the caller that the call failed.
  guarded([&] {
    std::vector<Value> values;
    values.reserve(args.size());
    for (const com::Variant& a : args) values.push_back(fromVariant(a));
    Value r = interp_->Call(text::Cp1251ToUtf16(name), std::move(values));
    result = toVariant(r);
  });
  return result;
}

com::Variant VbsEngine::Eval(const std::string& expression) {
  com::Variant result;
  evalText_ = text::Cp1251ToUtf16(expression);
  std::u16string src = evalText_;  // an Eval inside may replace the text
  guarded([&] {
    std::vector<Token> tokens;
    Error err;
    if (!Lex(src, tokens, err)) {
      err.compile = true;
      err.chunk = kEvalChunk;
      throw Thrown{err};
    }
    auto holder = std::make_shared<Unit>();
    ExprPtr e;
    // The expression is tried first, so a text that is valid both ways is evaluated and not run as
    // statements.
    if (ParseExpression(tokens, e, err)) {
      CompileGlobalExpr(*e);
      Value r = interp_->EvalExpr(*e, static_cast<size_t>(kEvalChunk));
      result = toVariant(r);
      return;
    }
    // Not an expression: statements, as an event text may hold.
    Error stmtErr;
    // Statements that declare procedures are refused here. The error thrown is the one from the
    // expression attempt; stmtErr is dropped.
    if (!ParseUnit(tokens, *holder, stmtErr) || !holder->procs.empty()) {
      err.compile = true;
      err.chunk = kEvalChunk;
      throw Thrown{err};
    }
    CompileUnit(*holder, static_cast<size_t>(kEvalChunk));
    // Statements give no value, so result stays the default variant.
    interp_->AddUnit(std::move(holder), static_cast<size_t>(kEvalChunk), false);
  });
  return result;
}

}  // namespace script::vbs
