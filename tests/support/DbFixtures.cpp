/*
 * Creates throwaway Firebird databases for tests through the client C API. Both database functions
 * first call UseTestLockFolder, so the lock folder is set in the environment before the client is
 * used. They then attach, work in explicit transactions, commit and detach, and a failed call
 * becomes a std::runtime_error carrying the step and the server's messages.
 */
#include "tests/support/DbFixtures.h"

#include <ibase.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace dbfx {
namespace {

// fb_interpret writes one message per call and moves p forward, returning 0 at the end; p is a
// copy, so st itself stays put.
std::string statusText(const ISC_STATUS* st) {
  std::string out;
  const ISC_STATUS* p = st;
  char line[1024];
  while (fb_interpret(line, sizeof line, &p) > 0) out += std::string(line) + "; ";
  return out;
}

void check(ISC_STATUS* st, const std::string& what) {
  // A status vector holds an error when it starts with 1 and a nonzero code follows; otherwise
  // this returns quietly.
  if (st[0] == 1 && st[1] != 0) throw std::runtime_error(what + ": " + statusText(st));
}

// The pattern must end in XXXXXX, which mkdtemp replaces in place, hence the writable,
// zero-terminated copy.
std::string makeTemp(const char* pattern) {
  std::string base = std::filesystem::temp_directory_path().string() + "/" + pattern;
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return buf.data();
}

std::string dpb() {
  std::string b;
  b += static_cast<char>(isc_dpb_version1);
  b += static_cast<char>(isc_dpb_user_name);
  // Length of the user name that follows; it must change along with the name.
  b += static_cast<char>(6);
  b += "SYSDBA";
  return b;
}

}  // namespace

const std::string& UseTestLockFolder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    folder = makeTemp("vt-fblock-XXXXXX");  // mkdtemp makes it 0700
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    // Registered after folder is constructed, so the handler runs before that string is destroyed.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
  });
  return folder;
}

TempFolder::TempFolder() : path_(makeTemp("vt-db-XXXXXX")) {}

TempFolder::~TempFolder() {
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void CreateDatabase(const std::string& path, const std::vector<std::string>& statements, const std::string& charset) {
  UseTestLockFolder();
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  std::string create = "CREATE DATABASE '" + path + "' USER 'SYSDBA' DEFAULT CHARACTER SET " + charset;
  if (isc_dsql_execute_immediate(st, &db, &tr, 0, create.c_str(), SQL_DIALECT_V6, nullptr)) check(st, "create");
  for (const std::string& s : statements) {
    // One transaction per statement, so a table is committed before a later statement uses it.
    if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr)) check(st, "start");
    if (isc_dsql_execute_immediate(st, &db, &tr, static_cast<unsigned short>(s.size()), s.c_str(), SQL_DIALECT_V6,
                                   nullptr)) {
      // Cleanup gets its own status array, keeping the original error in st for the check below.
      ISC_STATUS_ARRAY st2{};
      isc_rollback_transaction(st2, &tr);
      isc_detach_database(st2, &db);
      check(st, s);
    }
    if (isc_commit_transaction(st, &tr)) check(st, "commit");
  }
  if (isc_detach_database(st, &db)) check(st, "detach");
}

void InsertBlob(const std::string& path, const std::string& table, const std::string& idColumn, int id,
                const std::string& blobColumn, const std::string& bytes) {
  UseTestLockFolder();
  ISC_STATUS_ARRAY st{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  std::string b = dpb();
  if (isc_attach_database(st, 0, path.c_str(), &db, static_cast<short>(b.size()), b.data())) check(st, "attach");
  if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr)) check(st, "start");
  isc_blob_handle blob = 0;
  ISC_QUAD blobId{};
  if (isc_create_blob2(st, &db, &tr, &blob, &blobId, 0, nullptr)) check(st, "create blob");
  // A segment length is an unsigned short, so large data is split: 70000 bytes go as 32768, 32768
  // and 4464. Empty input writes no segment and leaves an empty blob.
  for (size_t at = 0; at < bytes.size(); at += 32768) {
    size_t n = std::min<size_t>(32768, bytes.size() - at);
    if (isc_put_segment(st, &blob, static_cast<unsigned short>(n), bytes.data() + at)) check(st, "put segment");
  }
  if (isc_close_blob(st, &blob)) check(st, "close blob");

  XSQLDA* in = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
  in->version = SQLDA_VERSION1;
  in->sqln = 1;
  in->sqld = 1;
  short ind = 0;
  // The added 1 marks the parameter as nullable, so the indicator is read; its 0 means not null.
  in->sqlvar[0].sqltype = SQL_BLOB + 1;
  in->sqlvar[0].sqllen = sizeof(ISC_QUAD);
  in->sqlvar[0].sqldata = reinterpret_cast<char*>(&blobId);
  in->sqlvar[0].sqlind = &ind;
  std::string sql = "INSERT INTO " + table + " (" + idColumn + ", " + blobColumn + ") VALUES (" + std::to_string(id) +
                    ", ?)";
  ISC_STATUS r = isc_dsql_execute_immediate(st, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, in);
  // Freed before the check, which may throw.
  std::free(in);
  if (r) check(st, sql);
  if (isc_commit_transaction(st, &tr)) check(st, "commit");
  if (isc_detach_database(st, &db)) check(st, "detach");
}

}  // namespace dbfx
