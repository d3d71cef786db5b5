// Dispatch calls across processes: each test starts the calc server through
// its LocalServer32 entry, in a socket folder and registry of its own.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "platform/com/ErrorInfo.h"
#include "platform/com/Registry.h"
#include "platform/com/Remote.h"
#include "tests/com/server/TestCalc.h"
#include "tests/support/ScopedEnv.h"

using namespace com;

namespace {

using testenv::processGone;
using testenv::ScopedEnv;

namespace fs = std::filesystem;

// Waits by pumping rather than sleeping, because releases and calls from the server are handled
// only while this process serves its connections. The condition is tested before the deadline, so
// one that already holds succeeds at once.
bool waitFor(const std::function<bool()>& done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    remote::pumpClientConnections(5);
  }
  return true;
}

// Sinks destroyed while their own Invoke still ran.
int& sinksGoneInTheirOwnCall() {
  // The count lives outside the sinks, since a destroyed sink cannot be asked. It is never reset,
  // so tests compare it with an earlier reading.
  static int n = 0;
  return n;
}

// A local dispatch object: DISPID 1 runs `onCall`, whose answer is returned.
class Sink final : public ComObject<Sink, IDispatch> {
 public:
  Sink(IUnknown* outer, std::function<Variant(int32_t)> onCall) : ComObject(outer), onCall_(std::move(onCall)) {}
  // The flag is shared with a running Invoke, which holds its own pointer to it and can read it
  // after the object has gone.
  ~Sink() override { *gone_ = true; }
  // Advise asks for the events interface by its id. That interface has no methods beyond
  // IDispatch, so the same pointer answers for it.
  void* queryExtra(const IID& iid) { return iid == calc::DIID_TestCalcEvents ? static_cast<IDispatch*>(this) : nullptr; }
  HRESULT GetTypeInfoCount(unsigned* c) override {
    *c = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr*, unsigned, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DispParams* p, Variant* result, ExcepInfo*,
                 unsigned*) override {
    if (id != 1 || !p || p->cArgs != 1) return DISP_E_MEMBERNOTFOUND;
    int32_t i = 0;
    p->rgvarg[0].toI4(i);
    // Copies: the call may let the last reference to this sink go.
    std::shared_ptr<bool> gone = gone_;
    std::function<Variant(int32_t)> call = onCall_;
    Variant r = call(i);
    // If the sink has gone, no member may be touched from here on. The code uses only locals,
    // counts the case and leaves without a result.
    if (*gone) {
      ++sinksGoneInTheirOwnCall();
      return S_OK;
    }
    if (result) *result = std::move(r);
    return S_OK;
  }

 private:
  std::function<Variant(int32_t)> onCall_;
  std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

// The returned pointer holds the only reference, so dropping it destroys the sink unless a server
// holds the sink too.
ComPtr<IDispatch> makeSink(std::function<Variant(int32_t)> onCall) {
  ComPtr<IDispatch> s;
  createObject<Sink>(nullptr, IID_IDispatch, s.putVoid(), std::move(onCall));
  return s;
}

// Both flags are passed so that one helper serves methods and properties alike. The start value -1
// remains if the result has no integer form that toI4 can store.
int32_t callInt(IDispatch* d, DISPID id, std::initializer_list<Variant> args = {}) {
  Variant r;
  EXPECT_EQ(invoke(d, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, &r), S_OK);
  int32_t v = -1;
  r.toI4(v);
  return v;
}

class Remote : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vt-remote-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Both variables must be set before registerServer, since defaultPath reads the environment.
    // Started servers inherit them and so meet the client in the same folder.
    runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir_);
    registry_ = std::make_unique<ScopedEnv>("VT_COM_REGISTRY", dir_ + "/registry");
    registerServer(std::string(REMOTE_TEST_SERVER) + " /Automation");
  }
  void TearDown() override {
    // Connections go first, while the folder and variables still stand, so that servers see their
    // client leave. The timeout is set back because one test shortens it for the whole process.
    remote::dropClientConnections();
    remote::setStartTimeout(20000);
    registry_.reset();
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Writing the command again replaces the earlier one, which lets a test point the class at
  // another program.
  void registerServer(const std::string& command) {
    Registry reg(Registry::defaultPath());
    ASSERT_TRUE(reg.update([&](Registry& r) {
      r.setValue("CLSID\\" + toString(calc::CLSID_TestCalc) + "\\LocalServer32", "", command);
    }));
  }
  // The first call starts the server; later ones reach the running server as long as it lives.
  ComPtr<IDispatch> create() {
    ComPtr<IDispatch> d;
    EXPECT_EQ(CoCreateInstance(calc::CLSID_TestCalc, CLSCTX_LOCAL_SERVER, d), S_OK);
    return d;
  }

  std::string dir_;
  std::unique_ptr<ScopedEnv> runtime_, registry_;
};

TEST_F(Remote, ValuesOfEveryCarriedTypeComeBackUnchanged) {
  ComPtr<IDispatch> calc = create();
  ASSERT_TRUE(calc);
  // A different process id shows that the calls really leave this process.
  EXPECT_NE(callInt(calc.get(), calc::kPid), int32_t(::getpid()));
  EXPECT_EQ(callInt(calc.get(), calc::kAdd, {Variant::i4(2), Variant::i4(40)}), 42);
  // The list holds neighbours that are easily confused: empty, null and empty text, and a boolean
  // holding 255 where true is usually -1. The texts hold characters beyond ASCII, so a narrowing
  // on the way would show.
  const Variant values[] = {Variant(),          Variant::null(),         Variant::i2(-7),
                            Variant::i4(-1 << 30), Variant::r4(1.5f),     Variant::r8(-2.25e300),
                            Variant::boolean(VariantBool(255)), Variant::ui1(200), Variant::bstr(u""),
                            Variant::bstr(u"Режим отладки \u20AC"), Variant::error(DISP_E_PARAMNOTFOUND)};
  for (const Variant& v : values) {
    Variant r;
    EXPECT_EQ(invoke(calc.get(), calc::kEcho, DISPATCH_METHOD, {v}, &r), S_OK);
    EXPECT_TRUE(r == v) << "vt " << v.vt();
  }
  Variant text;
  EXPECT_EQ(invoke(calc.get(), calc::kConcat, DISPATCH_METHOD, {Variant::bstr(u"Сеть "), Variant::i4(2)}, &text), S_OK);
  EXPECT_EQ(text.bstrVal(), u"Сеть 2");
  DISPID id = 0;
  EXPECT_EQ(getIDOfName(calc.get(), u"concat", id), S_OK);
  EXPECT_EQ(id, calc::kConcat);
  EXPECT_EQ(getIDOfName(calc.get(), u"Nothing", id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(Remote, ErrorsCarryTheirRecordAndErrorInformation) {
  ComPtr<IDispatch> calc = create();
  ExcepInfo ex;
  // An earlier error on this thread is cleared, so the record read below must come from this call.
  SetErrorInfo(nullptr);
  EXPECT_EQ(invoke(calc.get(), calc::kFail, DISPATCH_METHOD, {}, nullptr, &ex), DISP_E_EXCEPTION);
  EXPECT_EQ(ex.bstrDescription, u"calc failed");
  EXPECT_EQ(ex.bstrSource, u"Test.Calc");
  EXPECT_EQ(ex.scode, E_FAIL);
  ComPtr<IErrorInfo> info;
  // A remote failure is reported twice: in the caller's ExcepInfo and in the thread's error
  // information. Filling the first does not use up the second.
  ASSERT_EQ(GetErrorInfo(info), S_OK);
  Bstr description, source;
  info->GetDescription(&description);
  info->GetSource(&source);
  EXPECT_EQ(description, u"calc failed");
  EXPECT_EQ(source, u"Test.Calc");
  EXPECT_EQ(invoke(calc.get(), 999, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(Remote, ByReferenceArgumentsAreWrittenBack) {
  ComPtr<IDispatch> calc = create();
  Variant a = Variant::i4(1), b = Variant::bstr(u"two");
  // The references cannot cross the process border, so the values travel out and the changed ones
  // come back with the answer. The types swap as well: a turns from integer into text.
  EXPECT_EQ(invoke(calc.get(), calc::kSwap, DISPATCH_METHOD, {Variant::byRef(&a), Variant::byRef(&b)}), S_OK);
  EXPECT_EQ(a.bstrVal(), u"two");
  EXPECT_EQ(b.i4Val(), 1);
}

TEST_F(Remote, ObjectsTravelBothWaysAndKeepTheirIdentity) {
  ComPtr<IDispatch> calc = create();
  Variant made;
  ASSERT_EQ(invoke(calc.get(), calc::kMake, DISPATCH_METHOD, {}, &made), S_OK);
  ASSERT_TRUE(made.dispatchVal());
  EXPECT_EQ(callInt(made.dispatchVal(), calc::kAdd, {Variant::i4(1), Variant::i4(1)}), 2);
  // The first object and the one it made are both alive in the server.
  EXPECT_EQ(callInt(calc.get(), calc::kLive), 2);

  // A remote object handed back is the same proxy; a local one comes home as itself.
  Variant back;
  EXPECT_EQ(invoke(calc.get(), calc::kEcho, DISPATCH_METHOD, {made}, &back), S_OK);
  // Pointers are compared, not contents: the client must find the proxy it already has for this
  // object instead of making a second one.
  EXPECT_EQ(back.dispatchVal(), made.dispatchVal());
  ComPtr<IDispatch> local = makeSink([](int32_t i) { return Variant::i4(i); });
  EXPECT_EQ(invoke(calc.get(), calc::kHold, DISPATCH_METHOD, {Variant::dispatch(local.get())}), S_OK);
  Variant held;
  EXPECT_EQ(invoke(calc.get(), calc::kHeld, DISPATCH_PROPERTYGET, {}, &held), S_OK);
  EXPECT_EQ(held.dispatchVal(), local.get());
  EXPECT_EQ(local->AddRef(), 4u);  // ours, held's, the server's proxy, this one
  local->Release();
  held.clear();
  EXPECT_EQ(invoke(calc.get(), calc::kDrop, DISPATCH_METHOD, {}), S_OK);
  // The server's release comes as a message of its own, so the count is polled. The goal is 2: our
  // reference and the one that AddRef has just added.
  EXPECT_TRUE(waitFor([&] {
    ULONG n = local->AddRef();
    local->Release();
    return n == 2;
  }));

  // Both variables hold the same proxy, so the server is told to let the object go only after both
  // are cleared.
  back.clear();
  made.clear();
  EXPECT_TRUE(waitFor([&] { return callInt(calc.get(), calc::kLive) == 1; }));
}

TEST_F(Remote, CallbacksNestInBothDirections) {
  ComPtr<IDispatch> calc = create();
  // The sink gets a plain pointer and so adds no reference to the server object. That is enough
  // because calc is declared first and outlives the sink.
  IDispatch* server = calc.get();
  // The server calls the sink, which calls the server again while the first call waits.
  ComPtr<IDispatch> sink = makeSink([server](int32_t i) {
    Variant r;
    invoke(server, calc::kAdd, DISPATCH_METHOD, {Variant::i4(i), Variant::i4(i)}, &r);
    return r;
  });
  // The sink gets 5 and asks the server for 5 + 5 = 10; the server's own answer, built on that, is
  // 20. Either side would hang if it did not serve calls while waiting for an answer.
  EXPECT_EQ(callInt(calc.get(), calc::kCallBack, {Variant::dispatch(sink.get()), Variant::i4(5)}), 20);
}

// A failed step is recorded but still returns a null pointer, so callers assert on the result
// before using it.
ComPtr<IConnectionPoint> eventsPoint(IDispatch* calc) {
  ComPtr<IConnectionPointContainer> cpc;
  EXPECT_EQ(calc->QueryInterface(IConnectionPointContainer::kIID, cpc.putVoid()), S_OK);
  ComPtr<IConnectionPoint> point;
  if (cpc) {
    EXPECT_EQ(cpc->FindConnectionPoint(calc::DIID_TestCalcEvents, point.put()), S_OK);
  }
  return point;
}

TEST_F(Remote, EventsReachSinksThatAdvised) {
  ComPtr<IDispatch> calc = create();
  ComPtr<IConnectionPoint> point = eventsPoint(calc.get());
  ASSERT_TRUE(point);
  IID iid;
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(iid == calc::DIID_TestCalcEvents);
  std::vector<int32_t> got;
  ComPtr<IDispatch> sink = makeSink([&](int32_t i) {
    got.push_back(i);
    return Variant();
  });
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(callInt(calc.get(), calc::kFire, {Variant::i4(3)}), 1);
  // The list is complete as soon as kFire returns, without any pumping: the events are delivered
  // while the client waits for that answer.
  EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // Unadvise has taken effect in the server by the time it returns, not at some later message.
  EXPECT_EQ(callInt(calc.get(), calc::kSinks), 0);
  // An object without the events interface cannot connect.
  EXPECT_EQ(point->Advise(calc.get(), &cookie), CONNECT_E_CANNOTCONNECT);
}

TEST_F(Remote, ASinkReleasedInsideItsOwnEventEndsCleanly) {
  ComPtr<IDispatch> calc = create();
  ComPtr<IConnectionPoint> point = eventsPoint(calc.get());
  ASSERT_TRUE(point);
  int calls = 0;
  uint32_t cookie = 0;
  // The variable is declared before it is filled because the lambda refers to it by reference and
  // clears it during the call.
  ComPtr<IDispatch> sink;
  sink = makeSink([&](int32_t) {
    ++calls;
    // Unadvise and drop every reference of ours from inside the event.
    point->Unadvise(cookie);
    point.reset();
    sink.reset();
    return Variant();
  });
  ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
  const int gone = sinksGoneInTheirOwnCall();
  // Three events were asked for, but the sink unadvised during the first, so the server must look
  // at its list again before each one. The call count below confirms that just one arrived.
  EXPECT_EQ(callInt(calc.get(), calc::kFire, {Variant::i4(3)}), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(sink);
  // The sink may be destroyed only after its Invoke has returned. An equal count means the
  // connection held a reference of its own during the call.
  EXPECT_EQ(sinksGoneInTheirOwnCall(), gone);  // it outlived its own call
  EXPECT_EQ(callInt(calc.get(), calc::kAdd, {Variant::i4(1), Variant::i4(2)}), 3);
}

// A server that lets its only reference to a client's object go while it
// calls that object: the client keeps the object alive for its own call.
TEST_F(Remote, AnObjectItsServerLetsGoInsideItsOwnCallOutlivesTheCall) {
  ComPtr<IDispatch> calc = create();
  ComPtr<IDispatch> sink;
  sink = makeSink([&](int32_t) {
    EXPECT_EQ(invoke(calc.get(), calc::kDrop, DISPATCH_METHOD, {}), S_OK);  // the server's reference goes
    sink.reset();  // and ours
    return Variant();
  });
  // After kHold the server and the local variable are the two holders. The callback removes both
  // while the object is still running.
  ASSERT_EQ(invoke(calc.get(), calc::kHold, DISPATCH_METHOD, {Variant::dispatch(sink.get())}), S_OK);
  const int gone = sinksGoneInTheirOwnCall();
  // Unlike the event test, no connection point takes part here, so the protection has to lie in
  // the way incoming calls are dispatched.
  EXPECT_EQ(invoke(calc.get(), calc::kCallHeld, DISPATCH_METHOD, {}), S_OK);
  EXPECT_FALSE(sink);
  EXPECT_EQ(sinksGoneInTheirOwnCall(), gone);
  EXPECT_EQ(callInt(calc.get(), calc::kAdd, {Variant::i4(1), Variant::i4(2)}), 3);
}

TEST_F(Remote, AnAutomationServerEndsWhenItsLastObjectGoes) {
  ComPtr<IDispatch> calc = create();
  ASSERT_TRUE(calc);
  const int pid = callInt(calc.get(), calc::kPid);
  ComPtr<IDispatch> second = create();
  // An equal process id shows that the second creation found the live server instead of starting
  // another.
  EXPECT_EQ(callInt(second.get(), calc::kPid), pid);  // the live server answers the second creation
  calc.reset();
  // One object is still held, so releasing the first must not end the server.
  EXPECT_FALSE(processGone(pid));
  second.reset();
  EXPECT_TRUE(waitFor([&] { return processGone(pid); }));
}

TEST_F(Remote, ADyingClientReleasesItsReferencesAndLocks) {
  ComPtr<IDispatch> calc = create();
  Variant made;
  ASSERT_EQ(invoke(calc.get(), calc::kMake, DISPATCH_METHOD, {}, &made), S_OK);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(calc::CLSID_TestCalc, CLSCTX_LOCAL_SERVER, IClassFactory::kIID, factory.putVoid()), S_OK);
  // A lock keeps a server alive even without objects. The test takes one to see that it too is
  // given up when the connection ends.
  EXPECT_EQ(factory->LockServer(true), S_OK);
  const int pid = callInt(calc.get(), calc::kPid);
  // Two objects, each held once remotely, and the lock.
  EXPECT_EQ(callInt(calc.get(), calc::kLocks), 5);

  remote::dropClientConnections();  // as if this process died
  // The proxy outlives its connection. A call on it gives an error code and neither waits nor
  // starts a new server.
  EXPECT_EQ(invoke(calc.get(), calc::kAdd, DISPATCH_METHOD, {Variant::i4(1), Variant::i4(1)}), RPC_E_DISCONNECTED);
  // No release message was sent for the objects or the lock, so the server must clear them up from
  // the end of the connection alone.
  EXPECT_TRUE(waitFor([&] { return processGone(pid); }));
}

// Raw frames on a socket of their own, to a server that another client keeps alive.
int rawConnect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must be shorter than sun_path. The structure was zeroed, so the bytes after the path
  // end the text.
  std::memcpy(addr.sun_path, path.data(), path.size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // With this limit a server that wrongly keeps the connection makes recv fail after ten seconds
  // instead of blocking the test for ever.
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// The length comes first, as four bytes in the machine's own order, and does not count itself. It
// is taken as given and may differ from the size of the rest, which is how the bad frames are
// made.
std::string frame(uint32_t len, const std::string& rest) {
  std::string f(reinterpret_cast<const char*>(&len), 4);
  return f + rest;
}

// A message is one byte of kind, four of sequence number and then the fields. With four bytes of
// fields the length is 1 + 4 + 4 = 9 and the frame has 13 bytes.
std::string body(remote::Kind kind, uint32_t seq, const std::string& fields) {
  std::string b(1, char(kind));
  b.append(reinterpret_cast<const char*>(&seq), 4);
  b += fields;
  return frame(uint32_t(b.size()), b);
}

TEST_F(Remote, MalformedOrOversizedMessagesEndOnlyTheirConnection) {
  ComPtr<IDispatch> calc = create();
  ASSERT_TRUE(calc);
  const std::string path = remote::socketPath(calc::CLSID_TestCalc);
  // The count form is needed because a plain literal would end at its first zero byte and give an
  // empty string.
  const std::string u32zero(4, '\0');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"longer than the limit", frame(remote::kMaxMessage + 1, "")},
      {"shorter than its header", frame(2, "ab")},
      {"unknown kind", body(remote::Kind(77), 1, "")},
      {"invoke cut short", body(remote::Kind::Invoke, 1, u32zero)},
      {"argument count beyond the bytes", body(remote::Kind::Invoke, 1, u32zero + u32zero + u32zero + "\0\0" + "\xff\xff\xff\x0f")},
      {"release of an object never handed out", body(remote::Kind::Release, 0, std::string("\x09\0\0\0\x01\0\0\0", 8))},
      {"answer nobody asked for", body(remote::Kind::Reply, 5, u32zero)},
      {"text longer than the message", body(remote::Kind::GetIDsOfNames, 1, u32zero + u32zero + std::string("\x01\0\0\0\xff\xff\0\0", 8))},
  };
  for (const Case& c : cases) {
    int fd = rawConnect(path);
    ASSERT_GE(fd, 0) << c.what;
    // MSG_NOSIGNAL turns a write to a closed socket into an error; otherwise SIGPIPE would end the
    // whole test program.
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size())) << c.what;
    char buf[64];
    // Zero means the server closed the connection in an orderly way. A timeout would give -1, and
    // an answer a positive count.
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0) << c.what << ": the server keeps the connection";
    ::close(fd);
    // The first client is asked after each case, so a server that crashed or stopped serving is
    // tied to the message that caused it.
    EXPECT_EQ(callInt(calc.get(), calc::kAdd, {Variant::i4(2), Variant::i4(3)}), 5) << c.what;
  }
}

TEST_F(Remote, StartFailuresAreReported) {
  struct Case {
    std::string command;
    HRESULT expected;
  } cases[] = {
      {"remote_test_server /Automation", CO_E_APPNOTFOUND},  // not an absolute path: never searched for
      {dir_ + "/missing /Automation", CO_E_APPNOTFOUND},
      {"/bin/true /Automation", CO_E_SERVER_EXEC_FAILURE},  // runs, but never serves
  };
  // The third case waits out the full start time, so it is cut to 300 ms here. TearDown puts the
  // usual value back.
  remote::setStartTimeout(300);
  for (const Case& c : cases) {
    registerServer(c.command);
    ComPtr<IDispatch> d;
    EXPECT_EQ(CoCreateInstance(calc::CLSID_TestCalc, CLSCTX_LOCAL_SERVER, d), c.expected) << c.command;
  }
  Registry reg(Registry::defaultPath());
  // With no entry at all the error differs from that of a bad command, and asking for an
  // in-process server gives the same answer.
  reg.update([](Registry& r) { r.deleteTree("CLSID"); });
  ComPtr<IDispatch> d;
  EXPECT_EQ(CoCreateInstance(calc::CLSID_TestCalc, CLSCTX_LOCAL_SERVER, d), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(calc::CLSID_TestCalc, CLSCTX_INPROC_SERVER, d), REGDB_E_CLASSNOTREG);
}

TEST_F(Remote, AStartedServerKeepsNoDescriptorOfTheClient) {
  // A pipe as a shell gives a client for its output: inherited across exec.
  int out[2];
  // Plain pipe sets no close-on-exec flag, so both ends would pass into the server unless the
  // start code closes them.
  ASSERT_EQ(::pipe(out), 0);
  ComPtr<IDispatch> calc = create();
  ASSERT_TRUE(calc);
  const int pid = callInt(calc.get(), calc::kPid);
  ::close(out[1]);
  pollfd p{out[0], POLLIN, 0};
  char c;
  // Our own write end is closed by now. The pipe reports its end only if no other process holds a
  // copy, so a leaked descriptor shows as a timeout with 0.
  const int ready = ::poll(&p, 1, 5000);
  if (ready == 1) {
    // A read of zero bytes is the end of the pipe, not data that somebody wrote.
    EXPECT_EQ(::read(out[0], &c, 1), 0);
  }
  ::close(out[0]);
  EXPECT_EQ(ready, 1) << "the server holds the client's pipe";
  // The standard descriptors stay open on /dev/null. Left closed, their numbers would go to the
  // next files or sockets the server opens.
  for (int fd = 0; fd < 3; ++fd)
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)), "/dev/null") << fd;
  // The server must still be running, or its death alone would have closed the pipe and proved
  // nothing.
  EXPECT_FALSE(processGone(pid));
}

// Started for a client that never connects (it died first): the server ends
// after its wait for a first client; one that came keeps it serving.
TEST_F(Remote, AnAutomationServerThatNoClientReachesEndsAfterItsWait) {
  struct Case {
    const char* what;
    bool connect;
  } cases[] = {{"no client", false}, {"a client", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The server is started directly and not through the registry, so it is a child of this test
    // and its exit status can be read.
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(REMOTE_TEST_SERVER, REMOTE_TEST_SERVER, "/Automation", "--first-client-ms", "300", nullptr);
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Polls without blocking and pumps meanwhile, so that releases still reach the server. A true
    // result has already collected the child, so endIt may follow only a false one.
    auto exited = [&](int ms) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      int status = 0;
      while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        remote::pumpClientConnections(10);
      }
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    auto endIt = [&] {  // a server the test failed to see end goes
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    };
    if (!c.connect) {
      if (!exited(10000)) {
        ADD_FAILURE() << "the server waits for ever";
        endIt();
      }
      continue;
    }
    ComPtr<IDispatch> calc;
    // The socket appears some time after the start. This probe starts nothing itself, and waiting
    // for it makes create() reach this server rather than launch another.
    ASSERT_TRUE(waitFor([&] { return remote::connectToClass(calc::CLSID_TestCalc) != nullptr; }));
    calc = create();
    ASSERT_TRUE(calc);
    // The wait for a first client is 300 ms, so a server still running after 800 ms has stopped
    // counting it.
    EXPECT_FALSE(exited(800));  // well past the wait
    calc.reset();
    // The client's connection is still open here. The release of the last object is enough to end
    // the server.
    if (!exited(10000)) {
      ADD_FAILURE() << "the server did not end after its last object";
      endIt();
    }
    remote::dropClientConnections();
  }
}

TEST_F(Remote, TheSocketFolderIsClosedToOthers) {
  const std::string folder = remote::socketFolder();
  EXPECT_EQ(folder, dir_ + "/vt-com");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(folder.c_str(), 0777);
  // The call does more than return the name: it finds the folder too open and sets its mode back
  // to 0700.
  EXPECT_EQ(remote::socketFolder(), folder);
  ::lstat(folder.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in the folder's place is refused, and nothing is served through it.
  fs::remove_all(folder);
  fs::create_directory(dir_ + "/elsewhere");
  fs::create_directory_symlink(dir_ + "/elsewhere", folder);
  // An empty name stands for a folder that cannot be used, and creation turns it into
  // E_ACCESSDENIED rather than falling back to another place.
  EXPECT_EQ(remote::socketFolder(), "");
  ComPtr<IDispatch> d;
  EXPECT_EQ(CoCreateInstance(calc::CLSID_TestCalc, CLSCTX_LOCAL_SERVER, d), E_ACCESSDENIED);
}

TEST_F(Remote, ClientsOfAnotherUserAreTurnedAway) {
  // Only root can change to another user id, so elsewhere the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ComPtr<IDispatch> calc = create();
  ASSERT_TRUE(calc);
  const std::string path = remote::socketPath(calc::CLSID_TestCalc);
  // Open the folders to everyone, so only the server's own check remains.
  const std::string folder = remote::socketFolder();
  ::chmod(dir_.c_str(), 0755);
  ::chmod(folder.c_str(), 0755);
  ::chmod(path.c_str(), 0666);
  pid_t child = ::fork();
  // The child reports through its exit code: 0 if the server closed the connection, 3 if the user
  // could not be changed, 4 or 6 if connecting failed, with 6 for file permissions, and 5 if the
  // server answered or kept the connection.
  if (child == 0) {
    if (::setuid(65534) != 0) ::_exit(3);
    int fd = rawConnect(path);
    if (fd < 0) ::_exit(errno == EACCES ? 6 : 4);
    char buf[8];
    ::_exit(::recv(fd, buf, sizeof buf, 0) == 0 ? 0 : 5);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the server accepted another user";
  // Turning one client away must not disturb the one already served.
  EXPECT_EQ(callInt(calc.get(), calc::kAdd, {Variant::i4(1), Variant::i4(1)}), 2);
}

// A server that answers and ends at once (the viewer closed by its client's
// own call): the answer and the end arrive in one read, and the answer counts.
TEST(RemoteConnection, AnAnswerThatCameWithTheEndIsKept) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  remote::Connection::Ptr c = remote::Connection::adopt(pair[0]);
  const std::string fields = "answer";
  // The answer is queued before the call is made, so its number has to match the one the
  // connection gives its first request.
  const std::string reply = body(remote::Kind::Reply, 1, fields);  // the first call's number
  ASSERT_EQ(::send(pair[1], reply.data(), reply.size(), MSG_NOSIGNAL), ssize_t(reply.size()));
  ::shutdown(pair[1], SHUT_WR);  // the end comes right after; the request can still be sent
  remote::Writer w;
  w.u32(7);
  std::string got;
  // The call sends its request and then finds the answer and the end of the stream together.
  // Handling the end first would lose the answer and report a disconnect.
  EXPECT_EQ(c->call(remote::Kind::GetIDsOfNames, w, got), S_OK);
  EXPECT_EQ(got, fields);
  // The end is not forgotten either: the connection counts as closed, and the next call fails.
  EXPECT_FALSE(c->open());
  std::string again;
  remote::Writer w2;
  EXPECT_EQ(c->call(remote::Kind::GetIDsOfNames, w2, again), RPC_E_DISCONNECTED);
  ::close(pair[1]);
}

// Quotes group words with spaces and are themselves removed. Runs of spaces and tabs separate
// words without making empty ones, and an empty line gives no words.
TEST(RemoteCommandLine, WordsAndQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"/usr/bin/velmora /Automation", {"/usr/bin/velmora", "/Automation"}},
      {"\"/opt/Tov Velmora/velmora\" /Automation", {"/opt/Tov Velmora/velmora", "/Automation"}},
      {"  /a\t/b  ", {"/a", "/b"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(remote::splitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
