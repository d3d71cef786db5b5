/*
 * Runs JScript in a Duktape heap made on first use, or passes the request to a VBScript engine
 * when that language is set. Code and names arrive as Windows-1251 text and enter the heap as
 * UTF-8; error texts take the way back. Script code may reset or delete the engine that runs it,
 * so AddCode, Run and Eval hold the shared Impl, and for JScript also the runtime, until they
 * return. Errors become a ScriptError that report stores and hands to the handler. After a reset
 * or a change of language, the next use starts with a fresh engine.
 */
#include "platform/script/ScriptEngine.h"

#include <cmath>
#include <string_view>

#include <duktape.h>

#include "platform/base/AsciiCase.h"
#include "platform/base/Saturate.h"
#include "platform/script/Cesu8.h"
#include "platform/script/JsBridge.h"
#include "platform/script/JsRuntime.h"
#include "platform/script/vbs/VbsEngine.h"
#include "platform/text/Cp1251.h"

namespace script {

using namespace com;

namespace {

constexpr const char* kJScript = "JScript";
constexpr const char* kVBScript = "VBScript";
// Chunk n is compiled under the file name "code" plus n; errorFromTop reads n back and relies on
// the prefix being four characters long.
constexpr const char* kChunkPrefix = "code";

std::string jsToCp1251(duk_context* ctx, duk_idx_t idx) {
  duk_size_t n = 0;
  const char* s = duk_get_lstring(ctx, idx, &n);
  return s ? text::Utf16ToCp1251(JsToUtf16(std::string_view(s, n))) : std::string();
}

// What an error value says, read in a protected call: a script may have
// given its error object getters that throw.
struct ErrorFields {
  ScriptError* out;
  // Kept apart from the ScriptError because it serves just to find the chunk the error came from.
  std::string fileName;
};

// Fills the caller's struct field by field, so whatever was read before a getter throws is kept.
// Each lookup is popped again to leave the error object at -1 for the next one.
duk_ret_t readError(duk_context* ctx, void* udata) {
  auto* f = static_cast<ErrorFields*>(udata);
  ScriptError& e = *f->out;
  if (!duk_is_object(ctx, -1)) {
    duk_to_string(ctx, -1);
    e.description = jsToCp1251(ctx, -1);
    return 0;
  }
  duk_get_prop_string(ctx, -1, "description");
  if (!duk_is_string(ctx, -1)) {
    duk_pop(ctx);
    duk_get_prop_string(ctx, -1, "message");
  }
  if (duk_is_string(ctx, -1)) e.description = jsToCp1251(ctx, -1);
  duk_pop(ctx);
  if (e.description.empty()) {
    // duk_to_string replaces the value in place, so it gets a copy; the lookups below still need
    // the object.
    duk_dup(ctx, -1);
    duk_to_string(ctx, -1);
    e.description = jsToCp1251(ctx, -1);
    duk_pop(ctx);
  }
  duk_get_prop_string(ctx, -1, "number");
  if (duk_is_number(ctx, -1)) e.number = Trunc32(duk_get_number(ctx, -1));
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, "source");
  if (duk_is_string(ctx, -1)) e.source = jsToCp1251(ctx, -1);
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, "lineNumber");
  if (duk_is_number(ctx, -1)) e.line = Trunc32(duk_get_number(ctx, -1));
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, "fileName");
  if (duk_is_string(ctx, -1)) f->fileName = duk_get_string(ctx, -1);
  duk_pop(ctx);
  return 0;
}

// Line n (from 1) of 8-bit text, without its line end.
std::string lineOf(const std::string& code, int32_t n) {
  size_t start = 0;
  for (int32_t i = 1; i < n; ++i) {
    size_t nl = code.find('\n', start);
    if (nl == std::string::npos) return {};
    start = nl + 1;
  }
  size_t end = code.find('\n', start);
  std::string line = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Shared between the engine and the calls in progress, so it can outlive the ScriptEngine until
// the last of them returns.
struct ScriptEngine::Impl {
  std::string language = kJScript;
  int32_t timeout = 10000;  // the control's own default
  std::shared_ptr<js::Runtime> rt;
  std::vector<std::string> chunks;  // code as added, for the error's Text
  ScriptError error;
  std::function<void(const ScriptError&)> handler;
  bool deleted = false;  // the engine was deleted while a call ran
  std::shared_ptr<vbs::VbsEngine> vb;  // VBScript; held by each call, so a reset inside one is safe

  ~Impl() { drop(); }

  std::shared_ptr<vbs::VbsEngine> vbs() {
    if (!vb) {
      // VBScript errors go through the same report as JScript ones, so LastError and the handler
      // serve both languages.
      vb = std::make_shared<vbs::VbsEngine>([this](const ScriptError& e) { report(e); });
      vb->SetTimeout(timeout);
    }
    return vb;
  }

  bool jscript() const { return language == kJScript; }

  // Returns null when the heap can't be made; rt stays empty then, and the next call tries again.
  js::Runtime* runtime() {
    if (!rt) {
      rt = js::createRuntime();
      if (!rt) return nullptr;
      rt->timeoutMs = timeout;
      rt->reportUncaught = [this](duk_context* ctx) { report(errorFromTop(ctx, false)); };
    }
    return rt.get();
  }

  // A reset from inside a running script (a member that starts the scripts
  // anew) must not pull the heap from under it: the run ends first.
  void drop() {
    if (rt) {
      // The callback holds a bare pointer to this Impl, while a running call may keep the runtime
      // longer.
      rt->reportUncaught = nullptr;
      // A retired heap is destroyed by the RunScope that brings depth back to 0. Letting go of rt
      // here means that a call made meanwhile gets a new heap.
      if (rt->depth > 0) rt->retired = true;
      else js::destroyRuntime(*rt);
      rt.reset();
    }
    chunks.clear();
    vb.reset();
  }

  ScriptError errorFromTop(duk_context* ctx, bool compiling) {
    js::Runtime* from = js::runtimeOf(ctx);
    // Chunk numbers restart after a reset: "code0" from a retired heap would otherwise quote a
    // line of the new first chunk.
    bool ours = rt && from == rt.get();  // the chunks belong to the current heap
    ScriptError e;
    ErrorFields f{&e, {}};
    // The safe call consumes the copy and leaves one result, popped below; the caller's error
    // value stays where it was.
    duk_dup(ctx, -1);
    if (duk_safe_call(ctx, readError, &f, 1, 1) != 0 && e.description.empty()) e.description = "Unknown script error";
    duk_pop(ctx);
    if (e.number == 0) e.number = E_FAIL;
    if (e.source.empty()) e.source = compiling ? "JScript compilation error" : "JScript runtime error";
    std::string_view file = f.fileName;
    if (ours && file.starts_with(kChunkPrefix) && e.line > 0) {
      size_t index = 0;
      bool digits = file.size() > 4;
      for (char c : file.substr(4)) {
        if (c < '0' || c > '9' || index > chunks.size()) {
          digits = false;
          break;
        }
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      if (digits && index < chunks.size()) e.text = lineOf(chunks[index], e.line);
    }
    return e;
  }

  void report(ScriptError e) {
    // Stored before the handler runs, so LastError already answers inside it. The handler gets its
    // own copy, as a nested error would overwrite this one.
    error = std::move(e);
    if (handler && !deleted) {
      auto h = handler;  // the handler may replace itself
      ScriptError copy = error;
      h(copy);
    }
  }

  // For failures found on the host side, where no error value lies on the script stack.
  void reportText(HRESULT number, std::string description) {
    ScriptError e;
    e.number = number;
    e.source = "JScript runtime error";
    e.description = std::move(description);
    report(std::move(e));
  }
};

ScriptEngine::ScriptEngine() : impl_(std::make_shared<Impl>()) {}

ScriptEngine::~ScriptEngine() {
  // Silences the handler before the heap goes, since a call still running holds the Impl and may
  // yet report an error.
  impl_->deleted = true;
  impl_->handler = nullptr;
  impl_->drop();
}

bool ScriptEngine::SetLanguage(const std::string& name) {
  // Case is ignored in the name given, but the canonical spelling is stored because jscript()
  // compares exactly. An unknown name changes nothing.
  const char* canonical = EqualsAsciiNoCase(name, kJScript) ? kJScript : EqualsAsciiNoCase(name, kVBScript) ? kVBScript : nullptr;
  if (!canonical) return false;
  // Setting the current language again keeps the loaded code; a real change discards it.
  if (impl_->language != canonical) {
    impl_->drop();
    impl_->language = canonical;
  }
  return true;
}

const std::string& ScriptEngine::Language() const { return impl_->language; }

void ScriptEngine::SetTimeout(int32_t ms) {
  impl_->timeout = ms;
  // timedOut reads this value afresh and measures from the start of the outermost run; zero or
  // less means no limit.
  if (impl_->rt) impl_->rt->timeoutMs = ms;
  if (impl_->vb) impl_->vb->SetTimeout(ms);
}

int32_t ScriptEngine::Timeout() const { return impl_->timeout; }

bool ScriptEngine::AddCode(const std::string& code) {
  std::shared_ptr<Impl> keep = impl_;  // the code may delete this engine
  Impl& m = *keep;
  if (!m.jscript()) return m.vbs()->AddCode(code);
  if (!m.runtime()) return m.reportText(E_OUTOFMEMORY, "Out of memory"), false;
  std::shared_ptr<js::Runtime> rt = m.rt;  // outlives a reset by the code itself
  js::RunScope run(*rt);
  duk_context* ctx = rt->ctx;
  std::string file = kChunkPrefix + std::to_string(m.chunks.size());
  // Stored before compiling, so that a syntax error can quote its line. Chunks that fail stay in
  // the list and keep the numbering in step.
  m.chunks.push_back(code);
  std::string utf8 = text::Cp1251ToUtf8(code);
  duk_push_string(ctx, file.c_str());
  // Takes the file name from the stack top and leaves the compiled function or the error in its
  // place, so one pop is enough on either path.
  if (duk_pcompile_lstring_filename(ctx, 0, utf8.data(), utf8.size()) != 0) {
    m.report(m.errorFromTop(ctx, true));
    duk_pop(ctx);
    return false;
  }
  duk_int_t rc = duk_pcall(ctx, 0);
  if (rc != 0) m.report(m.errorFromTop(ctx, false));
  duk_pop(ctx);
  return rc == 0;
}

// Compiles without running and drops the result. In JScript a syntax error is neither reported nor
// stored, so LastError keeps its earlier value.
bool ScriptEngine::CheckSyntax(const std::string& code) {
  std::shared_ptr<Impl> keep = impl_;
  Impl& m = *keep;
  if (!m.jscript()) return vbs::CheckSyntax(code);
  if (!m.runtime()) return false;
  duk_context* ctx = m.rt->ctx;
  std::string utf8 = text::Cp1251ToUtf8(code);
  duk_push_string(ctx, "check");
  bool ok = duk_pcompile_lstring_filename(ctx, 0, utf8.data(), utf8.size()) == 0;
  duk_pop(ctx);
  return ok;
}

bool ScriptEngine::AddObject(const std::string& name, IDispatch* object) {
  if (!impl_->jscript()) return impl_->vbs()->AddObject(name, object);
  js::Runtime* rt = impl_->runtime();
  if (!rt) return false;
  if (!object || name.empty()) {
    impl_->reportText(E_INVALIDARG, "Invalid procedure call or argument");
    return false;
  }
  duk_context* ctx = rt->ctx;
  std::string key = text::Cp1251ToUtf8(name);
  duk_push_global_object(ctx);
  duk_push_lstring(ctx, key.data(), key.size());
  js::pushDispatch(ctx, object);
  // Consumes [global name object] and leaves undefined or the error, which the single pop removes.
  duk_int_t rc = js::safePutProp(ctx);
  if (rc != 0) impl_->report(impl_->errorFromTop(ctx, false));
  duk_pop(ctx);
  return rc == 0;
}

Variant ScriptEngine::Run(const std::string& name, const std::vector<Variant>& args) {
  std::shared_ptr<Impl> keep = impl_;
  Impl& m = *keep;
  if (!m.jscript()) return m.vbs()->Run(name, args);
  if (!m.runtime()) return Variant();
  std::shared_ptr<js::Runtime> rt = m.rt;
  js::RunScope run(*rt);
  duk_context* ctx = rt->ctx;
  if (!duk_check_stack(ctx, static_cast<duk_idx_t>(args.size()) + 8)) {
    m.reportText(E_OUTOFMEMORY, "Out of memory");
    return Variant();
  }
  duk_idx_t base = duk_get_top(ctx);
  std::string key = text::Cp1251ToUtf8(name);
  duk_push_global_object(ctx);
  duk_push_lstring(ctx, key.data(), key.size());
  // A missing name, a value that isn't callable and a getter that throws all end in the same
  // error.
  if (js::safeGetProp(ctx) != 0 || !duk_is_callable(ctx, -1)) {
    duk_set_top(ctx, base);
    m.reportText(DISP_E_UNKNOWNNAME, "The function '" + name + "' is not defined");
    return Variant();
  }
  // Arguments go in call order here, unlike the reversed rgvarg in a dispatch call.
  for (const Variant& a : args) js::pushVariant(ctx, a);
  duk_int_t rc = duk_pcall(ctx, static_cast<duk_idx_t>(args.size()));
  Variant result;
  if (rc != 0) m.report(m.errorFromTop(ctx, false));
  else result = js::toVariant(ctx, -1);
  // The result is converted before this, while its script value is still on the stack.
  duk_set_top(ctx, base);
  return result;
}

Variant ScriptEngine::Eval(const std::string& expression) {
  std::shared_ptr<Impl> keep = impl_;
  Impl& m = *keep;
  if (!m.jscript()) return m.vbs()->Eval(expression);
  if (!m.runtime()) return Variant();
  std::shared_ptr<js::Runtime> rt = m.rt;
  js::RunScope run(*rt);
  duk_context* ctx = rt->ctx;
  duk_idx_t base = duk_get_top(ctx);
  std::string utf8 = text::Cp1251ToUtf8(expression);
  // The last statement's value is the result: "x = 2; x * 3" gives 6. The text isn't added to
  // chunks, so an error in it carries no source line.
  duk_int_t rc = duk_peval_lstring(ctx, utf8.data(), utf8.size());
  Variant result;
  if (rc != 0) m.report(m.errorFromTop(ctx, false));
  else result = js::toVariant(ctx, -1);
  duk_set_top(ctx, base);
  return result;
}

// Drops code, added objects and the heap; language, time-out, handler and last error remain.
void ScriptEngine::Reset() { impl_->drop(); }

const ScriptError& ScriptEngine::LastError() const { return impl_->error; }
void ScriptEngine::ClearError() { impl_->error = ScriptError{}; }

void ScriptEngine::SetErrorHandler(std::function<void(const ScriptError&)> handler) {
  // An empty function turns notification off, while errors are still stored for LastError.
  impl_->handler = std::move(handler);
}

}  // namespace script
