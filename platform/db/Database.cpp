#include "platform/db/Database.h"

#include <ibase.h>

#include <algorithm>
#include <type_traits>

#include "platform/db/Charset.h"
#include "platform/db/Embedded.h"
#include "platform/db/Error.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/Status.h"

namespace db {

static_assert(std::is_same_v<FB_API_HANDLE, uint32_t>, "handles are 32-bit numbers on this system");

namespace {

// Read committed, so a long-lived viewer connection sees what others commit;
// a lock held elsewhere is waited for a bounded time, never for ever.
constexpr char kTpb[] = {isc_tpb_version3, isc_tpb_write,        isc_tpb_read_committed, isc_tpb_rec_version,
                         isc_tpb_wait,     isc_tpb_lock_timeout, 4,                      10,
                         0,                0,                    0};

// When the parameters name none, a server that does not answer ends the
// connect after this many seconds.
constexpr int32_t kDefaultConnectTimeout = 15;

}  // namespace

std::string RefusedName(const std::string& name) {
  const char* windows = "Windows paths are not supported; give the database file as a path of this system";
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return windows;  // a drive letter would read as a host named by one letter
  if (name.rfind("\\\\", 0) == 0) return windows;
  size_t colon = name.find(':');
  bool remote = colon != std::string::npos && colon > 1;
  // A server may well be a Windows machine: its own paths go to it as given.
  if (!remote && name.find('\\') != std::string::npos) return windows;
  return {};
}

Database::~Database() { Disconnect(); }

void Database::attach(Query* q) { queries_.push_back(q); }
void Database::detach(Query* q) { queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end()); }

void Database::Connect(const std::u16string& name, const std::string& params) {
  Disconnect();
  std::string utf8 = Utf16ToUtf8(name);
  if (utf8.empty()) throw Error("No database name");
  if (std::string why = RefusedName(utf8); !why.empty()) throw Error(why);
  ConnectParams p = BuildParams(params);
  if (!p.hasTimeout) {
    p.block += static_cast<char>(isc_dpb_connect_timeout);
    p.block += static_cast<char>(4);
    for (int k = 0; k < 4; ++k) p.block += static_cast<char>((kDefaultConnectTimeout >> (8 * k)) & 0xFF);
  }
  // File names of this system are UTF-8.
  p.block += static_cast<char>(isc_dpb_utf8_filename);
  p.block += static_cast<char>(0);
  if (p.block.size() > 32767) throw Error("Connection parameters too long");
  PrepareLockFolder();

  ISC_STATUS_ARRAY st{};
  isc_db_handle h = 0;
  if (isc_attach_database(st, 0, utf8.c_str(), &h, static_cast<short>(p.block.size()), p.block.data())) {
    if (HasCode(st, isc_already_opened))
      throw Error("The database file is open in another program; an embedded database opens in one program at a time",
                  isc_already_opened);
    std::string text = StatusText(st);
    throw Error(text.empty() ? "Cannot connect to the database" : text, static_cast<long>(st[1]));
  }
  handle_ = h;
  charset_ = p.charset;
  try {
    StartTransaction();
  } catch (...) {
    Disconnect();
    throw;
  }
}

void Database::StartTransaction() {
  if (!handle_) throw Error("The database is not connected");
  if (transaction_) return;
  ISC_STATUS_ARRAY st{};
  isc_tr_handle t = 0;
  if (isc_start_transaction(st, &t, 1, &handle_, static_cast<unsigned short>(sizeof kTpb), kTpb))
    Check(st, "Cannot start a transaction");
  transaction_ = t;
}

void Database::Commit() {
  if (!transaction_) return;
  for (Query* q : queries_) q->Close();
  ISC_STATUS_ARRAY st{};
  if (isc_commit_transaction(st, &transaction_)) Check(st, "Cannot commit");
  transaction_ = 0;
}

void Database::Rollback() noexcept {
  if (!transaction_) return;
  for (Query* q : queries_) q->Close();
  ISC_STATUS_ARRAY st{};
  if (isc_rollback_transaction(st, &transaction_)) {
    // The attachment is likely gone; the transaction went with it.
  }
  transaction_ = 0;
}

void Database::Disconnect() noexcept {
  for (Query* q : queries_) q->Close();
  if (transaction_) {
    try {
      Commit();
    } catch (...) {
      Rollback();
    }
  }
  if (handle_) {
    ISC_STATUS_ARRAY st{};
    isc_detach_database(st, &handle_);
    handle_ = 0;
  }
  charset_ = 0;
}

}  // namespace db
