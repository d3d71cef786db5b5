/*
 * Turns names into slot numbers by walking a procedure's tree three times: explicit declarations
 * first, then names that are merely written to, then a pass that stores the outcome in the
 * expression nodes. A Scope carries the name table between the passes and lasts for one procedure.
 * The order matters because the first entry for a name wins, so a Dim at the end of a body still
 * makes an earlier assignment hit a declared local. Top-level code has no Scope, and its names
 * stay global.
 */
#include "platform/script/vbs/Compiler.h"

#include <unordered_map>

#include "platform/script/vbs/Builtins.h"
#include "platform/script/vbs/Lexer.h"

namespace script::vbs {

namespace {

struct Scope {
  std::unordered_map<std::u16string, int32_t> slots;
  std::unordered_map<std::u16string, bool> implicit;
  Proc* proc = nullptr;
  int32_t next = 0;

  // A name seen again keeps its first slot and its first implicit flag, so a declared name stays
  // declared when the implicit pass meets it.
  int32_t add(const std::u16string& lower, bool isImplicit) {
    auto it = slots.find(lower);
    if (it != slots.end()) return it->second;
    slots.emplace(lower, next);
    implicit[lower] = isImplicit;
    return next++;
  }
};

void declareIn(const Block& b, Scope& s, bool implicitPass);

// Plain names passed to a call may come back written (ByRef, [in, out]), so
// they are locals of the procedure when no global has that name.
void argumentTargets(const Expr& e, Scope& s) {
  if ((e.kind == Ex::Name || e.kind == Ex::Member) && e.hasArgs)
    for (auto& a : e.args)
      if (a->kind == Ex::Name && !a->hasArgs && !a->paren && !(s.proc && a->lower == s.proc->lower)) s.add(a->lower, true);
  if (e.base) argumentTargets(*e.base, s);
  if (e.right) argumentTargets(*e.right, s);
  for (auto& a : e.args) argumentTargets(*a, s);
}

void declareStmt(const Stmt& st, Scope& s, bool implicitPass) {
  if (!implicitPass) {
    if (st.kind == St::Dim)
      for (auto& e : st.list) s.add(e->lower, false);
    if (st.kind == St::Const) s.add(st.a->lower, false);
  } else {
    auto target = [&](const Expr* e) {
      if (e && e->kind == Ex::Name && !(s.proc && e->lower == s.proc->lower)) s.add(e->lower, true);
    };
    if ((st.kind == St::Assign || st.kind == St::Set) && st.a->kind == Ex::Name && !st.a->hasArgs) target(st.a.get());
    if (st.kind == St::For || st.kind == St::ForEach) target(st.a.get());
    if (st.kind == St::ReDim)
      for (auto& e : st.list) target(e.get());
    for (const ExprPtr* e : {&st.a, &st.b, &st.c, &st.d})
      if (*e) argumentTargets(**e, s);
    for (auto& e : st.conds) argumentTargets(*e, s);
  }
  for (auto& b : st.blocks) declareIn(b, s, implicitPass);
}

void declareIn(const Block& b, Scope& s, bool implicitPass) {
  for (auto& st : b) declareStmt(*st, s, implicitPass);
}

void resolveExpr(Expr& e, Scope* s) {
  if (e.kind == Ex::Name) {
    e.ref = Ref::Global;
    if (s) {
      // Inside function F, F(2) calls F again, while plain F is the slot that holds its result.
      bool recursion = s->proc && e.hasArgs && e.lower == s->proc->lower;
      auto it = s->slots.find(e.lower);
      if (it != s->slots.end() && !recursion) {
        e.slot = it->second;
        // ImplicitLocal leaves the final choice to run time, when a global of that name takes
        // precedence.
        e.ref = s->implicit[e.lower] ? Ref::ImplicitLocal : Ref::Local;
      }
    }
    // Reached only without a slot, so a parameter or local hides a built-in of the same name.
    if (e.ref == Ref::Global) e.builtin = FindBuiltin(e.lower);
  }
  if (e.base) resolveExpr(*e.base, s);
  if (e.right) resolveExpr(*e.right, s);
  for (auto& a : e.args) resolveExpr(*a, s);
}

void resolveBlock(Block& b, Scope* s);

void resolveStmt(Stmt& st, Scope* s) {
  for (ExprPtr* e : {&st.a, &st.b, &st.c, &st.d})
    if (*e) resolveExpr(**e, s);
  for (auto& e : st.list) resolveExpr(*e, s);
  for (auto& e : st.conds) resolveExpr(*e, s);
  for (auto& items : st.cases)
    for (auto& it : items) {
      if (it.a) resolveExpr(*it.a, s);
      if (it.b) resolveExpr(*it.b, s);
    }
  for (auto& b : st.blocks) resolveBlock(b, s);
}

void resolveBlock(Block& b, Scope* s) {
  for (auto& st : b) resolveStmt(*st, s);
}

}  // namespace

void CompileUnit(Unit& unit, size_t chunk) {
  for (auto& p : unit.procs) {
    Scope s;
    s.proc = p.get();
    p->chunk = chunk;
    p->optionExplicit = unit.optionExplicit;
    // Parameters go in first, which makes parameter i slot i; callProc stores its arguments by
    // that rule.
    for (auto& prm : p->params) s.add(lowerAscii(prm.name), false);
    if (!p->isSub) p->result = s.add(p->lower, false);
    declareIn(p->body, s, false);
    declareIn(p->body, s, true);
    p->slots = s.next;
    resolveBlock(p->body, &s);
  }
  resolveBlock(unit.top, nullptr);
}

void CompileGlobalExpr(Expr& e) { resolveExpr(e, nullptr); }

}  // namespace script::vbs
