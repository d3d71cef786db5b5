#pragma once
// Failures of the database layer. The message is 8-bit text of the code page,
// as the object model hands exception messages to scripts.
#include <stdexcept>
#include <string>

namespace db {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, long code = 0) : std::runtime_error(message), code_(code) {}
  // The client library's error code, 0 for errors of this layer.
  long code() const { return code_; }

 private:
  long code_;
};

}  // namespace db
