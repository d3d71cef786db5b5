/*
 * Holds a tree of keys with named string values in memory and keeps it as a text file. keys_
 * stores full paths in creation order and index_ maps each lower-cased path to its position there,
 * so the two must change together. load replaces the memory with the file's content, and save
 * writes all of it through a temporary file and a rename. update runs load, a change and save
 * under a lock file, so writers that go through it don't lose each other's changes; load and save
 * alone take no lock.
 */
#include "platform/com/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/base/AsciiCase.h"

namespace com {
namespace {

std::string normalize(std::string_view key) {
  std::string k(key);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  return k;
}

// Is child directly or indirectly below parent (or parent itself)?
bool within(std::string_view child, std::string_view parent) {
  if (child.size() < parent.size()) return false;
  if (!EqualsAsciiNoCase(child.substr(0, parent.size()), parent)) return false;
  // The character after the prefix decides: A\B is within A, but AB is not.
  return child.size() == parent.size() || child[parent.size()] == '\\';
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

size_t depthOf(std::string_view k) { return k.empty() ? 0 : 1 + static_cast<size_t>(std::count(k.begin(), k.end(), '\\')); }

// Writes all of text to fd; false on any failure.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // write may accept only part of the text, so the loop goes on with the rest.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Line breaks must not survive in the output, because parse splits the text into lines before it
// looks at quotes.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reads a quoted string at s[i] == '"'; i moves past the closing quote.
bool readQuoted(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  out.clear();
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') return true;
    if (c == '\\') {
      if (i >= s.size()) return false;
      char e = s[i++];
      // Apart from n and r, an escaped character stands for itself, which covers the backslash and
      // the quote.
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      out += c;
    }
  }
  return false;
}

}  // namespace

std::string Registry::defaultPath() {
  if (const char* p = std::getenv("VT_COM_REGISTRY"); p && *p) return p;
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    base = x;
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    base = std::string(h) + "/.config";
  } else {
    base = ".config";
  }
  return base + "/TovVelmora/registry";
}

std::vector<Registry::Key>::iterator Registry::find(std::string_view key) {
  auto it = index_.find(folded(key));
  return it == index_.end() ? keys_.end() : keys_.begin() + static_cast<std::ptrdiff_t>(it->second);
}
std::vector<Registry::Key>::const_iterator Registry::find(std::string_view key) const {
  auto it = index_.find(folded(key));
  return it == index_.end() ? keys_.end() : keys_.begin() + static_cast<std::ptrdiff_t>(it->second);
}

// Needed after an erase, which shifts later keys down: with the second of three keys gone, the
// third moves from position 2 to 1.
void Registry::reindex() {
  index_.clear();
  for (size_t i = 0; i < keys_.size(); ++i) index_.emplace(folded(keys_[i].name), i);
}

void Registry::createKey(std::string_view key) {
  std::string k = normalize(key);
  // An empty, too deep or existing key is left alone without a report; callers that need the key
  // must look it up afterwards.
  if (k.empty() || depthOf(k) > kMaxDepth || find(k) != keys_.end()) return;
  // Parents first, from the top, without recursion.
  for (size_t at = k.find('\\'); ; at = k.find('\\', at + 1)) {
    // For A\B\C the prefixes are A, A\B and, once no separator is left, the whole path. A prefix
    // ending in a backslash comes from a doubled separator and is skipped.
    std::string_view prefix = std::string_view(k).substr(0, at == std::string::npos ? k.size() : at);
    if (!prefix.empty() && prefix.back() != '\\' && find(prefix) == keys_.end()) {
      // The size before the push is the position the new key will get.
      index_.emplace(folded(prefix), keys_.size());
      keys_.push_back(Key{std::string(prefix), {}});
    }
    if (at == std::string::npos) break;
  }
}

void Registry::setValue(std::string_view key, std::string_view name, std::string_view data) {
  std::string k = normalize(key);
  createKey(k);
  // Looked up only after createKey, whose push_back can invalidate iterators into keys_. A key it
  // refused is not found, and the value is dropped.
  auto it = find(k);
  if (it == keys_.end()) return;
  for (auto& v : it->values)
    if (EqualsAsciiNoCase(v.first, name)) {
      v.second = std::string(data);
      return;
    }
  it->values.emplace_back(std::string(name), std::string(data));
}

std::optional<std::string> Registry::value(std::string_view key, std::string_view name) const {
  auto it = find(normalize(key));
  if (it == keys_.end()) return std::nullopt;
  for (const auto& v : it->values)
    if (EqualsAsciiNoCase(v.first, name)) return v.second;
  return std::nullopt;
}

bool Registry::hasKey(std::string_view key) const { return find(normalize(key)) != keys_.end(); }

std::vector<std::string> Registry::subkeys(std::string_view key) const {
  std::string k = normalize(key);
  std::vector<std::string> out;
  for (const Key& e : keys_) {
    // Besides the separator at least one character must follow, which leaves out k itself. For k =
    // A, A\B gives B, while A\B\C leaves B\C and is dropped as a deeper level.
    if (e.name.size() <= k.size() + 1 || !within(e.name, k)) continue;
    std::string_view rest = std::string_view(e.name).substr(k.size() + 1);
    if (rest.find('\\') == std::string_view::npos) out.emplace_back(rest);
  }
  return out;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const {
  std::vector<std::string> out;
  auto it = find(normalize(key));
  if (it != keys_.end())
    for (const auto& v : it->values) out.push_back(v.first);
  return out;
}

bool Registry::deleteTree(std::string_view key) {
  std::string k = normalize(key);
  if (k.empty() || find(k) == keys_.end()) return false;
  std::erase_if(keys_, [&](const Key& e) { return within(e.name, k); });
  reindex();
  return true;
}

std::string Registry::serialize() const {
  std::string out = "; class registry\n";
  for (const Key& k : keys_) {
    out += "\n[" + k.name + "]\n";
    for (const auto& [name, data] : k.values) {
      out += name.empty() ? std::string("@") : "\"" + escape(name) + "\"";
      out += "=\"" + escape(data) + "\"\n";
    }
  }
  return out;
}

void Registry::parse(std::string_view text) {
  keys_.clear();
  index_.clear();
  std::string current;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') {
        // Forgets the key, so values after a broken header are skipped instead of landing in the
        // previous key.
        current.clear();
        continue;
      }
      current = normalize(line.substr(1, line.size() - 2));
      createKey(current);
      continue;
    }
    if (current.empty()) continue;
    size_t i = 0;
    std::string name;
    if (line[0] == '@') {
      i = 1;
    } else if (!readQuoted(line, i, name)) {
      continue;
    }
    if (i >= line.size() || line[i] != '=') continue;
    ++i;
    std::string data;
    if (!readQuoted(line, i, data)) continue;
    setValue(current, name, data);
  }
}

bool Registry::load() {
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) {
    // A missing file counts as an empty registry, which lets the first update create it.
    keys_.clear();
    index_.clear();
    return true;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  parse(ss.str());
  return true;
}

bool Registry::save() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // A temporary of this writer's own: two writers never write into one file.
  std::string tmp = path_ + ".XXXXXX";
  // mkstemp replaces the X's in tmp with the name it chose. The file lies beside the target, so
  // the rename stays within one directory.
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  ::fchmod(fd, 0644);
  // The data is synced before the rename, so the target's name is not given to a file whose
  // content has yet to reach the disk.
  bool ok = writeAll(fd, serialize()) && ::fsync(fd) == 0;
  // close comes first in the condition so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (ok) {
    fs::rename(tmp, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(tmp, ec);
  return ok;
}

bool Registry::update(const std::function<void(Registry&)>& change) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The lock file is never replaced, so every writer locks the same file
  // (the registry file itself is renamed over on each save).
  int fd = ::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  // Loading under the lock picks up what other writers saved, and discards changes this object
  // held only in memory.
  bool ok = locked == 0 && load();
  if (ok) {
    try {
      change(*this);
    } catch (...) {
      ::close(fd);  // unlocks
      // The file keeps its old content, but this object keeps whatever the change had done before
      // it threw.
      throw;
    }
    ok = save();
  }
  ::close(fd);  // unlocks
  return ok;
}

}  // namespace com
