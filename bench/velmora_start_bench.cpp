// Process start to the first paint of the sample map in the viewer, off
// screen, against a plain Qt program that starts, paints one window of the
// same size and ends. Both are started alternately in the same iterations;
// the ratio is what the viewer's start costs on top of Qt's own.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/Runtime.h"

extern char** environ;

namespace {

std::string samplePath() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/examples/sample-town.vtd";
}

// A registry of the benchmark's own with the built control library in it.
std::string& registryFolder() {
  static std::string dir;
  return dir;
}

void prepareEnvironment() {
  static const bool done = [] {
    std::string& dir = registryFolder();
    dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(registryFolder(), ec);
    });
    setenv("VT_COM_REGISTRY", (dir + "/registry").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VT_QUIT_AFTER_PAINT", "1", 1);
    if (void* lib = dlopen(TVRX_SERVER_PATH, RTLD_NOW | RTLD_LOCAL))
      if (auto reg = reinterpret_cast<com::DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"))) reg();
    return true;
  }();
  (void)done;
}

// Runs the program to its end; false when it could not start or failed.
bool run(const char* program, const std::string& arg) {
  std::string a0 = program;
  std::string a1 = arg;
  char* argv[] = {a0.data(), a1.empty() ? nullptr : a1.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_VelmoraStartToFirstPaint(benchmark::State& state) {
  prepareEnvironment();
  using Clock = std::chrono::steady_clock;
  Clock::duration viewer{}, plain{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!run(VELMORA_PATH, samplePath())) {
      state.SkipWithError("velmora did not show the sample");
      return;
    }
    const auto t1 = Clock::now();
    if (!run(BASELINE_PATH, {})) {
      state.SkipWithError("the baseline did not run");
      return;
    }
    const auto t2 = Clock::now();
    viewer += t1 - t0;
    plain += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["velmora_ms"] = std::chrono::duration<double, std::milli>(viewer).count() / n;
  state.counters["plain_qt_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_plain_qt"] = plain.count() > 0 ? double(viewer.count()) / double(plain.count()) : 0.0;
}
BENCHMARK(BM_VelmoraStartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
