#pragma once
// The client library's status vector as our errors.
#include <ibase.h>

#include <string>

namespace db {

// The library's message lines joined with "; ", 8-bit text of the code page.
std::string StatusText(const ISC_STATUS* status);
// Throws db::Error with `what` and the status text when the status holds an error.
void Check(const ISC_STATUS* status, const char* what);
// Whether the status vector carries `code` anywhere.
bool HasCode(const ISC_STATUS* status, ISC_STATUS code);

}  // namespace db
