// The database object and the blob endpoint against plain work of the same
// kind in the same run: connecting through our layer against a bare attach,
// HTML rows of 10,000 records against a bare fetch loop building the same
// text, and a 20 MiB item served over HTTP against a bare loopback transfer.
#include <arpa/inet.h>
#include <ibase.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/com/Dispatch.h"
#include "platform/db/Charset.h"
#include "platform/db/Database.h"
#include "platform/db/Embedded.h"
#include "viewer/blobs/ViewerStore.h"
#include "viewer/blobs/store/BlobEndpoint.h"
#include "viewer/blobs/store/BlobStore.h"
#include "viewer/db/TTVRAIBDataBaseImpl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 10000;

// The message text comes out of the status vector piece by piece: each fb_interpret call writes
// one line and moves the pointer on, and 0 means nothing is left. The process then ends with
// status 1, so code after a call to this function may assume the database call worked.
void die(ISC_STATUS* st, const char* what) {
  char line[512];
  // fb_interpret changes the pointer it is given, so the loop walks a copy.
  const ISC_STATUS* p = st;
  std::fprintf(stderr, "%s:", what);
  while (fb_interpret(line, sizeof line, &p) > 0) std::fprintf(stderr, " %s", line);
  std::fprintf(stderr, "\n");
  std::exit(1);
}

// A database of kRows rows in a temporary folder, with the process's own lock folder.
struct Fixture {
  std::string folder, path;
  Fixture() {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable array
    // and not a literal.
    char tmpl[] = "/tmp/vt-dbbench-XXXXXX";
    folder = ::mkdtemp(tmpl);
    // The folder and the variable that names it are set up before the first database call below,
    // so the engine finds them when it starts.
    std::filesystem::create_directory(folder + "/locks");
    std::filesystem::permissions(folder + "/locks", std::filesystem::perms::owner_all);
    ::setenv("FIREBIRD_LOCK", (folder + "/locks").c_str(), 1);
    path = folder + "/bench.fdb";
    ISC_STATUS_ARRAY st{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // The statement runs with a zero database handle, and the call fills in db, which the later
    // statements and the detach use. The 3 is the SQL dialect.
    std::string create = "CREATE DATABASE '" + path + "' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251";
    if (isc_dsql_execute_immediate(st, &db, &tr, 0, create.c_str(), 3, nullptr)) die(st, "create");
    // Each statement gets a transaction of its own, so the new table is committed before the block
    // that fills it is prepared.
    auto exec = [&](const std::string& sql) {
      if (isc_start_transaction(st, &tr, 1, &db, 0, nullptr)) die(st, "start");
      if (isc_dsql_execute_immediate(st, &db, &tr, 0, sql.c_str(), 3, nullptr)) die(st, sql.c_str());
      if (isc_commit_transaction(st, &tr)) die(st, "commit");
    };
    exec("CREATE TABLE HOUSES (ID INTEGER, NAME VARCHAR(40), AREA NUMERIC(15,2))");
    // One statement makes the engine loop over the rows itself. AREA is the row number times 1.25,
    // so rows 1, 2 and 4 hold 1.25, 2.50 and 5.00 and together reach the three number formats in
    // bareRows.
    exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kRows) +
         ") DO BEGIN INSERT INTO HOUSES VALUES (:I, 'House ' || :I, :I * 1.25); I = I + 1; END END");
    isc_detach_database(st, &db);
  }
  ~Fixture() {
    // With an error code, remove_all does not throw a filesystem error out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // Widens byte by byte, which is right only for an ASCII path such as the one made from the
  // template above.
  std::u16string name() const { return std::u16string(path.begin(), path.end()); }
};

// Built at the first call and shared by the benchmarks that use it. The static's destructor
// removes the folder at exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// A parameter block is a version byte followed by tag, length and value. The 6 is the length of
// SYSDBA and must change with the name; the whole block is 9 bytes.
std::string dpb() {
  std::string b;
  b += char(isc_dpb_version1);
  b += char(isc_dpb_user_name);
  b += char(6);
  b += "SYSDBA";
  return b;
}

void BM_ConnectVsBareAttach(benchmark::State& state) {
  Fixture& f = fixture();
  Clock::duration ours{}, bare{};
  const std::string block = dpb();
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      // The inner scope ends before t1, so destroying the object counts as part of our time.
      db::Database d;
      d.Connect(f.name(), "user_name=SYSDBA");
      d.Disconnect();
    }
    auto t1 = Clock::now();
    ISC_STATUS_ARRAY st{};
    isc_db_handle h = 0;
    // A name length of 0 tells the call that the path ends at its null byte.
    if (isc_attach_database(st, 0, f.path.c_str(), &h, short(block.size()), block.data())) die(st, "attach");
    isc_detach_database(st, &h);
    auto t2 = Clock::now();
    ours += t1 - t0;
    bare += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["connect_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["bare_attach_ms"] = std::chrono::duration<double, std::milli>(bare).count() / n;
  state.counters["ratio_vs_bare"] = bare.count() > 0 ? double(ours.count()) / double(bare.count()) : 0.0;
}
BENCHMARK(BM_ConnectVsBareAttach)->Unit(benchmark::kMillisecond);

// The same rows as text by a bare fetch loop: ID, NAME, AREA (scaled by hand).
std::string bareRows(isc_db_handle* db) {
  ISC_STATUS_ARRAY st{};
  isc_tr_handle tr = 0;
  if (isc_start_transaction(st, &tr, 1, db, 0, nullptr)) die(st, "start");
  isc_stmt_handle stmt = 0;
  isc_dsql_allocate_statement(st, db, &stmt);
  // sqln states how many column slots were allocated and has to be set before the prepare, which
  // fills them with the column descriptions.
  XSQLDA* out = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(3)));
  out->version = SQLDA_VERSION1;
  out->sqln = 3;
  const char* sql = "SELECT ID, NAME, AREA FROM HOUSES ORDER BY ID";
  if (isc_dsql_prepare(st, &tr, &stmt, 0, sql, 3, out)) die(st, "prepare");
  int32_t id = 0;
  // A VARCHAR arrives as a two-byte length and then the text: 2 + 40 bytes at most, which fits in
  // 44.
  char name[44];
  // NUMERIC(15,2) arrives as a 64-bit integer in hundredths, so 1.25 is 125.
  int64_t area = 0;
  short ind[3];
  out->sqlvar[0].sqldata = reinterpret_cast<char*>(&id);
  out->sqlvar[1].sqldata = name;
  out->sqlvar[2].sqldata = reinterpret_cast<char*>(&area);
  // The columns may be null, so each needs an indicator to write to. The values are not looked at
  // because the fixture inserts no nulls.
  for (int i = 0; i < 3; ++i) out->sqlvar[i].sqlind = &ind[i];
  if (isc_dsql_execute(st, &tr, &stmt, 3, nullptr)) die(st, "execute");
  std::string html;
  while (isc_dsql_fetch(st, &stmt, 3, out) == 0) {
    uint16_t len;
    std::memcpy(&len, name, 2);
    char a[32];
    // Drops trailing zeros: 125 gives 1 and 25, printed 1.25; 250 gives 1.25's double as 2.5; 500
    // leaves no cents and prints 5.
    const long long whole = area / 100, cents = area % 100;
    if (cents == 0) std::snprintf(a, sizeof a, "%lld", whole);
    else if (cents % 10 == 0) std::snprintf(a, sizeof a, "%lld.%lld", whole, cents / 10);
    else std::snprintf(a, sizeof a, "%lld.%02lld", whole, cents);
    html += "<tr><td>" + std::to_string(id) + "</td><td>" + std::string(name + 2, len) + "</td><td>" + a + "</td></tr>";
  }
  isc_dsql_free_statement(st, &stmt, DSQL_drop);
  isc_commit_transaction(st, &tr);
  std::free(out);
  return html;
}

void BM_HtmlRowsVsBareFetch(benchmark::State& state) {
  Fixture& f = fixture();
  com::ComPtr<com::IDispatch> d;
  velmora::CreateIBDataBase(nullptr, com::IID_IDispatch, d.putVoid());
  // The cast holds only while the object behind the interface is a TTVRAIBDataBaseImpl. d keeps
  // the reference, and obj is a plain pointer beside it.
  auto* obj = static_cast<velmora::TTVRAIBDataBaseImpl*>(d.get());
  com::VariantBool ok;
  obj->Connect(f.name(), "user_name=SYSDBA", &ok);
  ISC_STATUS_ARRAY st{};
  isc_db_handle bare = 0;
  const std::string block = dpb();
  if (isc_attach_database(st, 0, f.path.c_str(), &bare, short(block.size()), block.data())) die(st, "attach");
  Clock::duration ours{}, plain{};
  size_t oursSize = 0, plainSize = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The query is inside the timing because bareRows prepares and executes its own statement on
    // each call too.
    obj->SQL(u"SELECT ID, NAME, AREA FROM HOUSES ORDER BY ID", &ok);
    com::Bstr html;
    obj->GetHTMLRows(1, kRows, 0, &html);
    auto t1 = Clock::now();
    std::string h = bareRows(&bare);
    auto t2 = Clock::now();
    oursSize = html.size();
    plainSize = h.size();
    ours += t1 - t0;
    plain += t2 - t1;
  }
  isc_detach_database(st, &bare);
  const double n = double(state.iterations());
  state.counters["html_rows_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["bare_fetch_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_bare"] = plain.count() > 0 ? double(ours.count()) / double(plain.count()) : 0.0;
  // Compares the lengths from the last round, characters against bytes, which agree for this ASCII
  // data. It shows equal amounts of text, not equal text.
  state.counters["same_length"] = oursSize == plainSize ? 1 : 0;
}
BENCHMARK(BM_HtmlRowsVsBareFetch)->Unit(benchmark::kMillisecond);

int connectTo(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the sender closes or an error occurs, so it returns only if the other side closes
// the connection. The buffer is static and shared, so two threads must not drain at once.
size_t drain(int fd) {
  static char buf[1 << 16];
  size_t total = 0;
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) total += size_t(n);
  return total;
}

void BM_ServeBlobVsBareLoopback(benchmark::State& state) {
  const std::string bytes(size_t(20) << 20, 'x');
  TBlobStore store;
  store.Create();
  TBlobServer server(store);
  if (!server.Start(0)) {
    state.SkipWithError("no port");
    return;
  }
  store.SetPort(server.Port());
  store.AddBlob();
  store.AddItemAt(0, bytes.data(), bytes.size());
  // The bare side: a listening socket that writes the same bytes and closes.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one and getsockname writes it back into a.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener, 4);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const uint16_t barePort = ntohs(a.sin_port);
  Clock::duration ours{}, bare{};
  size_t got = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int fd = connectTo(server.Port());
    const char req[] = "GET /blob?0&0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, req, sizeof req - 1, MSG_NOSIGNAL);
    got = drain(fd);
    ::close(fd);
    auto t1 = Clock::now();
    // The sender needs its own thread: 20 MiB is more than the socket buffers normally hold, so
    // sending and draining in one thread would block. Starting the thread counts as bare time.
    std::thread writer([&] {
      int c = ::accept(listener, nullptr, nullptr);
      size_t off = 0;
      while (off < bytes.size()) {
        ssize_t n = ::send(c, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += size_t(n);
      }
      ::close(c);
    });
    int b = connectTo(barePort);
    drain(b);
    ::close(b);
    writer.join();
    auto t2 = Clock::now();
    ours += t1 - t0;
    bare += t2 - t1;
  }
  ::close(listener);
  // The server works on the store, so it stops before the store is destroyed.
  server.Stop();
  store.Destroy();
  const double n = double(state.iterations());
  state.counters["serve_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
  state.counters["bare_loopback_ms"] = std::chrono::duration<double, std::milli>(bare).count() / n;
  state.counters["ratio_vs_bare"] = bare.count() > 0 ? double(ours.count()) / double(bare.count()) : 0.0;
  // Head and body of the last reply together, so a full one is more than 20,971,520.
  state.counters["reply_bytes"] = double(got);
}
BENCHMARK(BM_ServeBlobVsBareLoopback)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
