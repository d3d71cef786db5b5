// Loading class registries of 20,000 and 40,000 keys, against a plain pass
// over the same text that splits it into lines and files each key under its
// folded name in a hash map. The ratio stays flat as the registry grows when
// the load is linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>

#include "platform/base/AsciiCase.h"
#include "platform/com/Registry.h"

namespace {

std::string registryText(int keys) {
  com::Registry r;
  for (int i = 0; i < keys; ++i) {
    std::string k = "CLSID\\{" + std::to_string(100000 + i) + "}\\InprocServer32";
    r.setValue(k, "", "/usr/lib/lib" + std::to_string(i) + ".so");
    r.setValue(k, "ThreadingModel", "Apartment");
  }
  return r.serialize();
}

size_t plainPass(const std::string& text) {
  std::unordered_map<std::string, std::string> keys;
  std::string current;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line[0] == '[') {
      current = line;
      for (char& c : current) c = AsciiLower(c);
      keys.emplace(current, std::string());
    } else if (!line.empty() && !current.empty()) {
      keys[current] += line;
    }
  }
  return keys.size();
}

void BM_RegistryParse(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string text = registryText(int(state.range(0)) / 2);  // each entry makes two keys
  Clock::duration parse{}, plain{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    com::Registry r;
    r.parse(text);
    benchmark::DoNotOptimize(r.empty());
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(plainPass(text));
    auto t2 = Clock::now();
    parse += t1 - t0;
    plain += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["parse_ms"] = std::chrono::duration<double, std::milli>(parse).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_plain"] = plain.count() > 0 ? double(parse.count()) / double(plain.count()) : 0.0;
}
BENCHMARK(BM_RegistryParse)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
