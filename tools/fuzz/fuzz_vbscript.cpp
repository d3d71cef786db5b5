// VBScript: any text goes through the lexer, the parser and the compiler;
// what compiles runs (Main, then the text as an expression) under a short
// time-out, so loops end and deep input stops at its bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/script/ScriptEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  script::ScriptEngine engine;
  engine.SetLanguage("VBScript");
  engine.SetTimeout(100);
  engine.AddCode(text);
  engine.Run("Main", {});
  engine.Eval(text);
  return 0;
}
