/*
 * Turns a token list into a tree of statements and expressions by recursive descent, with one
 * method for each level of operator precedence. ParseUnit and ParseExpression each build a fresh
 * Parser, which moves a single position p_ through the tokens. Methods for block statements take
 * the words that open and close them and call block() for what lies between. The first error
 * throws Fail from any depth, and the two entry functions turn it into false and an Error. The
 * last token must be Tok::End, since the position stays there and the loops stop on it.
 */
#include "platform/script/vbs/Parser.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>

namespace script::vbs {

namespace {

// Carries the error out through any depth of calls. The parser is dropped after it, so p_ needs no
// repair on the way.
struct Fail {
  Error e;
};

// Tells words that cannot name a variable or procedure. The argument must already be in lower
// case, because the list is. Names after a dot do not pass through here, see chain().
bool reserved(const std::u16string& w) {
  static const char16_t* words[] = {
      u"and", u"or", u"not", u"xor", u"eqv", u"imp", u"is", u"mod", u"if", u"then", u"else", u"elseif", u"end",
      u"for", u"to", u"step", u"next", u"each", u"in", u"do", u"loop", u"while", u"until", u"wend", u"select",
      u"case", u"dim", u"redim", u"preserve", u"const", u"set", u"let", u"call", u"function", u"sub", u"exit",
      u"with", u"on", u"true", u"false", u"nothing", u"null", u"empty", u"new", u"class", u"option",
      u"erase", u"public", u"private", u"byval", u"byref", u"goto", u"me"};
  for (const char16_t* r : words)
    if (w == r) return true;
  return false;
}

// An operator token: a word (Mod, And) or punctuation (+, <=).
struct OpToken {
  const char16_t* text;
  Op op;
  // Words are matched against the lowered token text and punctuation against the text as written.
  // Both isWord and isOp check the token kind too, so a quoted "+" is never taken for an operator.
  bool word = false;
};

constexpr OpToken kImp[] = {{u"imp", Op::Imp, true}};
constexpr OpToken kEqv[] = {{u"eqv", Op::Eqv, true}};
constexpr OpToken kXor[] = {{u"xor", Op::Xor, true}};
constexpr OpToken kOr[] = {{u"or", Op::Or, true}};
constexpr OpToken kAnd[] = {{u"and", Op::And, true}};
// The comparisons; a Case Is clause takes all but Is itself.
constexpr OpToken kCompare[] = {{u"=", Op::Eq},  {u"<>", Op::Ne}, {u"<", Op::Lt},        {u">", Op::Gt},
                                {u"<=", Op::Le}, {u">=", Op::Ge}, {u"is", Op::Is, true}};
// Cuts off the last entry of kCompare, so Is must stay last there. A comparison added after it
// would be lost to Case Is, and Is would be let in.
constexpr std::span<const OpToken> kRelations(kCompare, std::size(kCompare) - 1);
constexpr OpToken kConcat[] = {{u"&", Op::Concat}};
constexpr OpToken kAdditive[] = {{u"+", Op::Add}, {u"-", Op::Sub}};
constexpr OpToken kMod[] = {{u"mod", Op::Mod, true}};
constexpr OpToken kIntDiv[] = {{u"\\", Op::IntDiv}};
constexpr OpToken kMul[] = {{u"*", Op::Mul}, {u"/", Op::Div}};

// Serves one input only: the position and both counters start at zero and are not reset. It keeps
// a reference to the tokens, so the list must outlive it.
class Parser {
 public:
  explicit Parser(const std::vector<Token>& t) : t_(t) {}

  // Procedures go to u.procs and other statements to u.top, each in source order. Option Explicit
  // only sets a flag and leaves no statement.
  void unit(Unit& u) {
    for (;;) {
      skipEnds();
      if (at(Tok::End)) break;
      if (isWord(u"option")) {
        next();
        expectWord(u"explicit", 1002);
        u.optionExplicit = true;
        endOfStatement();
        continue;
      }
      // Public or Private before Function or Sub is stepped over and leaves no trace in the Proc.
      // Before anything else the position goes back, because dim() steps over that word itself.
      size_t save = p_;
      if (isWord(u"public") || isWord(u"private")) {
        next();
        if (!isWord(u"function") && !isWord(u"sub")) {
          // A module-level Public/Private declaration is a Dim.
          p_ = save;
          statement(u.top);
          continue;
        }
      }
      if (isWord(u"function") || isWord(u"sub")) {
        u.procs.push_back(proc());
        continue;
      }
      if (isWord(u"class")) fail(1050);
      statement(u.top);
    }
  }

  // Line ends and colons around the expression are allowed, but a second expression or statement
  // after it gives 1025. An = here is always a comparison, as no statement is being read.
  ExprPtr lone() {
    skipEnds();
    ExprPtr e = expr();
    skipEnds();
    if (!at(Tok::End)) fail(1025);
    return e;
  }

  // The error gets the position of the current token, so a check has to run before next() if it is
  // to point at the token that broke the rule.
  [[noreturn]] void fail(int32_t n) {
    Fail f;
    f.e.number = n;
    f.e.description = ascii(standardDescription(n));
    f.e.line = cur().line;
    f.e.column = cur().column;
    throw f;
  }

 private:
  const Token& cur() const { return t_[p_]; }
  const Token& peek(size_t k = 1) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
  // Stays on the last token instead of running past it, so cur() is valid after any number of
  // calls as long as the list is not empty.
  void next() {
    if (p_ + 1 < t_.size()) ++p_;
  }
  bool at(Tok k) const { return cur().kind == k; }
  bool isWord(const char16_t* w) const { return cur().kind == Tok::Word && cur().lower == w; }
  bool isOp(const char16_t* o) const { return cur().kind == Tok::Op && cur().text == o; }
  // Else ends a statement only while the Then part of a single-line If is being read, as in "If a
  // Then b Else c", where b must stop before Else. Elsewhere it is not a statement end.
  bool atEnd() const {
    return at(Tok::Newline) || at(Tok::Colon) || at(Tok::End) || (inlineIf_ > 0 && isWord(u"else"));
  }
  void skipEnds() {
    while (at(Tok::Newline) || at(Tok::Colon)) next();
  }
  void expectWord(const char16_t* w, int32_t err) {
    if (!isWord(w)) fail(err);
    next();
  }
  void expectOp(const char16_t* o, int32_t err) {
    if (!isOp(o)) fail(err);
    next();
  }
  void endOfStatement() {
    if (!atEnd()) fail(1025);
  }
  // "End <word>" closing a block statement.
  void endBlock(const char16_t* word, int32_t err) {
    // Two separate errors: no End at all gives 1014, while End with the wrong word gives the
    // caller's number, so a Sub closed by End Function reports 1016.
    expectWord(u"end", 1014);
    expectWord(word, err);
    endOfStatement();
  }
  std::u16string identifier() {
    if (!at(Tok::Word) || reserved(cur().lower)) fail(1010);
    std::u16string s = cur().text;
    next();
    return s;
  }

  // Counts open recursion for as long as it lives, for blocks and expressions together. Every
  // method that can call itself, directly or through others, without using up a bounded resource
  // needs one, or long input could exhaust the native stack. Going past kMaxNesting gives error
  // 28.
  struct Nest {
    explicit Nest(Parser& p) : p(p) {
      if (++p.nest_ > kMaxNesting) p.fail(28);
    }
    ~Nest() { --p.nest_; }
    Parser& p;
  };

  // Reads from the Function or Sub word to the matching End. The parameter list may be left out
  // altogether, and "()" gives the same empty list.
  std::shared_ptr<Proc> proc() {
    auto pr = std::make_shared<Proc>();
    pr->isSub = isWord(u"sub");
    pr->line = cur().line;
    next();
    pr->name = identifier();
    pr->lower = lowerAscii(pr->name);
    if (isOp(u"(")) {
      next();
      if (!isOp(u")")) {
        for (;;) {
          Param prm;
          if (isWord(u"byval")) {
            prm.byVal = true;
            next();
          } else if (isWord(u"byref")) {
            next();
          }
          prm.name = identifier();
          // A parameter may be written as "a()". The brackets are checked and then dropped, so the
          // Param is the same as for "a".
          if (isOp(u"(")) {
            next();
            expectOp(u")", 1006);
          }
          pr->params.push_back(std::move(prm));
          if (!isOp(u",")) break;
          next();
        }
      }
      expectOp(u")", 1006);
    }
    endOfStatement();
    const char16_t* closer = pr->isSub ? u"sub" : u"function";
    // The body stops at the first End that no inner statement has taken. An If or With inside
    // consumes its own End first, so what remains belongs to this procedure.
    pr->body = block({u"end"});
    endBlock(closer, pr->isSub ? 1016 : 1015);
    return pr;
  }

  // Statements up to one of the closing words at a statement start.
  Block block(std::initializer_list<const char16_t*> closers) {
    Nest n(*this);
    Block b;
    for (;;) {
      skipEnds();
      // Running out of tokens is no error here. The caller then asks for its closing word and
      // fails with its own number, so a Do without Loop reports 1019.
      if (at(Tok::End)) return b;
      if (at(Tok::Word)) {
        for (const char16_t* c : closers)
          if (cur().lower == c) return b;
        // Procedures cannot be nested in a block or in another procedure; only unit() accepts
        // them.
        if (cur().lower == u"function" || cur().lower == u"sub") fail(1024);
      }
      statement(b);
    }
  }

  // Takes line and column from the current token, so it has to be called before next() for the
  // statement to point at its first word.
  std::unique_ptr<Stmt> make(St k) {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->line = cur().line;
    s->column = cur().column;
    return s;
  }

  // Chooses by the first word. What matches no keyword is an assignment or a call, and the two can
  // be told apart only after the target has been read. The result is appended to the block, since
  // Const may add several statements.
  void statement(Block& into) {
    const Token& tk = cur();
    if (tk.kind == Tok::Word) {
      const std::u16string& w = tk.lower;
      if (w == u"dim" || w == u"public" || w == u"private") return into.push_back(dim(St::Dim));
      if (w == u"redim") return into.push_back(dim(St::ReDim));
      if (w == u"const") return constant(into);
      if (w == u"if") return into.push_back(ifStmt());
      if (w == u"for") return into.push_back(forStmt());
      if (w == u"do") return into.push_back(doStmt());
      if (w == u"while") return into.push_back(whileStmt());
      if (w == u"select") return into.push_back(selectStmt());
      if (w == u"with") return into.push_back(withStmt());
      if (w == u"exit") return into.push_back(exitStmt());
      if (w == u"on") return into.push_back(onError());
      if (w == u"erase" || w == u"call") {
        auto s = make(w == u"erase" ? St::Erase : St::Call);
        next();
        // Not treated as a statement start, so in "Call f (1)" the blank does not matter and the
        // brackets hold the arguments.
        s->a = chain(false);
        endOfStatement();
        return into.push_back(std::move(s));
      }
      if (w == u"set") {
        auto s = make(St::Set);
        next();
        s->a = chain(false);
        expectOp(u"=", 1011);
        s->b = expr();
        endOfStatement();
        return into.push_back(std::move(s));
      }
      if (w == u"let") next();
      if (w == u"class") fail(1050);
      if (w == u"option") fail(1042);
      if (reserved(w) && w != u"me") fail(1024);
    } else if (!(tk.kind == Tok::Op && tk.text == u".")) {
      fail(1024);
    }
    // Made as a call before the target is read, so that it has the position of the first token,
    // and changed to an assignment if = follows. In "a = b = c" only the first = assigns; expr()
    // reads "b = c" as a comparison.
    auto s = make(St::Call);
    ExprPtr target = chain(true);
    if (isOp(u"=")) {
      next();
      s->kind = St::Assign;
      s->a = std::move(target);
      s->b = expr();
      endOfStatement();
      return into.push_back(std::move(s));
    }
    if (!atEnd()) {
      // A call without parentheses: the arguments follow.
      if (target->hasArgs) fail(1025);
      target->args = argList(false);
      target->hasArgs = true;
    }
    endOfStatement();
    s->a = std::move(target);
    into.push_back(std::move(s));
  }

  // Serves Dim, Public, Private and ReDim. "Dim a" has no arguments, "Dim a()" has hasArgs set
  // with an empty list, and "Dim a(3)" holds the bound. ReDim requires brackets with at least one
  // bound, and sub is 1 for Preserve.
  std::unique_ptr<Stmt> dim(St kind) {
    auto s = make(kind);
    next();
    if (kind == St::ReDim && isWord(u"preserve")) {
      s->sub = 1;
      next();
    }
    for (;;) {
      ExprPtr e = nameExpr();
      if (isOp(u"(")) {
        next();
        e->hasArgs = true;
        if (!isOp(u")")) {
          for (;;) {
            e->args.push_back(expr());
            if (!isOp(u",")) break;
            next();
          }
        }
        expectOp(u")", 1006);
        if (kind == St::ReDim && e->args.empty()) fail(1023);
      } else if (kind == St::ReDim) {
        fail(1005);
      }
      s->list.push_back(std::move(e));
      if (!isOp(u",")) break;
      next();
    }
    endOfStatement();
    return s;
  }

  // "Const A = 1, B = 2" becomes two statements in the block, each with the position of its own
  // name, which is why this takes the block instead of returning one statement.
  void constant(Block& into) {
    next();
    for (;;) {
      auto s = make(St::Const);
      s->a = nameExpr();
      expectOp(u"=", 1011);
      s->b = expr();
      into.push_back(std::move(s));
      if (!isOp(u",")) break;
      next();
    }
    endOfStatement();
  }

  // Statements of a single-line If part, up to the line end or Else.
  Block inlineBlock(bool stopAtElse) {
    Nest n(*this);
    struct Inline {
      // Adds one to inlineIf_ for a Then part and zero for an Else part, and takes the same amount
      // off on every way out, so nested single-line Ifs keep the count right.
      int32_t& k;
      bool on;
      Inline(int32_t& c, bool o) : k(c), on(o) { k += on; }
      ~Inline() { k -= on; }
    } inl(inlineIf_, stopAtElse);
    Block b;
    for (;;) {
      while (at(Tok::Colon)) next();
      if (at(Tok::Newline) || at(Tok::End)) return b;
      if (stopAtElse && isWord(u"else")) return b;
      // "If a Then b : End If" on one line is accepted. Both words are consumed here because
      // ifStmt() looks for no closing words in the single-line form.
      if (isWord(u"end") && peek().kind == Tok::Word && peek().lower == u"if") {
        next();
        next();
        return b;
      }
      statement(b);
    }
  }

  // blocks[i] belongs to conds[i], and one block more than there are conditions is the Else part.
  // With "If a ... ElseIf b ... Else ... End If" there are two conditions and three blocks.
  std::unique_ptr<Stmt> ifStmt() {
    auto s = make(St::If);
    next();
    s->conds.push_back(expr());
    expectWord(u"then", 1017);
    if (!at(Tok::Newline) && !at(Tok::End)) {
      while (at(Tok::Colon)) next();
      // The form is decided by what follows Then. Colons are skipped first, so "Then :" at a
      // line's end still opens the form with End If.
      if (!at(Tok::Newline) && !at(Tok::End)) {
        s->blocks.push_back(inlineBlock(true));
        if (isWord(u"else")) {
          next();
          s->blocks.push_back(inlineBlock(false));
        }
        return s;
      }
    }
    s->blocks.push_back(block({u"elseif", u"else", u"end"}));
    for (;;) {
      if (isWord(u"elseif")) {
        next();
        s->conds.push_back(expr());
        expectWord(u"then", 1017);
        s->blocks.push_back(block({u"elseif", u"else", u"end"}));
        continue;
      }
      if (isWord(u"else")) {
        next();
        s->blocks.push_back(block({u"end"}));
      }
      break;
    }
    endBlock(u"if", 1012);
    return s;
  }

  // For Each keeps the variable in a and the collection in b. The counting form keeps the
  // variable, start, limit and step in a, b, c and d, and d stays unset when Step is left out.
  std::unique_ptr<Stmt> forStmt() {
    auto s = make(St::For);
    next();
    if (isWord(u"each")) {
      s->kind = St::ForEach;
      next();
      s->a = nameExpr();
      expectWord(u"in", 1046);
      s->b = expr();
    } else {
      s->a = nameExpr();
      expectOp(u"=", 1011);
      s->b = expr();
      expectWord(u"to", 1013);
      s->c = expr();
      if (isWord(u"step")) {
        next();
        s->d = expr();
      }
    }
    endOfStatement();
    s->blocks.push_back(block({u"next"}));
    expectWord(u"next", 1020);
    if (at(Tok::Word) && !reserved(cur().lower)) next();
    endOfStatement();
    return s;
  }

  // sub tells where the condition stands: 0 for none, 1 While and 2 Until before the body, 3 While
  // and 4 Until after Loop.
  std::unique_ptr<Stmt> doStmt() {
    auto s = make(St::Do);
    next();
    if (isWord(u"while") || isWord(u"until")) {
      s->sub = isWord(u"while") ? 1 : 2;
      next();
      s->a = expr();
    }
    endOfStatement();
    s->blocks.push_back(block({u"loop"}));
    expectWord(u"loop", 1019);
    if (isWord(u"while") || isWord(u"until")) {
      // A loop may have a condition at the top or at the bottom but not both; a second one would
      // overwrite the first in s->a.
      if (s->sub != 0) fail(1025);
      s->sub = isWord(u"while") ? 3 : 4;
      next();
      s->a = expr();
    }
    endOfStatement();
    return s;
  }

  std::unique_ptr<Stmt> whileStmt() {
    auto s = make(St::Do);
    // While ... Wend is stored as Do While ... Loop, so it needs no statement kind of its own.
    s->sub = 1;
    next();
    s->a = expr();
    endOfStatement();
    s->blocks.push_back(block({u"wend"}));
    expectWord(u"wend", 1018);
    endOfStatement();
    return s;
  }

  // cases[i] goes with blocks[i]. An item is a value, a range with b set ("1 To 5"), or a relation
  // with is set ("Is > 10"), and one Case may mix them with commas.
  std::unique_ptr<Stmt> selectStmt() {
    auto s = make(St::Select);
    next();
    expectWord(u"case", 1021);
    s->a = expr();
    endOfStatement();
    skipEnds();
    while (isWord(u"case")) {
      next();
      std::vector<CaseItem> items;
      if (isWord(u"else")) {
        next();
      } else {
        for (;;) {
          CaseItem it;
          if (isWord(u"is")) {
            next();
            it.is = opAt(kRelations);
            if (it.is == Op::None) fail(1002);
            next();
            it.a = expr();
          } else {
            it.a = expr();
            if (isWord(u"to")) {
              next();
              it.b = expr();
            }
          }
          items.push_back(std::move(it));
          if (!isOp(u",")) break;
          next();
        }
        if (items.empty()) fail(1023);
      }
      // An empty item list stands for Case Else. Reading stops after it, so another Case behind it
      // fails at the End check with 1014.
      bool isElse = items.empty();
      s->cases.push_back(std::move(items));
      s->blocks.push_back(block({u"case", u"end"}));
      if (isElse) break;
    }
    endBlock(u"select", 1022);
    return s;
  }

  std::unique_ptr<Stmt> withStmt() {
    auto s = make(St::With);
    next();
    s->a = expr();
    endOfStatement();
    s->blocks.push_back(block({u"end"}));
    endBlock(u"with", 1029);
    return s;
  }

  std::unique_ptr<Stmt> exitStmt() {
    auto s = make(St::Exit);
    next();
    // Exit Function and Exit Sub share code 3.
    if (isWord(u"do")) s->sub = 1;
    else if (isWord(u"for")) s->sub = 2;
    else if (isWord(u"function") || isWord(u"sub") || isWord(u"property")) s->sub = 3;
    else fail(1053);
    next();
    endOfStatement();
    return s;
  }

  std::unique_ptr<Stmt> onError() {
    auto s = make(St::OnError);
    next();
    expectWord(u"error", 1002);
    if (isWord(u"resume")) {
      next();
      expectWord(u"next", 1002);
      s->sub = 1;
    } else if (isWord(u"goto")) {
      next();
      // Only the literal 0 is taken after GoTo; labels and other numbers are a syntax error. The
      // result has sub 0, against 1 for Resume Next.
      if (!at(Tok::Number) || cur().value.n.i != 0 || !cur().value.isInteger()) fail(1002);
      next();
      s->sub = 0;
    } else {
      fail(1002);
    }
    endOfStatement();
    return s;
  }

  ExprPtr nameExpr() {
    auto e = std::make_unique<Expr>();
    e->kind = Ex::Name;
    e->line = cur().line;
    e->column = cur().column;
    e->name = identifier();
    e->lower = lowerAscii(e->name);
    return e;
  }

  // Arguments: expressions separated by commas, any of them left out.
  std::vector<ExprPtr> argList(bool closing) {
    // With closing set the list ends at ")", which is left for the caller; otherwise it ends with
    // the statement. "f()" gives no arguments, but "f(,)" gives two that are left out.
    std::vector<ExprPtr> args;
    if (closing && isOp(u")")) return args;
    for (;;) {
      if (isOp(u",") || (closing && isOp(u")")) || (!closing && atEnd())) {
        auto miss = std::make_unique<Expr>();
        miss->kind = Ex::Const;
        // The COM mark for an omitted argument. It keeps the later arguments in their places.
        miss->value = Value::error(com::DISP_E_PARAMNOTFOUND);
        miss->line = cur().line;
        miss->column = cur().column;
        args.push_back(std::move(miss));
      } else {
        args.push_back(expr());
      }
      if (!isOp(u",")) break;
      next();
    }
    return args;
  }

  // name, name(args), chains of .member(args); at a statement start a "("
  // after a blank begins the arguments instead.
  ExprPtr chain(bool statementStart) {
    ExprPtr e;
    if (isOp(u".")) {
      // A leading dot makes a member without a base, as used inside With.
      e = std::make_unique<Expr>();
      e->kind = Ex::Member;
      e->line = cur().line;
      e->column = cur().column;
      next();
      // Any word will do after a dot, reserved or not, so "x.Next" or "x.End" is a valid member.
      if (!at(Tok::Word)) fail(1010);
      e->name = cur().text;
      e->lower = cur().lower;
      next();
    } else {
      e = nameExpr();
    }
    for (;;) {
      if (isOp(u"(")) {
        // "f (a), b" is a call with two arguments, so the chain stops before the blank and
        // statement() reads the list. In "f(a)" the bracket belongs to the name.
        if (statementStart && cur().spaceBefore && !e->hasArgs) return e;
        if (e->hasArgs) {
          // f(a)(b): the value of the first call indexed again.
          auto outer = std::make_unique<Expr>();
          outer->kind = Ex::Member;
          outer->line = cur().line;
          outer->column = cur().column;
          outer->depth = e->depth + 1;
          if (outer->depth > kMaxExprDepth) fail(28);
          outer->base = std::move(e);
          e = std::move(outer);  // empty name: the default member
        }
        next();
        e->args = argList(true);
        e->hasArgs = true;
        expectOp(u")", 1006);
        for (auto& a : e->args) e->depth = std::max(e->depth, a->depth + 1);
        continue;
      }
      // A blank before the dot ends the chain: in "f .x" the argument is a With member, while
      // "f.x" is a member of f.
      if (isOp(u".") && !cur().spaceBefore) {
        next();
        if (!at(Tok::Word)) fail(1010);
        auto m = std::make_unique<Expr>();
        m->kind = Ex::Member;
        m->line = cur().line;
        m->column = cur().column;
        m->name = cur().text;
        m->lower = cur().lower;
        m->depth = e->depth + 1;
        m->base = std::move(e);
        e = std::move(m);
        next();
        if (e->depth > kMaxExprDepth) fail(28);
        continue;
      }
      return e;
    }
  }

  // Takes the position of the left operand. Depth is checked here because a long "a + b + c" is
  // read in a loop, which never trips the nesting limit yet makes the tree one level deeper with
  // each operator.
  ExprPtr binary(Op op, ExprPtr l, ExprPtr r) {
    auto e = std::make_unique<Expr>();
    e->kind = Ex::Binary;
    e->op = op;
    e->line = l->line;
    e->column = l->column;
    e->depth = std::max(l->depth, r->depth) + 1;
    if (e->depth > kMaxExprDepth) fail(28);
    e->base = std::move(l);
    e->right = std::move(r);
    return e;
  }
  ExprPtr unary(Op op, ExprPtr x, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = Ex::Unary;
    e->op = op;
    e->line = at.line;
    e->column = at.column;
    e->depth = x->depth + 1;
    if (e->depth > kMaxExprDepth) fail(28);
    e->base = std::move(x);
    return e;
  }

  // The operator of `ops` at the current token, or Op::None.
  Op opAt(std::span<const OpToken> ops) const {
    for (const OpToken& o : ops)
      if (o.word ? isWord(o.text) : isOp(o.text)) return o.op;
    return Op::None;
  }
  // One precedence level: operands read by `operand`, joined from the left.
  ExprPtr leftAssoc(ExprPtr (Parser::*operand)(), std::span<const OpToken> ops) {
    // A loop instead of recursion makes equal operators group from the left: "9 - 3 - 2" becomes
    // (9 - 3) - 2, which is 4.
    ExprPtr l = (this->*operand)();
    for (;;) {
      Op op = opAt(ops);
      if (op == Op::None) return l;
      next();
      l = binary(op, std::move(l), (this->*operand)());
    }
  }
  // A leading + or - and what `operand` reads after it; with neither, what `otherwise` reads.
  ExprPtr signedOperand(ExprPtr (Parser::*operand)(), ExprPtr (Parser::*otherwise)()) {
    if (!isOp(u"-") && !isOp(u"+")) return (this->*otherwise)();
    Nest n(*this);
    Token t = cur();
    bool minus = isOp(u"-");
    next();
    ExprPtr x = (this->*operand)();
    // A plus sign leaves no node behind; only minus wraps the operand.
    return minus ? unary(Op::Neg, std::move(x), t) : std::move(x);
  }

  ExprPtr expr() {
    Nest n(*this);
    return imp();
  }
  // From here down to pow() each level names the next tighter one as its operand reader, so this
  // order is the precedence table. "7 Mod 2 * 3" is 7 Mod 6, as mul() lies below modE().
  ExprPtr imp() { return leftAssoc(&Parser::eqv, kImp); }
  ExprPtr eqv() { return leftAssoc(&Parser::xorE, kEqv); }
  ExprPtr xorE() { return leftAssoc(&Parser::orE, kXor); }
  ExprPtr orE() { return leftAssoc(&Parser::andE, kOr); }
  ExprPtr andE() { return leftAssoc(&Parser::notE, kAnd); }
  ExprPtr notE() {
    if (isWord(u"not")) {
      // Repeated Not calls this method directly and not through expr(), so it must count its own
      // nesting. Being above compare(), "Not a = b" means Not (a = b).
      Nest n(*this);
      Token t = cur();
      next();
      return unary(Op::Not, notE(), t);
    }
    return compare();
  }
  ExprPtr compare() { return leftAssoc(&Parser::concat, kCompare); }
  ExprPtr concat() { return leftAssoc(&Parser::additive, kConcat); }
  ExprPtr additive() { return leftAssoc(&Parser::modE, kAdditive); }
  ExprPtr modE() { return leftAssoc(&Parser::intDiv, kMod); }
  ExprPtr intDiv() { return leftAssoc(&Parser::mul, kIntDiv); }
  ExprPtr mul() { return leftAssoc(&Parser::neg, kMul); }
  // Minus binds looser than the power: "-2 ^ 2" reads 2 ^ 2 first and gives -4.
  ExprPtr neg() { return signedOperand(&Parser::neg, &Parser::pow); }
  ExprPtr pow() {
    ExprPtr l = primary();
    // Powers group from the left too, so "2 ^ 3 ^ 2" is 8 ^ 2, or 64.
    while (isOp(u"^")) {
      next();
      // The exponent may carry its own sign: 2 ^ -1.
      l = binary(Op::Pow, std::move(l), signedOperand(&Parser::primary, &Parser::primary));
    }
    return l;
  }
  ExprPtr primary() {
    const Token& t = cur();
    auto e = std::make_unique<Expr>();
    e->line = t.line;
    e->column = t.column;
    switch (t.kind) {
      case Tok::Number:
      case Tok::String:
      case Tok::Date:
        e->kind = Ex::Const;
        e->value = t.value;
        next();
        return e;
      case Tok::Op:
        if (t.text == u"(") {
          next();
          ExprPtr in = expr();
          expectOp(u")", 1006);
          // Brackets add no node, only a mark on the inner expression, so "(x)" can still be told
          // from "x" afterwards.
          in->paren = true;
          return in;
        }
        if (t.text == u".") return chain(false);
        fail(1023);
      case Tok::Word: {
        const std::u16string& w = t.lower;
        if (w == u"true" || w == u"false") {
          e->value = Value::boolean(w == u"true");
          next();
          return e;
        }
        if (w == u"null") {
          e->value = Value::null();
          next();
          return e;
        }
        if (w == u"empty") {
          next();
          return e;
        }
        if (w == u"nothing") {
          e->kind = Ex::Nothing;
          next();
          return e;
        }
        if (w == u"new") fail(1050);
        if (reserved(w)) fail(1023);
        return chain(false);
      }
      default: fail(1023);
    }
  }

  const std::vector<Token>& t_;
  size_t p_ = 0;
  int32_t nest_ = 0;
  int32_t inlineIf_ = 0;  // inside the Then part of a single-line If
};

}  // namespace

// On failure the unit may already hold the procedures and statements read before the error, so
// callers should use it only when this returns true.
bool ParseUnit(const std::vector<Token>& tokens, Unit& unit, Error& error) {
  try {
    Parser p(tokens);
    p.unit(unit);
    return true;
  } catch (const Fail& f) {
    error = f.e;
    return false;
  }
}

// The result is assigned only after the whole text has been read, so out keeps its former value on
// failure.
bool ParseExpression(const std::vector<Token>& tokens, ExprPtr& out, Error& error) {
  try {
    Parser p(tokens);
    out = p.lone();
    return true;
  } catch (const Fail& f) {
    error = f.e;
    return false;
  }
}

}  // namespace script::vbs
