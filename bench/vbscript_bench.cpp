// VBScript: the walk over 100,000 map objects through the object model (two
// properties each, as in script_bench) against the same walk in JScript, and
// 1,000,000 integer additions against a plain C++ loop and JScript. The
// pairs run alternating in the same iterations; the counters give the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Wrapper.h"
#include "model/file/Document.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "platform/script/ScriptEngine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 100000;
// Must equal the 1000000 written in both Add scripts; otherwise the sums disagree and the
// benchmark reports an error.
constexpr int kAdditions = 1000000;

// The map layer both walks read, with its dispatch wrapper. The page points to the document, so
// the document is declared before it and outlives it; the wrapper is declared last and released
// first.
struct World {
  TMapDocument doc;
  TMapPage page{&doc};
  TMapObjects* layer = nullptr;
  com::ComPtr<com::IDispatch> wrapped;
  World() {
    layer = page.GetLayer(page.AddLayer());
    for (int i = 0; i < kObjects; ++i) {
      TMapObject* o = layer->GetItem(layer->Add(objkind::Polyline));
      // Two points per object: number 1,234 runs from (5680, 2020) to (5690, 2030).
      o->AddPoint(1000 + (i % 1000) * 20, 2000 + (i / 1000) * 20);
      o->AddPoint(1010 + (i % 1000) * 20, 2010 + (i / 1000) * 20);
    }
    tvrx::makeChild(tvrx::guids::CLSID_TVRMapLayer, layer->Handle(), &wrapped);
  }
};

// Built on first use and shared by every engine. That first use is in engine(), before any timed
// loop, so creating the objects is not measured.
World& world() {
  static World w;
  return w;
}

// The language is chosen and the layer object added before the code goes in. Both Walk texts find
// the layer under the name given here.
std::unique_ptr<script::ScriptEngine> engine(const char* language, const std::string& code) {
  auto e = std::make_unique<script::ScriptEngine>();
  e->SetLanguage(language);
  e->SetTimeout(-1);
  e->AddObject("layer", world().wrapped.get());
  e->AddCode(code);
  return e;
}

const char* kWalkJs =
    "function Walk() { var n = layer.Count, s = 0;\r\n"
    "  for (var i = 0; i < n; i++) { var o = layer.MapObject(i); s += o.X + o.Y; }\r\n  return s; }";
// The upper bound of a VBScript For is included, hence n - 1. Set is required to assign an object,
// and the function returns what is assigned to its own name.
const char* kWalkVbs =
    "Function Walk()\r\n n = layer.Count\r\n s = 0\r\n For i = 0 To n - 1\r\n"
    "  Set o = layer.MapObject(i)\r\n  s = s + o.X + o.Y\r\n Next\r\n Walk = s\r\nEnd Function";
const char* kAddJs = "function Add() { var s = 0; for (var i = 1; i <= 1000000; i++) { s = s + i; } return s; }";
const char* kAddVbs =
    "Function Add()\r\n s = 0\r\n For i = 1 To 1000000\r\n  s = s + i\r\n Next\r\n Add = s\r\nEnd Function";

// Average milliseconds per iteration from a summed duration; n must not be 0.
double ms(Clock::duration d, double n) { return std::chrono::duration<double, std::milli>(d).count() / n; }

// Both engines are built before the loop, so only the runs are timed.
void BM_WalkVBScriptVsJScript(benchmark::State& state) {
  auto vbs = engine("VBScript", kWalkVbs);
  auto js = engine("JScript", kWalkJs);
  Clock::duration tv{}, tj{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    com::Variant a = vbs->Run("Walk", {});
    auto t1 = Clock::now();
    com::Variant b = js->Run("Walk", {});
    auto t2 = Clock::now();
    tv += t1 - t0;
    tj += t2 - t1;
    // Equal sums are the evidence that both languages visited the same objects.
    if (!(a == b)) state.SkipWithError("the two walks disagree");
  }
  const double n = double(state.iterations());
  state.counters["vbscript_ms"] = ms(tv, n);
  state.counters["jscript_ms"] = ms(tj, n);
  state.counters["ratio_vs_jscript"] = tj.count() > 0 ? double(tv.count()) / double(tj.count()) : 0.0;
}
BENCHMARK(BM_WalkVBScriptVsJScript)->Unit(benchmark::kMillisecond);

// One iteration times VBScript, the C++ loop and JScript in turn, each reusing the clock reading
// that ended the one before.
void BM_AdditionsVBScriptVsPlainLoop(benchmark::State& state) {
  auto vbs = engine("VBScript", kAddVbs);
  auto js = engine("JScript", kAddJs);
  Clock::duration tv{}, tp{}, tj{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    com::Variant a = vbs->Run("Add", {});
    auto t1 = Clock::now();
    // The same additions in plain C++, each kept, with the overflow check the
    // script's arithmetic makes.
    int64_t s = 0;
    for (int32_t i = 1; i <= kAdditions; ++i) {
      // Without this the compiler could replace the whole loop with its closed result.
      benchmark::DoNotOptimize(s = s + i);
      // The sum ends at 500,000,500,000, far below this limit, so the branch is there for its cost
      // and is not taken.
      if (s > INT64_MAX / 2) state.SkipWithError("overflow");
    }
    auto t2 = Clock::now();
    com::Variant c = js->Run("Add", {});
    auto t3 = Clock::now();
    tv += t1 - t0;
    tp += t2 - t1;
    tj += t3 - t2;
    double got = 0;
    // The total is beyond 32 bits but well under 2^53, so a double holds it exactly and the
    // comparison needs no tolerance.
    if (!a.toR8(got) || got != double(s)) state.SkipWithError("the sums disagree");
  }
  const double n = double(state.iterations());
  state.counters["vbscript_ms"] = ms(tv, n);
  state.counters["plain_ms"] = ms(tp, n);
  state.counters["jscript_ms"] = ms(tj, n);
  state.counters["ratio_vs_plain"] = tp.count() > 0 ? double(tv.count()) / double(tp.count()) : 0.0;
  state.counters["ratio_vs_jscript"] = tj.count() > 0 ? double(tv.count()) / double(tj.count()) : 0.0;
}
BENCHMARK(BM_AdditionsVBScriptVsPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
