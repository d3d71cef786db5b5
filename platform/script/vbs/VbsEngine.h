#pragma once
// VBScript behind the script-engine API: code added in pieces (8-bit text),
// objects as globals, functions run by name, expressions evaluated. Errors
// go to the reporter with the VBScript number, description, line, column
// and the source line as Text.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/script/ScriptError.h"

namespace script::vbs {

class Interp;

// Whether the code would compile; nothing runs and nothing is reported.
bool CheckSyntax(const std::string& code);

class VbsEngine {
 public:
  explicit VbsEngine(std::function<void(const ScriptError&)> report);
  ~VbsEngine();
  VbsEngine(const VbsEngine&) = delete;
  VbsEngine& operator=(const VbsEngine&) = delete;

  void SetTimeout(int32_t ms);
  bool AddCode(const std::string& code);
  bool AddObject(const std::string& name, com::IDispatch* object);
  com::Variant Run(const std::string& name, const std::vector<com::Variant>& args);
  // An expression; a text that is no expression runs as statements.
  com::Variant Eval(const std::string& expression);

 private:
  template <class F>
  bool guarded(F&& body);
  std::string lineText(int32_t chunk, int32_t line) const;

  std::function<void(const ScriptError&)> report_;
  std::unique_ptr<Interp> interp_;
  std::vector<std::u16string> chunks_;
  std::u16string evalText_;
};

}  // namespace script::vbs
