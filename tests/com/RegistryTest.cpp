#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  EXPECT_FALSE(r.value("CLSID\\{ABC}", "").has_value());  // key without value
  EXPECT_EQ(r.subkeys("CLSID"), std::vector<std::string>{"{ABC}"});
  r.setValue("CLSID\\{ABC}\\InprocServer32", "", "/lib/y.so");  // overwrite
  EXPECT_EQ(r.valueNames("CLSID\\{ABC}\\InprocServer32").size(), 2u);
}

TEST(Registry, DeleteTreeRemovesSubkeysOnly) {
  Registry r;
  r.setValue("A\\B\\C", "", "1");
  r.setValue("A\\BB", "", "2");
  r.setValue("A\\B", "", "3");
  EXPECT_TRUE(r.deleteTree("a\\b"));
  EXPECT_FALSE(r.hasKey("A\\B\\C"));
  EXPECT_FALSE(r.hasKey("A\\B"));
  EXPECT_EQ(r.value("A\\BB"), "2");  // a sibling with the same prefix stays
  EXPECT_FALSE(r.deleteTree("A\\B"));
}

TEST(Registry, TextFormRoundTripsEscapes) {
  Registry r;
  r.setValue("K\\Sub", "", "path with \"quotes\" and \\ back\nslash");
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
  std::string path = (dir / "sub" / "registry").string();
  Registry r(path);
  ASSERT_TRUE(r.load());  // a missing file is an empty registry
  EXPECT_TRUE(r.empty());
  r.setValue("X\\Y", "v", "1");
  ASSERT_TRUE(r.save());
  Registry again(path);
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.value("X\\Y", "v"), "1");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  fs::remove_all(dir);
}

TEST(Registry, DefaultPathFollowsTheEnvironment) {
  const char* old = std::getenv("VT_COM_REGISTRY");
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
  EXPECT_EQ(toString(g), "{0C8A617F-E2F0-49CF-B90D-61C199390BA0}");
  Guid back;
  ASSERT_TRUE(parseGuid(toString(g), back));
  EXPECT_TRUE(back == g);
  EXPECT_FALSE(parseGuid("0C8A617F-E2F0-49CF-B90D-61C199390BA0", back));
  EXPECT_FALSE(parseGuid("{0C8A617F-E2F0-49CF-B90D-61C199390BAZ}", back));
}
