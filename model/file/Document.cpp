#include "model/file/Document.h"

#include "model/attributes/DefaultParams.h"
#include "model/comms/CommLevels.h"
#include "model/draw/DrawSwitches.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "model/script/ScriptData.h"
#include "platform/base/LittleEndian.h"
#include "platform/io/File.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"

TMapDocument::TMapDocument()
    : objectLibrary_(std::make_unique<TMapObjects>(nullptr, nullptr)),
      markLibrary_(std::make_unique<TMapMarks>()),
      commLibrary_(std::make_unique<TMapCommLevels>(markLibrary_.get(), nullptr)),
      pages_(std::make_unique<TMapPages>(this)),
      scriptData_(std::make_unique<TMapScriptData>()) {
  CreateDefaultParams();
  SetConstructionValues(values_, ParamOwner::Document);
}

TMapDocument::~TMapDocument() {
  objectLibrary_.reset();
  pages_.reset();
  commLibrary_.reset();
  markLibrary_.reset();
  scriptData_.reset();
}

void TMapDocument::CreateDefaultParams() {
  AddDefaultParams(schema_, ParamOwner::Document);
  values_.FillMissing();
}

void TMapDocument::SetCompass(bool on) { SetCompassShown(on); }
void TMapDocument::SetContrastObjects(bool on) { ::SetContrastObjects(on); }

void TMapDocument::SetView(std::weak_ptr<TPageWindow> window, int32_t top, int32_t left, int32_t width,
                           int32_t height) {
  pages_->SetView(std::move(window), top, left, width, height);
}

int TMapDocument::SaveToFile(const std::string& fileName) const {
  // The sections go out to a temporary beside the file through a small buffer
  // as they are written, so the whole file is never held in memory; the
  // temporary takes the file's place only when it is complete.
  io::AtomicReplacement out;
  if (!out.Open(fileName)) return 1;
  io::File f;
  try {
    f.StreamTo(out.Fd());
  } catch (...) {
    return 1;
  }
  // A refused write fails the save, whatever the writers answered.
  return Save(f) && f.EndStream() && out.Commit() ? 0 : 1;
}

bool TMapDocument::Save(io::File& f) const {
  try {
    uint8_t head[12] = {};  // magic, version, reserved 0
    for (int k = 0; k < 4; ++k) {
      head[k] = uint8_t(kDocumentMagic >> (8 * k));
      head[4 + k] = uint8_t(kDocumentVersion >> (8 * k));
    }
    f.Seek(0);
    f.Write(head, sizeof head);
  } catch (...) {
    return false;
  }
  // Each section starts where the one before it ended; a writer that failed
  // adds nothing, so the sections after it still follow one another.
  int64_t at = 12;
  at += schema_.WriteChunk(f, at);
  at += values_.WriteChunk(f, at);
  at += objectLibrary_->WriteChunk(f, at);
  at += markLibrary_->WriteChunk(f, at);
  at += commLibrary_->WriteChunk(f, at);
  at += pages_->WriteChunk(f, at);
  at += scriptData_->WriteChunk(f, at);
  // Anything a failed writer left past the last section is not part of the file.
  f.Truncate(uint64_t(at));
  return true;
}

namespace {

void Message(const char* utf8) { ui::ShowMessage(text::Utf8ToCp1251(utf8)); }

uint32_t U32At(io::File& f, uint64_t at) {
  if (at + 4 > f.Size()) return 0;
  const uint64_t keep = f.Position(), limit = f.ReadLimit();
  f.SetReadLimit(UINT64_MAX);
  f.Seek(at);
  uint8_t b[4] = {0, 0, 0, 0};
  f.Read(b, 4);
  f.Seek(keep);
  f.SetReadLimit(limit);
  return LoadLE32(b);
}

}  // namespace

ScriptPartPlace FindScriptPart(io::File& f, uint64_t at) {
  const uint64_t size = f.Size();
  while (at < size) {
    if (size - at < 8) {
      f.NoteCorrupt("section head outside its bounds", at);
      return {ScriptPartPlace::Cut, 0};
    }
    if (tags::ClassOf(U32At(f, at)) == tags::ClassOf(tags::ScriptDataV2)) return {ScriptPartPlace::Found, at};
    const uint64_t next = at + 8 + uint64_t(U32At(f, at + 4));
    if (next > size) {
      f.NoteCorrupt("section overruns its parent or the file", at);
      return {ScriptPartPlace::Cut, 0};
    }
    at = next;
  }
  return {ScriptPartPlace::Absent, 0};
}

int TMapDocument::LoadFromFile(const std::string& fileName) {
  std::optional<io::File> opened = io::File::OpenWindowed(fileName);
  if (!opened) {
    Message("Ошибка открытия файла");
    return OpenFailed;
  }
  return Load(*opened);
}

int TMapDocument::Load(io::File& f) {
  if (f.Size() < 4 || U32At(f, 0) != kDocumentMagic) {
    Message("Неизвестный формат файла");
    return UnknownFormat;
  }
  const uint32_t version = U32At(f, 4);
  if (version != 2 && version != 3 && version != 4) {
    Message("Неподдерживаемая версия файла");
    return UnsupportedVersion;
  }

  while (pages_->GetCount() > 0) pages_->Delete(pages_->GetCount() - 1);
  while (commLibrary_->GetCount() > 0) commLibrary_->Delete(commLibrary_->GetCount() - 1);
  while (markLibrary_->GetCount() > 0) markLibrary_->Delete(markLibrary_->GetCount() - 1);
  while (objectLibrary_->GetCount() > 0) objectLibrary_->Delete(objectLibrary_->GetCount() - 1);

  // A top-level section that fails ends the walk: the ones after it cannot be
  // found, and reading them from offset 0 would read the header as a section.
  int64_t at = schema_.ReadChunk(f, 12);
  if (at > 0)
    at = values_.ReadChunk(f, at);
  else
    values_.Clear();  // not in the file: nothing of the previous map stays
  CreateDefaultParams();
  if (at > 0) at = objectLibrary_->ReadChunk(f, at);
  if (at > 0) at = markLibrary_->ReadChunk(f, at);
  if (at > 0) at = commLibrary_->ReadChunk(f, at);
  if (at > 0) at = pages_->ReadChunk(f, at);
  if (pages_->GetCount() > 0) pages_->SetCurrent(0);

  // A file that should carry a script part but is damaged before it: the
  // previous map's script part does not stay with this one.
  if (version >= 3 && at <= 0) scriptData_->Clear();
  if (version >= 3 && at > 0) {
    // The script part is the first section of its class after the pages; the
    // sections before it are passed over by their lengths.
    const ScriptPartPlace place = FindScriptPart(f, uint64_t(at));
    if (place.kind == ScriptPartPlace::Found)
      scriptData_->ReadChunk(f, int64_t(place.offset));
    else if (place.kind == ScriptPartPlace::Cut)
      scriptData_->Clear();
  }
  return Loaded;
}
