#pragma once
// Where a downloaded document is kept. Names are 8-bit text as the control
// holds them; paths are native bytes.
#include <optional>
#include <string>
#include <string_view>

namespace download {

// "http:" in any letter case.
bool IsHttpName(const std::string& name);

// $APPDATA/TovVelmora/Data when APPDATA is set and not empty, else the user's
// data folder + /TovVelmora/Data; never the program's own folder. Created
// when missing, each new folder readable by the user only (0700); nullopt
// when it cannot be made.
std::optional<std::string> CacheFolder();

// The file-name part of the lower-cased name: what follows the last slash,
// backslash or colon. URLs ending in the same part share one cache file.
std::string CacheFilePart(const std::string& name);

// The part is a usable file name inside the folder: not empty, not "." or
// "..", no NUL byte (slashes cannot remain in it).
bool IsSafeFilePart(const std::string& part);

// The first bytes of a body are a map document's header: its magic and a
// version the loader reads.
bool LooksLikeDocument(std::string_view head);

// The request keeps the name's own letter case; backslashes become slashes.
// UTF-8 for the HTTP client.
std::string RequestUrl(const std::string& name);

}  // namespace download
