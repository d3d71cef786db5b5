#pragma once
// The map document: pages, its own attributes, the libraries its pages refer to
// (map objects, marks, communication levels) and the script part. It writes
// itself to a map document file (".vtd") and reads one back in place.
#include <cstdint>
#include <memory>
#include <string>

#include "model/attributes/Params.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapCommLevels;
class TMapMarks;
class TMapObjects;
class TMapPages;
class TMapScriptData;
class TPageWindow;

// The file header: magic " dtv", version, reserved.
constexpr uint32_t kDocumentMagic = 0x76746420;
constexpr uint32_t kDocumentVersion = 4;

// Where the script part stands among the top-level sections that follow `at`:
// the first section of its class. A file that ends inside a section head or a
// section before it is cut (the damage is recorded in the file); one that ends
// where a section ends simply has none.
struct ScriptPartPlace {
  enum Kind { Found, Absent, Cut } kind = Absent;
  uint64_t offset = 0;  // of the script part when found
};
ScriptPartPlace FindScriptPart(io::File& file, uint64_t at);

class TMapDocument {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Document;

  // Results of LoadFromFile.
  enum LoadResult { Loaded = 0, OpenFailed = 1, UnknownFormat = 2, UnsupportedVersion = 3 };

  TMapDocument();
  ~TMapDocument();
  TMapDocument(const TMapDocument&) = delete;
  TMapDocument& operator=(const TMapDocument&) = delete;

  // 0 written, 1 the file could not be created (nothing is shown). The old file
  // stays as it was when the save fails.
  int SaveToFile(const std::string& fileName) const;
  // The same into `file` from its start (the file is then exactly the
  // document); false when not even the file's head could be written.
  bool Save(io::File& file) const;
  // 0 read, 1 not opened, 2 not a map document, 3 version not accepted; the
  // failures are reported in a message and leave the document as it was.
  int LoadFromFile(const std::string& fileName);
  // The same from the bytes of a file already read.
  int Load(io::File& file);

  // Hands the window and its geometry (pixels) to the pages.
  void SetView(std::weak_ptr<TPageWindow> window, int32_t top, int32_t left, int32_t width, int32_t height);

  void CreateDefaultParams();
  static void SetCompass(bool on);
  static void SetContrastObjects(bool on);

  TMapPages& Pages() { return *pages_; }
  const TMapPages& Pages() const { return *pages_; }
  TParams& Schema() { return schema_; }
  TObjectParam& Values() { return values_; }
  const TObjectParam& Values() const { return values_; }
  // Library objects belong to no page and no document.
  TMapObjects& ObjectLibrary() { return *objectLibrary_; }
  TMapMarks& MarkLibrary() { return *markLibrary_; }
  TMapCommLevels& CommLibrary() { return *commLibrary_; }
  TMapScriptData& ScriptData() { return *scriptData_; }
  const TMapScriptData& ScriptData() const { return *scriptData_; }

  uint32_t Handle() const { return live_.handle(); }

 private:
  // Declared in the order the parts are built; destroyed as the destructor says.
  std::unique_ptr<TMapObjects> objectLibrary_;
  std::unique_ptr<TMapMarks> markLibrary_;
  std::unique_ptr<TMapCommLevels> commLibrary_;
  std::unique_ptr<TMapPages> pages_;
  TParams schema_;
  TObjectParam values_{&schema_};
  std::unique_ptr<TMapScriptData> scriptData_;
  live::LiveHandle live_{kLiveKind, this};
};
