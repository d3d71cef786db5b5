#pragma once
// The bundled sample map, beside this source tree.
#include <string>

namespace testenv {

inline std::string samplePath() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/examples/sample-town.vtd";
}

}  // namespace testenv
