#pragma once
// The tree the parser builds and the compiler resolves in place: every name
// gets its storage (a frame slot, a global slot, a built-in), every member
// site a dispatch-id cache. The interpreter walks the resolved tree.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/script/vbs/Value.h"

namespace script::vbs {

struct Proc;

enum class Ex : uint8_t {
  Const,    // value
  Name,     // name [ (args) ]
  Member,   // base . name [ (args) ]; base null inside With: the With object
  Unary,    // op base
  Binary,   // base op right
  Nothing,
};

enum class Op : uint8_t {
  None, Neg, Not, Pow, Mul, Div, IntDiv, Mod, Add, Sub, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, Is, And, Or, Xor, Eqv, Imp,
};

enum class Ref : uint8_t {
  Unresolved,
  Local,          // slot of the frame
  ImplicitLocal,  // a global of that name when one exists, else the slot
  Global,         // looked up by name when run, cached with the table's version
};

// What a member site learned about the last class it met.
struct SiteCache {
  const std::type_info* type = nullptr;  // class of objects with type information
  com::DISPID id = 0;
  uint32_t outMask = 0;  // parameters that are [in, out]
  bool described = false;
};

struct Expr {
  Ex kind = Ex::Const;
  Op op = Op::None;
  bool hasArgs = false;   // written with (...)
  bool paren = false;     // the whole expression was in parentheses
  int32_t line = 0, column = 0;
  int32_t depth = 1;
  Value value;
  std::u16string name;  // as written
  std::u16string lower;
  std::unique_ptr<Expr> base, right;
  std::vector<std::unique_ptr<Expr>> args;
  // Resolution.
  Ref ref = Ref::Unresolved;
  int32_t slot = -1;
  int32_t global = -1;
  uint64_t version = 0;  // globals' version when `global` was looked up
  int32_t builtin = -1;
  SiteCache cache;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class St : uint8_t {
  Call,      // a: the callee expression (Name or Member with args)
  Assign,    // a = b
  Set,       // Set a = b
  Dim,       // names with optional bounds: list of Name exprs with args
  ReDim,     // preserve flag in sub; list as Dim
  Const,     // a: Name, b: value
  If,        // conds[i] -> blocks[i]; a trailing block without cond is Else
  For,       // a var, b from, c to, d step; blocks[0]
  ForEach,   // a var, b collection; blocks[0]
  Do,        // sub: 0 no cond, 1 pre While, 2 pre Until, 3 post While, 4 post Until; a cond
  Select,    // a subject; conds: per case the list in caseLists; blocks
  Exit,      // sub: 1 Do, 2 For, 3 Function/Sub
  With,      // a object; blocks[0]
  OnError,   // sub: 1 Resume Next, 0 GoTo 0
  Erase,     // a
  OptionExplicit,
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct CaseItem {
  ExprPtr a, b;      // a To b, or a alone
  Op is = Op::None;  // Case Is > a
};

struct Stmt {
  St kind = St::Call;
  int32_t line = 0, column = 0;
  int32_t sub = 0;
  ExprPtr a, b, c, d;
  std::vector<ExprPtr> list;
  std::vector<ExprPtr> conds;
  std::vector<Block> blocks;
  std::vector<std::vector<CaseItem>> cases;  // Select: one list per case, empty for Case Else
};

struct Param {
  std::u16string name;
  bool byVal = false;
};

struct Proc {
  std::u16string name;
  std::u16string lower;
  bool isSub = false;
  int32_t line = 0;
  std::vector<Param> params;
  Block body;
  int32_t slots = 0;   // params, the result (functions), then locals
  int32_t result = -1;
  size_t chunk = 0;    // the added code it came from
  bool optionExplicit = false;
};

// One piece of added code, parsed.
struct Unit {
  std::vector<std::shared_ptr<Proc>> procs;
  Block top;
  bool optionExplicit = false;
};

}  // namespace script::vbs
