#pragma once
// Fixture databases for database tests, made with the client library in a
// temporary folder; the process's embedded engine keeps its locks in a
// temporary folder of its own.
#include <string>
#include <vector>

namespace dbfx {

// Sets FIREBIRD_LOCK to a private temporary folder of this process, once,
// before any attach. Returns it.
const std::string& UseTestLockFolder();

// A temporary folder removed with everything in it at destruction.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates the database file `path` (default character set WIN1251) and runs
// each statement in its own committed transaction. Statements are 8-bit text
// sent as they stand. Throws std::runtime_error with the library's message.
void CreateDatabase(const std::string& path, const std::vector<std::string>& statements,
                    const std::string& charset = "WIN1251");

// Inserts one row "INSERT INTO <table> (<idColumn>, <blobColumn>) VALUES (id, ?)"
// with the bytes as the BLOB value.
void InsertBlob(const std::string& path, const std::string& table, const std::string& idColumn, int id,
                const std::string& blobColumn, const std::string& bytes);

}  // namespace dbfx
