#pragma once
// The built-in functions and constants, by name.
#include <string>
#include <vector>

#include "platform/script/vbs/Value.h"

namespace script::vbs {

class Interp;

// Index of a built-in, or -1.
int32_t FindBuiltin(const std::u16string& lower);
// True for the built-ins that look at objects themselves (IsObject,
// TypeName, ...); the others get an object's default value.
bool BuiltinTakesObjects(int32_t id);
// Arguments left out (a, , b) arrive as error values DISP_E_PARAMNOTFOUND.
Value CallBuiltin(int32_t id, Interp& in, std::vector<Value>& args);

}  // namespace script::vbs
