// The control's side files: a map-marks file (one layer section, read into
// the document's object library) and a communication-marks file (a version-1
// marks section followed by a communication-levels section).
#include <QFile>
#include <QFileInfo>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "control/TovVelmora.h"
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "platform/base/LittleEndian.h"
#include "platform/io/File.h"
#include "platform/text/Cp1251.h"

namespace tvrx {
namespace {

constexpr uint32_t kMarksV1 = 0x00130001;

// The file's bytes when it exists and opens in the mode asked; nothing
// otherwise (a missing or unopenable file is no error).
std::optional<io::File> openSideFile(const std::string& name8, QIODevice::OpenMode mode) {
  QString path = QString::fromStdU16String(text::Cp1251ToUtf16(name8));
  if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
  QFile f(path);
  if (!f.open(mode | QIODevice::ExistingOnly)) return std::nullopt;
  QByteArray bytes = f.readAll();
  return io::File(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

com::HRESULT TTovVelmoraXImpl::LoadMapMarks(std::string FileName) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] {
    // Opened for writing too, as the library file is its owner's to change: a
    // file the caller may not write is not loaded.
    std::optional<io::File> f = openSideFile(FileName, QIODevice::ReadWrite);
    if (!f) return;
    c->Document().ObjectLibrary().ReadChunk(*f, 0);
  });
}

com::HRESULT TTovVelmoraXImpl::LoadCommMarks(std::string FileName) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] {
    std::optional<io::File> f = openSideFile(FileName, QIODevice::ReadOnly);
    if (!f) return;
    const std::vector<uint8_t>& b = f->Bytes();
    if (b.size() < 4) return;
    uint32_t tag = LoadLE32(b.data());
    if (tag != kMarksV1) return;  // the version-2 tag included: nothing loads
    TMapDocument& doc = c->Document();
    int64_t next = doc.MarkLibrary().ReadChunk(*f, 0);
    // A marks reader that failed gives 0: the levels reader then meets the
    // marks tag at offset 0 and leaves the library empty.
    f->SetReadLimit(UINT64_MAX);
    doc.CommLibrary().ReadChunk(*f, next);
  });
}

}  // namespace tvrx
