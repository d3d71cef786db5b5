#include "control/DownloadCache.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "model/file/Document.h"
#include "platform/text/Cp1251.h"

namespace download {
namespace {

QString FromText(const std::string& bytes) { return QString::fromStdU16String(text::Cp1251ToUtf16(bytes)); }
std::string ToText(const QString& s) { return text::Utf16ToCp1251(s.toStdU16String()); }

// Every missing folder of the path, each readable by its owner only: the
// downloaded maps are the user's own. Folders that exist keep their mode.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string prefix = at == std::string::npos ? path : path.substr(0, at);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool IsHttpName(const std::string& name) {
  if (name.size() < 5) return false;
  return FromText(name.substr(0, 5)).toLower() == QLatin1String("http:");
}

std::optional<std::string> CacheFolder() {
  QString base;
  const char* appData = std::getenv("APPDATA");
  if (appData && *appData)
    base = QFile::decodeName(appData);
  else
    base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) return std::nullopt;
  const QString folder = QDir::cleanPath(base + "/TovVelmora/Data");
  const std::string path = QFile::encodeName(folder).toStdString();
  if (!MakeFolders(path)) return std::nullopt;
  return path;
}

std::string CacheFilePart(const std::string& name) {
  // Lower-cased with the code page's own letters, so Cyrillic names of any
  // case meet in one cache file.
  std::string lower = ToText(FromText(name).toLower());
  const size_t cut = lower.find_last_of("/\\:");
  return cut == std::string::npos ? lower : lower.substr(cut + 1);
}

bool IsSafeFilePart(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  return part.find('\0') == std::string::npos && part.find('/') == std::string::npos;
}

bool LooksLikeDocument(std::string_view head) {
  if (head.size() < 8) return false;
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, head.data() + at, 4);  // little-endian, as the file is
    return v;
  };
  const uint32_t version = u32(4);
  return u32(0) == kDocumentMagic && version >= 2 && version <= 4;
}

std::string RequestUrl(const std::string& name) {
  std::string url = name;
  std::replace(url.begin(), url.end(), '\\', '/');
  return text::Cp1251ToUtf8(url);
}

}  // namespace download
