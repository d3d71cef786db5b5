// Connecting to a server that never answers ends after the connect time-out;
// the embedded engine's lock folder is private to its user.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Embedded.h"
#include "platform/db/Error.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Loopback.h"

namespace {

// Accepts connections on a loopback port and never answers them.
class SilentServer {
 public:
  // The port and descriptor are set before the thread starts, so the thread can use `fd_` without
  // a lock.
  SilentServer() {
    fd_ = testenv::listenLoopback(port_);
    thread_ = std::thread([this] {
      std::vector<int> held;
      while (!stop_) {
        // The 100 ms limit lets the loop notice `stop_` even when nobody connects. Accepted
        // sockets are held open, because closing one would give the client an error at once
        // instead of silence.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) held.push_back(::accept(fd_, nullptr, nullptr));
      }
      for (int c : held) ::close(c);
    });
  }
  // The thread must be joined before the listening socket closes, otherwise it could poll a closed
  // or reused descriptor.
  ~SilentServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(DbConnect, AServerThatNeverAnswersTimesOut) {
  dbfx::UseTestLockFolder();
  SilentServer server;
  // The host/port:path form sends the connect over the network instead of to the embedded engine.
  std::string name = "127.0.0.1/" + std::to_string(server.port()) + ":/srv/town.fdb";
  db::Database d;
  EXPECT_THROW(d.Connect(std::u16string(name.begin(), name.end()), "user_name=SYSDBA\nconnect_timeout=1"), db::Error);
  EXPECT_FALSE(d.Connected());
}

// Missing parent folders are created too, since neither "a" nor "a/b" exists here.
TEST(DbLockFolder, MadePrivateAndRefusedWhenNotOurs) {
  dbfx::TempFolder tmp;
  std::string f = tmp.file("a/b/locks");
  std::string why;
  ASSERT_TRUE(db::MakePrivateFolder(f, &why)) << why;
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(f.c_str(), 0777);
  // The folder now exists with mode 0777; a second call must accept it and tighten it back to
  // 0700.
  ASSERT_TRUE(db::MakePrivateFolder(f, &why));
  ::stat(f.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The link leads to a folder that was just accepted, so the refusal is for the link itself.
  std::filesystem::create_directory_symlink(f, tmp.file("link"));
  EXPECT_FALSE(db::MakePrivateFolder(tmp.file("link"), &why));
  std::ofstream(tmp.file("file")) << "x";
  EXPECT_FALSE(db::MakePrivateFolder(tmp.file("file"), &why));
  // Giving a folder to another user needs root, so this part runs only then.
  if (::geteuid() == 0) {
    std::string other = tmp.file("other");
    ::mkdir(other.c_str(), 0700);
    ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(db::MakePrivateFolder(other, &why));
    EXPECT_NE(why.find("another user"), std::string::npos);
  }
}

}  // namespace
