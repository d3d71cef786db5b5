// The control's side files, opened here and read by the model.
#include <QFile>
#include <QFileInfo>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "control/TovVelmora.h"
#include "model/file/SideFiles.h"
#include "platform/io/File.h"
#include "platform/text/Cp1251.h"

namespace tvrx {
namespace {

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
    ReadMapMarksFile(c->Document(), *f);
  });
}

com::HRESULT TTovVelmoraXImpl::LoadCommMarks(std::string FileName) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] {
    std::optional<io::File> f = openSideFile(FileName, QIODevice::ReadOnly);
    if (f) ReadCommMarksFile(c->Document(), *f);
  });
}

}  // namespace tvrx
