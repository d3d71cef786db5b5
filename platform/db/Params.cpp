/*
 * Turns the connection parameter text into the byte block for the attach: a version byte, then a
 * tag, a length and a value for each parameter. BuildParams splits and trims the lines, finds each
 * name in a fixed table and lets the kind stored there decide how the value is encoded. A line it
 * cannot accept throws, so the caller never receives a partly built block. The character set and
 * the presence of a timeout are returned beside the block, because Database::Connect acts on both.
 */
#include "platform/db/Params.h"

#include <ibase.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/db/Charset.h"
#include "platform/db/Error.h"

namespace db {
namespace {

enum class Kind { Text, Number, Flag };

// The name must be lower case and without the prefix, since find lowers and strips its input
// before comparing.
struct Known {
  const char* name;
  uint8_t tag;
  Kind kind;
};

// The parameters a viewer connection may carry. Database-changing ones
// (page size, shadows, shutdown) are not connection settings and stay out.
constexpr Known kKnown[] = {
    {"user_name", isc_dpb_user_name, Kind::Text},
    {"password", isc_dpb_password, Kind::Text},
    {"lc_ctype", isc_dpb_lc_ctype, Kind::Text},
    {"sql_role_name", isc_dpb_sql_role_name, Kind::Text},
    {"lc_messages", isc_dpb_lc_messages, Kind::Text},
    {"connect_timeout", isc_dpb_connect_timeout, Kind::Number},
    {"dummy_packet_interval", isc_dpb_dummy_packet_interval, Kind::Number},
    {"num_buffers", isc_dpb_num_buffers, Kind::Number},
    {"sql_dialect", isc_dpb_sql_dialect, Kind::Number},
    {"force_write", isc_dpb_force_write, Kind::Number},
    {"no_reserve", isc_dpb_no_reserve, Kind::Number},
    {"no_db_triggers", isc_dpb_no_db_triggers, Kind::Flag},
};

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lowering comes first so that the prefix is matched in any case: "ISC_DPB_User_Name" ends up as
// "user_name". Returns null for an unknown name.
const Known* find(std::string_view name) {
  std::string n = lower(name);
  if (n.rfind("isc_dpb_", 0) == 0) n.erase(0, 8);
  for (const Known& k : kKnown)
    if (n == k.name) return &k;
  return nullptr;
}

void addText(std::string& block, uint8_t tag, std::string_view value, std::string_view line) {
  // The length is stored in one byte, hence the bound of 255. The message stops at "=" so that a
  // password is not shown in it.
  if (value.size() > 255) throw Error("Connection parameter too long: " + std::string(line.substr(0, line.find('='))));
  block += static_cast<char>(tag);
  block += static_cast<char>(value.size());
  block.append(value);
}

void addNumber(std::string& block, uint8_t tag, std::string_view value, std::string_view line) {
  int64_t v = 0;
  bool neg = false;
  size_t i = 0;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) neg = value[i++] == '-';
  // Catches both an empty value and a lone sign.
  if (i == value.size()) throw Error("Connection parameter needs a number: " + std::string(line));
  for (; i < value.size(); ++i) {
    // Testing v before it grows keeps the sum far inside 64 bits, however many digits follow.
    if (!std::isdigit(static_cast<unsigned char>(value[i])) || v > std::numeric_limits<int32_t>::max())
      throw Error("Connection parameter needs a number: " + std::string(line));
    v = v * 10 + (value[i] - '0');
  }
  if (neg) v = -v;
  // Tested after the sign is applied, so -2147483648 passes and 2147483648 fails.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw Error("Connection parameter needs a number: " + std::string(line));
  uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
  block += static_cast<char>(tag);
  block += static_cast<char>(4);
  // Lowest byte first: 10 is written as 0A 00 00 00.
  for (int k = 0; k < 4; ++k) block += static_cast<char>((u >> (8 * k)) & 0xFF);
}

}  // namespace

ConnectParams BuildParams(const std::string& lines) {
  ConnectParams p;
  p.block += static_cast<char>(isc_dpb_version1);
  size_t at = 0;
  while (at <= lines.size()) {
    // A "\r\n" pair yields an extra empty line between its two characters, which is skipped below.
    size_t end = lines.find_first_of("\r\n", at);
    if (end == std::string::npos) end = lines.size();
    std::string_view line = trim(std::string_view(lines).substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    size_t eq = line.find('=');
    // Only the first "=" splits, so "password=a=b" keeps "a=b" as its value. Without one, eq is
    // npos and the whole line is the name.
    std::string_view name = trim(line.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(line.substr(eq + 1));
    const Known* k = find(name);
    if (!k) throw Error("Unknown connection parameter: " + std::string(name));
    switch (k->kind) {
      case Kind::Text:
        addText(p.block, k->tag, value, line);
        break;
      case Kind::Number:
        addNumber(p.block, k->tag, value, line);
        break;
      case Kind::Flag:
        p.block += static_cast<char>(k->tag);
        p.block += static_cast<char>(1);
        p.block += static_cast<char>(1);
        break;
    }
    if (k->tag == isc_dpb_lc_ctype) {
      int cs = CharsetOfName(value);
      // Text of other sets is not decoded here: refuse rather than garble it.
      if (cs < 0) throw Error("Character set not supported: " + std::string(value));
      p.charset = cs;
    }
    // Without this flag Database::Connect appends its own default timeout.
    if (k->tag == isc_dpb_connect_timeout) p.hasTimeout = true;
  }
  return p;
}

}  // namespace db
