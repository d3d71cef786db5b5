#pragma once
// A class registry and a runtime folder of the tests' own in temporary
// folders, with a built server library registered in it. The runtime folder
// keeps the servers of other programs (another test run, a viewer started by
// hand) from answering for the classes the tests register.
#include <dlfcn.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "platform/com/Runtime.h"

namespace testenv {

class PrivateRegistry {
 public:
  explicit PrivateRegistry(const char* serverPath) {
    setenv("VT_COM_REGISTRY", registry_.filePath(QStringLiteral("registry")).toStdString().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_.path().toStdString().c_str(), 1);
    if (void* lib = dlopen(serverPath, RTLD_NOW | RTLD_LOCAL)) {
      if (auto reg = reinterpret_cast<com::DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"))) reg();
    } else {
      std::fprintf(stderr, "server library: %s\n", dlerror());
    }
  }

 private:
  QTemporaryDir registry_;
  QTemporaryDir runtime_;
};

}  // namespace testenv
