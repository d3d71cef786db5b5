#pragma once
// The connection parameters of a database object: one "name=value" per line,
// built into the client library's parameter block. Names are those of the
// client library without its prefix (user_name, password, lc_ctype,
// sql_role_name, ...), case-insensitive, an "isc_dpb_" prefix allowed. A name
// this layer does not know fails the whole connect, so a misspelt parameter
// never goes unnoticed.
#include <string>

namespace db {

struct ConnectParams {
  std::string block;        // the parameter block, ready for the attach
  int charset = 0;          // the connection's character set (lc_ctype), NONE by default
  bool hasTimeout = false;  // connect_timeout was given
};

// Blank lines are skipped; blanks around names and values are trimmed; a line
// without "=" is a name with an empty value. Throws db::Error naming the
// offending line.
ConnectParams BuildParams(const std::string& lines);

}  // namespace db
