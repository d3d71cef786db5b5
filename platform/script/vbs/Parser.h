#pragma once
// Parses tokens into a unit: its procedures and its top-level statements, or
// a compile error with line and column. Nesting and expression depth are
// bounded, so no input drives the parser, the compiler or the interpreter
// deeper than a fixed limit.
#include "platform/script/vbs/Ast.h"
#include "platform/script/vbs/Lexer.h"

namespace script::vbs {

constexpr int32_t kMaxNesting = 200;
constexpr int32_t kMaxExprDepth = 1000;

bool ParseUnit(const std::vector<Token>& tokens, Unit& unit, Error& error);
// A single expression (what Eval takes).
bool ParseExpression(const std::vector<Token>& tokens, ExprPtr& out, Error& error);

}  // namespace script::vbs
