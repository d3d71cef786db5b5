// The map document: construction, the file header, the order of the top-level
// sections, and what a refused or damaged file does to the document.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "model/script/Forms.h"
#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/Menus.h"
#include "model/script/ScriptData.h"
#include "platform/text/Cp1251.h"
#include "tests/support/Bytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Sweep.h"

namespace {

namespace fs = std::filesystem;

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vtd-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& b) const {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  std::vector<uint8_t> ReadBytes(const std::string& path) const {
    auto f = io::File::OpenRead(path);
    return f ? f->Bytes() : std::vector<uint8_t>();
  }
  // The file of a document with something in every part.
  std::vector<uint8_t> FilledFile(const char* name) const;

  fs::path dir_;
};

std::string Cp(const char* utf8) { return text::Utf8ToCp1251(utf8); }

// A document with something in every part.
void Fill(TMapDocument& doc) {
  doc.Values().SetValue(1, "Town");
  doc.Values().SetValue(3, "2000");
  doc.ObjectLibrary().Add(0);
  TMapMark* mark = doc.MarkLibrary().GetItem(doc.MarkLibrary().Add());
  mark->AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 0, -1, 1);
  mark->Values().SetValue(1, "Pole");  // unnamed marks are named on reading
  doc.CommLibrary().Add();
  doc.Pages().Add();
  doc.Pages().Add();
  TMapPage* page = doc.Pages().GetItem(1);
  TMapObjects* layer = page->GetLayer(page->AddLayer());
  TMapObject* line = layer->GetItem(layer->Add(1));
  line->AddPoint(10, 20);
  line->AddPoint(300, 400);
  doc.ScriptData().functions->GetItem(doc.ScriptData().functions->Add("Main"))->body = "var x = 1;";
  doc.ScriptData().forms->Add("Form", 1);
}

std::vector<uint8_t> DocumentFile::FilledFile(const char* name) const {
  TMapDocument source;
  Fill(source);
  const std::string path = Path(name);
  EXPECT_EQ(source.SaveToFile(path), 0);
  return ReadBytes(path);
}

TEST(Document, NewDocument) {
  TMapDocument doc;
  ASSERT_EQ(doc.Schema().GetCount(), 3);
  EXPECT_EQ(doc.Values().GetValue(1), "New map");
  EXPECT_EQ(doc.Values().GetValue(2), "Undefined");
  EXPECT_EQ(doc.Values().GetValue(3), "0");
  EXPECT_EQ(doc.Pages().GetCount(), 0);
  EXPECT_EQ(doc.Pages().GetCurrent(), -1);
  EXPECT_EQ(doc.ObjectLibrary().GetCount(), 0);
  EXPECT_EQ(doc.MarkLibrary().GetCount(), 0);
  EXPECT_EQ(doc.CommLibrary().GetCount(), 0);
  EXPECT_EQ(doc.ScriptData().functions->GetCount(), 0);
  // The library belongs to no document and no page.
  EXPECT_EQ(doc.ObjectLibrary().Document(), nullptr);
  EXPECT_EQ(doc.ObjectLibrary().Page(), nullptr);
}

TEST_F(DocumentFile, SaveAndLoadReproduceTheDocument) {
  TMapDocument doc;
  Fill(doc);
  std::string path = Path("town.vtd");
  ASSERT_EQ(doc.SaveToFile(path), 0);
  std::vector<uint8_t> bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 20u);
  EXPECT_EQ(ReadU32(bytes, 0), kDocumentMagic);
  EXPECT_EQ(ReadU32(bytes, 4), 4u);
  EXPECT_EQ(ReadU32(bytes, 8), 0u);
  EXPECT_EQ(ReadU32(bytes, 12), tags::Params);

  MessageRecorder messages;
  TMapDocument back;
  ASSERT_EQ(back.LoadFromFile(path), 0);
  EXPECT_TRUE(messages.Messages().empty());
  EXPECT_EQ(back.Values().GetValue(1), "Town");
  EXPECT_EQ(back.Values().GetValue(3), "2000");
  EXPECT_EQ(back.ObjectLibrary().GetCount(), 1);
  ASSERT_EQ(back.MarkLibrary().GetCount(), 1);
  EXPECT_EQ(back.MarkLibrary().GetItem(0)->GetFigureCount(), 1);
  EXPECT_EQ(back.CommLibrary().GetCount(), 1);
  ASSERT_EQ(back.Pages().GetCount(), 2);
  EXPECT_EQ(back.Pages().GetCurrent(), 0);
  ASSERT_EQ(back.Pages().GetItem(1)->GetLayerCount(), 1);
  EXPECT_EQ(back.Pages().GetItem(1)->GetLayer(0)->GetItem(0)->GetPointCount(), 2);
  ASSERT_EQ(back.ScriptData().functions->GetCount(), 1);
  EXPECT_EQ(back.ScriptData().functions->GetItem(0)->body, "var x = 1;");
  EXPECT_EQ(back.ScriptData().forms->GetCount(), 1);

  // Saving what was loaded gives the same bytes.
  std::string again = Path("again.vtd");
  ASSERT_EQ(back.SaveToFile(again), 0);
  EXPECT_EQ(ReadBytes(again), bytes);
}

struct Refusal {
  const char* name;
  std::vector<uint8_t> bytes;  // empty: no file at all
  int result;
  const char* message;
};

TEST_F(DocumentFile, RefusedFilesLeaveTheDocumentAsItWas) {
  Refusal cases[] = {
      {"missing", {}, 1, "Ошибка открытия файла"},
      {"short", {0x20, 0x64}, 2, "Неизвестный формат файла"},
      {"not a map", Bytes().raw("PK\x03\x04 zip archive").b, 2, "Неизвестный формат файла"},
      {"version 1", Bytes().u32(kDocumentMagic).u32(1).u32(0).b, 3, "Неподдерживаемая версия файла"},
      {"version 5", Bytes().u32(kDocumentMagic).u32(5).u32(0).b, 3, "Неподдерживаемая версия файла"},
      {"no version", Bytes().u32(kDocumentMagic).b, 3, "Неподдерживаемая версия файла"},
  };
  for (const auto& c : cases) {
    TMapDocument doc;
    Fill(doc);
    std::string path = Path("refused.vtd");
    fs::remove(path);
    if (!c.bytes.empty()) WriteBytes(path, c.bytes);
    MessageRecorder messages;
    EXPECT_EQ(doc.LoadFromFile(path), c.result) << c.name;
    ASSERT_EQ(messages.Messages().size(), 1u) << c.name;
    EXPECT_EQ(messages.Messages()[0], Cp(c.message)) << c.name;
    EXPECT_EQ(doc.Pages().GetCount(), 2) << c.name;
    EXPECT_EQ(doc.MarkLibrary().GetCount(), 1) << c.name;
    EXPECT_EQ(doc.ScriptData().functions->GetCount(), 1) << c.name;
    EXPECT_EQ(doc.Values().GetValue(1), "Town") << c.name;
  }
}

TEST_F(DocumentFile, VersionTwoKeepsTheScriptPart) {
  std::string path = Path("v2.vtd");
  std::vector<uint8_t> bytes = FilledFile("v2.vtd");
  bytes[4] = 2;
  WriteBytes(path, bytes);

  TMapDocument doc;
  doc.ScriptData().functions->Add("Kept");
  ASSERT_EQ(doc.LoadFromFile(path), 0);
  ASSERT_EQ(doc.ScriptData().functions->GetCount(), 1);
  EXPECT_EQ(doc.ScriptData().functions->GetItem(0)->name, "Kept");
  EXPECT_EQ(doc.Pages().GetCount(), 2);
}

// Offsets of the top-level sections of a saved file, from offset 12.
std::vector<size_t> TopLevel(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> at;
  for (size_t pos = 12; pos + 8 <= bytes.size(); pos += 8 + ReadU32(bytes, pos + 4)) at.push_back(pos);
  return at;
}

TEST_F(DocumentFile, VersionThreeReadsTheScriptPart) {
  std::string path = Path("v3.vtd");
  std::vector<uint8_t> bytes = FilledFile("v3.vtd");
  bytes[4] = 3;
  WriteBytes(path, bytes);

  TMapDocument doc;
  doc.ScriptData().functions->Add("Replaced");
  ASSERT_EQ(doc.LoadFromFile(path), 0);
  ASSERT_EQ(doc.ScriptData().functions->GetCount(), 1);
  EXPECT_EQ(doc.ScriptData().functions->GetItem(0)->body, "var x = 1;");
  EXPECT_EQ(doc.ScriptData().forms->GetCount(), 1);
  EXPECT_EQ(doc.Pages().GetCount(), 2);
  EXPECT_EQ(doc.Values().GetValue(1), "Town");
}

// Nothing of the map loaded before stays behind a damaged file: the values
// that cannot be found are reset, and so is the script part of a file that
// should have one.
TEST_F(DocumentFile, ADamagedFirstSectionLeavesNothingOfThePreviousMap) {
  std::string path = Path("damaged.vtd");
  std::vector<uint8_t> bytes = FilledFile("damaged.vtd");
  PutU32(bytes, 16, 0x7FFFFFF0);  // the schema's length runs past the file
  WriteBytes(path, bytes);

  TMapDocument doc;
  doc.Values().SetValue(1, "Old town");
  doc.Values().SetValue(2, "Old author");
  doc.ScriptData().functions->Add("Old");
  ASSERT_EQ(doc.LoadFromFile(path), 0);
  EXPECT_EQ(doc.Values().GetValue(1), "");
  EXPECT_EQ(doc.Values().GetValue(2), "");
  EXPECT_EQ(doc.Values().GetValue(3), "0");
  EXPECT_EQ(doc.ScriptData().functions->GetCount(), 0);
  EXPECT_EQ(doc.Pages().GetCount(), 0);
}

// A section whose length runs past the file keeps the children that are
// sound; the sections after them are not read as more children, and a save
// writes back nothing that was not in the file.
TEST_F(DocumentFile, ASectionRunningPastTheFileInventsNothing) {
  std::string path = Path("overrun.vtd");
  const std::vector<uint8_t> good = FilledFile("overrun.vtd");
  const std::vector<size_t> top = TopLevel(good);
  ASSERT_EQ(top.size(), 7u);
  struct Case {
    const char* name;
    size_t section;
  } cases[] = {{"schema", 0}, {"pages", 5}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    PutU32(bytes, top[c.section] + 4, uint32_t(bytes.size()));
    WriteBytes(path, bytes);
    TMapDocument doc;
    ASSERT_EQ(doc.LoadFromFile(path), 0) << c.name;
    EXPECT_EQ(doc.Schema().GetCount(), 3) << c.name;
    for (int i = 0; i < doc.Schema().GetCount(); ++i)
      EXPECT_NE(doc.Schema().GetItem(i)->Id, kPlaceholderParamId) << c.name;
    if (c.section == 5) {
      EXPECT_EQ(doc.Pages().GetCount(), 2) << c.name << ": the script part read as a page";
      EXPECT_EQ(doc.MarkLibrary().GetCount(), 1) << c.name;
    }
    std::string again = Path("again.vtd");
    ASSERT_EQ(doc.SaveToFile(again), 0);
    TMapDocument back;
    ASSERT_EQ(back.LoadFromFile(again), 0);
    EXPECT_EQ(back.Schema().GetCount(), 3) << c.name;
    EXPECT_EQ(back.Pages().GetCount(), doc.Pages().GetCount()) << c.name;
  }
}

TEST_F(DocumentFile, ForeignSectionsBeforeTheScriptPartArePassedOver) {
  TMapDocument source;
  Fill(source);
  std::string path = Path("foreign.vtd");
  ASSERT_EQ(source.SaveToFile(path), 0);
  std::vector<uint8_t> bytes = ReadBytes(path);
  // The script part is the last section; put two foreign sections before it.
  TMapDocument probe;
  io::File f;
  size_t scriptSize = size_t(source.ScriptData().WriteChunk(f, 0));
  std::vector<uint8_t> script(bytes.end() - std::ptrdiff_t(scriptSize), bytes.end());
  bytes.resize(bytes.size() - scriptSize);
  Bytes foreign = Section(0x00420001, Bytes().u32(7).u32(8)).raw(Section(0x80050001, Bytes().u32(0)));
  bytes.insert(bytes.end(), foreign.b.begin(), foreign.b.end());
  bytes.insert(bytes.end(), script.begin(), script.end());
  WriteBytes(path, bytes);

  TMapDocument doc;
  ASSERT_EQ(doc.LoadFromFile(path), 0);
  EXPECT_EQ(doc.ScriptData().functions->GetCount(), 1);
  EXPECT_EQ(doc.ScriptData().forms->GetCount(), 1);
}

TEST_F(DocumentFile, ACutBeforeTheScriptPartIsDamageAndKeepsNoOldScript) {
  const std::vector<uint8_t> good = FilledFile("cut.vtd");
  const std::vector<size_t> top = TopLevel(good);
  ASSERT_EQ(top.size(), 7u);
  const size_t pagesEnd = top[6];
  // The map sections, then a foreign section of 16 body bytes.
  std::vector<uint8_t> foreign(good.begin(), good.begin() + std::ptrdiff_t(pagesEnd));
  const Bytes extra = Section(0x00420001, Bytes().u32(1).u32(2).u32(3).u32(4));
  foreign.insert(foreign.end(), extra.b.begin(), extra.b.end());
  struct Case {
    const char* name;
    const std::vector<uint8_t>& from;
    size_t size;
    bool damaged;
  } cases[] = {
      {"ends with the pages", good, pagesEnd, false},
      {"ends after a foreign section", foreign, foreign.size(), false},
      {"one byte of the script head", good, pagesEnd + 1, true},
      {"seven bytes of the script head", good, pagesEnd + 7, true},
      {"the script head without its body", good, pagesEnd + 8, true},
      {"inside a foreign section", foreign, foreign.size() - 5, true},
      {"inside the head after a foreign section", foreign, foreign.size() - 20, true},
  };
  for (const Case& c : cases) {
    io::File f(std::vector<uint8_t>(c.from.begin(), c.from.begin() + std::ptrdiff_t(c.size)));
    TMapDocument doc;
    doc.ScriptData().functions->Add("Old");
    ASSERT_EQ(doc.Load(f), 0) << c.name;
    EXPECT_EQ(doc.Pages().GetCount(), 2) << c.name;
    EXPECT_EQ(f.HasCorruption(), c.damaged) << c.name;
    if (c.damaged) {
      // The previous map's script does not stay with a damaged file.
      EXPECT_EQ(doc.ScriptData().functions->IndexOf("Old"), -1) << c.name;
      ASSERT_FALSE(f.Corruptions().empty()) << c.name;
      EXPECT_GE(f.Corruptions()[0].at, pagesEnd) << c.name;
    } else {
      // A file without a script part keeps the one held before.
      EXPECT_EQ(doc.ScriptData().functions->IndexOf("Old"), 0) << c.name;
    }
  }
}

TEST_F(DocumentFile, NoPagesLeavesNoCurrentPage) {
  TMapDocument source;
  std::string path = Path("empty.vtd");
  ASSERT_EQ(source.SaveToFile(path), 0);
  TMapDocument doc;
  Fill(doc);
  ASSERT_EQ(doc.LoadFromFile(path), 0);
  EXPECT_EQ(doc.Pages().GetCount(), 0);
  EXPECT_EQ(doc.Pages().GetCurrent(), -1);
  EXPECT_EQ(doc.MarkLibrary().GetCount(), 0);
  EXPECT_EQ(doc.ObjectLibrary().GetCount(), 0);
  EXPECT_EQ(doc.CommLibrary().GetCount(), 0);
}

TEST_F(DocumentFile, SaveIntoAMissingFolderFailsQuietlyAndKeepsTheOldFile) {
  TMapDocument doc;
  MessageRecorder messages;
  EXPECT_EQ(doc.SaveToFile(Path("no/such/folder/map.vtd")), 1);
  EXPECT_TRUE(messages.Messages().empty());

  // A write that fails (a file size limit holds for root too; in a child so
  // the limit touches nothing else) reports 1 and leaves the old file whole.
  std::string path = Path("kept.vtd");
  WriteBytes(path, {1, 2, 3});
  doc.ScriptData().functions->GetItem(doc.ScriptData().functions->Add("Big"))->body = std::string(64 * 1024, 'x');
  int status = 0;
  ASSERT_NO_FATAL_FAILURE(testenv::RunUnderFileSizeLimit(1024, testenv::OverLimit::Fails, status,
                                                         [&] { return doc.SaveToFile(path); }));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A document of sections longer than the save's buffer: a layer of many
// objects and a function of one long text.
void FillLarge(TMapDocument& doc) {
  Fill(doc);
  TMapPage* page = doc.Pages().GetItem(0);
  TMapObjects* layer = page->GetLayer(page->AddLayer());
  for (int i = 0; i < 30000; ++i) {
    TMapObject* line = layer->GetItem(layer->Add(1));
    line->AddPoint(i, 2 * i);
    line->AddPoint(i + 5, 2 * i - 7);
  }
  doc.ScriptData().functions->GetItem(doc.ScriptData().functions->Add("Long"))->body =
      std::string(3 * io::File::kStreamBuffer + 123, 'x');
}

TEST_F(DocumentFile, ALargeSaveIsTheSameBytesAsTheDocumentWrittenInMemory) {
  TMapDocument doc;
  FillLarge(doc);
  io::File memory;
  ASSERT_TRUE(doc.Save(memory));
  ASSERT_GT(memory.Size(), 4 * io::File::kStreamBuffer);
  const std::string path = Path("large.vtd");
  ASSERT_EQ(doc.SaveToFile(path), 0);
  EXPECT_TRUE(ReadBytes(path) == memory.Bytes());
  TMapDocument back;
  ASSERT_EQ(back.LoadFromFile(path), 0);
  ASSERT_EQ(back.SaveToFile(Path("again.vtd")), 0);
  EXPECT_TRUE(ReadBytes(Path("again.vtd")) == memory.Bytes());
}

TEST_F(DocumentFile, ASaveRefusedAfterItsBufferWentOutFailsAndKeepsTheOldFile) {
  TMapDocument doc;
  FillLarge(doc);
  const std::string path = Path("kept.vtd");
  WriteBytes(path, {1, 2, 3});
  io::File memory;
  ASSERT_TRUE(doc.Save(memory));
  MessageRecorder messages;
  // Refused inside the layer's objects, and inside the function's long text
  // near the end of the file.
  for (rlim_t limit : {rlim_t(io::File::kStreamBuffer + 4096), rlim_t(memory.Size() - 1000)}) {
    int status = 0;
    ASSERT_NO_FATAL_FAILURE(testenv::RunUnderFileSizeLimit(limit, testenv::OverLimit::Fails, status,
                                                           [&] { return doc.SaveToFile(path); }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << limit;
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
  // A folder no one may write into, root included.
  EXPECT_EQ(doc.SaveToFile("/proc/self/map.vtd"), 1);
  EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(DocumentFile, SavingThroughALinkKeepsTheLinkAndTheMode) {
  TMapDocument doc;
  Fill(doc);
  std::string real = Path("real.vtd"), link = Path("link.vtd");
  WriteBytes(real, {1, 2, 3});
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.vtd", link);
  ASSERT_EQ(doc.SaveToFile(link), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  TMapDocument back;
  ASSERT_EQ(back.LoadFromFile(real), 0);
  EXPECT_EQ(back.Values().GetValue(1), "Town");
}

TEST_F(DocumentFile, DamagedFilesLoadAsFarAsTheyAreSound) {
  std::string path = Path("sweep.vtd");
  std::vector<uint8_t> bytes = FilledFile("sweep.vtd");
  ASSERT_LT(bytes.size(), 3000u);
  // The end of the pages: the six map sections after the 12-byte header.
  const std::vector<size_t> top = TopLevel(bytes);
  ASSERT_EQ(top.size(), 7u);
  const size_t pagesEnd = top[6];
  ASSERT_LT(pagesEnd, bytes.size());
  // Cut at every 7th byte and write each copy as a file: every load finishes.
  MessageRecorder messages;
  for (size_t n = 0; n < bytes.size(); n += 7) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
    WriteBytes(path, cut);
    TMapDocument doc;
    int r = doc.LoadFromFile(path);
    EXPECT_TRUE(r == 0 || n < 12) << n;
    EXPECT_LE(doc.Pages().GetCount(), 2);
    // The same bytes read in place: a cut inside the map sections is recorded
    // first at a section that starts inside the file and runs past its end.
    if (n < 12) continue;
    io::File f(cut);
    TMapDocument again;
    ASSERT_EQ(again.Load(f), 0) << n;
    // A file that ends where the pages end is one without a script part.
    if (n == pagesEnd) continue;
    ASSERT_TRUE(f.HasCorruption()) << n;
    const io::Corruption& first = f.Corruptions()[0];
    EXPECT_TRUE(first.why == "section overruns its parent or the file" || first.why == "section head outside its bounds")
        << n << ": " << first.why;
    EXPECT_LT(first.at, n) << n;
  }
}

}  // namespace
