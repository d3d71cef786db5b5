#pragma once
// Text of the database by character set: column values arrive in the
// column's character set (or the connection's, when it names one), and
// statements go out in the connection's.
#include <cstdint>
#include <string>
#include <string_view>

namespace db {

// Character set numbers of the client library.
enum Charset : int {
  kCsNone = 0,
  kCsOctets = 1,
  kCsAscii = 2,
  kCsUnicodeFss = 3,
  kCsUtf8 = 4,
  kCsWin1251 = 52,
};

// The number of a connection character set name ("WIN1251", "utf8"), -1 when
// this layer does not know it.
int CharsetOfName(std::string_view name);

// Bytes of a value in `charset` as UTF-16: UTF8 and UNICODE_FSS as UTF-8,
// every other set (NONE, WIN1251, ASCII, OCTETS) as Windows-1251.
std::u16string DecodeText(std::string_view bytes, int charset);
// UTF-16 as bytes for a connection in `charset`.
std::string EncodeText(std::u16string_view text, int charset);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace db
