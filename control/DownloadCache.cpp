#include "control/DownloadCache.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "platform/text/Cp1251.h"

namespace download {
namespace {

QString FromText(const std::string& bytes) { return QString::fromStdU16String(text::Cp1251ToUtf16(bytes)); }
std::string ToText(const QString& s) { return text::Utf16ToCp1251(s.toStdU16String()); }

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
  if (!QDir().mkpath(folder)) return std::nullopt;
  return std::string(QFile::encodeName(folder).toStdString());
}

std::string CacheFilePart(const std::string& name) {
  // Lower-cased with the code page's own letters, as the original did.
  std::string lower = ToText(FromText(name).toLower());
  const size_t cut = lower.find_last_of("/\\:");
  return cut == std::string::npos ? lower : lower.substr(cut + 1);
}

bool IsSafeFilePart(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  return part.find('\0') == std::string::npos && part.find('/') == std::string::npos;
}

std::string RequestUrl(const std::string& name) {
  std::string url = name;
  std::replace(url.begin(), url.end(), '\\', '/');
  return text::Cp1251ToUtf8(url);
}

}  // namespace download
