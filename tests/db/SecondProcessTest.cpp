// An embedded database opens in one process at a time: the second one gets a
// clear error at once, whatever lock folder it uses.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/Charset.h"
#include "platform/db/Error.h"
#include "tests/db/DbTestKit.h"

extern char** environ;

namespace {

using dbtest::DbTest;

// Runs only as the child of the test below: connects, says so, and holds the
// connection until its input closes.
TEST(DbSecondProcessChild, HoldsTheDatabase) {
  const char* path = std::getenv("VT_DB_HOLD");
  if (!path) GTEST_SKIP() << "runs as a child of SecondProcessGetsAClearError";
  db::Database d;
  std::string p(path);
  d.Connect(std::u16string(p.begin(), p.end()), "user_name=SYSDBA");
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // our end of its input
  int out = -1;  // our end of its output
};

Child spawnHolder(const std::string& path, const std::string& lockFolder) {
  int toChild[2], fromChild[2];
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&fa, toChild[1]);
  posix_spawn_file_actions_addclose(&fa, fromChild[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "FIREBIRD_LOCK=", 14) != 0 && std::strncmp(*e, "VT_DB_HOLD=", 11) != 0) env.push_back(*e);
  env.push_back("VT_DB_HOLD=" + path);
  env.push_back("FIREBIRD_LOCK=" + lockFolder);
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=DbSecondProcessChild.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  Child c;
  if (posix_spawn(&c.pid, self.c_str(), &fa, nullptr, argv, envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}

// Reads the child's output up to "ready" (gtest prints its own lines too).
bool waitReady(int fd) {
  std::string got;
  char buf[256];
  ssize_t n;
  while (got.find("ready\n") == std::string::npos && (n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
  return got.find("ready\n") != std::string::npos;
}

TEST_F(DbTest, SecondProcessGetsAClearError) {
  dbfx::TempFolder otherLocks;
  for (const std::string& locks : {dbfx::UseTestLockFolder(), otherLocks.path()}) {
    SCOPED_TRACE(locks);
    Child c = spawnHolder(path_, locks);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(waitReady(c.out));
    db::Database d;
    try {
      d.Connect(name(), "user_name=SYSDBA");
      ADD_FAILURE() << "connected while another process holds the file";
    } catch (const db::Error& e) {
      EXPECT_NE(std::string(e.what()).find("open in another program"), std::string::npos) << e.what();
    }
    ::close(c.in);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Once it is gone the file opens here.
    d.Connect(name(), "user_name=SYSDBA");
    EXPECT_TRUE(d.Connected());
  }
}

}  // namespace
