/*
 * Runs resolved syntax trees directly: execBlock steps through statements, exec carries one out,
 * and eval computes expressions, with callProc and invoke leading into script procedures and COM
 * objects. Loop exits travel upward as Flow results, while script errors travel as Thrown
 * exceptions that execBlock locates and, under On Error Resume Next, swallows. Globals live in one
 * indexed table; name nodes cache their index together with version_, so a change to the table
 * makes them look it up again. StartClock has to come before a run, because the deadline and the
 * stack limit are set there.
 */
#include "platform/script/vbs/Interp.h"

#include <pthread.h>

#include <cmath>
#include <cstdio>

#include "platform/com/TypeDesc.h"
#include "platform/script/vbs/Builtins.h"
#include "platform/script/vbs/ErrObject.h"
#include "platform/script/vbs/Lexer.h"

namespace script::vbs {

using namespace com;

namespace {

// The stack is tested only in unary and binary expressions and in callProc, so this reserve must
// cover the block, member and built-in calls that run between two tests.
constexpr size_t kStackMargin = 256 * 1024;

// One more level of running code for as long as it runs; the clock starts only at the outermost.
struct DepthGuard {
  // The count drops again when an error unwinds the stack. A depth left too high would stop
  // StartClock from setting a new deadline.
  explicit DepthGuard(int32_t& d) : d(d) { ++d; }
  ~DepthGuard() { --d; }
  int32_t& d;
};

// The chunk whose top-level code runs, given back to the code it interrupts.
struct ChunkGuard {
  // Errors in top-level code take their chunk number from this variable, so it must also be
  // restored when the inner code throws.
  ChunkGuard(size_t& c, size_t now) : c(c), saved(c) { c = now; }
  ~ChunkGuard() { c = saved; }
  size_t& c;
  size_t saved;
};

std::u16string quoted(const std::u16string& name) { return u" '" + name + u"'"; }

[[noreturn]] void raiseNamed(int32_t n, const std::u16string& name) {
  raise(n, ascii(standardDescription(n)) + u":" + quoted(name));
}

// Where the current thread's stack ends, so deep scripts stop with "Out of
// stack space" instead of running over it.
const char* stackLimit() {
  // The address returned is the lowest one of the stack, which grows down towards it. A null
  // result turns checkStack off.
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* addr = nullptr;
  size_t size = 0;
  const char* low = nullptr;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) low = static_cast<const char*>(addr);
  pthread_attr_destroy(&attr);
  return low;
}

// Orders the types for arithmetic: the higher rank of the two operands steers the result type.
// Empty and Boolean count as 2-byte integers and text as a double; -1 marks types that cannot be
// calculated with, Null among them, so callers deal with Null first.
int rankOf(Tag t) {
  switch (t) {
    case T_EMPTY:
    case T_BOOL:
    case T_I2: return 2;
    case T_UI1: return 1;
    case T_I4: return 3;
    case T_R4: return 4;
    case T_R8:
    case T_STR: return 5;
    case T_DATE: return 6;
    default: return -1;
  }
}

// Picks the narrowest type that is not below the operands' rank and still holds x. Bytes 200 + 100
// give the 2-byte 300, 32767 + 1 gives the 4-byte 32768, and 2147483647 + 1 becomes a double, so
// whole-number results widen instead of raising overflow.
Value integerResult(int64_t x, int rank) {
  if (rank <= 1 && x >= 0 && x <= 255) return Value::ui1(static_cast<int32_t>(x));
  if (rank <= 2 && x >= -32768 && x <= 32767) return Value::i2(static_cast<int32_t>(x));
  if (x >= INT32_MIN && x <= INT32_MAX) return Value::i4(static_cast<int32_t>(x));
  return Value::r8(static_cast<double>(x));
}

// Infinity and NaN raise overflow, and so does a date outside the open range below. A single that
// has grown too large becomes a double instead.
Value realResult(double d, int rank) {
  if (!std::isfinite(d)) raise(6);
  if (rank == 6) {
    if (!(d > -657435.0 && d < 2958466.0)) raise(6);
    return Value::date(d);
  }
  if (rank == 4 && std::fabs(d) <= 3.402823466e38) return Value::r4(d);
  return Value::r8(d);
}

// Sets wide but never clears it, so one flag can collect the answer for both operands. It stays
// false only when both are Empty, Boolean, byte or 2-byte values.
int32_t integerOperand(const Value& v, bool& wide) {
  if (!(v.t == T_EMPTY || v.t == T_BOOL || v.t == T_I2 || v.t == T_UI1)) wide = true;
  return toLong(v);
}

// Works bit by bit on whole numbers. With a Null operand the result is Null unless the other side
// already settles it: 0 And Null is 0, and True Or Null is True.
Value logical(Op op, const Value& a, const Value& b) {
  if (a.t == T_NULL || b.t == T_NULL) {
    const Value& o = a.t == T_NULL ? b : a;
    bool otherNull = o.t == T_NULL;
    if (op == Op::And && !otherNull && toLong(o) == 0) return o.t == T_BOOL ? Value::boolean(false) : Value::i2(0);
    // Only a Boolean True settles Or; a nonzero number beside Null still gives Null.
    if (op == Op::Or && !otherNull && o.t == T_BOOL && o.n.i) return Value::boolean(true);
    if (op == Op::Imp) {
      // A false left side or a Boolean True on the right makes an implication true whatever the
      // Null stands for.
      if (a.t != T_NULL && toLong(a) == 0) return Value::boolean(true);
      if (b.t != T_NULL && b.t == T_BOOL && b.n.i) return Value::boolean(true);
    }
    return Value::null();
  }
  bool wide = false;
  int32_t x = integerOperand(a, wide), y = integerOperand(b, wide);
  int32_t r = 0;
  switch (op) {
    case Op::And: r = x & y; break;
    case Op::Or: r = x | y; break;
    case Op::Xor: r = x ^ y; break;
    case Op::Eqv: r = ~(x ^ y); break;
    case Op::Imp: r = ~x | y; break;
    default: break;
  }
  if (a.t == T_BOOL && b.t == T_BOOL) return Value::boolean(r != 0);
  if (!wide) {
    // The mask drops the high bits that Eqv and Imp set: for bytes, 1 Eqv 1 is ~0, which is cut to
    // 255.
    if (a.t == T_UI1 && b.t == T_UI1) return Value::ui1(r & 0xFF);
    return Value::i2(static_cast<int16_t>(r));
  }
  return Value::i4(r);
}

}  // namespace

// Expects operands already passed through scalar(). The order of the cases matters: & and the
// logical operators have their own Null rules and must be taken before the general one, and text +
// text must be caught before ranks turn text into numbers.
Value arith(Op op, const Value& a, const Value& b) {
  if (op >= Op::And && op <= Op::Imp) return logical(op, a, b);
  if (op == Op::Concat) {
    // Null joins as empty text, but two Nulls stay Null.
    if (a.t == T_NULL && b.t == T_NULL) return Value::null();
    std::u16string s = a.t == T_NULL ? std::u16string() : toStr(a);
    std::u16string t = b.t == T_NULL ? std::u16string() : toStr(b);
    // The length is tested before joining, so an oversized result raises error 7 without being
    // built.
    if (s.size() + t.size() > (64u << 20)) raise(7);
    s += t;
    return Value::str(std::move(s));
  }
  if (a.t == T_NULL || b.t == T_NULL) {
    // Null swallows a number or text, but an operand that cannot be calculated with still raises a
    // type mismatch.
    if ((a.t != T_NULL && rankOf(a.t) < 0) || (b.t != T_NULL && rankOf(b.t) < 0)) raise(13);
    return Value::null();
  }
  // Only two texts are joined by +. With a number on one side the text is converted, so "2" + 3 is
  // the double 5.
  if (op == Op::Add && a.t == T_STR && b.t == T_STR) {
    if (a.s.size() + b.s.size() > (64u << 20)) raise(7);
    return Value::str(a.s + b.s);
  }
  int ra = rankOf(a.t), rb = rankOf(b.t);
  if (ra < 0 || rb < 0) raise(13);
  int rank = std::max(ra, rb);
  if (a.t == T_EMPTY && b.t == T_EMPTY) rank = 2;
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
      // Up to rank 3 both values sit in n.i, and 64 bits hold even the largest product:
      // -2147483648 squared is 2 to the power 62.
      if (rank <= 3) {
        int64_t x = a.n.i, y = b.n.i;
        int64_t r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        return integerResult(r, rank);
      }
      double x = toDouble(a), y = toDouble(b);
      double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
      // The difference of two dates is a plain number of days, and a product with a date is no
      // date either; a date plus a number stays a date.
      if (op == Op::Sub && a.t == T_DATE && b.t == T_DATE) rank = 5;
      if (op == Op::Mul && rank == 6) rank = 5;
      return realResult(r, rank);
    }
    case Op::Div: {
      double x = toDouble(a), y = toDouble(b);
      // 0 / 0 raises overflow, while any other division by zero raises error 11.
      if (y == 0) raise(x == 0 ? 6 : 11);
      // Division yields a double even for whole numbers; only single by single stays single.
      return realResult(x / y, rank == 4 && ra == 4 && rb == 4 ? 4 : 5);
    }
    case Op::IntDiv:
    case Op::Mod: {
      bool wide = false;
      int32_t x = integerOperand(a, wide), y = integerOperand(b, wide);
      if (y == 0) raise(11);
      int64_t r = op == Op::IntDiv ? int64_t(x) / y : int64_t(x) % y;
      if (!wide && a.t == T_UI1 && b.t == T_UI1) return Value::ui1(static_cast<int32_t>(r));
      return integerResult(r, wide ? 3 : 2);
    }
    case Op::Pow: {
      double x = toDouble(a), y = toDouble(b);
      // Zero to a negative power and a negative base with a fractional exponent raise error 5. A
      // result that is too large comes out as infinity and is turned into overflow by realResult.
      if (x == 0 && y < 0) raise(5);
      double r = std::pow(x, y);
      if (std::isnan(r)) raise(5);
      return realResult(r, 5);
    }
    default: raise(51);
  }
}

// Returns -1, 0 or 1 as a is less than, equal to or greater than b, and 2 when either is Null.
// Callers must test for 2 first, or Null would pass as greater.
int compareValues(const Value& a, const Value& b, bool textCompare) {
  if (a.t == T_NULL || b.t == T_NULL) return 2;
  auto num = [](const Value& v) { return v.isNumber() || v.t == T_EMPTY; };
  auto cmp = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (num(a) && num(b)) {
    // Whole numbers are compared directly, without a detour through double.
    if (a.isInteger() && b.isInteger()) return a.n.i < b.n.i ? -1 : a.n.i > b.n.i ? 1 : 0;
    return cmp(toDouble(a), toDouble(b));
  }
  if (a.t == T_STR && b.t == T_STR) {
    if (!textCompare) return a.s < b.s ? -1 : a.s > b.s ? 1 : 0;
    std::u16string x = lowerAscii(a.s), y = lowerAscii(b.s);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.t == T_STR || b.t == T_STR) {
    const Value& s = a.t == T_STR ? a : b;
    const Value& o = a.t == T_STR ? b : a;
    if (!num(o)) raise(13);
    int sign = a.t == T_STR ? -1 : 1;  // the result as seen from a
    // Empty equals empty text and is less than any other text.
    if (o.t == T_EMPTY) return sign * (s.s.empty() ? 0 : -1);
    double d;
    // Numeric text compares as its number; other text is greater than any number.
    if (parseNumber(s.s, d)) return sign * cmp(toDouble(o), d);
    // For the text "10" against the number 9, the line above computes cmp(9, 10) = -1 and flips it
    // to 1, since the text is on the left. Text without a number gets here and ranks above the
    // number on whichever side it stands.
    return sign * -1;
  }
  raise(13);
}

// Turns a failed COM call into the script's error. Text supplied by the object wins over the
// standard description, and member is used only to complete the standard text.
Error ErrorFromCall(HRESULT hr, const ExcepInfo& ex, const std::u16string& member) {
  Error e;
  HRESULT code = hr;
  if (hr == DISP_E_EXCEPTION) {
    // The object's own scode is more precise than the general DISP_E_EXCEPTION, so it replaces it
    // when it says more.
    if (ex.scode != 0 && ex.scode != DISP_E_EXCEPTION) code = ex.scode;
    e.description = ex.bstrDescription;
    e.source = ex.bstrSource;
  }
  int32_t n = code;
  // Codes of the form 0x800Axxxx carry a script error number in their low half: 0x800A01B6 becomes
  // 438. Codes that match no branch keep the whole HRESULT, which reads as a negative number.
  if ((static_cast<uint32_t>(code) & 0xFFFF0000u) == 0x800A0000u) n = code & 0xFFFF;
  else if (code == DISP_E_MEMBERNOTFOUND || code == DISP_E_UNKNOWNNAME) n = 438;
  else if (code == DISP_E_TYPEMISMATCH) n = 13;
  else if (code == DISP_E_BADPARAMCOUNT) n = 450;
  else if (code == DISP_E_PARAMNOTFOUND) n = 449;
  else if (code == DISP_E_OVERFLOW) n = 6;
  else if (code == DISP_E_BADINDEX) n = 9;
  else if (code == E_INVALIDARG) n = 5;
  else if (code == E_OUTOFMEMORY) n = 7;
  e.number = n;
  if (e.description.empty()) {
    // Only small positive numbers have a standard text; the rest get a general sentence or the
    // code in hex.
    if (n > 0 && n < 0x10000) {
      e.description = ascii(standardDescription(n));
      if (n == 438 || n == 450) e.description += u":" + quoted(member);
    } else if (code == DISP_E_EXCEPTION) {
      e.description = u"Exception occurred";
    } else {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Automation error 0x%08X", static_cast<unsigned>(code));
      e.description = ascii(buf);
    }
  }
  return e;
}

// err_ is a plain pointer into the object that errDispatch_ keeps alive. That reference is needed
// besides the global's, because AddObject or AddUnit can put something else under the name Err.
// Marking the global constant makes a script assignment to it fail.
Interp::Interp() {
  ComPtr<IDispatch> d;
  createObject<ErrObject>(nullptr, IID_IDispatch, d.putVoid());
  err_ = static_cast<ErrObject*>(d.get());
  errDispatch_ = d;
  int32_t g = addGlobal(u"Err");
  globals_[static_cast<size_t>(g)].value = Value::object(d.get());
  globals_[static_cast<size_t>(g)].constant = true;
}

Interp::~Interp() = default;

int32_t Interp::findGlobal(const std::u16string& lower) const {
  auto it = index_.find(lower);
  return it == index_.end() ? -1 : it->second;
}

// An existing name keeps its index and its value, so declaring it again resets nothing.
int32_t Interp::addGlobal(const std::u16string& name) {
  std::u16string lower = lowerAscii(name);
  int32_t g = findGlobal(lower);
  if (g >= 0) return g;
  g = static_cast<int32_t>(globals_.size());
  globals_.push_back(Global{name, Value(), nullptr, false});
  index_.emplace(std::move(lower), g);
  // Name nodes may have cached -1 for this name; the new version makes them search again.
  ++version_;
  return g;
}

bool Interp::HasProc(const std::u16string& name) const {
  int32_t g = findGlobal(lowerAscii(name));
  return g >= 0 && globals_[static_cast<size_t>(g)].proc;
}

// Nested runs return at once and share the outer deadline. AddUnit, Call and EvalExpr do not call
// this themselves, so the code that starts a run has to. A timeout of zero or less means no
// deadline, and the stack limit is read once and then kept.
void Interp::StartClock() {
  if (depth_ > 0) return;
  hasDeadline_ = timeoutMs_ > 0;
  if (hasDeadline_) deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
  if (!stackBase_) stackBase_ = stackLimit();
}

void Interp::tick() {
  // Reads the clock on every 1024th tick only, which keeps short loops cheap. Any path that can
  // repeat without end has to call tick, or the deadline goes unnoticed there.
  if ((++ticks_ & 1023) == 0 && hasDeadline_ && std::chrono::steady_clock::now() > deadline_) {
    Abort a;
    a.e.number = E_ABORT;  // the host's, not catchable by the script
    a.e.description = u"Script timed out";
    throw a;
  }
}

// Compares the current frame with the lowest usable address. Running into the margin raises error
// 28 as an ordinary script error, while there is still room to unwind.
void Interp::checkStack() {
  if (!stackBase_) return;
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  if (here < stackBase_ + kStackMargin) raise(28);
}

// Takes over the name from a variable or procedure that had it. The constant flag stops scripts
// from assigning to the name, though they can still write through the object's members.
void Interp::AddObject(const std::u16string& name, IDispatch* object) {
  int32_t g = addGlobal(name);
  Global& gl = globals_[static_cast<size_t>(g)];
  gl.value = Value::object(object);
  gl.proc.reset();
  gl.constant = true;
  ++version_;
}

namespace {
// Descends into nested blocks, so a Dim inside an If that is not taken still declares its name.
// Const is left out, because exec creates such a global when the line runs.
void declareTop(const Block& b, std::vector<const Expr*>& names) {
  for (auto& st : b) {
    if (st->kind == St::Dim)
      for (auto& e : st->list) names.push_back(e.get());
    for (auto& blk : st->blocks) declareTop(blk, names);
  }
}
}  // namespace

// Registers the unit's procedures before running its top-level code, so that code can call
// procedures written further down. A procedure replaces any global of the same name, and a later
// unit replaces an earlier one's.
void Interp::AddUnit(std::shared_ptr<Unit> unit, size_t chunk, bool keep) {
  if (keep) units_.push_back(unit);
  for (auto& p : unit->procs) {
    int32_t g = addGlobal(p->name);
    Global& gl = globals_[static_cast<size_t>(g)];
    gl.proc = p;
    gl.value = Value();
    gl.constant = false;
    ++version_;
  }
  std::vector<const Expr*> names;
  declareTop(unit->top, names);
  // Dim names exist before the first statement runs; a global already there keeps its value.
  for (const Expr* e : names) addGlobal(e->name);
  // This frame has no procedure and no slots, which is why top-level names must have been resolved
  // as globals.
  Frame top;
  ChunkGuard in(chunk_, chunk);
  DepthGuard dg(depth_);
  execBlock(unit->top, top);
}

Value Interp::Call(const std::u16string& name, std::vector<Value> args) {
  int32_t g = findGlobal(lowerAscii(name));
  if (g < 0 || !globals_[static_cast<size_t>(g)].proc) raiseNamed(35, name);
  // Holding the procedure here keeps its tree alive if the running code replaces it.
  std::shared_ptr<Proc> p = globals_[static_cast<size_t>(g)].proc;
  DepthGuard dg(depth_);
  return callProc(*p, nullptr, &args, nullptr);
}

Value Interp::EvalExpr(Expr& e, size_t chunk) {
  Frame top;
  ChunkGuard in(chunk_, chunk);
  DepthGuard dg(depth_);
  try {
    return eval(e, top);
  } catch (Thrown& t) {
    if (t.e.line == 0) {
      t.e.line = e.line;
      t.e.column = e.column;
      t.e.chunk = static_cast<int32_t>(chunk);
    }
    throw;
  }
}

// ---- statements ----

Flow Interp::execBlock(Block& b, Frame& f) {
  // Any Flow other than Normal stops the block and is handed up to the loop or procedure it is
  // meant for. Nested blocks share the frame, so an error resumes after the innermost failing
  // statement; one in an If condition skips the whole If.
  for (auto& sp : b) {
    Stmt& s = *sp;
    try {
      Flow fl = exec(s, f);
      if (fl != Flow::Normal) return fl;
    } catch (Thrown& t) {
      // The innermost block sees the error first and sets the position; outer blocks and callers
      // leave it alone.
      if (t.e.line == 0) {
        t.e.line = s.line;
        t.e.column = s.column;
        t.e.chunk = static_cast<int32_t>(f.proc ? f.proc->chunk : chunk_);
      }
      // The flag belongs to the frame. A procedure without it lets the error out, and a caller
      // that has it continues after the calling statement.
      if (f.resumeNext) {
        err_->set(t.e);
        continue;
      }
      throw;
    }
  }
  return Flow::Normal;
}

Flow Interp::exec(Stmt& s, Frame& f) {
  switch (s.kind) {
    case St::Call:
      if (s.a->kind == Ex::Member) evalMember(*s.a, f, true);
      else evalName(*s.a, f, true);
      return Flow::Normal;
    case St::Assign: {
      // The right side is computed before the target is looked at, and an object there is reduced
      // to its default value. Set below keeps the object itself and accepts Nothing, which is an
      // object value holding null.
      Value v = scalar(eval(*s.b, f));
      assign(*s.a, std::move(v), f, false);
      return Flow::Normal;
    }
    case St::Set: {
      Value v = eval(*s.b, f);
      if (v.t != T_OBJ) raise(424);
      assign(*s.a, std::move(v), f, true);
      return Flow::Normal;
    }
    case St::Dim:
    case St::ReDim: dim(s, f); return Flow::Normal;
    case St::Const: {
      Value v = scalar(eval(*s.b, f));
      // A top-level constant is written straight into its Global, because slotOf hands out no
      // pointer to a constant and would refuse when the same line runs again.
      if (f.proc) {
        if (Value* slot = variable(*s.a, f, true)) *slot = std::move(v);
      } else {
        int32_t g = addGlobal(s.a->name);
        Global& gl = globals_[static_cast<size_t>(g)];
        gl.value = std::move(v);
        gl.constant = true;
      }
      return Flow::Normal;
    }
    case St::If: {
      // Conditions and blocks pair up by index, and one block more than there are conditions is
      // the Else part.
      for (size_t i = 0; i < s.conds.size(); ++i) {
        Value c = scalar(eval(*s.conds[i], f));
        if (toBool(c)) return execBlock(s.blocks[i], f);
      }
      if (s.blocks.size() > s.conds.size()) return execBlock(s.blocks.back(), f);
      return Flow::Normal;
    }
    case St::For: {
      // Start, end and step are computed once, so changes to them in the body do not affect the
      // loop.
      Value start = scalar(eval(*s.b, f));
      Value end = scalar(eval(*s.c, f));
      Value step = s.d ? scalar(eval(*s.d, f)) : Value::i2(1);
      if (start.t == T_STR) start = Value::r8(toDouble(start));
      double endD = toDouble(end), stepD = toDouble(step);
      // Rank -1 covers Null, so a Null start or step raises a type mismatch here.
      if (rankOf(start.t) < 0 || rankOf(step.t) < 0) raise(13);
      Value* var = variable(*s.a, f, true);
      if (!var) raiseNamed(501, s.a->name);
      *var = start;
      for (;;) {
        // The variable is looked up anew on each pass, since the body may have added or replaced
        // globals.
        var = variable(*s.a, f, true);
        double cur = toDouble(*var);
        // A step of zero counts as upward. The test comes before the body, so For i = 1 To 3 runs
        // three times and leaves i at 4.
        if (stepD >= 0 ? cur > endD : cur < endD) break;
        Flow fl = execBlock(s.blocks[0], f);
        if (fl == Flow::ExitFor) break;
        if (fl != Flow::Normal) return fl;
        tick();
        var = variable(*s.a, f, true);
        if (var->isInteger() && step.isInteger()) {
          // Adds in 64 bits and lets the counter widen: 32767 + 1 becomes the 4-byte 32768. The
          // rank is at least 2, so a byte counter moves on to a 2-byte integer.
          int64_t r = int64_t(var->n.i) + step.n.i;
          *var = integerResult(r, std::max(rankOf(var->t), std::max(rankOf(step.t), 2)));
        } else {
          *var = arith(Op::Add, *var, step);
        }
      }
      return Flow::Normal;
    }
    case St::ForEach: {
      Flow fl = Flow::Normal;
      forEach(s, f, fl);
      return fl;
    }
    case St::Do: {
      for (;;) {
        // sub tells where the condition stands and which way it works: 1 and 2 test before the
        // body, 3 and 4 after it; 1 and 3 go on while it is true, 2 and 4 until it is. Other
        // values test nothing and loop until an exit, an error or the deadline.
        if (s.sub == 1 && !toBool(scalar(eval(*s.a, f)))) break;
        if (s.sub == 2 && toBool(scalar(eval(*s.a, f)))) break;
        Flow fl = execBlock(s.blocks[0], f);
        if (fl == Flow::ExitDo) break;
        if (fl != Flow::Normal) return fl;
        if (s.sub == 3 && !toBool(scalar(eval(*s.a, f)))) break;
        if (s.sub == 4 && toBool(scalar(eval(*s.a, f)))) break;
        tick();
      }
      return Flow::Normal;
    }
    case St::Select: {
      Value subject = scalar(eval(*s.a, f));
      for (size_t i = 0; i < s.cases.size(); ++i) {
        // A case without items matches anything, as Case Else must. The subject is computed once
        // and the first matching case wins.
        bool hit = s.cases[i].empty();
        for (CaseItem& it : s.cases[i])
          if (caseMatches(subject, it, f)) {
            hit = true;
            break;
          }
        if (hit) return execBlock(s.blocks[i], f);
      }
      return Flow::Normal;
    }
    case St::Exit:
      // Sub 3 leaves the procedure as the remaining values do, but resets Err first.
      if (s.sub == 3) err_->clear();
      return s.sub == 1 ? Flow::ExitDo : s.sub == 2 ? Flow::ExitFor : Flow::ExitProc;
    case St::With: {
      // The object is computed once and kept on a stack in the frame, where objectOf takes the
      // innermost one. Pop removes it on errors and early exits too; a leftover would catch later
      // leading-dot names.
      f.with.push_back(eval(*s.a, f));
      struct Pop {
        std::vector<Value>& w;
        ~Pop() { w.pop_back(); }
      } pop{f.with};
      return execBlock(s.blocks[0], f);
    }
    case St::OnError:
      // Any other sub switches error handling off. Both forms reset Err.
      f.resumeNext = s.sub == 1;
      err_->clear();
      return Flow::Normal;
    case St::Erase: {
      Value* v = variable(*s.a, f, false);
      if (!v || v->t != T_ARRAY) raise(13);
      // A fixed array keeps its bounds and only loses its contents; a dynamic one loses its
      // dimensions as well. Either way v gets a new Array, because other values may share the old
      // one.
      if (v->a->fixed) {
        auto fresh = std::make_shared<Array>(*v->a);
        for (Value& x : fresh->data) x = Value();
        v->a = fresh;
      } else {
        v->a = std::make_shared<Array>();
      }
      return Flow::Normal;
    }
    case St::OptionExplicit: return Flow::Normal;
  }
  return Flow::Normal;
}

// A Null on either side matches nothing. For a range both ends count: subject 5 in 1 To 10 gives
// lo = 1 and hi = -1, which is a match.
bool Interp::caseMatches(const Value& subject, CaseItem& it, Frame& f) {
  Value a = scalar(eval(*it.a, f));
  if (it.b) {
    Value b = scalar(eval(*it.b, f));
    int lo = compareValues(subject, a), hi = compareValues(subject, b);
    return lo != 2 && hi != 2 && lo >= 0 && hi <= 0;
  }
  int c = compareValues(subject, a);
  if (c == 2) return false;
  switch (it.is) {
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    default: return c == 0;
  }
}

void Interp::dim(Stmt& s, Frame& f) {
  bool redim = s.kind == St::ReDim;
  for (auto& ep : s.list) {
    Expr& e = *ep;
    // A plain Dim x needs no work here, since its slot or global was set up before the code ran.
    if (!e.hasArgs && !redim) continue;
    std::vector<int32_t> bounds;
    size_t total = 1;
    for (auto& a : e.args) {
      int32_t ub = toLong(scalar(eval(*a, f)));
      // An upper bound of -1 is allowed and gives a dimension without elements.
      if (ub < -1) raise(9);
      bounds.push_back(ub);
      // Bounds run from 0, so (2, 3) needs 3 * 4 = 12 elements. The limit is tested after each
      // dimension, before the product can grow further.
      total *= static_cast<size_t>(ub + 1);
      if (total > Array::kMaxElements) raise(7);
    }
    if (bounds.size() > 60) raise(9);
    Value* slot = slotOf(e, f, true);
    if (!slot) raiseNamed(501, e.name);
    if (!redim) {
      // A Dim in a loop body that runs again leaves the array and its contents as they are.
      if (slot->t == T_ARRAY) continue;  // declared once
      auto arr = std::make_shared<Array>();
      arr->ubound = bounds;
      arr->data.resize(bounds.empty() ? 0 : total);
      // Dim a() has no bounds and stays dynamic; with bounds the array is fixed, and a later ReDim
      // raises error 10.
      arr->fixed = !bounds.empty();
      *slot = Value::array(std::move(arr));
      continue;
    }
    if (slot->t == T_ARRAY && slot->a->fixed) raise(10);
    auto arr = std::make_shared<Array>();
    arr->ubound = bounds;
    arr->data.resize(total);
    // Sub 1 keeps the old contents. It then demands the same number of dimensions and equal bounds
    // in all but the last.
    if (s.sub == 1 && slot->t == T_ARRAY && !slot->a->ubound.empty()) {
      const Array& old = *slot->a;
      if (old.ubound.size() != bounds.size()) raise(9);
      for (size_t k = 0; k + 1 < bounds.size(); ++k)
        if (old.ubound[k] != bounds[k]) raise(9);
      // Only the last dimension changes, so the old elements keep their places.
      size_t keep = std::min(old.data.size(), arr->data.size());
      // Growing (2, 3) to (2, 5) leaves element (1, 2) at position 1 + 2 * 3 = 7. Elements beyond
      // the smaller size are dropped or stay empty.
      for (size_t k = 0; k < keep; ++k) arr->data[k] = old.data[k];
    }
    *slot = Value::array(std::move(arr));
  }
}

void Interp::forEach(Stmt& s, Frame& f, Flow& flow) {
  Value coll = eval(*s.b, f);
  if (coll.t == T_ARRAY) {
    std::shared_ptr<Array> arr = coll.a;  // the loop walks the array as it was
    // Holding arr raises its use count, so element() copies the array before the body writes to
    // it.
    for (size_t i = 0; i < arr->data.size(); ++i) {
      Value* var = variable(*s.a, f, true);
      if (!var) raiseNamed(501, s.a->name);
      *var = arr->data[i];
      Flow fl = execBlock(s.blocks[0], f);
      // Exit For ends here and flow stays Normal; other exits are passed on to the enclosing code.
      if (fl == Flow::ExitFor) return;
      if (fl != Flow::Normal) {
        flow = fl;
        return;
      }
      tick();
    }
    return;
  }
  if (coll.t != T_OBJ) raise(451);
  if (!coll.o) raise(91);
  raise(451);
}

// ---- expressions ----

Value* Interp::variable(Expr& e, Frame& f, bool create) {
  // Only a bare name is a variable. Arguments or parentheses make it an expression, so passing (x)
  // to a ByRef parameter hands over a copy.
  if (e.kind != Ex::Name || e.hasArgs || e.paren) return nullptr;
  return slotOf(e, f, create);
}

// Finds the storage behind a name in a fixed order: declared local, global, implicit local, and
// last a new global if create allows it. A global beats an implicit local because its existence is
// known only at run time. Null means that the name cannot be written or does not exist.
Value* Interp::slotOf(Expr& e, Frame& f, bool create) {
  if (e.ref == Ref::Local) return f.slot[static_cast<size_t>(e.slot)];
  if (e.version != version_) {
    e.global = findGlobal(e.lower);
    e.version = version_;
  }
  if (e.global >= 0) {
    // A global procedure, constant or added object is no variable here either.
    Global& g = globals_[static_cast<size_t>(e.global)];
    return !g.proc && !g.constant ? &g.value : nullptr;
  }
  if (e.ref == Ref::ImplicitLocal) return f.slot[static_cast<size_t>(e.slot)];
  if (!create) return nullptr;
  if (f.proc && f.proc->optionExplicit) raiseNamed(500, e.name);
  addGlobal(e.name);
  e.global = findGlobal(e.lower);
  // Taken after addGlobal, which has just raised version_; an earlier copy would be stale at once.
  e.version = version_;
  return &globals_[static_cast<size_t>(e.global)].value;
}

Value Interp::eval(Expr& e, Frame& f) {
  switch (e.kind) {
    case Ex::Const: return e.value;
    case Ex::Nothing: return Value::object(nullptr);
    case Ex::Name:
      if (e.ref == Ref::Local && !e.hasArgs) return *f.slot[static_cast<size_t>(e.slot)];
      return evalName(e, f, false);
    case Ex::Member: return evalMember(e, f, false);
    case Ex::Unary: {
      // Nested expressions recurse through here and binary(), so both watch the stack.
      checkStack();
      Value v = scalar(eval(*e.base, f));
      if (e.op == Op::Not) {
        if (v.t == T_NULL) return v;
        if (v.t == T_BOOL) return Value::boolean(!v.n.i);
        bool wide = false;
        int32_t x = integerOperand(v, wide);
        // Not keeps the operand's width: byte 1 becomes 254, and the 2-byte 5 becomes -6.
        if (!wide) return v.t == T_UI1 ? Value::ui1(~x & 0xFF) : Value::i2(static_cast<int16_t>(~x));
        return Value::i4(~x);
      }
      switch (v.t) {
        case T_NULL: return v;
        case T_EMPTY: return Value::i2(0);
        case T_BOOL:
        case T_UI1:
        // The negation runs in 64 bits and may widen: 32768 no longer fits 2 bytes and becomes a
        // 4-byte integer. Rank 2 also turns a byte into a signed type.
        case T_I2: return integerResult(-int64_t(v.n.i), 2);
        case T_I4: return integerResult(-int64_t(v.n.i), 3);
        case T_R4: return Value::r4(-v.n.d);
        case T_DATE: return Value::date(-v.n.d);
        default: return Value::r8(-toDouble(v));
      }
    }
    case Ex::Binary: return binary(e, f);
  }
  return Value();
}

Value Interp::binary(Expr& e, Frame& f) {
  checkStack();
  // Is compares identity. COM guarantees one IUnknown pointer per object, while other interface
  // pointers to it may differ. Two Nothing values compare equal, as both pointers stay null.
  if (e.op == Op::Is) {
    Value a = eval(*e.base, f), b = eval(*e.right, f);
    if (a.t != T_OBJ || b.t != T_OBJ) raise(424);
    ComPtr<IUnknown> x, y;
    if (a.o) a.o->QueryInterface(IID_IUnknown, x.putVoid());
    if (b.o) b.o->QueryInterface(IID_IUnknown, y.putVoid());
    return Value::boolean(x.get() == y.get());
  }
  // Both sides are computed, left first, even for And and Or; the right side is not skipped when
  // the left already decides.
  Value a = scalar(eval(*e.base, f));
  Value b = scalar(eval(*e.right, f));
  if (e.op >= Op::Eq && e.op <= Op::Ge) {
    int c = compareValues(a, b);
    // Comparing with Null yields Null, not False.
    if (c == 2) return Value::null();
    switch (e.op) {
      case Op::Eq: return Value::boolean(c == 0);
      case Op::Ne: return Value::boolean(c != 0);
      case Op::Lt: return Value::boolean(c < 0);
      case Op::Gt: return Value::boolean(c > 0);
      case Op::Le: return Value::boolean(c <= 0);
      default: return Value::boolean(c >= 0);
    }
  }
  // A shortcut for two 4-byte integers; a sum that does not fit falls through to arith, which
  // returns a double.
  if (e.op == Op::Add && a.t == T_I4 && b.t == T_I4) {
    int64_t r = int64_t(a.n.i) + b.n.i;
    if (r >= INT32_MIN && r <= INT32_MAX) return Value::i4(static_cast<int32_t>(r));
  }
  return arith(e.op, a, b);
}

// Reads or calls whatever the name stands for: declared local, global procedure, global variable,
// implicit local, then built-in. With statement set, the result of a default-member call is not
// asked for, and a name found nowhere is an error.
Value Interp::evalName(Expr& e, Frame& f, bool statement) {
  Value* slot = nullptr;
  if (e.ref == Ref::Local) {
    slot = f.slot[static_cast<size_t>(e.slot)];
  } else {
    if (e.version != version_) {
      e.global = findGlobal(e.lower);
      e.version = version_;
    }
    if (e.global >= 0) {
      Global& g = globals_[static_cast<size_t>(e.global)];
      if (g.proc) {
        std::shared_ptr<Proc> keep = g.proc;  // a later AddCode may replace it meanwhile
        return callProc(*keep, &e.args, nullptr, &f);
      }
      slot = &g.value;
    } else if (e.ref == Ref::ImplicitLocal) {
      slot = f.slot[static_cast<size_t>(e.slot)];
    }
  }
  if (slot) {
    if (!e.hasArgs) return *slot;
    if (slot->t == T_ARRAY) return index(*slot, e.args, f);
    if (slot->t == T_OBJ) {
      // The copy holds a reference, so the object survives if the call assigns something else to
      // the variable.
      Value obj = *slot;
      if (!obj.o) raise(91);
      return invoke(obj.o.get(), e, std::u16string(), DISPATCH_METHOD | DISPATCH_PROPERTYGET, &e.args, f, nullptr,
                    !statement);
    }
    raiseNamed(13, e.name);
  }
  if (e.builtin >= 0) {
    std::vector<Value> args;
    args.reserve(e.args.size());
    bool raw = BuiltinTakesObjects(e.builtin);
    // Most built-ins want plain values, so objects are reduced to their default value unless the
    // built-in asks for them raw.
    for (auto& a : e.args) args.push_back(raw ? eval(*a, f) : scalar(eval(*a, f)));
    return CallBuiltin(e.builtin, *this, args);
  }
  // An unknown name without arguments reads as Empty, or raises error 500 in a procedure under
  // Option Explicit.
  if (e.hasArgs || statement) raiseNamed(13, e.name);
  if (f.proc && f.proc->optionExplicit) raiseNamed(500, e.name);
  return Value();
}

Value Interp::objectOf(Expr& e, Frame& f) {
  if (!e.base) {
    // A leading dot outside any With has no object to refer to.
    if (f.with.empty()) raise(424);
    return f.with.back();
  }
  return eval(*e.base, f);
}

Value Interp::evalMember(Expr& e, Frame& f, bool statement) {
  Value obj = objectOf(e, f);
  if (e.name.empty()) {  // f(a)(b)
    if (obj.t == T_ARRAY) return index(obj, e.args, f);
    if (obj.t != T_OBJ) raise(13);
  }
  if (obj.t != T_OBJ) raiseNamed(424, e.name);
  if (!obj.o) raise(91);
  // Raise is caught before the normal call because ErrObject does not know the name. Throwing from
  // here gives the error the position of the calling statement.
  if (obj.o.get() == errDispatch_.get() && e.lower == u"raise") {
    std::vector<Value> a;
    for (auto& x : e.args) a.push_back(scalar(eval(*x, f)));
    // Arguments come as number, source, description. An omitted one is an error value, which only
    // the number may not be.
    if (a.empty() || a[0].t == T_ERR) raise(449);
    Error er;
    er.number = toLong(a[0]);
    if (a.size() > 1 && a[1].t != T_ERR) er.source = toStr(a[1]);
    if (a.size() > 2 && a[2].t != T_ERR) er.description = toStr(a[2]);
    // Without a text of its own, a number from 1 to 65535 gets the standard description.
    if (er.description.empty() && er.number > 0 && er.number < 0x10000)
      er.description = ascii(standardDescription(er.number));
    throw Thrown{er};
  }
  return invoke(obj.o.get(), e, e.name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &e.args, f, nullptr, !statement);
}

// Reduces an object to its default value by calling it without arguments; other values, arrays
// included, pass through. It goes one level deep only: a default value that is itself an object
// raises error 438.
Value Interp::scalar(Value v) {
  if (v.t != T_OBJ) return v;
  if (!v.o) raise(91);
  Variant r;
  ExcepInfo ex;
  unsigned argErr = 0;
  DispParams none;
  HRESULT hr = v.o->Invoke(DISPID_VALUE, Guid{}, 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, &none, &r, &ex, &argErr);
  if (FAILED(hr)) {
    if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME) raise(438);
    throw Thrown{ErrorFromCall(hr, ex, u"")};
  }
  Value out = fromVariant(r);
  if (out.t == T_OBJ) raise(438);
  return out;
}

Value Interp::callDefault(const Value& object, std::vector<Value>& args) {
  if (object.t != T_OBJ) raise(424);
  if (!object.o) raise(91);
  std::vector<Variant> argv(args.size());
  // COM expects arguments last first, so (a, b, c) is stored as c, b, a.
  for (size_t i = 0; i < args.size(); ++i) argv[args.size() - 1 - i] = toVariant(args[i]);
  DispParams p{argv.data(), nullptr, static_cast<unsigned>(argv.size()), 0};
  Variant r;
  ExcepInfo ex;
  unsigned argErr = 0;
  HRESULT hr = object.o->Invoke(DISPID_VALUE, Guid{}, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &p, &r, &ex, &argErr);
  if (FAILED(hr)) throw Thrown{ErrorFromCall(hr, ex, u"")};
  return fromVariant(r);
}

namespace {
// Maps subscripts to a position with the first one moving fastest. With bounds (2, 3), element (1,
// 2) is at 1 + 2 * 3 = 7. A wrong number of subscripts, an empty array or a subscript out of range
// raises error 9.
size_t flatIndex(const Array& arr, const std::vector<int32_t>& idx) {
  if (idx.size() != arr.ubound.size() || arr.data.empty()) raise(9);
  size_t flat = 0, stride = 1;
  for (size_t k = 0; k < idx.size(); ++k) {
    if (idx[k] < 0 || idx[k] > arr.ubound[k]) raise(9);
    flat += static_cast<size_t>(idx[k]) * stride;
    stride *= static_cast<size_t>(arr.ubound[k]) + 1;
  }
  return flat;
}
}  // namespace

Value Interp::index(const Value& arr, std::vector<ExprPtr>& args, Frame& f) {
  // Taking a share first keeps the array alive and unchanged while the subscripts run script code
  // that may assign to the variable.
  std::shared_ptr<Array> a = arr.a;
  std::vector<int32_t> idx;
  for (auto& x : args) idx.push_back(toLong(scalar(eval(*x, f))));
  return a->data[flatIndex(*a, idx)];
}

Value* Interp::element(Value& arr, std::vector<ExprPtr>& args, Frame& f) {
  std::vector<int32_t> idx;
  for (auto& x : args) idx.push_back(toLong(scalar(eval(*x, f))));
  // Tested after the subscripts, because computing them may have replaced the array.
  if (arr.t != T_ARRAY) raise(13);
  // Assigning an array shares it, so a shared one is copied before the first write: after b = a,
  // writing b(0) leaves a(0) alone. The pointer returned is meant for immediate use.
  if (arr.a.use_count() > 1) arr.a = std::make_shared<Array>(*arr.a);
  return &arr.a->data[flatIndex(*arr.a, idx)];
}

// Writes v to a plain variable, an array element, an object's default property or a named member.
// isSet selects the reference form of a property write.
void Interp::assign(Expr& t, Value v, Frame& f, bool isSet) {
  if (t.kind == Ex::Name) {
    if (!t.hasArgs) {
      Value* slot = variable(t, f, true);
      if (!slot) raiseNamed(501, t.name);
      *slot = std::move(v);
      return;
    }
    Value* slot = nullptr;
    if (t.ref == Ref::Local) {
      slot = f.slot[static_cast<size_t>(t.slot)];
    } else {
      if (t.version != version_) {
        t.global = findGlobal(t.lower);
        t.version = version_;
      }
      // Unlike slotOf this accepts constants, because an added object is such a global and obj(1)
      // = v writes into the object, not over the name.
      if (t.global >= 0 && !globals_[static_cast<size_t>(t.global)].proc) slot = &globals_[static_cast<size_t>(t.global)].value;
      else if (t.global < 0 && t.ref == Ref::ImplicitLocal) slot = f.slot[static_cast<size_t>(t.slot)];
    }
    if (!slot) raiseNamed(501, t.name);
    if (slot->t == T_ARRAY) {
      Value* el = element(*slot, t.args, f);
      *el = std::move(v);
      return;
    }
    if (slot->t == T_OBJ) {
      Value obj = *slot;
      if (!obj.o) raise(91);
      invoke(obj.o.get(), t, std::u16string(), isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &t.args, f, &v,
             false);
      return;
    }
    raiseNamed(13, t.name);
  }
  if (t.kind != Ex::Member) raise(501);
  Value obj = objectOf(t, f);
  if (obj.t != T_OBJ) raiseNamed(424, t.name);
  if (!obj.o) raise(91);
  invoke(obj.o.get(), t, t.name, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &t.args, f, &v, false);
}

// Takes arguments either as expressions from a calling frame or as finished values from the host,
// and uses exactly one of the two. Only expressions can be bound ByRef.
Value Interp::callProc(Proc& p, std::vector<ExprPtr>* argExprs, std::vector<Value>* values, Frame* caller) {
  checkStack();
  size_t n = argExprs ? argExprs->size() : values->size();
  if (n != p.params.size()) raiseNamed(450, p.name);
  Frame fr;
  fr.proc = &p;
  // own holds the storage and slot points into it. Both get their final size here, since growing
  // own later would leave the pointers dangling.
  fr.own.resize(static_cast<size_t>(p.slots));
  fr.slot.resize(static_cast<size_t>(p.slots));
  for (size_t i = 0; i < fr.own.size(); ++i) fr.slot[i] = &fr.own[i];
  for (size_t i = 0; i < n; ++i) {
    if (argExprs) {
      Expr& a = *(*argExprs)[i];
      if (!p.params[i].byVal && caller) {
        // Create is off, so a constant, an unknown name or a larger expression gives null and is
        // passed as a copy.
        if (Value* v = variable(a, *caller, false)) {
          fr.slot[i] = v;  // ByRef: the caller's own variable
          continue;
        }
      }
      fr.own[i] = eval(a, *caller);
    } else {
      fr.own[i] = std::move((*values)[i]);
    }
  }
  DepthGuard dg(depth_);
  // The Flow result ends here, so an exit from the procedure does not reach the caller's loops.
  execBlock(p.body, fr);
  if (p.isSub) return Value();
  return std::move(fr.own[static_cast<size_t>(p.result)]);
}

// Calls a member, or the default one when name is empty. put holds the value for a property write
// and is null otherwise. The steps are: find the id, lay out the arguments, call, convert a
// failure into Thrown, and copy changed arguments back.
Value Interp::invoke(IDispatch* d, Expr& site, const std::u16string& name, uint16_t flags, std::vector<ExprPtr>* args,
                     Frame& f, const Value* put, bool wantResult) {
  // Slow object calls can use up the time with few ticks. Setting the counter to 1023 makes the
  // next tick read the clock and abort.
  if (hasDeadline_ && std::chrono::steady_clock::now() > deadline_) {
    ticks_ = 1023;
    tick();
  }
  DISPID id = DISPID_VALUE;
  uint32_t outMask = 0;
  bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (!name.empty()) {
    const std::type_info* type = &typeid(*d);
    SiteCache& c = site.cache;
    // The cache is keyed by the object's C++ class, so a site that meets another class looks the
    // name up again.
    if (c.type == type) {
      id = c.id;
      outMask = c.outMask;
    } else {
      if (FAILED(getIDOfName(d, name, id))) raiseNamed(438, name);
      // Cleared first, so that an object without type information leaves the site uncached.
      c.type = nullptr;
      unsigned count = 0;
      ComPtr<ITypeInfo> ti;
      // Objects that describe themselves answer by class: the site keeps the
      // id and which parameters are [in, out] for the next object of that class.
      if (SUCCEEDED(d->GetTypeInfoCount(&count)) && count == 1 && SUCCEEDED(d->GetTypeInfo(0, 0, ti.put())) && ti) {
        const InterfaceDesc& desc = ti->describe();
        const MemberDesc* m = isPut ? desc.find(id, MemberKind::PropPut) : desc.find(id, MemberKind::Method);
        if (!m && !isPut) m = desc.find(id, MemberKind::PropGet);
        // Bit k stands for parameter k: if only the second one is an output, the mask is 2. Return
        // values are left out, and parameters beyond the 32nd have no bit and go by value.
        if (m)
          for (size_t k = 0; k < m->params.size() && k < 32; ++k)
            if ((m->params[k].flags & PARAMFLAG_FOUT) && !(m->params[k].flags & PARAMFLAG_FRETVAL)) outMask |= 1u << k;
        c.type = type;
        c.id = id;
        c.outMask = outMask;
      }
    }
  }
  size_t n = args ? args->size() : 0;
  size_t total = n + (put ? 1 : 0);
  // The arguments lie in reverse with the written value in front: obj(1, 2) = v becomes v, 2, 1.
  std::vector<Variant> argv(total);
  std::vector<Variant> refs;
  struct Back {
    Expr* var;
    size_t at;
  };
  std::vector<Back> back;
  for (size_t i = 0; i < n; ++i) {
    Expr& a = *(*args)[i];
    Variant& slotv = argv[total - 1 - i];
    if (i < 32 && ((outMask >> i) & 1u)) {
      if (Value* var = variable(a, f, false)) {
        // Sized once for all arguments, because argv keeps pointers into refs that a later growth
        // would break.
        if (refs.empty()) refs.resize(n);
        refs[i] = toVariant(*var);
        slotv = Variant::byRef(&refs[i]);
        back.push_back(Back{&a, i});
        continue;
      }
    }
    Value v = eval(a, f);
    // Whole numbers go to objects as 4-byte integers, as JScript passes them.
    if (v.t == T_I2) v = Value::i4(v.n.i);
    slotv = toVariant(v);
  }
  // COM marks the new value of a property write as a named argument with this id.
  DISPID named = DISPID_PROPERTYPUT;
  if (put) {
    Value v = *put;
    if (v.t == T_I2) v = Value::i4(v.n.i);
    argv[0] = toVariant(v);
  }
  DispParams p{argv.data(), put ? &named : nullptr, static_cast<unsigned>(total), put ? 1u : 0u};
  Variant result;
  ExcepInfo ex;
  unsigned argErr = 0;
  HRESULT hr = d->Invoke(id, Guid{}, 0, flags, &p, wantResult ? &result : nullptr, &ex, &argErr);
  // Many objects offer only the plain form of a property write, so Set tries that next. The error
  // details are emptied first, so the second call does not inherit them.
  if (hr == DISP_E_MEMBERNOTFOUND && (flags & DISPATCH_PROPERTYPUTREF)) {
    ex = ExcepInfo{};
    hr = d->Invoke(id, Guid{}, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &ex, &argErr);
  }
  if (FAILED(hr)) throw Thrown{ErrorFromCall(hr, ex, name.empty() ? site.name : name)};
  // Reached only after success, so a failed call leaves the script's variables as they were. Each
  // variable is looked up again because the call may have changed the globals.
  for (const Back& b : back)
    if (Value* var = variable(*b.var, f, false)) *var = fromVariant(refs[b.at]);
  return fromVariant(result);
}

}  // namespace script::vbs
