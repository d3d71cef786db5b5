// The control's side files: a map-marks file replaces the document's object
// library, a communication-marks file its mark and communication libraries.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "tests/activex/TovVelmoraXTestKit.h"
#include "tests/support/Bytes.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MapFixtures.h"

namespace {

using namespace axtest;

struct SideFiles : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    x = makeControl();
    ASSERT_TRUE(x);
    doc = &viewOf(x)->Document();
  }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // A version-1 marks section of `marks` marks, then a levels section of
  // `levels` levels.
  static std::vector<uint8_t> commMarks(uint32_t tag, int marks, int levels) {
    Bytes body;
    for (int i = 0; i < marks; ++i) body.raw(Section(tags::Mark, Bytes().u32(0)));
    Bytes file = Section(tag, body);
    TMapDocument source;
    for (int i = 0; i < levels; ++i) source.CommLibrary().Add();
    std::vector<uint8_t> lv = SectionBytes(source.CommLibrary());
    file.b.insert(file.b.end(), lv.begin(), lv.end());
    return file.b;
  }
  QTemporaryDir dir;
  ComPtr<tvrx::ITovVelmoraX> x;
  TMapDocument* doc = nullptr;
};

TEST_F(SideFiles, AMapMarksFileReplacesTheObjectLibrary) {
  TMapDocument source;
  AddSquare(source.ObjectLibrary(), 0, 0, 10);
  AddSquare(source.ObjectLibrary(), 5, 5, 10);
  std::string path = write("map.mrk", SectionBytes(source.ObjectLibrary()));
  AddSquare(doc->ObjectLibrary(), 1, 1, 1);
  EXPECT_EQ(x->LoadMapMarks(path), com::S_OK);
  EXPECT_EQ(doc->ObjectLibrary().GetCount(), 2);

  // Anything but a layer section at offset 0 leaves the library empty.
  EXPECT_EQ(x->LoadMapMarks(write("other.mrk", commMarks(tags::MarksV1, 1, 1))), com::S_OK);
  EXPECT_EQ(doc->ObjectLibrary().GetCount(), 0);

  // A missing file changes nothing.
  AddSquare(doc->ObjectLibrary(), 1, 1, 1);
  EXPECT_EQ(x->LoadMapMarks(dir.filePath("missing.mrk").toStdString()), com::S_OK);
  EXPECT_EQ(x->LoadMapMarks(dir.path().toStdString()), com::S_OK);  // a folder is no file
  EXPECT_EQ(doc->ObjectLibrary().GetCount(), 1);
}

TEST_F(SideFiles, AMapMarksFileThatCannotBeWrittenIsNotLoaded) {
  TMapDocument source;
  AddSquare(source.ObjectLibrary(), 0, 0, 10);
  std::string path = write("ro.mrk", SectionBytes(source.ObjectLibrary()));
  QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner);
  // A file without write permission stops only a caller without the rights
  // to write any file; read-only attributes of the kernel's own file system
  // refuse writing to every caller. An opened file would have replaced (and
  // here emptied) the library, so an unchanged library shows it was refused.
  int tried = 0;
  for (const char* p : {path.c_str(), "/sys/kernel/uevent_seqnum", "/sys/devices/system/cpu/possible"}) {
    QFile probe(QString::fromUtf8(p));
    if (!probe.exists() || probe.open(QIODevice::ReadWrite)) continue;
    ++tried;
    AddSquare(doc->ObjectLibrary(), 1, 1, 1);
    int before = doc->ObjectLibrary().GetCount();
    EXPECT_EQ(x->LoadMapMarks(p), com::S_OK) << p;
    EXPECT_EQ(doc->ObjectLibrary().GetCount(), before) << p;
  }
  EXPECT_GT(tried, 0) << "no file here refuses writing";
}

TEST_F(SideFiles, ACommMarksFileLoadsOnlyUnderTheVersionOneTag) {
  int marksBefore = doc->MarkLibrary().GetCount();
  int levelsBefore = doc->CommLibrary().GetCount();
  EXPECT_EQ(x->LoadCommMarks(write("v2.cmk", commMarks(tags::MarksV2, 3, 2))), com::S_OK);
  EXPECT_EQ(doc->MarkLibrary().GetCount(), marksBefore);
  EXPECT_EQ(doc->CommLibrary().GetCount(), levelsBefore);
  EXPECT_EQ(x->LoadCommMarks(write("short.cmk", {0x01, 0x00})), com::S_OK);
  EXPECT_EQ(x->LoadCommMarks(dir.filePath("missing.cmk").toStdString()), com::S_OK);
  EXPECT_EQ(doc->MarkLibrary().GetCount(), marksBefore);

  EXPECT_EQ(x->LoadCommMarks(write("v1.cmk", commMarks(tags::MarksV1, 3, 2))), com::S_OK);
  EXPECT_EQ(doc->MarkLibrary().GetCount(), 3);
  EXPECT_EQ(doc->CommLibrary().GetCount(), 2);
}

TEST_F(SideFiles, DamagedSideFilesNeverReadOutsideThemselves) {
  std::vector<uint8_t> good = commMarks(tags::MarksV1, 2, 2);
  for (size_t n = 4; n <= good.size(); n += 3) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + n);
    EXPECT_EQ(x->LoadCommMarks(write("cut.cmk", cut)), com::S_OK) << n;
    EXPECT_EQ(x->LoadMapMarks(write("cut.mrk", cut)), com::S_OK) << n;
  }
  // The full file still loads afterwards.
  EXPECT_EQ(x->LoadCommMarks(write("v1.cmk", good)), com::S_OK);
  EXPECT_EQ(doc->CommLibrary().GetCount(), 2);
}

}  // namespace
