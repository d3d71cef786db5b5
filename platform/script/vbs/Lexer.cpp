/*
 * Turns script text into a flat list of tokens in one left-to-right pass, stopping at the first
 * error. Lex empties the list and runs a one-shot Lexer, whose loop picks a branch by the
 * character at i_, moves i_ past the lexeme and pushes a token stamped with its starting position.
 * Helpers for numbers and strings fill the token themselves and return false once the error is
 * set. Success ends the list with an End token; failure leaves the tokens gathered so far without
 * one.
 */
#include "platform/script/vbs/Lexer.h"

#include <cmath>

#include "platform/base/AsciiCase.h"

namespace script::vbs {

std::u16string lowerAscii(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r)
    c = AsciiLower(c);
  return r;
}

namespace {

constexpr size_t kMaxWord = 255;
constexpr size_t kMaxTokens = 1u << 20;

// Latin letters plus the block U+0400 to U+04FF; a name with letters from elsewhere has to be
// written in brackets.
bool isLetter(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x400 && c <= 0x4FF);
}
bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

class Lexer {
 public:
  Lexer(const std::u16string& s, std::vector<Token>& out, Error& err) : s_(s), out_(out), err_(err) {}

  bool run() {
    out_.reserve(s_.size() / 4 + 16);
    // Carries over to the next token whether blanks or a joined line came before it, which the Rem
    // test relies on.
    bool space = false;
    while (i_ < s_.size()) {
      if (out_.size() > kMaxTokens) return fail(1001);
      char16_t c = s_[i_];
      if (isBlank(c)) {
        ++i_;
        space = true;
        continue;
      }
      Token t;
      t.line = line_;
      // Columns count UTF-16 units from 1. The position is taken before i_ moves, so failAt can
      // point at the start of a bad token.
      t.column = static_cast<int32_t>(i_ - lineStart_) + 1;
      t.spaceBefore = space;
      space = false;
      if (c == '\r' || c == '\n') {
        // CR LF makes one Newline token, not two. newLine() has to follow the last increment
        // because it takes i_ as the start of the next line.
        if (c == '\r' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') ++i_;
        ++i_;
        newLine();
        t.kind = Tok::Newline;
        push(std::move(t));
        continue;
      }
      if (c == '\'') {
        skipComment();
        continue;
      }
      if (c == ':') {
        ++i_;
        t.kind = Tok::Colon;
        push(std::move(t));
        continue;
      }
      // Tried before names, since an underscore may also start one: "_" at the line end joins
      // lines, while "_a" falls through to the word branch.
      if (c == '_' && continuation()) {
        space = true;
        continue;
      }
      if (isLetter(c) || (c == '_' && i_ + 1 < s_.size() && isLetter(s_[i_ + 1]))) {
        size_t b = i_;
        while (i_ < s_.size() && (isLetter(s_[i_]) || isDigit(s_[i_]) || s_[i_] == '_')) ++i_;
        if (i_ - b > kMaxWord) return failAt(1030, t);
        t.kind = Tok::Word;
        t.text = s_.substr(b, i_ - b);
        t.lower = lowerAscii(t.text);
        // A member written as x.Rem stays a word; with a blank after the dot, rem starts a
        // comment. The whole word is read first, so "remark" is never cut.
        bool afterDot = !out_.empty() && out_.back().kind == Tok::Op && out_.back().text == u"." && !t.spaceBefore;
        if (t.lower == u"rem" && !afterDot) {
          skipComment();
          continue;
        }
        push(std::move(t));
        continue;
      }
      // The brackets are dropped and the result is an ordinary Word, so [rem] names something
      // instead of starting a comment. The closing bracket must be on the same line.
      if (c == '[') {  // [name with blanks]
        size_t e = s_.find(']', i_);
        size_t nl = s_.find_first_of(u"\r\n", i_);
        if (e == std::u16string::npos || (nl != std::u16string::npos && nl < e)) return failAt(1010, t);
        t.kind = Tok::Word;
        t.text = s_.substr(i_ + 1, e - i_ - 1);
        t.lower = lowerAscii(t.text);
        i_ = e + 1;
        push(std::move(t));
        continue;
      }
      // In "x = .5" the dot starts a number, but in "x.5" it directly follows an operand and
      // becomes a separate operator.
      if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]) && !afterOperand())) {
        if (!number(t)) return false;
        push(std::move(t));
        continue;
      }
      // A hex digit must follow the prefix, otherwise & stays an operator: "a &hwnd" gives a, &
      // and hwnd.
      if (c == '&' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'h' || s_[i_ + 1] == 'H' || s_[i_ + 1] == 'o' || s_[i_ + 1] == 'O') &&
          i_ + 2 < s_.size() && std::u16string_view(u"0123456789abcdefABCDEF").find(s_[i_ + 2]) != std::u16string_view::npos) {
        if (!radix(t)) return false;
        push(std::move(t));
        continue;
      }
      if (c == '"') {
        if (!string(t)) return false;
        push(std::move(t));
        continue;
      }
      if (c == '#') {
        size_t e = s_.find('#', i_ + 1);
        size_t nl = s_.find_first_of(u"\r\n", i_);
        double d = 0;
        if (e == std::u16string::npos || (nl != std::u16string::npos && nl < e) || !parseDate(s_.substr(i_ + 1, e - i_ - 1), d))
          return failAt(1032, t);
        t.kind = Tok::Date;
        t.value = Value::date(d);
        i_ = e + 1;
        push(std::move(t));
        continue;
      }
      // Pairs are tried before single characters, or "<=" would split into two tokens. Reversed
      // spellings are normalized, so later code meets only "<>", "<=" and ">=".
      static const char16_t* two[] = {u"<>", u"<=", u">=", u"=<", u"=>", u"><"};
      for (const char16_t* op : two) {
        if (s_.compare(i_, 2, op) == 0) {
          t.kind = Tok::Op;
          t.text = op;
          if (t.text == u"=<") t.text = u"<=";
          if (t.text == u"=>") t.text = u">=";
          if (t.text == u"><") t.text = u"<>";
          i_ += 2;
          break;
        }
      }
      if (t.kind == Tok::Op) {
        push(std::move(t));
        continue;
      }
      if (std::u16string_view(u"()=<>+-*/\\^&,.").find(c) != std::u16string_view::npos) {
        t.kind = Tok::Op;
        t.text = std::u16string(1, c);
        ++i_;
        push(std::move(t));
        continue;
      }
      return failAt(1032, t);
    }
    // End sits just past the last character. No Newline is added when the last line lacks a break.
    Token end;
    end.kind = Tok::End;
    end.line = line_;
    end.column = static_cast<int32_t>(i_ - lineStart_) + 1;
    out_.push_back(std::move(end));
    return true;
  }

 private:
  void push(Token t) { out_.push_back(std::move(t)); }
  void newLine() {
    ++line_;
    lineStart_ = i_;
  }
  bool afterOperand() const {
    if (out_.empty() || i_ == 0 || isBlank(s_[i_ - 1])) return false;
    const Token& p = out_.back();
    return p.kind == Tok::Word || (p.kind == Tok::Op && p.text == u")");
  }
  void skipComment() {
    while (i_ < s_.size() && s_[i_] != '\r' && s_[i_] != '\n') ++i_;
  }
  // "_" followed by blanks up to the line end joins the next line.
  bool continuation() {
    // Scans with j so that i_ stays put on failure and the caller can try other branches. The end
    // of the text counts as a line end too.
    size_t j = i_ + 1;
    while (j < s_.size() && isBlank(s_[j])) ++j;
    if (j < s_.size() && s_[j] != '\r' && s_[j] != '\n') return false;
    if (j < s_.size() && s_[j] == '\r' && j + 1 < s_.size() && s_[j + 1] == '\n') ++j;
    i_ = j < s_.size() ? j + 1 : j;
    newLine();
    return true;
  }
  bool number(Token& t) {
    size_t b = i_;
    while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
    bool real = false;
    if (i_ < s_.size() && s_[i_] == '.') {
      real = true;
      ++i_;
      while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      // The exponent is taken only if a digit follows the optional sign; "2e" yields the number 2
      // and then the word e.
      size_t j = i_ + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      if (j < s_.size() && isDigit(s_[j])) {
        real = true;
        i_ = j;
        while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
      }
    }
    if (i_ - b > 400) return failAt(1031, t);
    std::u16string text = s_.substr(b, i_ - b);
    double d = 0;
    if (!parseNumber(text, d)) {
      // A run of digits that parseNumber rejects becomes infinity, which the isfinite test below
      // turns into error 1031.
      if (!real) d = HUGE_VAL;
      else return failAt(1031, t);
    }
    // 32767 becomes i2, 32768 i4 and 2147483648 r8. A point or exponent forces r8, so 1.0 and 1e2
    // are reals. A minus sign is a separate token and plays no part here.
    t.kind = Tok::Number;
    t.text = text;
    // Whole literals are typed by size: 2-byte, then 4-byte integers.
    if (!real && d <= 32767) t.value = Value::i2(static_cast<int32_t>(d));
    else if (!real && d <= 2147483647.0) t.value = Value::i4(static_cast<int32_t>(d));
    else if (std::isfinite(d)) t.value = Value::r8(d);
    else return failAt(1031, t);
    return true;
  }
  bool radix(Token& t) {
    bool hex = s_[i_ + 1] == 'h' || s_[i_ + 1] == 'H';
    size_t b = i_;
    i_ += 2;
    uint64_t x = 0;
    int digits = 0;
    while (i_ < s_.size()) {
      char16_t c = s_[i_];
      int v = isDigit(c) ? c - '0' : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10 : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (v < 0 || (!hex && v > 7)) break;
      x = x * (hex ? 16 : 8) + static_cast<uint64_t>(v);
      // Checked after each digit, so x stays far below the 64-bit limit however long the literal
      // is.
      if (x > 0xFFFFFFFFull) return failAt(1031, t);
      ++digits;
      ++i_;
    }
    // An & touching the digits belongs to the literal, so a concatenation right after it needs a
    // blank in between.
    bool longSuffix = i_ < s_.size() && s_[i_] == '&';
    if (longSuffix) ++i_;
    t.kind = Tok::Number;
    t.text = s_.substr(b, i_ - b);
    // Values keep their bit pattern and may turn negative: &hFFFF is -1 as i2, &hFFFF& is 65535 as
    // i4, and &hFFFFFFFF is -1 as i4.
    if (!longSuffix && x <= 0xFFFF) t.value = Value::i2(static_cast<int16_t>(static_cast<uint16_t>(x)));
    else t.value = Value::i4(static_cast<int32_t>(static_cast<uint32_t>(x)));
    (void)digits;
    return true;
  }
  bool string(Token& t) {
    std::u16string v;
    ++i_;
    for (;;) {
      if (i_ >= s_.size() || s_[i_] == '\r' || s_[i_] == '\n') return failAt(1033, t);
      // A doubled quote stands for one quote inside the text: "a""b" gives a"b. A single one ends
      // the literal.
      if (s_[i_] == '"') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          v.push_back('"');
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      v.push_back(s_[i_++]);
    }
    t.kind = Tok::String;
    t.value = Value::str(v);
    return true;
  }
  // Reports the current scan position, for the token limit, where no token has been started;
  // failAt reports where the given token began.
  bool fail(int32_t n) {
    err_.number = n;
    err_.description = ascii(standardDescription(n));
    err_.line = line_;
    err_.column = static_cast<int32_t>(i_ - lineStart_) + 1;
    return false;
  }
  bool failAt(int32_t n, const Token& t) {
    err_.number = n;
    err_.description = ascii(standardDescription(n));
    err_.line = t.line;
    err_.column = t.column;
    return false;
  }

  // The source, list and error belong to the caller and must outlive the lexer.
  const std::u16string& s_;
  std::vector<Token>& out_;
  Error& err_;
  size_t i_ = 0;
  size_t lineStart_ = 0;
  int32_t line_ = 1;
};

}  // namespace

// The error is written only on failure, so callers must go by the return value.
bool Lex(const std::u16string& src, std::vector<Token>& tokens, Error& error) {
  tokens.clear();
  return Lexer(src, tokens, error).run();
}

}  // namespace script::vbs
