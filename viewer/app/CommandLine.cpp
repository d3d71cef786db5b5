/*
 * Copies the program's arguments into strings and tests them for switches. FromArgs leaves out the
 * program name, so index 0 is the first real parameter, which the two association checks rely on.
 * HasSwitch scans the whole list instead.
 */
#include "viewer/app/CommandLine.h"

namespace velmora {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only the letters a to z are folded, whatever the locale; other bytes have to match exactly.
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

TCommandLine TCommandLine::FromArgs(int argc, const char* const* argv) {
  std::vector<std::string> p;
  // A null argument becomes an empty string, as std::string cannot be built from null and the
  // positions are kept.
  for (int i = 1; i < argc; ++i) p.emplace_back(argv[i] ? argv[i] : "");
  return TCommandLine(std::move(p));
}

bool TCommandLine::WritesAssociation() const {
  return !params_.empty() && (params_[0] == "/regserver" || params_[0] == "-regserver");
}

bool TCommandLine::RemovesAssociation() const {
  return !params_.empty() && (params_[0] == "/unregserver" || params_[0] == "-unregserver");
}

bool TCommandLine::HasSwitch(std::string_view name) const {
  for (const std::string& p : params_)
    if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && sameIgnoringCase(std::string_view(p).substr(1), name))
      return true;
  return false;
}

}  // namespace velmora
