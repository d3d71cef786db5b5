// Scripts on the viewer's host: a JScript walk over 100,000 map objects
// through the object model (two properties each) against the same calls made
// from C++; a script start of 1,000 functions against adding their texts to a
// bare engine; a map click to the MapObject_Select call against the same
// click on a document that declares no such function.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "ActiveX/server/Module.h"
#include "model/file/Document.h"
#include "model/objects/MapObject.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/ScriptData.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/MessageService.h"
#include "viewer/script/ScriptHost.h"
#include "viewer/script/ScriptSource.h"

namespace {

using com::Variant;
using Clock = std::chrono::steady_clock;

// Swallows every message, so a benchmark run off screen never waits for somebody to close a box.
class Quiet final : public ui::MessageService {
 public:
  void ShowMessage(const std::string&) override {}
};

// Hosts the map control in a main window and answers the script host's questions about it. The
// control comes from its class factory, and view borrows the widget behind it; both stay null when
// a step of the creation fails. Members are destroyed in reverse order, so the control reference
// is released before the main window.
class HostWindow final : public viewer::IScriptWindow {
 public:
  HostWindow() {
    com::ComPtr<com::IClassFactory> f;
    tvrx::module().getClassObject(tvrx::guids::CLSID_TovVelmoraX, com::IClassFactory::kIID, f.putVoid());
    if (f) f->CreateInstance(nullptr, tvrx::ITovVelmoraX::kIID, control.putVoid());
    if (control) {
      auto w = control.as<tvrx::ITovVelmoraXWidget>();
      view = w ? static_cast<TTovVelmora*>(w->Widget()) : nullptr;
      if (view) main.setCentralWidget(view);
    }
    main.resize(400, 300);
  }
  com::IDispatch* MapControl() override { return control.get(); }
  QWidget* Window() override { return &main; }
  bool NavigatorVisible() override { return false; }
  void SetNavigatorVisible(bool) override {}
  bool ScaleBarVisible() override { return false; }
  void SetScaleBarVisible(bool) override {}
  void InstallMenuBar(QMenuBar* bar) override { main.setMenuBar(bar); }
  void ShowAboutBox() override {}
  // Loads through the control's FileName property, the same dispatch route a script would take.
  // The path bytes are read as Windows-1251.
  void Open(const std::string& path) {
    com::invokeByName(control.get(), u"FileName", com::DISPATCH_PROPERTYPUT, {Variant::bstr(text::Cp1251ToUtf16(path))});
  }
  QMainWindow main;
  com::ComPtr<tvrx::ITovVelmoraX> control;
  TTovVelmora* view = nullptr;
};

// The script data takes ownership of the function, and functions keep the order in which they were
// added.
void AddFunction(TMapScriptData& sd, const std::string& name, const std::string& params, const std::string& body) {
  auto f = std::make_unique<TMapFunction>(name);
  f->parameters = params;
  f->body = body;
  sd.functions->functions.push_back(std::move(f));
}

// A page with `objects` squares of 10 map units in rows of 1,000.
std::string WriteDocument(QTemporaryDir& dir, const std::string& name, int objects,
                          const std::function<void(TMapScriptData&)>& script) {
  TMapDocument doc;
  doc.Pages().AddWithSphere(6371032, 100);
  TMapPage& page = *doc.Pages().GetItem(0);
  // Layer 0 is used below, so one is added if the new page came without it.
  if (page.GetLayerCount() == 0) page.AddLayer();
  TMapObjects& layer = *page.GetLayer(0);
  for (int i = 0; i < objects; ++i) {
    TMapObject* o = layer.GetItem(layer.Add(objkind::Polyline));
    // Squares are 10 wide on a pitch of 20, which leaves gaps of 10. Object 1,234 is column 234 of
    // row 1: x = 1000 + 4680 = 5680, y = 2000 + 20 = 2020.
    const int32_t x = 1000 + (i % 1000) * 20, y = 2000 + (i / 1000) * 20;
    o->AddPoint(x, y);
    o->AddPoint(x + 10, y);
    o->AddPoint(x + 10, y + 10);
    o->AddPoint(x, y + 10);
  }
  page.SetScale(100);
  // This is 5 units short of the first square's corner at (1000, 2000) on both axes.
  page.SetOffset(995, 1995);
  // The callback has to run before the save, or its functions would not be in the file.
  script(doc.ScriptData());
  const std::string path = QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
  doc.SaveToFile(path);
  return path;
}

// Silences messages for one benchmark and puts the previous service back at the end. Each
// benchmark declares it first, so it is destroyed last, after the hosts and windows that might
// still report something. The temporary folder with the documents goes with it.
struct Setup {
  Setup() { previous = ui::SetMessageService(std::make_unique<Quiet>()); }
  ~Setup() { ui::SetMessageService(std::move(previous)); }
  std::unique_ptr<ui::MessageService> previous;
  QTemporaryDir dir;
};

// Both the size of the written document and the bound of the C++ loop; the script takes its own
// bound from Count.
constexpr int kObjects = 100000;

void BM_ObjectModelWalk(benchmark::State& state) {
  Setup setup;
  HostWindow window;
  viewer::TScriptHost host(&window);
  const std::string path = WriteDocument(setup.dir, "walk.vtd", kObjects, [](TMapScriptData& sd) {
    AddFunction(sd, "Walk", "",
                "var l = Document.Pages.Page(0).Map.Layer(0);\r\nvar n = l.Count, s = 0;\r\n"
                "for (var i = 0; i < n; i++) {\r\n  var o = l.MapObject(i);\r\n  s += o.X + o.Y;\r\n}\r\nreturn s;");
  });
  // The control has to hold the document before the script runs, because Walk reaches the layer
  // through the control's object model. The host reads the functions from the same file.
  window.Open(path);
  host.LoadFromDocumentFile(path);
  host.StartScripts(false);
  // The same calls from C++: the object, then its two properties.
  Variant doc, pages, page, map, layer;
  // The way down to the layer is resolved once, outside the timing. Walk repeats it in every run,
  // but that is a handful of calls beside the 300,000 made for the objects.
  com::invokeByName(window.control.get(), u"Document", com::DISPATCH_PROPERTYGET, {}, &doc);
  com::invokeByName(doc.dispatchVal(), u"Pages", com::DISPATCH_PROPERTYGET, {}, &pages);
  com::invokeByName(pages.dispatchVal(), u"Page", com::DISPATCH_PROPERTYGET, {Variant::i4(0)}, &page);
  com::invokeByName(page.dispatchVal(), u"Map", com::DISPATCH_PROPERTYGET, {}, &map);
  com::invokeByName(map.dispatchVal(), u"Layer", com::DISPATCH_PROPERTYGET, {Variant::i4(0)}, &layer);
  Clock::duration script{}, plain{};
  double checksum = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Variant r = host.Engine()->Run("Walk", {});
    auto t1 = Clock::now();
    double sum = 0;
    for (int i = 0; i < kObjects; ++i) {
      // Declared inside the loop, so each object is released before the next is fetched, and that
      // release is part of the measured time.
      Variant o, x, y;
      com::invokeByName(layer.dispatchVal(), u"MapObject", com::DISPATCH_PROPERTYGET, {Variant::i4(i)}, &o);
      com::invokeByName(o.dispatchVal(), u"X", com::DISPATCH_PROPERTYGET, {}, &x);
      com::invokeByName(o.dispatchVal(), u"Y", com::DISPATCH_PROPERTYGET, {}, &y);
      sum += x.i4Val() + y.i4Val();
    }
    auto t2 = Clock::now();
    script += t1 - t0;
    plain += t2 - t1;
    double d = 0;
    Variant rd;
    // The script may return its sum as an integer or a double, so it is converted first. If that
    // fails, d stays 0 and the checksum shows the difference.
    if (r.changeType(com::VT_R8, rd) == com::S_OK) d = rd.r8Val();
    checksum += d - sum;  // 0 when both walked the same objects
    benchmark::DoNotOptimize(checksum);
  }
  const double n = double(state.iterations());
  state.counters["script_ms"] = std::chrono::duration<double, std::milli>(script).count() / n;
  state.counters["cpp_calls_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["ratio_vs_cpp"] = plain.count() > 0 ? double(script.count()) / double(plain.count()) : 0.0;
  state.counters["checksum"] = checksum;
}
BENCHMARK(BM_ObjectModelWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times a full start of the host's scripts against an engine that only receives the same 1,000
// function texts. The document has a single map object, so the functions make up nearly all of its
// content.
void BM_StartScripts(benchmark::State& state) {
  Setup setup;
  HostWindow window;
  viewer::TScriptHost host(&window);
  const std::string path = WriteDocument(setup.dir, "start.vtd", 1, [](TMapScriptData& sd) {
    // The index at the end of each body makes all 1,000 texts different.
    for (int i = 0; i < 1000; ++i)
      AddFunction(sd, "F" + std::to_string(i), "a, b",
                  "var x = a + b;\r\nif (x > 10) {\r\n  x = x * 2;\r\n}\r\nreturn x + " + std::to_string(i) + ";");
  });
  window.Open(path);
  host.LoadFromDocumentFile(path);
  Clock::duration start{}, bare{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    host.StartScripts(false);
    auto t1 = Clock::now();
    // Building the engine counts towards the bare time. It is destroyed at the end of the loop
    // body, after t2, so its teardown is in neither figure.
    script::ScriptEngine engine;
    for (const auto& f : host.ScriptData().functions->functions) engine.AddCode(viewer::SourceText(*f, 0));
    auto t2 = Clock::now();
    start += t1 - t0;
    bare += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["start_ms"] = std::chrono::duration<double, std::milli>(start).count() / n;
  state.counters["bare_engine_ms"] = std::chrono::duration<double, std::milli>(bare).count() / n;
  state.counters["ratio_vs_bare"] = bare.count() > 0 ? double(start.count()) / double(bare.count()) : 0.0;
}
BENCHMARK(BM_StartScripts)->Unit(benchmark::kMillisecond);

// Clicks the same spot in two windows whose documents differ only in the MapObject_Select
// function. Only the first window has a script host connected, so the difference between the times
// is the cost of getting from the click through the handler.
void BM_ClickToSelect(benchmark::State& state) {
  Setup setup;
  const auto script = [](TMapScriptData& sd) {
    // Assigning to an undeclared name creates a global in JScript, which is how the check after
    // the loop can see that the handler ran.
    AddFunction(sd, "MapObject_Select", "MapObject, EventsInfo", "clicked = MapObject.X;");
  };
  HostWindow window, plainWindow;
  viewer::TScriptHost host(&window);
  const std::string path = WriteDocument(setup.dir, "click.vtd", 1000, script);
  const std::string plainPath = WriteDocument(setup.dir, "plain.vtd", 1000, [](TMapScriptData&) {});
  window.Open(path);
  host.LoadFromDocumentFile(path);
  host.StartScripts(false);
  host.ConnectMapEvents(window.control.get());
  plainWindow.Open(plainPath);
  // Both pages get the same scale and offset after loading, so the click point means the same map
  // position in either window.
  for (HostWindow* w : {&window, &plainWindow}) {
    TMapPage* page = w->view->Document().Pages().GetCurrentPage();
    page->SetScale(100);
    page->SetOffset(995, 1995);
    w->main.show();
  }
  Clock::duration withScript{}, without{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The press and release are delivered to the widget directly, without a trip through the
    // window system.
    QTest::mouseClick(window.view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    auto t1 = Clock::now();
    QTest::mouseClick(plainWindow.view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    auto t2 = Clock::now();
    withScript += t1 - t0;
    without += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["click_ms"] = std::chrono::duration<double, std::milli>(withScript).count() / n;
  state.counters["no_script_ms"] = std::chrono::duration<double, std::milli>(without).count() / n;
  state.counters["ratio_vs_no_script"] = without.count() > 0 ? double(withScript.count()) / double(without.count()) : 0.0;
  // For a name that was never assigned, typeof gives 'undefined' and does not throw, so the
  // counter reads 0 if the handler never ran and 1 if it stored a number.
  state.counters["selected"] = host.Engine()->Eval("typeof clicked == 'number' ? 1 : 0").i4Val();
}
BENCHMARK(BM_ClickToSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is built, so the default must be set
  // before that. A value already in the environment wins.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets need an application object, hence a main of its own here. Qt takes its own options out
  // of argv first and leaves the rest for the benchmark library.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
