// A host of the built server module: the library is registered into a
// registry file of the test's own and the control is made through
// CoCreateInstance, so every call crosses into the module's own copies of the
// control library, the model and the platform. Only the live-handle table and
// the thread's error object are shared with the host.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "ActiveX/control/TovVelmoraXStream.h"
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/marks/Marks.h"
#include "model/script/ScriptData.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Registry.h"
#include "platform/com/Runtime.h"
#include "platform/gdi/Recording.h"
#include "platform/live/LiveHandle.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageService.h"
#include "tests/activex/TovVelmoraXTestKit.h"

namespace {

using namespace com;
using axtest::EventSink;
namespace g = tvrx::guids;

class HostModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    dir_ = std::filesystem::temp_directory_path() / ("vt_host_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    setenv("VT_COM_REGISTRY", (dir_ / "registry").c_str(), 1);
    void* lib = dlopen(TVRX_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    dlclose(lib);  // from here on only CoCreateInstance holds it
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    unsetenv("VT_COM_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  ComPtr<tvrx::ITovVelmoraX> control() {
    ComPtr<tvrx::ITovVelmoraX> x;
    EXPECT_EQ(CoCreateInstance(g::CLSID_TovVelmoraX, 0x15, x), S_OK);
    return x;
  }
  static Variant get(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args = {}) {
    Variant v;
    EXPECT_EQ(invokeByName(d, name, DISPATCH_PROPERTYGET, args, &v), S_OK) << std::string(name, name + 3);
    return v;
  }
  static Variant run(IDispatch* d, const char16_t* name, std::initializer_list<Variant> args = {}) {
    Variant v;
    EXPECT_EQ(invokeByName(d, name, DISPATCH_METHOD, args, &v), S_OK);
    return v;
  }
  std::filesystem::path dir_;
};

// Presses and releases the left button over the widget, as the window system
// delivers it.
void click(QWidget* w, QPoint at) {
  QPointF p(at), g(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST_F(HostModule, ErrorInfoOfADirectCallReachesTheHost) {
  ComPtr<tvrx::ITovVelmoraX> x = control();
  ASSERT_TRUE(x);
  SetErrorInfo(nullptr);
  ComPtr<tvrx::IByteStream> bad = tvrx::TovVelmoraXMemoryStream::make({'N', 'O', 'P', 'E', 0, 0, 0, 0});
  EXPECT_EQ(x.as<tvrx::IPersistStreamInit>()->Load(bad.get()), DISP_E_EXCEPTION);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(info), S_OK);
  Bstr source, description;
  info->GetSource(&source);
  info->GetDescription(&description);
  EXPECT_EQ(source, u"TVRX.TovVelmoraX");
  EXPECT_FALSE(description.empty());
}

TEST_F(HostModule, HandlesResolveAcrossTheModule) {
  ComPtr<tvrx::ITovVelmoraX> x = control();
  ASSERT_TRUE(x);
  ComPtr<IDispatch> doc;
  ASSERT_EQ(x->get_Document(&doc), S_OK);
  ASSERT_TRUE(doc);
  // The script data of the module's document, as the viewer's script host takes it.
  int32_t scriptData = 0;
  ASSERT_TRUE(get(doc.get(), u"ScriptData").toI4(scriptData));
  EXPECT_EQ(live::kindOf(static_cast<uint32_t>(scriptData)), live::kinds::ScriptData);
  EXPECT_NE(live::resolve<TMapScriptData>(static_cast<uint32_t>(scriptData)), nullptr);

  // A device context of the host drawn into by a mark of the module.
  Variant marks = get(doc.get(), u"CommMarks");
  ASSERT_EQ(marks.vt(), VT_DISPATCH);
  run(marks.dispatchVal(), u"Add");
  Variant mark = get(marks.dispatchVal(), u"Items", {Variant::i4(0)});
  ASSERT_EQ(mark.vt(), VT_DISPATCH);
  auto I = [](int32_t v) { return Variant::i4(v); };
  run(mark.dispatchVal(), u"AddFigure", {I(1), I(0), I(0), I(10), I(0), I(0), I(0), I(0), I(0), I(0), I(-1), I(1)});
  auto log = std::make_shared<gdi::Recording>();
  gdi::DC dc = gdi::CreateRecordingDC(log);
  tvrx::DCHandle h(dc);
  run(mark.dispatchVal(), u"Draw", {I(h.value()), I(0), I(0), Variant::r4(100)});
  EXPECT_FALSE(log->Draws().empty());

  // An engine object of the host bound to a wrapper made by the module.
  TMapMarks hostMarks;
  hostMarks.Add();
  hostMarks.Add();
  ComPtr<IDispatch> wrapper;
  ASSERT_EQ(CoCreateInstance(g::CLSID_TVRMarks, 0x15, wrapper), S_OK);
  run(wrapper.get(), u"_initialize_", {I(static_cast<int32_t>(hostMarks.Handle()))});
  EXPECT_EQ(get(wrapper.get(), u"Count"), I(2));
}

TEST_F(HostModule, ASinkReleasesTheControlInsideAnEventAndTheLibraryUnloads) {
  ComPtr<tvrx::ITovVelmoraX> x = control();
  ASSERT_TRUE(x);
  EXPECT_EQ(loadedServerCount(), 1u);
  QPointer<QWidget> view = x.as<tvrx::ITovVelmoraXWidget>()->Widget();
  ASSERT_TRUE(view);
  view->resize(200, 150);
  ComPtr<IConnectionPoint> cp = axtest::pointOf(x, g::DIID_ITovVelmoraXEvents);
  ComPtr<EventSink> sink = EventSink::make();
  uint32_t cookie = 0;
  ASSERT_EQ(cp->Advise(sink.get(), &cookie), S_OK);
  cp.reset();
  tvrx::ITovVelmoraX* raw = x.detach();  // the sink's reference now
  size_t loadedInside = 0;
  sink->onCall = [&](const axtest::Call&) {
    if (!raw) return;
    std::exchange(raw, nullptr)->Release();
    CoFreeUnusedLibraries();  // the window's handler is still running
    loadedInside = loadedServerCount();
  };
  click(view, QPoint(20, 20));
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(loadedInside, 1u);
  sink->calls.clear();  // the event objects go back to the module
  // The window's deletion is still to come, so the module stays loaded.
  CoFreeUnusedLibraries();
  EXPECT_EQ(loadedServerCount(), 1u);
  ASSERT_TRUE(view);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
  CoFreeUnusedLibraries();
  EXPECT_EQ(loadedServerCount(), 0u);
}

TEST_F(HostModule, RegisteringWhileAnotherWriterUpdatesLosesNothing) {
  void* lib = dlopen(TVRX_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(lib, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr);
  const std::string path = Registry::defaultPath();
  std::thread other([&] {
    for (int i = 0; i < 40; ++i) {
      Registry r(path);
      EXPECT_TRUE(r.update([&](Registry& g) { g.setValue("Host\\K" + std::to_string(i), "", "v"); }));
    }
  });
  for (int i = 0; i < 10; ++i) EXPECT_EQ(reg(), S_OK);
  other.join();
  Registry r(path);
  ASSERT_TRUE(r.load());
  EXPECT_EQ(r.subkeys("Host").size(), 40u);
  EXPECT_TRUE(r.value("CLSID\\" + toString(g::CLSID_TovVelmoraX) + "\\InprocServer32"));
  dlclose(lib);
}

// The host's own services, recording what the library asks of them.
struct HostMessages final : ui::MessageService {
  explicit HostMessages(std::vector<std::string>* out) : out(out) {}
  void ShowMessage(const std::string& text) override { out->push_back(text); }
  std::vector<std::string>* out;
};
struct HostDialogs final : ui::DialogService {
  void ParamDialog(const std::string&, std::string&, std::string&) override {}
  bool Question(const std::string&, const std::string&, const std::string&, const std::string&,
                ui::QuestionIcon) override {
    return true;
  }
};

TEST_F(HostModule, TheLibraryShowsQtMessagesAndDialogsUntilTheHostReplacesThem) {
  ComPtr<tvrx::ITovVelmoraX> x = control();
  ASSERT_TRUE(x);
  ComPtr<tvrx::ITovVelmoraXServices> services = x.as<tvrx::ITovVelmoraXServices>();
  ASSERT_TRUE(services);
  std::vector<std::string> shown;
  std::unique_ptr<ui::MessageService> library = services->SetMessageService(std::make_unique<HostMessages>(&shown));
  ASSERT_TRUE(library);
  EXPECT_NE(std::string(typeid(*library).name()).find("QtMessageService"), std::string::npos);
  std::unique_ptr<ui::DialogService> libraryDialogs = services->SetDialogService(std::make_unique<HostDialogs>());
  ASSERT_TRUE(libraryDialogs);
  EXPECT_NE(std::string(typeid(*libraryDialogs).name()).find("QtDialogs"), std::string::npos);

  // A file that cannot be opened is reported through the host's service.
  x->put_FileName((dir_ / "missing.vtd").string());
  EXPECT_EQ(shown, std::vector<std::string>{text::Utf8ToCp1251("Ошибка открытия файла")});

  // The host hands the library's own back.
  EXPECT_NE(services->SetMessageService(std::move(library)), nullptr);
  EXPECT_NE(services->SetDialogService(std::move(libraryDialogs)), nullptr);
}

}  // namespace
