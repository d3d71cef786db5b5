#pragma once
// The script engine the viewer hosts: a language, code added in pieces,
// named objects that scripts see as globals, named functions run with
// arguments, expressions evaluated, an error object and an error event.
//
//   script::ScriptEngine e;
//   e.SetLanguage("JScript");
//   e.AddObject("window", app);            // scripts call window.alert(...)
//   e.AddCode("function Main() { ... }");  // Windows-1251 text
//   e.Run("Main", {});
//
// Failures never throw: AddCode answers false, Run and Eval an empty
// variant; LastError() holds the error and the error handler is called.
// JScript runs on Duktape; VBScript on an interpreter of our own (vbs/).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/script/ScriptError.h"

namespace script {

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // "JScript" or "VBScript", any case. Another name is refused and the
  // language stays. Changing the language resets the engine.
  bool SetLanguage(const std::string& name);
  const std::string& Language() const;

  // Milliseconds; -1 (or 0) for none. Checked whenever a script calls an
  // added object; Duktape as distributed has no check inside plain script
  // loops.
  void SetTimeout(int32_t ms);
  int32_t Timeout() const;

  // Runs the code's global part; its functions and variables stay.
  bool AddCode(const std::string& code);
  // Whether the code would compile, without running it or reporting
  // anything (true for a language without a syntax check here).
  bool CheckSyntax(const std::string& code);
  // A global of that name for the scripts (the engine holds a reference).
  bool AddObject(const std::string& name, com::IDispatch* object);
  // Calls a global function; arguments left to right.
  com::Variant Run(const std::string& name, const std::vector<com::Variant>& args);
  com::Variant Eval(const std::string& expression);
  // Forgets all code, variables and objects; language and time-out stay.
  void Reset();

  const ScriptError& LastError() const;
  void ClearError();
  // Called after LastError is filled, for every error of AddCode, Run, Eval
  // and of script functions that objects call back later.
  void SetErrorHandler(std::function<void(const ScriptError&)> handler);

 private:
  struct Impl;
  // Shared with every call in progress, so deleting the engine from inside
  // one of its own calls (a script's modal box that closes the program)
  // leaves the call a live engine to finish on; it then reports nothing.
  std::shared_ptr<Impl> impl_;
};

}  // namespace script
