#pragma once
// One connection to a Firebird database with its one transaction. A name
// without a host opens the file through the embedded engine, in this process
// alone; "host:path" connects to a server.
#include <cstdint>
#include <string>
#include <vector>

namespace db {

class Query;

// A name the connect refuses before the client library sees it: a drive
// letter or backslashes of a Windows path, which on this system would name a
// remote host or a file in the working folder. The reason, or "" for a name
// that may go on.
std::string RefusedName(const std::string& utf8Name);

class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Disconnects first when connected. Throws db::Error with a message fit for
  // a user: an unknown parameter, a refused name, a file open in another
  // program, the client library's own text for the rest.
  void Connect(const std::u16string& name, const std::string& params);
  // Commits the open transaction (rolls back when the commit fails), closes
  // the queries and detaches. Never throws.
  void Disconnect() noexcept;
  bool Connected() const { return handle_ != 0; }

  bool InTransaction() const { return transaction_ != 0; }
  void StartTransaction();
  void Commit();
  void Rollback() noexcept;

  // The connection's character set: statements go out in it.
  int Charset() const { return charset_; }

  // For queries on this connection.
  uint32_t* handlePtr() { return &handle_; }
  uint32_t* transactionPtr() { return &transaction_; }
  void attach(Query* q);
  void detach(Query* q);

 private:
  uint32_t handle_ = 0;       // isc_db_handle
  uint32_t transaction_ = 0;  // isc_tr_handle
  int charset_ = 0;
  std::vector<Query*> queries_;
};

}  // namespace db
