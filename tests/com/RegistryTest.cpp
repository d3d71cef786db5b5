/*
 * Checks the registry store in memory, as text and as a file shared by several writers, together
 * with the text form of a Guid. Values go in through setValue or parse, come out through value and
 * subkeys, and reach the disk through save or update. A plain save writes what the object holds,
 * while update has to read, change and write the file as one step, so that writers do not undo
 * each other's entries. The file tests work in folders named after the process id and remove them,
 * and the path test puts back the variables it changes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/com/Registry.h"
#include "platform/com/Types.h"

using namespace com;

TEST(Registry, KeysAndValuesCompareWithoutCaseAndCreateParents) {
  Registry r;
  r.setValue("CLSID\\{ABC}\\InprocServer32", "", "/lib/x.so");
  r.setValue("clsid\\{abc}\\inprocserver32", "ThreadingModel", "Apartment");
  EXPECT_TRUE(r.hasKey("CLSID"));
  EXPECT_TRUE(r.hasKey("CLSID\\{ABC}"));
  EXPECT_EQ(r.value("CLSID\\{abc}\\InprocServer32"), "/lib/x.so");
  EXPECT_EQ(r.value("CLSID\\{ABC}\\InprocServer32", "threadingmodel"), "Apartment");
  // The key exists only as a parent. A missing default value is reported as no value, which
  // differs from an empty string.
  EXPECT_FALSE(r.value("CLSID\\{ABC}", "").has_value());  // key without value
  // Both spellings led to one key, and it keeps the spelling it was first made with.
  EXPECT_EQ(r.subkeys("CLSID"), std::vector<std::string>{"{ABC}"});
  r.setValue("CLSID\\{ABC}\\InprocServer32", "", "/lib/y.so");  // overwrite
  // The default value and ThreadingModel make two. Writing the default again replaced it and added
  // nothing.
  EXPECT_EQ(r.valueNames("CLSID\\{ABC}\\InprocServer32").size(), 2u);
}

TEST(Registry, DeleteTreeRemovesSubkeysOnly) {
  Registry r;
  r.setValue("A\\B\\C", "", "1");
  r.setValue("A\\BB", "", "2");
  r.setValue("A\\B", "", "3");
  // Deletion must match whole path parts, ignoring case. Comparing bare text prefixes would take
  // "A\BB" along with "A\B".
  EXPECT_TRUE(r.deleteTree("a\\b"));
  EXPECT_FALSE(r.hasKey("A\\B\\C"));
  EXPECT_FALSE(r.hasKey("A\\B"));
  EXPECT_EQ(r.value("A\\BB"), "2");  // a sibling with the same prefix stays
  EXPECT_FALSE(r.deleteTree("A\\B"));
}

TEST(Registry, TextFormRoundTripsEscapes) {
  Registry r;
  r.setValue("K\\Sub", "", "path with \"quotes\" and \\ back\nslash");
  // An equals sign inside the quotes belongs to the name, so the parser must find the closing
  // quote before it looks for the separator. The empty value must come back as present.
  r.setValue("K\\Sub", "name=odd", "");
  r.setValue("K2", "", "\xD0\x94");  // UTF-8 passes through
  Registry back;
  back.parse(r.serialize());
  EXPECT_EQ(back.serialize(), r.serialize());
  EXPECT_EQ(back.value("K\\Sub"), "path with \"quotes\" and \\ back\nslash");
  EXPECT_EQ(back.value("K\\Sub", "name=odd"), "");
}

TEST(Registry, BrokenLinesAreSkipped) {
  Registry r;
  // A bad value line is dropped alone. A bad key line also ends the current key, so "y" does not
  // land in [A], which stood before it. Lines ending in CR LF are read like the others.
  r.parse("[A]\n@=\"ok\"\n\"x\"=unquoted\n[broken\n\"y\"=\"lost\"\n[B]\r\n\"z\"=\"1\"\r\n\"open=\"\n");
  EXPECT_EQ(r.value("A"), "ok");
  EXPECT_FALSE(r.value("A", "x"));
  EXPECT_FALSE(r.value("A", "y"));
  EXPECT_EQ(r.value("B", "z"), "1");
}

TEST(Registry, FileSaveAndLoad) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vt_registry_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // Neither folder exists yet, so save has to create the parents before it can write.
  std::string path = (dir / "sub" / "registry").string();
  Registry r(path);
  ASSERT_TRUE(r.load());  // a missing file is an empty registry
  EXPECT_TRUE(r.empty());
  r.setValue("X\\Y", "v", "1");
  ASSERT_TRUE(r.save());
  // A second object starts empty, so what it finds can only have come from the file.
  Registry again(path);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.value("X\\Y", "v"), "1");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  fs::remove_all(dir);
}

TEST(Registry, DefaultPathFollowsTheEnvironment) {
  const char* old = std::getenv("VT_COM_REGISTRY");
  // The text is copied before setenv, which may invalidate the pointer from getenv. The explicit
  // path wins; without it, the configuration folder decides.
  std::string saved = old ? old : "";
  setenv("VT_COM_REGISTRY", "/tmp/explicit", 1);
  EXPECT_EQ(Registry::defaultPath(), "/tmp/explicit");
  unsetenv("VT_COM_REGISTRY");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(Registry::defaultPath(), "/tmp/cfg/TovVelmora/registry");
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (old) setenv("VT_COM_REGISTRY", saved.c_str(), 1);
}

TEST(Guid, RegistryFormRoundTrips) {
  constexpr Guid g = Guid::fromString("{0c8a617f-E2F0-49CF-B90D-61C199390BA0}");
  // Reading takes either letter case; writing gives upper case in braces, so equal ids have equal
  // text.
  EXPECT_EQ(toString(g), "{0C8A617F-E2F0-49CF-B90D-61C199390BA0}");
  Guid back;
  ASSERT_TRUE(parseGuid(toString(g), back));
  EXPECT_TRUE(back == g);
  // The runtime parser is strict: it wants the braces, and a letter that is not a hex digit fails
  // the whole text.
  EXPECT_FALSE(parseGuid("0C8A617F-E2F0-49CF-B90D-61C199390BA0", back));
  EXPECT_FALSE(parseGuid("{0C8A617F-E2F0-49CF-B90D-61C199390BAZ}", back));
}

namespace {

struct RegistryFile : ::testing::Test {
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vt_registry_rmw_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = (dir / "registry").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Files left in the folder besides the registry and its lock.
  std::vector<std::string> strays() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (n != "registry" && n != "registry.lock") out.push_back(n);
    }
    return out;
  }
  std::filesystem::path dir;
  std::string path;
};

}  // namespace

TEST_F(RegistryFile, WritersInSeveralProcessesLoseNoEntry) {
  constexpr int kProcesses = 4, kEach = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child ends through _exit, so it neither goes on with the test body nor runs the parent's
    // exit handlers.
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        // Each round starts with an empty object, so entries of other writers survive only if
        // update reads the file again under its lock.
        Registry r(path);
        // Key numbers do not overlap: process 2 writes 200 to 224. The call stands left of && so
        // that it still runs after an earlier failure.
        ok = r.update([&](Registry& g) { g.setValue("K\\" + std::to_string(p * 100 + i), "", "v"); }) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t c : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(c, &status, 0), c);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry r(path);
  ASSERT_TRUE(r.load());
  // Four processes with 25 keys each must leave 100; one lost update would make it fewer.
  EXPECT_EQ(r.subkeys("K").size(), size_t(kProcesses * kEach));
  EXPECT_TRUE(strays().empty());
}

TEST_F(RegistryFile, WritersInSeveralThreadsLoseNoEntryAndShareNoTemporary) {
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // The number t is captured by value because the loop goes on changing it while the threads run.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Registry r(path);
        if (!r.update([&](Registry& g) { g.setValue("T\\" + std::to_string(t * 100 + i), "", "v"); })) ++failures;
        // A plain save beside the locked writers still writes its own temporary.
        Registry other(path + "-plain");
        // Each thread writes 1000 copies of its own letter, so a file mixed from two writers would
        // show more than one letter.
        other.setValue("P", "", std::string(1000, char('a' + t)));
        if (!other.save()) ++failures;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  Registry r(path);
  ASSERT_TRUE(r.load());
  EXPECT_EQ(r.subkeys("T").size(), size_t(kThreads * kEach));
  Registry plain(path + "-plain");
  ASSERT_TRUE(plain.load());
  std::optional<std::string> v = plain.value("P");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), 1000u);
  EXPECT_EQ(std::count(v->begin(), v->end(), (*v)[0]), 1000);  // one writer's whole text
  EXPECT_EQ(strays(), std::vector<std::string>{"registry-plain"});
}

TEST(Registry, KeysDeeperThanTheLimitAreNotKeptAndNothingRecurses) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "a\\";
  deep += "a";
  Registry r;
  // The deep key has 200001 parts. Its value must be dropped with it and not fall to [Before], and
  // reading must go on at [After].
  r.parse("[Before]\n@=\"1\"\n[" + deep + "]\n@=\"lost\"\n[After]\n@=\"2\"\n");
  EXPECT_EQ(r.value("Before"), "1");
  EXPECT_EQ(r.value("After"), "2");
  EXPECT_FALSE(r.hasKey(deep));
  // At the limit a key is still kept, with all its parents.
  std::string atLimit = "a";
  // The text starts with one part and the loop adds kMaxDepth - 1, which gives exactly the limit.
  for (size_t i = 1; i < Registry::kMaxDepth; ++i) atLimit += "\\a";
  r.setValue(atLimit, "", "deep");
  EXPECT_EQ(r.value(atLimit), "deep");
  EXPECT_FALSE(r.hasKey(atLimit + "\\a"));
  // One part more is refused without a report, so a caller learns of it only by looking for the
  // key.
  r.setValue(atLimit + "\\a", "", "too deep");
  EXPECT_FALSE(r.hasKey(atLimit + "\\a"));
  EXPECT_TRUE(r.hasKey("a\\a\\a"));
}

TEST(Registry, DeletedKeysCanBeMadeAgain) {
  Registry r;
  for (int i = 0; i < 3; ++i) r.setValue("A\\B" + std::to_string(i), "", std::to_string(i));
  EXPECT_TRUE(r.deleteTree("A\\B1"));
  EXPECT_EQ(r.value("A\\B2"), "2");
  r.setValue("a\\b1", "", "again");
  EXPECT_EQ(r.value("A\\B1"), "again");
  // Nothing is left of the deleted "B1": the key made anew has its new spelling and stands last.
  EXPECT_EQ(r.subkeys("A"), (std::vector<std::string>{"B0", "B2", "b1"}));
}
