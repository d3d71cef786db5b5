// A dispatch call to an object in another process (the calc server, started
// through its LocalServer32 entry) against the same call on an object of this
// process. Reports the median round trip of single calls, the time of 10,000
// calls, and the ratio to the in-process call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "tests/com/server/TestCalc.h"

namespace {

using Clock = std::chrono::steady_clock;

// The vector is reordered in place, so the samples lose their call order. It must not be empty;
// for 10,000 samples the result is element 5,000 in sorted order, the upper of the two middle
// ones.
double medianUs(std::vector<Clock::duration>& d) {
  std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
  return std::chrono::duration<double, std::micro>(d[d.size() / 2]).count();
}

// The same Add(i, 1) through either object.
void addOnce(com::IDispatch* d, int32_t i) {
  // Dispatch arguments are stored last first: slot 0 holds the second argument, 1, and slot 1
  // holds i.
  com::Variant args[2] = {com::Variant::i4(1), com::Variant::i4(i)};
  com::DispParams p;
  p.rgvarg = args;
  p.cArgs = 2;
  com::Variant r;
  d->Invoke(calc::kAdd, com::IID{}, 0, com::DISPATCH_METHOD, &p, &r, nullptr, nullptr);
  benchmark::DoNotOptimize(r.i4Val());
}

void BM_RemoteInvoke(benchmark::State& state) {
  char tmpl[] = "/tmp/vt-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return state.SkipWithError("no temporary folder");
  const std::string dir = tmpl;
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ::setenv("VT_COM_REGISTRY", (dir + "/registry").c_str(), 1);
  // Both environment variables are set before the registry path is asked for and before COM is
  // initialised.
  com::Registry reg(com::Registry::defaultPath());
  reg.update([](com::Registry& r) {
    r.setValue("CLSID\\" + com::toString(calc::CLSID_TestCalc) + "\\LocalServer32", "",
               std::string(REMOTE_TEST_SERVER) + " /Automation");
  });
  com::CoInitialize();
  {
    // The inner scope releases both object references before the client connections are dropped
    // below.
    com::ComPtr<com::IDispatch> remote, local;
    if (com::FAILED(com::CoCreateInstance(calc::CLSID_TestCalc, com::CLSCTX_LOCAL_SERVER, remote)) || !remote)
      return state.SkipWithError("the calc server did not start");
    com::createObject<calc::TestCalc>(nullptr, com::IID_IDispatch, local.putVoid());
    constexpr int kCalls = 10000;
    // Sized up front, so storing a sample never allocates between two timed calls.
    std::vector<Clock::duration> remoteCalls(kCalls), localCalls(kCalls);
    double remote10k = 0, local10k = 0, remoteMedian = 0, localMedian = 0;
    for (auto _ : state) {
      // Remote and local calls alternate, so a change in machine load falls on both sets of
      // samples.
      for (int i = 0; i < kCalls; ++i) {
        auto t0 = Clock::now();
        addOnce(remote.get(), i);
        auto t1 = Clock::now();
        addOnce(local.get(), i);
        auto t2 = Clock::now();
        remoteCalls[i] = t1 - t0;
        localCalls[i] = t2 - t1;
      }
      // The batch reads the clock only around the whole loop, which keeps the cost of 10,000 clock
      // reads out of the totals.
      auto t0 = Clock::now();
      for (int i = 0; i < kCalls; ++i) addOnce(remote.get(), i);
      auto t1 = Clock::now();
      for (int i = 0; i < kCalls; ++i) addOnce(local.get(), i);
      auto t2 = Clock::now();
      // These are assigned, not summed: the counters show the last iteration.
      remote10k = std::chrono::duration<double, std::milli>(t1 - t0).count();
      local10k = std::chrono::duration<double, std::milli>(t2 - t1).count();
      remoteMedian = medianUs(remoteCalls);
      localMedian = medianUs(localCalls);
    }
    state.counters["remote_median_us"] = remoteMedian;
    state.counters["local_median_us"] = localMedian;
    state.counters["remote_10k_ms"] = remote10k;
    state.counters["local_10k_ms"] = local10k;
    state.counters["ratio_vs_local"] = local10k > 0 ? remote10k / local10k : 0.0;
  }
  com::remote::dropClientConnections();
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing.
  std::filesystem::remove_all(dir, ec);
}
// Three iterations of 40,000 calls each, half of them remote.
BENCHMARK(BM_RemoteInvoke)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
