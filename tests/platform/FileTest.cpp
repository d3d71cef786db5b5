#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <string>
#include <vector>

#include "platform/io/File.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StreamedFile.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "filetest-XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
    path_ = name.data();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const char* name) const { return path_ / name; }
  const fs::path& path() const { return path_; }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path_), fs::directory_iterator()));
  }

 private:
  fs::path path_;
};

Bytes slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes iota(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

TEST(File, ReadReturnsCountAndStopsAtEndOrLimit) {
  struct Case {
    const char* name;
    uint64_t limit, seek;
    size_t want, got;
  } cases[] = {
      {"inside", UINT64_MAX, 2, 3, 3},
      {"across the end", UINT64_MAX, 8, 5, 2},
      {"at the end", UINT64_MAX, 10, 4, 0},
      {"past the end", UINT64_MAX, 1000, 4, 0},
      {"far past the end", UINT64_MAX, UINT64_MAX, 4, 0},
      {"across the limit", 4, 2, 5, 2},
      {"at the limit", 4, 4, 1, 0},
      {"limit beyond the end", 50, 7, 10, 3},
      {"zero bytes", UINT64_MAX, 0, 0, 0},
  };
  for (const Case& c : cases) {
    io::File f(iota(10));
    f.SetReadLimit(c.limit);
    f.Seek(c.seek);
    uint8_t buf[16] = {};
    EXPECT_EQ(f.Read(buf, c.want), c.got) << c.name;
    EXPECT_EQ(f.Position(), c.seek + c.got) << c.name;
    for (size_t i = 0; i < c.got; ++i) EXPECT_EQ(buf[i], c.seek + i + 1) << c.name;
    EXPECT_EQ(buf[c.got], 0) << c.name << ": wrote past the count";
  }
}

TEST(File, WritePastEndFillsWithZeros) {
  io::File f(Bytes{1, 2});
  f.Seek(5);
  const uint8_t v[] = {9, 8};
  f.Write(v, 2);
  EXPECT_EQ(f.Bytes(), (Bytes{1, 2, 0, 0, 0, 9, 8}));
  EXPECT_EQ(f.Position(), 7u);
  f.Seek(1);
  f.Write(v, 1);  // overwrite inside does not grow
  EXPECT_EQ(f.Bytes(), (Bytes{1, 9, 0, 0, 0, 9, 8}));
  EXPECT_EQ(f.Size(), 7u);
}

TEST(File, WriteAtImpossiblePositionThrowsAndLeavesBytes) {
  io::File f(Bytes{1, 2});
  f.Seek(UINT64_MAX - 1);
  const uint8_t v[4] = {};
  EXPECT_THROW(f.Write(v, 4), std::length_error);
  EXPECT_EQ(f.Bytes(), (Bytes{1, 2}));
}

TEST(File, OpenReadReadsWholeFile) {
  TempDir dir;
  put(dir / "a.bin", iota(300));
  auto f = io::File::OpenRead((dir / "a.bin").string());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Bytes(), iota(300));
  EXPECT_EQ(f->Position(), 0u);
}

TEST(File, OpenReadRefusesWhatIsNoDocument) {
  TempDir dir;
  EXPECT_FALSE(io::File::OpenRead((dir / "missing.vtd").string()));
  EXPECT_FALSE(io::File::OpenRead(dir.path().string()));
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(io::File::OpenRead((dir / "pipe").string()));  // and does not block
}

// A file read a window at a time reads as the whole file does: fixed fields,
// runs across window edges, long runs, peeks, the read limit and the end.
TEST(File, WindowedReadsAsTheWholeFile) {
  TempDir dir;
  const size_t n = (size_t(600) << 10) + 13;  // a few windows and a part
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  put(dir / "w.bin", bytes);
  auto w = io::File::OpenWindowed((dir / "w.bin").string());
  ASSERT_TRUE(w);
  io::File whole(bytes);
  EXPECT_EQ(w->Size(), whole.Size());
  const struct {
    uint64_t at;
    size_t n;
    uint64_t limit;
  } reads[] = {{0, 4, UINT64_MAX},         {262140, 8, UINT64_MAX},  {5, 400000, UINT64_MAX},
               {n - 3, 8, UINT64_MAX},     {n + 10, 4, UINT64_MAX},  {100, 16, 108},
               {262143, 300000, UINT64_MAX}, {524280, 16, 524290}, {7, 0, UINT64_MAX}};
  for (const auto& r : reads) {
    for (io::File* f : {&*w, &whole}) {
      f->Seek(r.at);
      f->SetReadLimit(r.limit);
    }
    Bytes a(r.n + 1, 0xEE), b(r.n + 1, 0xEE);
    EXPECT_EQ(w->Read(a.data(), r.n), whole.Read(b.data(), r.n)) << r.at;
    EXPECT_EQ(a, b) << r.at;
    EXPECT_EQ(w->Position(), whole.Position()) << r.at;
    w->Seek(r.at);
    whole.Seek(r.at);
    const uint8_t* pw = w->Peek(16);
    const uint8_t* pf = whole.Peek(16);
    ASSERT_EQ(pw != nullptr, pf != nullptr) << r.at;
    if (pw) {
      EXPECT_EQ(std::memcmp(pw, pf, 16), 0) << r.at;
    }
  }
  w->SetReadLimit(UINT64_MAX);
  EXPECT_EQ(w->Bytes(), bytes);  // read whole on asking
}

TEST(File, WindowedFileWrittenToIsReadWholeFirst) {
  TempDir dir;
  put(dir / "w.bin", iota(300));
  auto f = io::File::OpenWindowed((dir / "w.bin").string());
  ASSERT_TRUE(f);
  f->Seek(298);
  const uint8_t v[4] = {1, 2, 3, 4};
  f->Write(v, 4);
  Bytes expected = iota(300);
  expected.resize(298);
  expected.insert(expected.end(), v, v + 4);
  EXPECT_EQ(f->Bytes(), expected);
  EXPECT_FALSE(io::File::OpenWindowed((dir / "missing.vtd").string()));
  EXPECT_FALSE(io::File::OpenWindowed(dir.path().string()));
}

// A file cut short while it is read: what is gone reads as nothing, never as
// bytes from before.
TEST(File, WindowedFileCutShortEndsWhereItsBytesEnd) {
  TempDir dir;
  const fs::path p = dir / "w.bin";
  put(p, Bytes((size_t(700) << 10), 0x5A));
  auto f = io::File::OpenWindowed(p.string());
  ASSERT_TRUE(f);
  fs::resize_file(p, 1000);
  f->Seek(400000);
  uint8_t b[8];
  EXPECT_EQ(f->Read(b, 8), 0u);
  f->Seek(996);
  EXPECT_EQ(f->Read(b, 8), 4u);
  EXPECT_EQ(f->Size(), 1000u);
}

TEST(File, SaveAtomicReplacesTarget) {
  TempDir dir;
  const fs::path target = dir / "doc.vtd";
  put(target, Bytes{1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(io::SaveAtomic(target.string(), Bytes{7, 8}));
  EXPECT_EQ(slurp(target), (Bytes{7, 8}));
  EXPECT_EQ(dir.entries(), 1u) << "temporary file left behind";

  ASSERT_TRUE(io::SaveAtomic(target.string(), Bytes{}));
  EXPECT_EQ(slurp(target), Bytes{});

  mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> Temporaries(const TempDir& dir, const char* target) {
  const std::string prefix = io::TemporaryPrefix(target);
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  return out;
}

void Age(const fs::path& p, int seconds) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(File, SaveAtomicKeepsModeAndOwner) {
  TempDir dir;
  const fs::path target = dir / "doc.vtd";
  for (mode_t mode : {0600, 0640, 0444}) {
    put(target, Bytes{1});
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    // Root may give the file away; the save then keeps that owner too.
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    ASSERT_TRUE(io::SaveAtomic(target.string(), Bytes{2, 3}));
    EXPECT_EQ(slurp(target), (Bytes{2, 3}));
    EXPECT_EQ(ModeOf(target), mode);
    struct stat after;
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    ::chmod(target.c_str(), 0600);
  }
}

TEST(File, SaveAtomicWritesThroughSymbolicLinks) {
  TempDir dir;
  const fs::path real = dir / "real.vtd";
  put(real, Bytes{1});
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("real.vtd", dir / "link.vtd");      // relative
  fs::create_symlink(dir / "link.vtd", dir / "chain.vtd");  // absolute, to a link
  ASSERT_TRUE(io::SaveAtomic((dir / "chain.vtd").string(), Bytes{4, 5}));
  EXPECT_TRUE(fs::is_symlink(dir / "link.vtd"));
  EXPECT_TRUE(fs::is_symlink(dir / "chain.vtd"));
  EXPECT_EQ(slurp(real), (Bytes{4, 5}));
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_EQ(dir.entries(), 3u) << "temporary file left behind";

  // A link to nothing yet makes the file it names; a loop saves nothing.
  fs::create_symlink("new.vtd", dir / "dangling.vtd");
  ASSERT_TRUE(io::SaveAtomic((dir / "dangling.vtd").string(), Bytes{6}));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.vtd"));
  EXPECT_EQ(slurp(dir / "new.vtd"), Bytes{6});
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_FALSE(io::SaveAtomic((dir / "loop-a").string(), Bytes{7}));
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
  EXPECT_EQ(dir.entries(), 7u);
}

// Replacing the file under one name leaves the other names with the old
// content: writing in place could leave every name with a cut-short file.
TEST(File, SaveAtomicReplacesAHardLinkedFileUnderItsOwnName) {
  TempDir dir;
  put(dir / "a.vtd", Bytes{1, 2});
  fs::create_hard_link(dir / "a.vtd", dir / "b.vtd");
  ASSERT_TRUE(io::SaveAtomic((dir / "a.vtd").string(), Bytes{3}));
  EXPECT_EQ(slurp(dir / "a.vtd"), Bytes{3});
  EXPECT_EQ(slurp(dir / "b.vtd"), (Bytes{1, 2}));
}

// A save killed while it writes leaves the target whole and its temporary
// under a recognisable name; the next save of that target removes it once it
// is old enough, but never one a running save holds, nor another target's.
TEST(File, KilledSaveLeavesATemporaryTheNextSaveRemoves) {
  TempDir dir;
  const fs::path target = dir / "doc.vtd";
  put(target, Bytes{1, 2, 3});
  int status = 0;
  // SIGXFSZ kills the child midway.
  ASSERT_NO_FATAL_FAILURE(testenv::RunUnderFileSizeLimit(4096, testenv::OverLimit::Kills, status, [&] {
    io::SaveAtomic(target.string(), Bytes(64 * 1024, 0xAB));
    return 0;
  }));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(slurp(target), (Bytes{1, 2, 3}));
  std::vector<std::string> left = Temporaries(dir, "doc.vtd");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].size(), io::TemporaryPrefix("doc.vtd").size() + 6);

  // Too recent to be taken for stale: kept.
  ASSERT_TRUE(io::SaveAtomic(target.string(), Bytes{4}));
  EXPECT_EQ(Temporaries(dir, "doc.vtd"), left);

  Age(dir / left[0].c_str(), 3600);
  const fs::path held = dir / ".doc.vtd.vtsave-HELD00";
  const fs::path other = dir / ".map.vtd.vtsave-OTHER0";
  put(held, Bytes{9});
  put(other, Bytes{9});
  Age(held, 3600);
  Age(other, 3600);
  int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(io::SaveAtomic(target.string(), Bytes{5}));
  ::close(fd);
  EXPECT_EQ(slurp(target), Bytes{5});
  EXPECT_EQ(Temporaries(dir, "doc.vtd"), std::vector<std::string>{held.filename().string()});
  EXPECT_TRUE(fs::exists(other));
}

TEST(File, SaveAtomicIntoMissingFolderFails) {
  TempDir dir;
  const fs::path target = dir.path() / "no" / "doc.vtd";
  EXPECT_FALSE(io::SaveAtomic(target.string(), Bytes{1}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(File, SaveAtomicOverFolderFailsAndLeavesIt) {
  TempDir dir;
  const fs::path target = dir / "doc.vtd";
  fs::create_directory(target);
  put(target / "inside", Bytes{1});
  EXPECT_FALSE(io::SaveAtomic(target.string(), Bytes{2}));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(slurp(target / "inside"), Bytes{1});
  EXPECT_EQ(dir.entries(), 1u) << "temporary file left behind";
}

TEST(File, FailedWriteLeavesOldFile) {
  TempDir dir;
  const fs::path target = dir / "doc.vtd";
  put(target, Bytes{1, 2, 3});
  // A file size limit makes the write itself fail.
  int status = 0;
  ASSERT_NO_FATAL_FAILURE(testenv::RunUnderFileSizeLimit(1024, testenv::OverLimit::Fails, status, [&] {
    return io::SaveAtomic(target.string(), Bytes(64 * 1024, 0xAB)) ? 1 : 0;
  }));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "save reported success";
  EXPECT_EQ(slurp(target), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.entries(), 1u) << "temporary file left behind";
}

// Appends, rewrites of bytes still buffered and already out, writes past the
// end and cuts, in random order: a streamed file ends as the same writes in memory.
TEST(File, StreamedFileEndsAsTheSameWritesInMemory) {
  std::mt19937 rng(15);
  for (size_t buffer : {size_t(1), size_t(7), size_t(64), size_t(4096)}) {
    for (int round = 0; round < 12; ++round) {
      io::File memory;
      testenv::StreamedFile streamed(buffer);
      io::File& out = streamed.file;
      for (int step = 0; step < 300; ++step) {
        const uint64_t size = memory.Size();
        uint64_t at = size;
        size_t n = 1 + rng() % 12;
        switch (rng() % 10) {
          case 5:
          case 6:  // a length patched somewhere before
            at = size ? rng() % size : 0;
            n = 4;
            break;
          case 7:  // past the end, over the buffer's room at times
            at = size + rng() % (2 * buffer + 10);
            break;
          case 8:  // a run longer than the buffer
            n = 3 * buffer + rng() % 100;
            break;
          case 9:  // a cut, then the writing goes on at the new end or past it
            if (rng() % 3 == 0) {
              const uint64_t to = size ? rng() % (size + 1) : 0;
              memory.Truncate(to);
              out.Truncate(to);
              ASSERT_EQ(out.Size(), memory.Size());
              continue;
            }
            break;
          default:
            break;
        }
        Bytes b(n);
        for (auto& x : b) x = uint8_t(rng());
        memory.Seek(at);
        out.Seek(at);
        memory.Write(b.data(), n);
        out.Write(b.data(), n);
        ASSERT_EQ(out.Size(), memory.Size()) << buffer << " " << round << " " << step;
        ASSERT_EQ(out.Position(), memory.Position());
      }
      EXPECT_EQ(streamed.End(), memory.Bytes()) << "buffer " << buffer << ", round " << round;
    }
  }
}

// A write the file refuses (no space, a descriptor not open for writing, the
// file size limit) throws, and so does every write after it; the end reports it.
TEST(File, AStreamedWriteThatIsRefusedFailsEveryWriteAfterIt) {
  const Bytes run(100, 0x5A);
  auto refused = [&](int fd) {
    io::File f;
    f.StreamTo(fd, 16);
    f.Write(run.data(), 10);  // into the buffer: nothing goes out yet
    bool threw = false;
    try {
      f.Write(run.data(), run.size());
    } catch (const std::system_error&) {
      threw = true;
    }
    if (!threw) return false;
    try {
      f.Seek(0);
      f.Write(run.data(), 1);
      return false;
    } catch (const std::system_error&) {
    }
    return !f.EndStream();
  };
  // A device that is always full, where the system has one.
  if (const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC); fd >= 0) {
    EXPECT_TRUE(refused(fd)) << "no space";
    ::close(fd);
  }
  {
    TempDir dir;
    put(dir / "read-only", Bytes{1});
    const int fd = ::open((dir / "read-only").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(refused(fd)) << "not open for writing";
    ::close(fd);
    EXPECT_EQ(slurp(dir / "read-only"), Bytes{1});
  }
  {
    TempDir dir;
    const int fd = ::open((dir / "limited").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(testenv::RunUnderFileSizeLimit(
        50, testenv::OverLimit::Fails, status, [&] { return refused(fd) ? 0 : 1; }));
    ::close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "over the file size limit";
  }
}

// Without a commit the temporary goes and the old file stays; a folder no
// save can write into (for root too: a file in its place, or a folder of the
// kernel's) refuses the save before anything is written.
TEST(File, AnAtomicReplacementLeftUncommittedOrUnopenableKeepsTheOldFile) {
  TempDir dir;
  const fs::path target = dir / "doc.vtd";
  put(target, Bytes{1, 2, 3});
  {
    io::AtomicReplacement out;
    ASSERT_TRUE(out.Open(target.string()));
    ASSERT_EQ(::write(out.Fd(), "xyz", 3), 3);
    EXPECT_EQ(dir.entries(), 2u);
  }
  EXPECT_EQ(slurp(target), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.entries(), 1u) << "temporary file left behind";

  const std::string cases[] = {(target / "inner.vtd").string(), "/proc/self/doc.vtd"};
  for (const std::string& path : cases) {
    io::AtomicReplacement out;
    EXPECT_FALSE(out.Open(path)) << path;
    EXPECT_FALSE(out.Commit()) << path;
  }
  EXPECT_EQ(slurp(target), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.entries(), 1u);
  if (::geteuid() != 0) {
    // A folder without write permission (root writes there anyway).
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    io::AtomicReplacement out;
    EXPECT_FALSE(out.Open(target.string()));
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(slurp(target), (Bytes{1, 2, 3}));
  }
}

}  // namespace
