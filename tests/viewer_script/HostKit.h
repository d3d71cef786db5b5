#pragma once
// The script host on a real map control inside a plain main window, with
// documents written for the test and the messages recorded.
#include <gtest/gtest.h>

#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "ActiveX/server/Module.h"
#include "model/file/Document.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/Menu.h"
#include "model/script/MenuItem.h"
#include "model/script/Menus.h"
#include "model/script/ScriptData.h"
#include "platform/text/Cp1251.h"
#include "tests/support/CommFixtures.h"
#include "tests/support/MessageRecorder.h"
#include "viewer/script/ScriptHost.h"

namespace hostkit {

using com::ComPtr;
using com::Variant;

inline std::string T(const char* utf8) { return text::Utf8ToCp1251(utf8); }

// What the main window gives the host: the control in the middle, the
// panels and the scale bar as flags, the menu bar set on the window.
class MainWindow final : public viewer::IScriptWindow {
 public:
  MainWindow() {
    ComPtr<com::IClassFactory> f;
    EXPECT_EQ(tvrx::module().getClassObject(tvrx::guids::CLSID_TovVelmoraX, com::IClassFactory::kIID, f.putVoid()),
              com::S_OK);
    if (f) {
      EXPECT_EQ(f->CreateInstance(nullptr, tvrx::ITovVelmoraX::kIID, control.putVoid()), com::S_OK);
    }
    if (control) {
      ComPtr<tvrx::ITovVelmoraXWidget> w = control.as<tvrx::ITovVelmoraXWidget>();
      view = w ? static_cast<TTovVelmora*>(w->Widget()) : nullptr;
      if (view) main.setCentralWidget(view);
    }
    main.resize(400, 300);
  }
  com::IDispatch* MapControl() override { return control.get(); }
  QWidget* Window() override { return &main; }
  bool NavigatorVisible() override { return navigator; }
  void SetNavigatorVisible(bool v) override { navigator = v; }
  bool ScaleBarVisible() override { return scaleBar; }
  void SetScaleBarVisible(bool v) override { scaleBar = v; }
  void InstallMenuBar(QMenuBar* bar) override {
    ++installs;
    if (main.menuBar() != bar) main.setMenuBar(bar);
  }
  void ShowAboutBox() override { ++aboutBoxes; }

  // Loads the file into the control, as the open sequence does.
  void Open(const std::string& path) {
    EXPECT_EQ(com::invokeByName(control.get(), u"FileName", com::DISPATCH_PROPERTYPUT,
                                {Variant::bstr(text::Cp1251ToUtf16(path))}),
              com::S_OK);
  }

  QMainWindow main;
  ComPtr<tvrx::ITovVelmoraX> control;
  TTovVelmora* view = nullptr;
  bool navigator = false, scaleBar = false;
  int installs = 0, aboutBoxes = 0;
};

// A document of one page with a square under pixel (100, 50) of a 400 x 300
// view at scale 100 and offset (980, 1980), and the given functions.
struct Fn {
  std::string name, params, body;
};
inline void AddFunctions(TMapScriptData& sd, const std::vector<Fn>& fns, int32_t language = 0) {
  sd.functions->language = language;
  for (const Fn& f : fns) {
    auto fn = std::make_unique<TMapFunction>(f.name);
    fn->parameters = f.params;
    fn->body = f.body;
    sd.functions->functions.push_back(std::move(fn));
  }
}

class Files {
 public:
  std::string Path(const std::string& name) const { return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString(); }
  // Writes a document with these functions (and a menu when given).
  std::string Write(const std::string& name, const std::vector<Fn>& fns, int32_t language = 0,
                    std::function<void(TMapDocument&)> more = {}) {
    TMapDocument doc;
    doc.Pages().AddWithSphere(6371032, 100);
    TMapPage& page = *doc.Pages().GetItem(0);
    if (page.GetLayerCount() == 0) page.AddLayer();
    AddSquare(*page.GetLayer(0), 1080, 2030, 40);
    page.SetScale(100);
    page.SetOffset(980, 1980);
    AddFunctions(doc.ScriptData(), fns, language);
    if (more) more(doc);
    std::string path = Path(name);
    EXPECT_EQ(doc.SaveToFile(path), 0);
    return path;
  }
  QTemporaryDir dir;
};

// Host, window and recorder; Start opens a document as the viewer does.
struct HostTest : ::testing::Test {
  void Start(const std::string& path, bool debug = false) {
    window.Open(path);
    host.LoadFromDocumentFile(path);
    host.StartScripts(debug);
  }
  // Texts of the boxes shown (alerts and script errors), in order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const ui::MessageBoxRequest& b : messages.Boxes()) out.push_back(b.text);
    return out;
  }
  MessageRecorder messages;
  MainWindow window;
  viewer::TScriptHost host{&window};
  Files files;
};

}  // namespace hostkit
