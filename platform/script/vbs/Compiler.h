#pragma once
// Resolves a parsed unit in place: each procedure's parameters, result and
// locals (declared with Dim or Const, or first assigned there) get frame
// slots; other names are globals, looked up when first run and cached; names
// of built-ins get their index. Member sites keep their own dispatch-id cache.
#include "platform/script/vbs/Ast.h"

namespace script::vbs {

void CompileUnit(Unit& unit, size_t chunk);
// An expression outside any procedure (Eval): every name is global.
void CompileGlobalExpr(Expr& e);

}  // namespace script::vbs
