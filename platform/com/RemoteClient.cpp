/*
 * Finds or starts the server process of a class and keeps this thread's connections to such
 * servers. getLocalClassObject first tries connectToClass; when nothing answers it reads the
 * command from the registry, launches the program detached and retries until the server's socket
 * accepts or the start timeout runs out. Socket paths lie in a per-user folder that is checked
 * each time a path is built. Connections are kept by path in a thread-local table, which the pump,
 * drop and count functions work on too.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/com/Registry.h"
#include "platform/com/Remote.h"

namespace com::remote {
namespace {

int startTimeoutMs = 20000;

// A folder of this user that nobody else may enter; made when missing.
bool ownFolder(const std::string& path, bool create) {
  // lstat does not follow a symbolic link, so a link planted under this name fails the S_ISDIR
  // test below instead of leading elsewhere.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (!create || errno != ENOENT) return false;
    // EEXIST means another process made the folder between the two calls; the second lstat then
    // judges that one by the same rules.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(path.c_str(), &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Our own folder is closed to others; the runtime folder is the system's.
  if (create && (st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// One table per thread, so a connection is only handed to callers on the thread that opened it and
// the table needs no lock.
std::map<std::string, Connection::Ptr>& clients() {
  thread_local std::map<std::string, Connection::Ptr> table;
  return table;
}

bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

Connection::Ptr connectPath(const std::string& path) {
  sockaddr_un addr{};
  // A path as long as sun_path is refused too: the zeroed address must keep a final zero byte
  // after the copied path.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return nullptr;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !peerIsUs(fd)) {
    ::close(fd);
    return nullptr;
  }
  return Connection::adopt(fd);
}

// In the started server: standard streams on /dev/null and no other
// descriptor of the client kept past exec, so a pipe that reads the client's
// output ends when the client does, whoever still serves.
void detachDescriptors() {
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    // When a standard stream was closed, open may itself return 0, 1 or 2; that descriptor is now
    // in use and must stay open.
    if (null > 2) ::close(null);
  }
  // Descriptors are marked close-on-exec, not closed, because launch still needs the write end of
  // its report pipe if execv fails. The loop below does the same one by one where close_range is
  // refused.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = 3; fd < limit; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// Starts the program detached (its own session, reaped by the system), and
// tells whether it could be run.
HRESULT launch(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty() || words[0][0] != '/') return CO_E_APPNOTFOUND;
  if (::access(words[0].c_str(), X_OK) != 0) return CO_E_APPNOTFOUND;
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  // The pipe tells how execv went: success closes the last write end, so the read gives 0 bytes,
  // while failure sends errno, so the read gives sizeof(int) bytes.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return CO_E_SERVER_EXEC_FAILURE;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  if (child == 0) {
    ::setsid();
    // The second fork lets the middle process exit at once. The server is then orphaned and reaped
    // by the system, and the parent waits only for the short-lived middle one.
    pid_t server = ::fork();
    if (server == 0) {
      detachDescriptors();
      ::execv(argv[0], argv.data());
      int e = errno;
      [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
      ::_exit(127);
    }
    ::_exit(server < 0 ? 1 : 0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int e = 0;
  ssize_t n;
  while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n > 0) return CO_E_SERVER_EXEC_FAILURE;
  return S_OK;
}

}  // namespace

std::string socketFolder() {
  const std::string uid = std::to_string(::geteuid());
  // Once the runtime folder is accepted there is no falling back to /tmp: if vt-com inside it is
  // unusable the result is empty.
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/' && ownFolder(run, false)) {
    std::string folder = std::string(run) + "/vt-com";
    return ownFolder(folder, true) ? folder : std::string();
  }
  std::string folder = "/tmp/vt-com-" + uid;
  return ownFolder(folder, true) ? folder : std::string();
}

std::string socketPath(const CLSID& clsid) {
  std::string folder = socketFolder();
  return folder.empty() ? folder : folder + "/" + toString(clsid);
}

Connection::Ptr connectToClass(const CLSID& clsid) {
  const std::string path = socketPath(clsid);
  if (path.empty()) return nullptr;
  auto& table = clients();
  // Forget connections that ended.
  for (auto it = table.begin(); it != table.end();) it = it->second->open() ? std::next(it) : table.erase(it);
  if (auto it = table.find(path); it != table.end()) return it->second;
  Connection::Ptr c = connectPath(path);
  // A failed attempt is not stored, so the waiting loop in getLocalClassObject makes a fresh
  // connection attempt on each round.
  if (c) table.emplace(path, c);
  return c;
}

HRESULT getLocalClassObject(const CLSID& clsid, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  Connection::Ptr conn = connectToClass(clsid);
  if (!conn) {
    Registry reg(Registry::defaultPath());
    if (!reg.load()) return REGDB_E_READREGDB;
    std::optional<std::string> command = reg.value("CLSID\\" + toString(clsid) + "\\LocalServer32");
    if (!command || command->empty()) return REGDB_E_CLASSNOTREG;
    // Checked before launching, since without a folder connectToClass could never succeed and the
    // wait would run to its deadline.
    if (socketFolder().empty()) return E_ACCESSDENIED;
    HRESULT r = launch(splitCommandLine(*command));
    if (FAILED(r)) return r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startTimeoutMs);
    // The connection is tried before the clock is read, so even a timeout of 0 gives the started
    // server one chance.
    while (!(conn = connectToClass(clsid))) {
      if (std::chrono::steady_clock::now() >= deadline) return CO_E_SERVER_EXEC_FAILURE;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return remoteClassFactory(conn, clsid, iid, out);
}

void setStartTimeout(int ms) { startTimeoutMs = ms; }

void pumpClientConnections(int timeoutMs) {
  // Works on a copy that holds references: served calls run other code, which may change the table
  // or end a connection during the loop.
  std::vector<Connection::Ptr> open;
  for (auto& [path, c] : clients())
    if (c->open()) open.push_back(c);
  // The first pass also serves messages that already sit in a connection's buffer, which poll on
  // the socket would not report.
  for (auto& c : open) c->pump(0);
  if (timeoutMs <= 0 || open.empty()) return;
  std::vector<pollfd> fds;
  for (auto& c : open)
    if (c->open()) fds.push_back(pollfd{c->fd(), POLLIN, 0});
  if (fds.empty() || ::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  for (auto& c : open) c->pump(0);
}

void dropClientConnections() {
  // The table is emptied before anything is closed, so code run by close finds no half-dropped
  // connections in it.
  auto table = std::move(clients());
  clients().clear();
  for (auto& [path, c] : table) c->close();
}

size_t clientConnectionCount() {
  size_t n = 0;
  for (auto& [path, c] : clients()) n += c->open() ? 1 : 0;
  return n;
}

// Quotes only switch grouping and are dropped, with no escape for them. For example "/opt/my
// app/srv" -x "" gives three words, the last one empty, and a"b c"d gives the single word ab cd.
// An unclosed quote runs to the end of the line.
std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string w;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      w.push_back(c);
    }
    words.push_back(std::move(w));
  }
  return words;
}

}  // namespace com::remote
