#pragma once
// The interpreter: global table, frames with slots (a ByRef parameter's slot
// is the caller's variable), statements with On Error Resume Next, calls into
// dispatch objects with [in, out] write-back, and the Err object.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/script/vbs/Ast.h"

namespace script::vbs {

class ErrObject;

// Ends the whole run; On Error Resume Next does not catch it.
struct Abort {
  Error e;
};

struct Global {
  std::u16string name;
  Value value;
  std::shared_ptr<Proc> proc;
  bool constant = false;  // Const, added objects: not assignable
};

struct Frame {
  Proc* proc = nullptr;  // null at module level
  std::vector<Value> own;
  std::vector<Value*> slot;
  bool resumeNext = false;
  std::vector<Value> with;
};

enum class Flow : uint8_t { Normal, ExitDo, ExitFor, ExitProc };

class Interp {
 public:
  Interp();
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // Takes a compiled unit: declares its procedures and module-level names,
  // then runs its top-level statements.
  // keep: the unit's procedures stay (Eval's statements are dropped after).
  void AddUnit(std::shared_ptr<Unit> unit, size_t chunk, bool keep = true);
  void AddObject(const std::u16string& name, com::IDispatch* object);
  // Runs a global procedure with arguments by value; raises Thrown/Abort.
  Value Call(const std::u16string& name, std::vector<Value> args);
  Value EvalExpr(Expr& e, size_t chunk);
  bool HasProc(const std::u16string& name) const;

  void SetTimeout(int32_t ms) { timeoutMs_ = ms; }
  // Set on entry from the host; checked in loops and at object calls.
  void StartClock();

  // Built-ins reach these.
  ErrObject& err() { return *err_; }
  Value callDefault(const Value& object, std::vector<Value>& args);

 private:
  friend struct Eval;
  int32_t findGlobal(const std::u16string& lower) const;
  int32_t addGlobal(const std::u16string& name);

  Flow execBlock(Block& b, Frame& f);
  Flow exec(Stmt& s, Frame& f);
  Value eval(Expr& e, Frame& f);
  Value evalName(Expr& e, Frame& f, bool statement);
  Value evalMember(Expr& e, Frame& f, bool statement);
  Value binary(Expr& e, Frame& f);
  void assign(Expr& target, Value v, Frame& f, bool isSet);
  Value* variable(Expr& e, Frame& f, bool create);  // the slot of a plain name, or null
  Value* slotOf(Expr& e, Frame& f, bool create);    // the same, whatever follows the name
  Value callProc(Proc& p, std::vector<ExprPtr>* argExprs, std::vector<Value>* values, Frame* caller);
  Value invoke(com::IDispatch* d, Expr& site, const std::u16string& name, uint16_t flags, std::vector<ExprPtr>* args,
               Frame& f, const Value* put, bool wantResult);
  Value objectOf(Expr& e, Frame& f);
  Value scalar(Value v);  // an object's default value
  Value index(const Value& arr, std::vector<ExprPtr>& args, Frame& f);
  Value* element(Value& arr, std::vector<ExprPtr>& args, Frame& f);
  void dim(Stmt& s, Frame& f);
  void forEach(Stmt& s, Frame& f, Flow& flow);
  bool caseMatches(const Value& subject, CaseItem& it, Frame& f);
  void tick();
  void checkStack();

  std::deque<Global> globals_;
  std::unordered_map<std::u16string, int32_t> index_;
  uint64_t version_ = 1;
  std::vector<std::shared_ptr<Unit>> units_;
  com::ComPtr<com::IDispatch> errDispatch_;
  ErrObject* err_ = nullptr;
  int32_t timeoutMs_ = -1;
  std::chrono::steady_clock::time_point deadline_{};
  bool hasDeadline_ = false;
  uint32_t ticks_ = 0;
  const char* stackBase_ = nullptr;
  int32_t depth_ = 0;
  size_t chunk_ = 0;  // of the code running at top level
};

// Maps an automation failure to the script error a member call raises.
Error ErrorFromCall(com::HRESULT hr, const com::ExcepInfo& ex, const std::u16string& member);

// Comparison and arithmetic as the language coerces; exposed for tests and
// built-ins. compare: -1, 0, 1; Null operands give 2.
int compareValues(const Value& a, const Value& b, bool textCompare = false);
Value arith(Op op, const Value& a, const Value& b);

}  // namespace script::vbs
