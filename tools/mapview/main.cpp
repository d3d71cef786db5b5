// mapview [--quit-after-load] [--grab out.png] [file.vtd | http://...]
// Shows the document's first page. With --quit-after-load it opens the
// document, paints it once and quits: exit status 0 when the document loaded
// without a message, 1 otherwise (the messages go to standard error then).
// --grab saves a picture of the window once the document is shown.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "MainWindow.h"
#include "control/EditorWindows.h"
#include "control/TovVelmora.h"
#include "platform/text/Cp1251.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/QtMessageService.h"

namespace {

// Writes messages to standard error and counts them; no window waits for a click.
class CountingService final : public ui::MessageService {
 public:
  void ShowMessage(const std::string& text) override {
    ++count;
    std::fprintf(stderr, "%s\n", text::Cp1251ToUtf8(text).c_str());
  }
  int count = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Map view");

  bool quitAfterLoad = false;
  const char* document = nullptr;
  const char* grab = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after-load") == 0)
      quitAfterLoad = true;
    else if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc)
      grab = argv[++i];
    else if (!document)
      document = argv[i];
  }

  CountingService* counter = nullptr;
  if (quitAfterLoad) {
    auto service = std::make_unique<CountingService>();
    counter = service.get();
    ui::SetMessageService(std::move(service));
  } else {
    ui::InstallQtMessageService();
    ui::InstallQtDialogService();
  }
  // The layers editor, find window and state selector that every map view shares.
  InstallEditorWindows();

  int status = 0;
  {
    MainWindow window;
    window.show();
    if (document) window.OpenDocument(document);
    if (grab) {
      window.resize(1100, 800);
      QTimer::singleShot(0, &window, [&window, grab] { window.grab().save(QString::fromLocal8Bit(grab)); });
    }
    if (quitAfterLoad) {
      if (!document || counter->count > 0 || window.Map()->BackBuffer().isNull()) status = 1;
      QTimer::singleShot(10, &app, &QApplication::quit);
    }
    const int loop = app.exec();
    if (!quitAfterLoad) status = loop;
  }
  // Back to the default service before the counter goes.
  ui::SetMessageService(nullptr);
  return status;
}
