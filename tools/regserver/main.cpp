// regserver [-u] server.so
// Registers an in-process server for the user: loads it and calls its
// DllRegisterServer (with -u its DllUnregisterServer), which writes the class
// registry that CoCreateInstance reads. Exit status 0 on success.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/com/Runtime.h"

int main(int argc, char** argv) {
  bool unregister = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0)
      unregister = true;
    else
      path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: regserver [-u] server.so\n");
    return 2;
  }
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).string();
  void* lib = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "regserver: %s\n", dlerror());
    return 1;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<com::DllRegisterServerFn>(dlsym(lib, entry));
  if (!fn) {
    std::fprintf(stderr, "regserver: %s has no %s\n", full.c_str(), entry);
    dlclose(lib);
    return 1;
  }
  const com::HRESULT r = fn();
  dlclose(lib);
  if (com::FAILED(r)) {
    std::fprintf(stderr, "regserver: %s failed (%08X)\n", entry, static_cast<unsigned>(r));
    return 1;
  }
  return 0;
}
