#pragma once
// The viewer's command line: the two exact-case association switches of the
// first parameter, the four server switches anywhere (introduced by '-' or
// '/', any case), and the document path a first parameter names.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class TCommandLine {
 public:
  TCommandLine() = default;
  explicit TCommandLine(std::vector<std::string> params) : params_(std::move(params)) {}
  static TCommandLine FromArgs(int argc, const char* const* argv);

  const std::vector<std::string>& Params() const { return params_; }
  // First parameter exactly "/regserver" or "-regserver".
  bool WritesAssociation() const;
  // First parameter exactly "/unregserver" or "-unregserver".
  bool RemovesAssociation() const;
  // name is "REGSERVER", "UNREGSERVER", "AUTOMATION" or "EMBEDDING".
  bool HasSwitch(std::string_view name) const;
  // The first parameter ("" without one); the main window opens it when it
  // names an existing file.
  std::string FirstParam() const { return params_.empty() ? std::string() : params_.front(); }

 private:
  std::vector<std::string> params_;
};

}  // namespace velmora
