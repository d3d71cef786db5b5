#pragma once
// One statement on a connection with its result kept in a row cache: rows are
// fetched as they are asked for and kept, so moving back and forth and
// counting never go to the database twice.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class Database;

struct Field {
  std::u16string name;  // the alias the result gives it
  int type = 0;         // the client library's SQL type, without the null flag
  int subType = 0;      // BLOB sub-type; 1 is text
  int scale = 0;        // decimal scale of exact numerics (<= 0)
  int charset = 0;      // of text and text BLOBs
  int length = 0;       // bytes of the value in the row
  size_t offset = 0;    // of the value in a cached row
  size_t nullAt = 0;    // of the null flag in a cached row

  bool isBlob() const;
  // A BLOB that is not text: its bytes go to the blob store.
  bool isBinaryBlob() const;
};

class Query {
 public:
  explicit Query(Database& db);
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query();

  // Closes, then prepares and runs `sql` in the connection's transaction
  // (started when none is active). A select is open with its first row
  // fetched; another statement runs and is open with no rows. Throws
  // db::Error, leaving the query closed.
  void Open(std::u16string_view sql);
  void Close() noexcept;
  bool IsOpen() const { return open_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const Field& FieldAt(int index) const { return fields_.at(static_cast<size_t>(index)); }
  // Case-insensitive (ASCII and Cyrillic); -1 when the result has no such field.
  int FieldIndex(std::u16string_view name) const;

  // Every row of the result (fetches the rest); 0 when closed.
  int RecordCount();
  // The current row from 1; 0 when closed or empty.
  int RecNo() const { return open_ ? current_ : 0; }
  // Moves to row n, clamped to 1 .. the count (fetching as needed). Throws
  // when the query is not open.
  void SetRecNo(int n);

  // The current row's value of a field, empty for a null value or no row.
  bool IsNull(int field) const;
  std::u16string Text(int field);
  // All bytes of a BLOB value (binary or text, as stored).
  std::string BlobBytes(int field);

  // Bound on the bytes one BLOB read may bring into memory; a larger value
  // fails the read.
  static constexpr size_t kMaxBlobBytes = size_t(256) << 20;
  void SetBlobLimit(size_t bytes) { blobLimit_ = bytes; }

 private:
  struct Impl;
  bool fetchOne();
  void fetchTo(size_t rows);
  const std::string* row() const;

  Database& db_;
  std::unique_ptr<Impl> impl_;
  std::vector<Field> fields_;
  std::vector<std::string> rows_;
  bool open_ = false;
  bool cursor_ = false;  // rows remain to be fetched
  int current_ = 0;
  size_t blobLimit_ = kMaxBlobBytes;
};

// Text of one value as the viewer shows it: numbers with the decimal
// separator in force, dates as dd.mm.yyyy, times as hh:mm:ss, booleans as
// True/False, CHAR without its padding.
std::u16string FormatValue(const Field& f, const char* data);

}  // namespace db
