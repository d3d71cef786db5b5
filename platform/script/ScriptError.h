#pragma once
// The engine's error object: what the last failed AddCode, Run or Eval left.
// Texts are 8-bit engine text; line and column count from 1 within the code
// that was added (0 when unknown).
#include <cstdint>
#include <string>

namespace script {

struct ScriptError {
  int32_t number = 0;
  std::string description;
  std::string source;
  std::string text;  // the offending source line, when known
  int32_t line = 0;
  int32_t column = 0;

  bool empty() const { return number == 0 && description.empty(); }
};

}  // namespace script
