#pragma once
// Tokens of VBScript source: words (keywords are words the parser knows),
// numbers, texts, dates, operators, and statement ends (line ends and ':').
// Line continuation (" _" at a line's end) and comments (' and Rem) go here.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/vbs/Value.h"

namespace script::vbs {

enum class Tok : uint8_t { End, Newline, Colon, Word, Number, String, Date, Op };

struct Token {
  Tok kind = Tok::End;
  std::u16string text;   // as written (words, texts without quotes, operators)
  std::u16string lower;  // words: ASCII lower case
  Value value;           // numbers, texts, dates
  int32_t line = 1;
  int32_t column = 1;
  bool spaceBefore = false;
};

// Fills tokens or the error (number, line, column). The text is UTF-16.
bool Lex(const std::u16string& src, std::vector<Token>& tokens, Error& error);

std::u16string lowerAscii(std::u16string_view s);

}  // namespace script::vbs
