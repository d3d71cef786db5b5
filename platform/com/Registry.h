#pragma once
// The class registry: a text file of keys and string values under which
// classes, interfaces and type libraries are registered. Key paths use
// backslashes and compare without regard to ASCII case, so a key is found
// however a host spells it; the unnamed ("default") value has the empty name.
//
// File form (UTF-8, one entry a line):
//   [CLSID\{...}\InprocServer32]
//   @="/path/libtvrx.so"
//   "ThreadingModel"="Apartment"
// Backslash, quote, line feed and carriage return in data are escaped (\\ \" \n \r).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace com {

class Registry {
 public:
  // VT_COM_REGISTRY when set, else $XDG_CONFIG_HOME (or ~/.config)/TovVelmora/registry.
  static std::string defaultPath();

  Registry() = default;
  explicit Registry(std::string path) : path_(std::move(path)) {}

  // Reads the file; a missing file is an empty registry (true). Lines that do
  // not parse are skipped. False only when the file exists but cannot be read.
  bool load();
  // Writes a temporary of its own beside the file and renames it over the file
  // (creating its folder); false on any failed write, leaving the old file as
  // it was.
  bool save() const;
  // Read-modify-write under the registry's lock (a lock file beside it), so
  // writers in other processes and threads never lose each other's entries:
  // loads, applies change, saves. False when the lock, the load or the save
  // fails (the file is then as it was).
  bool update(const std::function<void(Registry&)>& change);

  // Keys deeper than this many levels are not kept (nor read from a file).
  static constexpr size_t kMaxDepth = 512;

  const std::string& path() const { return path_; }

  // Creates the key and its parents when missing (not beyond kMaxDepth).
  void createKey(std::string_view key);
  void setValue(std::string_view key, std::string_view name, std::string_view data);
  std::optional<std::string> value(std::string_view key, std::string_view name = {}) const;
  bool hasKey(std::string_view key) const;
  // Names of the direct subkeys, in file order.
  std::vector<std::string> subkeys(std::string_view key) const;
  // Value names of a key ("" for the default value).
  std::vector<std::string> valueNames(std::string_view key) const;
  // Removes the key with all its subkeys; false when it did not exist.
  bool deleteTree(std::string_view key);
  bool empty() const { return keys_.empty(); }

  // The whole registry in file form.
  std::string serialize() const;
  void parse(std::string_view text);

 private:
  struct Key {
    std::string name;  // as first written
    std::vector<std::pair<std::string, std::string>> values;
  };
  std::vector<Key>::iterator find(std::string_view key);
  std::vector<Key>::const_iterator find(std::string_view key) const;
  void reindex();

  std::string path_;
  std::vector<Key> keys_;  // every key by its full path, parents before children
  std::unordered_map<std::string, size_t> index_;  // lower-case path -> position in keys_
};

}  // namespace com
