// vtdebug: a debugging host for the viewer. It creates the viewer's debug
// object through automation (which starts the viewer when none runs), runs a
// document's scripts in a debug run, prints what OnError and OnClose deliver,
// and stops the run on request.
//
//   vtdebug [--stop-on-error] [--stop-after MS] [--class PROGID] DOCUMENT
//
// While it runs, a line "stop" on standard input stops the run and "quit"
// ends the host. It ends after OnClose, or when standard input ends.
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Registry.h"
#include "platform/com/Runtime.h"

namespace {

std::string utf8(const com::Bstr& s) { return QString::fromStdU16String(s).toStdString(); }

// The events interface of the debug class, found by its name among the
// interfaces of the class's type library.
bool findEventsInterface(const com::CLSID& clsid, const std::string& name, com::IID& out) {
  // The class's type library is looked up first and then used to tell interfaces of the same name
  // apart. If the class has no Typelib value, the name alone decides. A key that does not parse as
  // a GUID is passed over and the search goes on; false means no match or no readable registry.
  com::Registry reg(com::Registry::defaultPath());
  if (!reg.load()) return false;
  std::optional<std::string> lib = reg.value("CLSID\\" + com::toString(clsid) + "\\Typelib");
  for (const std::string& key : reg.subkeys("Interface")) {
    const std::string path = "Interface\\" + key;
    if (reg.value(path) != name) continue;
    if (lib && reg.value(path + "\\TypeLib") != lib) continue;
    if (com::parseGuid(key, out)) return true;
  }
  return false;
}

std::string text(const com::Variant& v) {
  com::Bstr s;
  v.toBstr(s);
  return utf8(s);
}

// Receives the events of the debug object and prints them. It offers no type information and
// resolves no names, so the source has to call Invoke with the numeric ids directly.
class Sink final : public com::ComObject<Sink, com::IDispatch> {
 public:
  Sink(com::IUnknown* outer, com::IID events) : ComObject(outer), events_(events) {}
  // Either may be empty and is tested before each call. They are set after the sink is connected
  // and cleared again before main's locals, which they capture by reference, go away.
  std::function<void()> onError, onClose;

  // The id of the events interface is known only at run time, from the registry, so it cannot be
  // among the base class's fixed interfaces and is matched here.
  void* queryExtra(const com::IID& iid) { return iid == events_ ? static_cast<com::IDispatch*>(this) : nullptr; }
  com::HRESULT GetTypeInfoCount(unsigned* c) override {
    *c = 0;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr*, unsigned, com::LCID, com::DISPID*) override {
    return com::DISP_E_UNKNOWNNAME;
  }
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t, com::DispParams* p, com::Variant*,
                      com::ExcepInfo*, unsigned*) override {
    const unsigned n = p ? p->cArgs : 0;
    // Automation passes arguments in reverse order: with n = 6, arg(0) is rgvarg[5] and arg(5) is
    // rgvarg[0]. The index must be below n, so every branch that reads arguments checks the count
    // first.
    auto arg = [&](unsigned i) -> const com::Variant& { return p->rgvarg[n - 1 - i].deref(); };
    if (id == 3 && n == 6) {  // OnError(Source, Description, Text, Line, Column, FuncName)
      std::printf("OnError\n  Source: %s\n  Description: %s\n  Text: %s\n  Line: %s\n  Column: %s\n  Function: %s\n",
                  text(arg(0)).c_str(), text(arg(1)).c_str(), text(arg(2)).c_str(), text(arg(3)).c_str(),
                  text(arg(4)).c_str(), text(arg(5)).c_str());
      // Output to a pipe is buffered in blocks; flushing lets a program that reads it see each
      // event as it happens.
      std::fflush(stdout);
      if (onError) onError();
    } else if (id == 2) {  // OnClose
      std::printf("OnClose\n");
      std::fflush(stdout);
      if (onClose) onClose();
    } else if (id == 1 && n == 2) {  // OnTraceLine(FuncName, LineNum)
      std::printf("OnTraceLine %s %s\n", text(arg(0)).c_str(), text(arg(1)).c_str());
      std::fflush(stdout);
    }
    // Unknown ids and unexpected argument counts are ignored and still reported as success to the
    // caller.
    return com::S_OK;
  }

 private:
  com::IID events_;
};

// The return value is the exit status. 2 stands for wrong usage, 3 for a class that is not
// registered or cannot be created, 4 for events that cannot be connected and 5 for a run that did
// not start.
int usage() {
  std::fprintf(stderr, "usage: vtdebug [--stop-on-error] [--stop-after MS] [--class PROGID] DOCUMENT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string progId = "Velmora.TVRADebug";
  std::string document;
  bool stopOnError = false;
  // Negative means no timed stop; 0 is a valid delay and stops as soon as the event loop runs.
  int stopAfter = -1;
  // An option that lacks its value fails the "i + 1 < argc" test and falls through to the check
  // for '-', so "--stop-after" as the last argument prints the usage. When several documents are
  // given, the last one counts.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stop-on-error") {
      stopOnError = true;
    } else if (a == "--stop-after" && i + 1 < argc) {
      stopAfter = std::atoi(argv[++i]);
    } else if (a == "--class" && i + 1 < argc) {
      progId = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      document = a;
    }
  }
  if (document.empty()) return usage();
  // The viewer is another process with its own working directory, so a relative path could name a
  // different file there.
  const QString path = QFileInfo(QString::fromLocal8Bit(document.c_str())).absoluteFilePath();

  com::CoInitialize();
  int status = 0;
  {
    com::CLSID clsid;
    com::IID events;
    com::ComPtr<com::IDispatch> debug;
    if (com::FAILED(com::CLSIDFromProgID(progId, clsid))) {
      std::fprintf(stderr, "vtdebug: %s is not registered\n", progId.c_str());
      return 3;
    }
    if (!findEventsInterface(clsid, "ITVRADebugEvents", events)) {
      std::fprintf(stderr, "vtdebug: the events interface of %s is not registered\n", progId.c_str());
      return 3;
    }
    com::HRESULT r = com::CoCreateInstance(clsid, com::CLSCTX_LOCAL_SERVER, debug);
    if (com::FAILED(r) || !debug) {
      std::fprintf(stderr, "vtdebug: cannot create %s (0x%08X)\n", progId.c_str(), unsigned(r));
      return 3;
    }
    com::ComPtr<com::IConnectionPointContainer> cpc = debug.as<com::IConnectionPointContainer>();
    com::ComPtr<com::IConnectionPoint> point;
    com::ComPtr<com::IDispatch> sink;
    com::createObject<Sink>(nullptr, com::IID_IDispatch, sink.putVoid(), events);
    uint32_t cookie = 0;
    // The order of the tests matters: cpc is checked before it is used, and point is filled by
    // FindConnectionPoint before Advise is called on it. The cookie identifies this connection for
    // Unadvise at the end.
    if (!cpc || com::FAILED(cpc->FindConnectionPoint(events, point.put())) ||
        com::FAILED(point->Advise(sink.get(), &cookie))) {
      std::fprintf(stderr, "vtdebug: cannot connect to the events of %s\n", progId.c_str());
      return 4;
    }

    // Stopping is never done inside an event: it is posted.
    bool stopped = false;
    // The flag lets only the first request through, so a series of errors, or an error followed by
    // the timer, posts a single StopProgramm. The posted call uses main's `debug`, which outlives
    // the event loop.
    auto stop = [&] {
      if (stopped) return;
      stopped = true;
      QTimer::singleShot(0, &app, [&] { com::invokeByName(debug.get(), u"StopProgramm", com::DISPATCH_METHOD, {}); });
    };
    auto* s = static_cast<Sink*>(sink.get());
    s->onError = [&] {
      if (stopOnError) stop();
    };
    // Posting the quit lets Invoke return to the viewer first. It also covers an OnClose that
    // arrives before exec(), when a direct quit would have no effect.
    s->onClose = [&] { QTimer::singleShot(0, &app, &QCoreApplication::quit); };
    if (stopAfter >= 0) QTimer::singleShot(stopAfter, &app, stop);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
      char line[256];
      ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
      if (n <= 0) {
        // At end of input the descriptor stays readable, so the notifier would keep firing if it
        // were left enabled.
        input.setEnabled(false);
        QCoreApplication::quit();
        return;
      }
      // The read asks for at most 255 bytes, which leaves room for this terminator.
      line[n] = '\0';
      if (std::strncmp(line, "stop", 4) == 0) {
        // A typed "stop" is sent even if an earlier request has already set the flag.
        stopped = false;
        stop();
      } else if (std::strncmp(line, "quit", 4) == 0) {
        QCoreApplication::quit();
      }
    });

    // The callbacks, the timer and the input notifier are all in place before this call, because
    // events may arrive as soon as the run starts.
    r = com::invokeByName(debug.get(), u"StartProgramm", com::DISPATCH_METHOD,
                          {com::Variant::bstr(path.toStdU16String())});
    if (com::FAILED(r)) {
      std::fprintf(stderr, "vtdebug: StartProgramm failed (0x%08X)\n", unsigned(r));
      status = 5;
    } else {
      app.exec();
    }
    // Disconnect first, then drop the callbacks: the sink is reference counted and may outlive
    // this block, while the lambdas refer to its locals.
    if (point) point->Unadvise(cookie);
    s->onError = nullptr;
    s->onClose = nullptr;
  }
  // The block above has ended, so its interface pointers are released while COM is still
  // initialized.
  com::CoUninitialize();
  return status;
}
