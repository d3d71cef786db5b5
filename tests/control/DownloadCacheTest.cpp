// Cache file names and the cache folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include <sys/stat.h>

#include "control/DownloadCache.h"
#include "model/file/Document.h"
#include "platform/text/Cp1251.h"
#include "tests/control/ControlFixtures.h"

namespace {

TEST(DownloadCache, TheFilePartIsLowerCasedAndFollowsTheLastSeparator) {
  struct Case {
    std::string name, part;
    bool safe;
  } cases[] = {
      {"HTTP://host/Maps/City.vtd", "city.vtd", true},
      {"http://host\\Maps\\Town.VTD", "town.vtd", true},
      {"http://host/get?f=a/B.vtd", "b.vtd", true},
      {"http://host:8080", "8080", true},
      {"http://host/maps/", "", false},
      {"http://host/.", ".", false},
      {"http://host/..", "..", false},
      {"http://host/...", "...", true},
      {text::Utf8ToCp1251("http://host/Карта.vtd"), text::Utf8ToCp1251("карта.vtd"), true},
      {std::string("http://host/a\0b", 15), std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download::CacheFilePart(c.name), c.part) << c.name;
    // This takes the expected part, not the computed one, so a mistake in CacheFilePart can't hide
    // one in IsSafeFilePart.
    EXPECT_EQ(download::IsSafeFilePart(c.part), c.safe) << c.name;
  }
}

TEST(DownloadCache, OnlyTheHttpPrefixInAnyCaseDownloads) {
  // The five characters "http:" at the very start are enough, with or without slashes or a host
  // after them.
  for (const char* name : {"http://h/x.vtd", "HTTP://h/x.vtd", "hTtP:x", "http:"})
    EXPECT_TRUE(download::IsHttpName(name)) << name;
  // "https:" fails at its fifth character. A leading space or a folder before the prefix makes the
  // name a local one.
  for (const char* name : {"https://h/x.vtd", "htt", "", "file:///x.vtd", " http://h/x.vtd", "maps/http:x"})
    EXPECT_FALSE(download::IsHttpName(name)) << name;
}

TEST(DownloadCache, TheRequestKeepsItsCaseWithSlashes) {
  // Only the cache name is lower-cased. A server may tell "City" from "city", so the request must
  // keep the case it was given.
  EXPECT_EQ(download::RequestUrl("HTTP://Host\\Maps\\City.vtd"), "HTTP://Host/Maps/City.vtd");
}

TEST(DownloadCache, FolderUnderAppDataOrElseTheUsersDataFolder) {
  {
    ScopedAppData appData;
    const auto folder = download::CacheFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, appData.Root() + "/TovVelmora/Data");
    EXPECT_TRUE(QDir(QFile::decodeName(QByteArray::fromStdString(*folder))).exists());
  }
  // Unset or empty: the user's data folder, never the program's own.
  QTemporaryDir data;
  const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
  // qgetenv returns an empty array both for an unset variable and for an empty one. This flag
  // keeps them apart for the restore at the end.
  const bool hadAppData = qEnvironmentVariableIsSet("APPDATA");
  const QByteArray oldAppData = qgetenv("APPDATA");
  // Points the fallback at a temporary folder, so the test makes nothing in the real user's data
  // folder.
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  for (bool empty : {false, true}) {
    if (empty)
      qputenv("APPDATA", "");
    else
      qunsetenv("APPDATA");
    const auto folder = download::CacheFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, QFile::encodeName(data.path()).toStdString() + "/TovVelmora/Data");
  }
  qputenv("XDG_DATA_HOME", oldXdg);
  if (hadAppData)
    qputenv("APPDATA", oldAppData);
  else
    qunsetenv("APPDATA");
}

TEST(DownloadCache, NewFoldersAreReadableByTheUserOnly) {
  ScopedAppData appData;
  // The mask keeps the permission bits and drops the file type. A path that can't be read gives
  // -1, which equals no real mode, so a missing folder fails the comparison.
  const auto modeOf = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  // Taken before CacheFolder runs, since the last mode check compares against it.
  const int rootMode = modeOf(appData.Root());
  ASSERT_TRUE(download::CacheFolder());
  EXPECT_EQ(modeOf(appData.Root() + "/TovVelmora"), 0700);
  EXPECT_EQ(modeOf(appData.Root() + "/TovVelmora/Data"), 0700);
  EXPECT_EQ(modeOf(appData.Root()), rootMode) << "a folder that existed keeps its mode";
  // Made once, found again.
  EXPECT_TRUE(download::CacheFolder());
}

TEST(DownloadCache, ABodyIsADocumentWhenItStartsWithTheHeader) {
  const auto header = [](uint32_t magic, uint32_t version) {
    std::string h(12, '\0');
    std::memcpy(h.data(), &magic, 4);
    std::memcpy(h.data() + 4, &version, 4);
    return h;
  };
  // The version is checked as well as the magic: 2 and 4 pass, 5 does not. Seven bytes hold the
  // whole magic but only three of the version's four, so they are refused. Twelve bytes of header
  // with no content after them are enough.
  struct Case {
    std::string head;
    bool document;
  } cases[] = {
      {header(kDocumentMagic, 4), true},
      {header(kDocumentMagic, 2), true},
      {header(kDocumentMagic, 5), false},
      {header(0x3C68746D, 4), false},
      {header(kDocumentMagic, 4).substr(0, 7), false},
      {"<!DOCTYPE html>", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(download::LooksLikeDocument(c.head), c.document) << c.head.size();
}

TEST(DownloadCache, AFolderThatCannotBeMadeIsNoFolder) {
  QTemporaryDir dir;
  // No folder can be made below a regular file. Unlike a folder without write permission, this
  // also stops a test run by root.
  const QString blocker = dir.filePath("file");
  WriteFile(QFile::encodeName(blocker).toStdString(), "x");
  const QByteArray old = qgetenv("APPDATA");
  qputenv("APPDATA", QFile::encodeName(blocker));
  EXPECT_FALSE(download::CacheFolder());
  qputenv("APPDATA", old);
}

}  // namespace
