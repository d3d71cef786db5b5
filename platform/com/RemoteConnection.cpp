/*
 * Carries COM calls over a stream socket, with both ends able to call each other. A proxy's method
 * writes its fields, and Connection::call sends them as a numbered frame and waits, serving the
 * peer's requests meanwhile so that callbacks can nest. On the other end pump or call takes frames
 * from the buffer, handle sorts replies from requests, and serve runs the object and sends the
 * reply. Objects cross as ids: the sender counts references in its export table, the receiver
 * keeps a proxy per id, and the two counts must agree.
 */
#include "platform/com/RemoteConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ErrorInfo.h"

namespace com::remote {
namespace {

// Answered only by proxies, so a proxy passed back to its own connection is
// sent as the other side's object id.
constexpr IID IID_RemoteProxy = Guid::fromString("5E1B7C42-9A0D-4F61-8C3E-2B7D90A4F156");

// Object references on the wire.
constexpr uint8_t kNoObject = 0;
constexpr uint8_t kSendersObject = 1;    // an object the sender exports
constexpr uint8_t kReceiversObject = 2;  // an object the receiver exported earlier

}  // namespace

// A proxy of an object the other side exports. It answers IUnknown and
// IDispatch itself; IConnectionPointContainer, IConnectionPoint and any other
// interface are asked of the object and served through their dispatch part.
class RemoteObject final : public IDispatch {
 public:
  // The connection's import table holds the proxy by plain pointer and the proxy holds the
  // connection weakly, so neither keeps the other alive. Release and close() undo the table's
  // side.
  RemoteObject(const Connection::Ptr& conn, uint32_t id) : conn_(conn), id_(id) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_RemoteProxy) {
      *out = this;  // internal: no reference
      return S_OK;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    // Answers about an interface are remembered, refusals included, so each is asked of the other
    // process once. The loop does not stop at the first match: an S_OK added later by
    // knowInterface wins over an earlier refusal.
    HRESULT answer = E_NOINTERFACE;
    bool known = false;
    for (const auto& a : answers_)
      if (a.first == iid) {
        answer = a.second;
        known = true;
      }
    if (!known) {
      bool answered = false;
      HRESULT r = request(
          Kind::QueryInterface, [&](Writer& w, Connection&) { w.guid(iid); },
          [&](Reader& rd, Connection&, HRESULT a) {
            answer = a;
            answered = rd.ok();
            return answered ? a : RPC_E_DISCONNECTED;
          });
      // When the connection failed nothing is remembered, since that says nothing about the object
      // itself.
      if (!answered) return r;
      answers_.emplace_back(iid, answer);
    }
    if (FAILED(answer)) return answer;
    if (iid == IConnectionPointContainer::kIID)
      *out = static_cast<IConnectionPointContainer*>(&container_);
    else if (iid == IConnectionPoint::kIID)
      *out = static_cast<IConnectionPoint*>(&point_);
    else
      *out = static_cast<IDispatch*>(this);
    // container_ and point_ are members that forward their counting here, so this one count covers
    // whichever pointer was handed out.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      if (Connection::Ptr c = conn_.lock(); c && c->open()) {
        // Leaves the table before the message goes out, so if the peer sends the same id again a
        // new proxy is made instead of this dying one being revived.
        c->forgetImport(id_);
        Writer w;
        w.u32(id_);
        // Gives back in one message what was received: an object that arrived three times while
        // this proxy lived has owed_ 3, and the peer's count drops by 3.
        w.u32(owed_);
        c->post(Kind::Release, w);
      }
      delete this;  // refcounted lifetime
    }
    return n;
  }

  HRESULT GetTypeInfoCount(unsigned* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID lcid, DISPID* ids) override {
    if (!ids || (count && !names)) return E_POINTER;
    return request(
        Kind::GetIDsOfNames,
        [&](Writer& w, Connection&) {
          w.u32(lcid);
          w.u32(count);
          for (unsigned i = 0; i < count; ++i) w.bstr(names[i]);
        },
        [&](Reader& rd, Connection&, HRESULT answer) {
          uint32_t n = rd.count(4, kMaxArgs);
          for (uint32_t i = 0; i < n; ++i) {
            DISPID d = rd.i32();
            // The peer chooses how many ids it sends; those beyond the caller's array are read but
            // not stored.
            if (i < count) ids[i] = d;
          }
          return rd.ok() ? answer : RPC_E_DISCONNECTED;
        });
  }

  HRESULT Invoke(DISPID id, const IID&, LCID lcid, uint16_t flags, DispParams* params, Variant* result,
                 ExcepInfo* excep, unsigned* argErr) override {
    const unsigned cArgs = params ? params->cArgs : 0;
    const unsigned cNamed = params ? params->cNamedArgs : 0;
    auto write = [&](Writer& w, Connection& c) -> HRESULT {
      // Refusals here come back through request() before anything is sent, so the connection stays
      // usable after a bad argument.
      if ((cArgs && !params->rgvarg) || (cNamed && !params->rgdispidNamedArgs) || cNamed > cArgs) return E_INVALIDARG;
      if (cArgs > kMaxArgs) return DISP_E_BADPARAMCOUNT;
      w.i32(id);
      w.u32(lcid);
      w.u16(flags);
      w.u32(cArgs);
      for (unsigned i = 0; i < cArgs; ++i) {
        const Variant& a = params->rgvarg[i];
        w.u8(a.isByRef() ? 1 : 0);
        // A by-reference argument travels as a flag plus its present value; the new value returns
        // in the answer and is stored through the caller's reference below.
        if (!c.writeVariant(w, a.deref())) {
          if (argErr) *argErr = i;
          return DISP_E_BADVARTYPE;
        }
      }
      w.u32(cNamed);
      for (unsigned i = 0; i < cNamed; ++i) w.i32(params->rgdispidNamedArgs[i]);
      w.u8(result ? 1 : 0);
      return S_OK;
    };
    auto read = [&](Reader& rd, Connection& c, HRESULT answer) -> HRESULT {
      if (rd.u8()) {
        Variant v;
        c.readVariant(rd, v);
        if (result) *result = std::move(v);
      }
      // From here the fields must be read in the order serveInvoke writes them, for failed calls
      // as well, since the peer sends the same layout either way.
      ExcepInfo ex;
      ex.wCode = rd.u16();
      ex.bstrSource = rd.bstr();
      ex.bstrDescription = rd.bstr();
      ex.bstrHelpFile = rd.bstr();
      ex.scode = rd.i32();
      uint32_t err = rd.u32();
      uint32_t outs = rd.count(5, cArgs);
      for (uint32_t i = 0; i < outs && rd.ok(); ++i) {
        uint32_t index = rd.u32();
        Variant v;
        // The index comes from the peer, so it must name one of the caller's arguments and one
        // passed by reference; otherwise the answer is marked bad and request() returns the
        // failure.
        if (!c.readVariant(rd, v) || index >= cArgs || !params->rgvarg[index].isByRef()) return rd.fail<HRESULT>();
        params->rgvarg[index].deref() = std::move(v);
      }
      if (rd.u8()) {
        Bstr description = rd.bstr(), source = rd.bstr();
        Guid g = rd.guid();
        // The error object raised in the server is set again here, so the caller can read
        // description and source as for a local object.
        if (rd.ok()) setError(std::move(description), std::move(source), g);
      }
      if (!rd.ok()) {
        // An answer that does not parse means the two ends no longer agree, so the connection is
        // closed, not just this call failed.
        c.protocolError();
        return RPC_E_DISCONNECTED;
      }
      if (excep) *excep = std::move(ex);
      if (argErr) *argErr = err;
      return answer;
    };
    return request(Kind::Invoke, write, read);
  }

  // The proxy's connection ended.
  void detach() { conn_.reset(); }
  void owe() { ++owed_; }
  void knowInterface(const IID& iid) { answers_.emplace_back(iid, S_OK); }
  uint32_t id() const { return id_; }
  Connection::Ptr connection() const { return conn_.lock(); }

 private:
  ~RemoteObject() = default;

  // One request about the object: it goes out with the object's id and what
  // write adds (write may refuse with a failure), and its answer starts with
  // the object's HRESULT; read takes the rest and gives the result. A closed
  // connection gives RPC_E_DISCONNECTED, a failed call its failure.
  template <class Write, class Read>
  HRESULT request(Kind kind, Write&& write, Read&& read) {
    // The strong pointer keeps the connection alive during the call, in which served callbacks may
    // drop other references to it.
    Connection::Ptr c = conn_.lock();
    if (!c || !c->open()) return RPC_E_DISCONNECTED;
    Writer w;
    w.u32(id_);
    // Chosen at compile time: a writer returning HRESULT may refuse and stop the call, while one
    // returning void is simply run.
    if constexpr (std::is_same_v<std::invoke_result_t<Write, Writer&, Connection&>, HRESULT>) {
      if (HRESULT refused = write(w, *c); FAILED(refused)) return refused;
    } else {
      write(w, *c);
    }
    std::string reply;
    HRESULT r = c->call(kind, w, reply);
    if (FAILED(r)) return r;
    Reader rd(reply);
    HRESULT answer = rd.i32();
    return read(rd, *c, answer);
  }

  // IConnectionPointContainer of the object.
  struct Container final : IConnectionPointContainer {
    // A plain pointer is enough, as this part lives inside the proxy and shares its count; holding
    // a reference would keep the proxy alive for good.
    RemoteObject* self;
    explicit Container(RemoteObject* s) : self(s) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return self->QueryInterface(iid, out); }
    ULONG AddRef() override { return self->AddRef(); }
    ULONG Release() override { return self->Release(); }
    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      return self->request(
          Kind::FindConnectionPoint, [&](Writer& w, Connection&) { w.guid(iid); },
          [&](Reader& rd, Connection& c, HRESULT answer) {
            ComPtr<IUnknown> point;
            // The object is read before the HRESULT is looked at, so a reference sent along with a
            // failure is still taken over and given back.
            if (!c.readObject(rd, point)) return RPC_E_DISCONNECTED;
            if (FAILED(answer)) return answer;
            if (!point) return E_UNEXPECTED;
            void* p = nullptr;
            // The server has already obtained this object as an IConnectionPoint, so the proxy is
            // told so and the query below needs no further round trip.
            if (point->QueryInterface(IID_RemoteProxy, &p) == S_OK)
              static_cast<RemoteObject*>(p)->knowInterface(IConnectionPoint::kIID);
            return point->QueryInterface(IConnectionPoint::kIID, reinterpret_cast<void**>(out));
          });
    }
  };

  // IConnectionPoint of the object.
  struct Point final : IConnectionPoint {
    RemoteObject* self;
    explicit Point(RemoteObject* s) : self(s) {}
    HRESULT QueryInterface(const IID& iid, void** out) override { return self->QueryInterface(iid, out); }
    ULONG AddRef() override { return self->AddRef(); }
    ULONG Release() override { return self->Release(); }
    HRESULT GetConnectionInterface(IID* iid) override {
      if (!iid) return E_POINTER;
      return self->request(
          Kind::ConnectionInterface, [](Writer&, Connection&) {},
          [&](Reader& rd, Connection&, HRESULT answer) {
            Guid g = rd.guid();
            if (!rd.ok()) return RPC_E_DISCONNECTED;
            *iid = g;
            return answer;
          });
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override {
      if (out) *out = nullptr;
      return E_NOTIMPL;
    }
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override {
      if (!cookie) return E_POINTER;
      *cookie = 0;
      if (!sink) return E_POINTER;
      return self->request(
          Kind::Advise, [&](Writer& w, Connection& c) { c.writeObject(w, sink); },
          [&](Reader& rd, Connection&, HRESULT answer) {
            uint32_t k = rd.u32();
            if (!rd.ok()) return RPC_E_DISCONNECTED;
            *cookie = k;
            return answer;
          });
    }
    HRESULT Unadvise(uint32_t cookie) override {
      return self->request(
          Kind::Unadvise, [&](Writer& w, Connection&) { w.u32(cookie); },
          [](Reader& rd, Connection&, HRESULT answer) { return rd.ok() ? answer : RPC_E_DISCONNECTED; });
    }
  };

  // Weak, so that a proxy kept past the end of its connection just answers RPC_E_DISCONNECTED.
  std::weak_ptr<Connection> conn_;
  uint32_t id_;
  // Starts at 1 for the arrival that created the proxy; readObject adds one for each later arrival
  // of the same id.
  uint32_t owed_ = 1;  // references the other side counts for this proxy
  // Starts at 0 because readObject puts the new proxy straight into a ComPtr, which takes the
  // first reference.
  ULONG refs_ = 0;
  std::vector<std::pair<IID, HRESULT>> answers_;
  Container container_{this};
  Point point_{this};
};

Connection::Connection(int fd) : fd_(fd) {}

// Takes over the descriptor, which close() later closes. On the application's thread a notifier
// pumps incoming data; on other threads, or without a Qt application, someone must call pump().
Connection::Ptr Connection::adopt(int fd) {
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  Ptr c(new Connection(fd));
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    c->notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    // A weak pointer, so the notifier does not keep the connection alive and a late signal after
    // its end does nothing.
    std::weak_ptr<Connection> weak = c;
    QObject::connect(c->notifier_, &QSocketNotifier::activated, [weak] {
      if (Ptr self = weak.lock()) self->pump(0);
    });
  }
  return c;
}

Connection::~Connection() { close(); }

// Safe to call again: the descriptor is set to -1 early, so code run further down that comes back
// here returns at once. Waiting slots are erased, which call() sees as a disconnect, while replies
// already received are kept.
void Connection::close() {
  if (fd_ < 0) return;
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_->deleteLater();  // this may run inside the notifier's own signal
    notifier_ = nullptr;
  }
  ::close(fd_);
  fd_ = -1;
  in_.clear();
  // Answers that came stay for the calls that wait for them.
  std::erase_if(replies_, [](const auto& r) { return r.second.empty(); });
  // Detached proxies no longer reach this connection, so their later Release neither touches the
  // table nor posts a message.
  auto imports = std::move(imports_);
  imports_.clear();
  for (auto& [id, proxy] : imports) proxy->detach();
  // The peer's references go: objects are released outside the tables, since
  // their destruction may run code that calls back in.
  auto exports = std::move(exports_);
  exports_.clear();
  exportIds_.clear();
  auto locks = std::move(serverLocks_);
  serverLocks_.clear();
  for (auto& [id, e] : exports) {
    e.dispatch.reset();
    e.object.reset();
    if (exportRemoved_) exportRemoved_();
  }
  // Undoes the server locks the peer still held, so a client that died does not keep a server
  // locked.
  for (auto& [clsid, factory] : locks) factory->LockServer(false);
  if (closed_) closed_();
}

void Connection::protocolError() { close(); }

// Builds length, kind, sequence number and fields. The first 4 bytes of fields.frame() are
// skipped, and the length does not count itself: 12 bytes in f are 8 of fields, so the length is 8
// + kHeader. Lengths and numbers go in host byte order, as both ends run on one machine.
void Connection::frameOut(Kind kind, uint32_t seq, Writer& fields, std::string& frame) {
  const std::string& f = fields.frame();
  frame.clear();
  frame.reserve(f.size() + kHeader);
  uint32_t len = static_cast<uint32_t>(f.size() - 4 + kHeader);
  frame.append(reinterpret_cast<const char*>(&len), 4);
  frame.push_back(static_cast<char>(kind));
  frame.append(reinterpret_cast<const char*>(&seq), 4);
  frame.append(f, 4, std::string::npos);
}

// Sends the whole frame or returns false with the connection closed, since a partly sent frame
// would leave the peer unable to find the next one. Incoming bytes are only buffered here, never
// served, so no object code runs and writes in the middle of a frame.
bool Connection::sendFrame(const std::string& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    if (fd_ < 0) return false;
    ssize_t n = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Take in what the peer sends meanwhile, so two writers never block each other.
      pollfd p{fd_, POLLOUT | POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
        close();
        return false;
      }
      if ((p.revents & POLLIN) && !readSome()) {
        close();
        return false;
      }
      continue;
    }
    close();
    return false;
  }
  return true;
}

// Moves what the socket has into in_ without waiting. False means the stream ended, yet in_ may
// still hold whole messages, so callers serve those before closing.
bool Connection::readSome() {
  char buf[65536];
  while (fd_ >= 0) {
    // Keep at most one frame of the largest size (and a little more) waiting.
    if (in_.size() > size_t(kMaxMessage) + sizeof buf) return true;
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      in_.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // the peer closed or the socket failed
  }
  return false;
}

// False means either that no whole message has arrived or that a bad length closed the connection;
// callers tell the two apart with open(). The body starts at the kind byte and is at least kHeader
// long, which handle() relies on.
bool Connection::takeMessage(std::string& body) {
  if (in_.size() < 4) return false;
  uint32_t len = 0;
  std::memcpy(&len, in_.data(), 4);
  if (len < kHeader || len > kMaxMessage) {
    protocolError();
    return false;
  }
  if (in_.size() - 4 < len) return false;
  body.assign(in_, 4, len);
  in_.erase(0, size_t(len) + 4);
  return true;
}

HRESULT Connection::call(Kind kind, Writer& fields, std::string& reply) {
  // Keeps the connection alive through the wait, because served requests can drop the last other
  // reference.
  Ptr self = shared_from_this();
  if (!open()) return RPC_E_DISCONNECTED;
  uint32_t seq = nextSeq_++;
  // Number 0 marks messages that want no answer, so it is skipped when the counter wraps.
  if (seq == 0) seq = nextSeq_++;
  std::string frame;
  frameOut(kind, seq, fields, frame);
  if (!sendFrame(frame)) return RPC_E_DISCONNECTED;
  replies_.emplace(seq, std::string());  // an empty slot: waiting
  // Served requests may start calls of their own on this stack. If the outer answer arrives during
  // an inner wait, handle() files it under its own number, and the outer loop finds it once the
  // inner call returns.
  for (;;) {
    auto it = replies_.find(seq);
    if (it == replies_.end()) return RPC_E_DISCONNECTED;  // closed meanwhile
    if (!it->second.empty()) {
      reply = std::move(it->second);
      replies_.erase(it);
      // Calls that came with the answer wait in the buffer, where no notifier sees them.
      if (!in_.empty()) schedulePump();
      return S_OK;
    }
    if (!open()) return RPC_E_DISCONNECTED;
    std::string body;
    if (takeMessage(body)) {
      handle(body);
      continue;
    }
    // takeMessage may have closed the connection over a bad length, in which case there is no
    // descriptor left to wait on.
    if (!open()) return RPC_E_DISCONNECTED;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      close();
      continue;
    }
    if (!readSome()) {
      // What came before the end is served first: our answer may be among it.
      std::string body;
      while (open() && takeMessage(body)) handle(body);
      // The loop then runs once more: an answer just served outlives close() and is returned,
      // otherwise the slot is gone and the call ends as disconnected.
      close();
    }
  }
}

// Runs pump from the event loop, not inside the call that just got its answer. Several requests
// share one timer, and the timer is bound to the notifier, so it lapses when close() disposes of
// that.
void Connection::schedulePump() {
  if (!notifier_ || pumpScheduled_) return;
  pumpScheduled_ = true;
  std::weak_ptr<Connection> weak = shared_from_this();
  QTimer::singleShot(0, notifier_, [weak] {
    if (Ptr self = weak.lock()) {
      self->pumpScheduled_ = false;
      self->pump(0);
    }
  });
}

// Sends with number 0 and waits for nothing; a failure shows only as a closed connection.
void Connection::post(Kind kind, Writer& fields) {
  if (!open()) return;
  Ptr self = shared_from_this();
  std::string frame;
  frameOut(kind, 0, fields, frame);
  sendFrame(frame);
}

bool Connection::pump(int timeoutMs) {
  Ptr self = shared_from_this();
  // At most two rounds: the first takes what is already there, and only if it served nothing and
  // timeoutMs is positive does one poll wait for more, which the second round then reads.
  for (int round = 0; round < 2 && open(); ++round) {
    if (!readSome()) {
      // Serve what came before the end, then close.
      std::string body;
      while (open() && takeMessage(body)) handle(body);
      close();
      break;
    }
    bool any = false;
    std::string body;
    while (open() && takeMessage(body)) {
      handle(body);
      any = true;
    }
    if (any || timeoutMs <= 0 || !open()) break;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
  }
  return open();
}

void Connection::handle(const std::string& body) {
  const Kind kind = static_cast<Kind>(static_cast<uint8_t>(body[0]));
  uint32_t seq = 0;
  std::memcpy(&seq, body.data() + 1, 4);
  if (kind == Kind::Reply) {
    auto it = replies_.find(seq);
    // An answer nobody waits for, or an empty one, is a fault of the peer.
    if (it == replies_.end() || !it->second.empty() || body.size() == kHeader) return protocolError();
    it->second.assign(body, kHeader, std::string::npos);
    return;
  }
  Reader r(std::string_view(body).substr(kHeader));
  serve(kind, seq, r);
}

// Returns a borrowed pointer; callers that run object code wrap it in a ComPtr first, since that
// code may lead to the export being released.
IUnknown* Connection::exported(uint32_t id) const {
  auto it = exports_.find(id);
  return it == exports_.end() ? nullptr : it->second.object.get();
}

ComPtr<IDispatch> Connection::exportedDispatch(uint32_t id) {
  auto it = exports_.find(id);
  if (it == exports_.end()) return nullptr;
  if (!it->second.dispatch) {
    // The extra reference keeps the object alive through the query, even if its own code causes
    // the export to be removed.
    ComPtr<IUnknown> obj = it->second.object;
    ComPtr<IDispatch> d;
    obj->QueryInterface(IID_IDispatch, d.putVoid());
    it = exports_.find(id);  // the query ran the object's code
    if (it == exports_.end()) return d;
    it->second.dispatch = d;
  }
  return it->second.dispatch;
}

void Connection::releaseExport(uint32_t id, uint32_t count) {
  auto it = exports_.find(id);
  // Giving back nothing, or more than was sent, means the counts disagree. With refs 3, a count of
  // 2 leaves 1 and the object stays, 3 removes it, and 4 closes the connection.
  if (it == exports_.end() || count == 0 || count > it->second.refs) return protocolError();
  it->second.refs -= count;
  if (it->second.refs > 0) return;
  // The entry is moved out and both tables are cleared before the object is released, because its
  // destructor may call back into this connection.
  Export gone = std::move(it->second);
  exportIds_.erase(gone.object.get());
  exports_.erase(it);
  gone.dispatch.reset();
  gone.object.reset();
  if (exportRemoved_) exportRemoved_();
}

void Connection::forgetImport(uint32_t id) { imports_.erase(id); }

void Connection::writeObject(Writer& w, IUnknown* obj) {
  if (!obj) return w.u8(kNoObject);
  void* p = nullptr;
  if (obj->QueryInterface(IID_RemoteProxy, &p) == S_OK) {
    auto* proxy = static_cast<RemoteObject*>(p);
    // Only a proxy of this very connection goes back as the peer's own id. A proxy of another
    // connection is exported like a local object, and calls to it are passed on through this
    // process.
    if (proxy->connection().get() == this) {
      w.u8(kReceiversObject);
      return w.u32(proxy->id());
    }
  }
  // Looks the object up by its IUnknown, which COM requires to be the same pointer for one object,
  // so it gets one id whichever interface is passed.
  ComPtr<IUnknown> identity;
  if (FAILED(obj->QueryInterface(IID_IUnknown, identity.putVoid())) || !identity) identity = ComPtr<IUnknown>(obj);
  uint32_t id;
  auto found = exportIds_.find(identity.get());
  if (found != exportIds_.end()) {
    id = found->second;
  } else {
    id = nextExport_++;
    if (id == 0) id = nextExport_++;
    exportIds_.emplace(identity.get(), id);
    exports_.emplace(id, Export{identity, nullptr, 0});
    if (exportAdded_) exportAdded_();
  }
  // Counts each sending, not each object. If the object is sent again while the peer's Release for
  // the first is under way, refs goes 1 to 2 and back to 1, so the id stays valid for the peer's
  // new proxy.
  ++exports_[id].refs;
  w.u8(kSendersObject);
  w.u32(id);
}

bool Connection::readObject(Reader& r, ComPtr<IUnknown>& out) {
  out.reset();
  uint8_t tag = r.u8();
  if (tag == kNoObject) return r.ok();
  uint32_t id = r.u32();
  if (!r.ok()) return false;
  if (tag == kReceiversObject) {
    IUnknown* own = exported(id);
    if (!own) return r.fail<bool>();
    out = ComPtr<IUnknown>(own);
    return true;
  }
  // writeObject never gives out id 0, so such an id is a fault of the peer.
  if (tag != kSendersObject || id == 0) return r.fail<bool>();
  auto it = imports_.find(id);
  if (it != imports_.end()) {
    // Same id, same proxy: this keeps object identity on our side and notes one more reference to
    // give back.
    it->second->owe();
    out = ComPtr<IUnknown>(static_cast<IDispatch*>(it->second));
    return true;
  }
  auto* proxy = new RemoteObject(shared_from_this(), id);
  imports_.emplace(id, proxy);
  out = ComPtr<IUnknown>(static_cast<IDispatch*>(proxy));
  return true;
}

bool Connection::writeVariant(Writer& w, const Variant& v) {
  const VarType vt = v.vt();
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: w.u16(vt); return true;
    case VT_I2: w.u16(vt); w.u16(static_cast<uint16_t>(v.i2Val())); return true;
    case VT_BOOL: w.u16(vt); w.u16(static_cast<uint16_t>(v.boolVal().value)); return true;
    case VT_I4:
    case VT_ERROR: w.u16(vt); w.i32(v.i4Val()); return true;
    case VT_R4: w.u16(vt); w.f32(v.r4Val()); return true;
    case VT_R8: w.u16(vt); w.f64(v.r8Val()); return true;
    case VT_UI1: w.u16(vt); w.u8(v.ui1Val()); return true;
    case VT_BSTR: w.u16(vt); w.bstr(v.bstrVal()); return true;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      w.u16(vt);
      writeObject(w, v.unknownVal());
      return true;
    // Nothing has been written when a type is refused, so a caller can still write VT_EMPTY in its
    // place, as serveInvoke does.
    default: return false;
  }
}

// Reads what writeVariant wrote; an unknown type marks the reader as failed, because its length is
// not known and the following fields could not be found.
bool Connection::readVariant(Reader& r, Variant& out) {
  out.clear();
  const uint16_t vt = r.u16();
  switch (vt) {
    case VT_EMPTY: break;
    case VT_NULL: out = Variant::null(); break;
    case VT_I2: out = Variant::i2(static_cast<int16_t>(r.u16())); break;
    case VT_BOOL: out = Variant::boolean(VariantBool(static_cast<int16_t>(r.u16()))); break;
    case VT_I4: out = Variant::i4(r.i32()); break;
    case VT_ERROR: out = Variant::error(r.i32()); break;
    case VT_R4: out = Variant::r4(r.f32()); break;
    case VT_R8: out = Variant::r8(r.f64()); break;
    case VT_UI1: out = Variant::ui1(r.u8()); break;
    case VT_BSTR: out = Variant::bstr(r.bstr()); break;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      ComPtr<IUnknown> obj;
      if (!readObject(r, obj)) return false;
      if (vt == VT_UNKNOWN) {
        out = Variant::unknown(obj.get());
      } else {
        ComPtr<IDispatch> d;
        if (obj) obj->QueryInterface(IID_IDispatch, d.putVoid());
        // An object sent as VT_DISPATCH must really offer IDispatch. A null pointer is fine and
        // gives a null dispatch value.
        if (obj && !d) return r.fail<bool>();
        out = Variant::attachDispatch(d.detach());
      }
      break;
    }
    default: return r.fail<bool>();
  }
  return r.ok();
}

void Connection::serveInvoke(Reader& r, Writer& w) {
  const uint32_t id = r.u32();
  const DISPID dispid = r.i32();
  const LCID lcid = r.u32();
  const uint16_t flags = r.u16();
  const uint32_t cArgs = r.count(3, kMaxArgs);
  // By-reference arguments point into values, so that vector must keep its size until the answer
  // is written.
  std::vector<Variant> values(cArgs), args(cArgs);
  std::vector<uint8_t> byRef(cArgs);
  for (uint32_t i = 0; i < cArgs && r.ok(); ++i) {
    byRef[i] = r.u8();
    if (!readVariant(r, values[i])) break;
  }
  const uint32_t cNamed = r.count(4, cArgs);
  std::vector<DISPID> named(cNamed);
  for (uint32_t i = 0; i < cNamed; ++i) named[i] = r.i32();
  const bool wantResult = r.u8() != 0;
  if (!r.ok() || !r.atEnd()) {
    // Marks the reader as failed even when there were merely bytes left over, so that serve()
    // closes the connection instead of answering.
    r.fail<bool>();
    return;
  }
  for (uint32_t i = 0; i < cArgs; ++i) args[i] = byRef[i] ? Variant::byRef(&values[i]) : values[i];

  Variant result;
  ExcepInfo ex;
  unsigned argErr = 0;
  HRESULT answer = RPC_E_INVALID_OBJECT;
  ComPtr<IErrorInfo> info;
  if (ComPtr<IDispatch> d = exportedDispatch(id)) {
    DispParams p;
    p.rgvarg = args.empty() ? nullptr : args.data();
    p.cArgs = cArgs;
    p.rgdispidNamedArgs = named.empty() ? nullptr : named.data();
    p.cNamedArgs = cNamed;
    // Clears error information left by earlier work on this thread, so that what is read after a
    // failure does not come from an older call.
    SetErrorInfo(nullptr);
    answer = d->Invoke(dispid, IID{}, lcid, flags, &p, wantResult ? &result : nullptr, &ex, &argErr);
    if (FAILED(answer)) GetErrorInfo(info);
  } else if (exported(id)) {
    answer = E_NOINTERFACE;
  }
  w.i32(answer);
  w.u8(wantResult ? 1 : 0);
  // A result of a type that cannot be sent goes as empty, so the fields after it stay in place.
  if (wantResult && !writeVariant(w, result)) w.u16(VT_EMPTY);
  w.u16(ex.wCode);
  w.bstr(ex.bstrSource);
  w.bstr(ex.bstrDescription);
  w.bstr(ex.bstrHelpFile);
  w.i32(ex.scode);
  w.u32(argErr);
  // Sends back just the by-reference arguments, each with its index. With three arguments of which
  // the last is by reference, outs is 1 and a single pair with index 2 follows.
  uint32_t outs = 0;
  for (uint32_t i = 0; i < cArgs; ++i) outs += byRef[i] ? 1 : 0;
  w.u32(outs);
  for (uint32_t i = 0; i < cArgs; ++i)
    if (byRef[i]) {
      w.u32(i);
      if (!writeVariant(w, values[i])) w.u16(VT_EMPTY);
    }
  if (info) {
    Bstr description, source;
    Guid g;
    info->GetDescription(&description);
    info->GetSource(&source);
    info->GetGUID(&g);
    w.u8(1);
    w.bstr(description);
    w.bstr(source);
    w.guid(g);
  } else {
    w.u8(0);
  }
}

// Runs one request and answers it under its number. Requests are read to their end before any
// object is called, so a malformed one closes the connection without side effects on the object.
void Connection::serve(Kind kind, uint32_t seq, Reader& r) {
  Writer w;
  switch (kind) {
    case Kind::Release: {
      uint32_t id = r.u32(), count = r.u32();
      // A Release gets no answer, so it must come with number 0, as post() sends it.
      if (!r.ok() || !r.atEnd() || seq != 0) return protocolError();
      return releaseExport(id, count);
    }
    case Kind::Invoke:
      serveInvoke(r, w);
      break;
    case Kind::GetIDsOfNames: {
      uint32_t id = r.u32();
      LCID lcid = r.u32();
      uint32_t n = r.count(4, kMaxArgs);
      std::vector<Bstr> names(n);
      for (uint32_t i = 0; i < n; ++i) names[i] = r.bstr();
      if (!r.ok() || !r.atEnd()) return protocolError();
      std::vector<DISPID> ids(n, DISPID_UNKNOWN);
      HRESULT answer = RPC_E_INVALID_OBJECT;
      if (ComPtr<IDispatch> d = exportedDispatch(id))
        answer = d->GetIDsOfNames(IID{}, names.data(), n, lcid, ids.data());
      w.i32(answer);
      w.u32(n);
      for (DISPID x : ids) w.i32(x);
      break;
    }
    case Kind::QueryInterface: {
      uint32_t id = r.u32();
      IID iid = r.guid();
      if (!r.ok() || !r.atEnd()) return protocolError();
      HRESULT answer = RPC_E_INVALID_OBJECT;
      if (ComPtr<IUnknown> obj = ComPtr<IUnknown>(exported(id))) {
        void* p = nullptr;
        answer = obj->QueryInterface(iid, &p);
        // Only the yes or no is sent. The reference from the query is dropped at once, as the
        // exported object already keeps itself alive.
        if (SUCCEEDED(answer) && p) static_cast<IUnknown*>(p)->Release();
      }
      w.i32(answer);
      break;
    }
    case Kind::FindConnectionPoint: {
      uint32_t id = r.u32();
      IID iid = r.guid();
      if (!r.ok() || !r.atEnd()) return protocolError();
      HRESULT answer = RPC_E_INVALID_OBJECT;
      ComPtr<IConnectionPoint> point;
      if (ComPtr<IUnknown> obj = ComPtr<IUnknown>(exported(id))) {
        ComPtr<IConnectionPointContainer> cpc;
        answer = obj->QueryInterface(IConnectionPointContainer::kIID, cpc.putVoid());
        if (SUCCEEDED(answer) && cpc) answer = cpc->FindConnectionPoint(iid, point.put());
      }
      w.i32(answer);
      writeObject(w, SUCCEEDED(answer) ? point.get() : nullptr);
      break;
    }
    case Kind::ConnectionInterface:
    case Kind::Advise:
    case Kind::Unadvise: {
      uint32_t id = r.u32();
      ComPtr<IUnknown> sink;
      uint32_t cookie = 0;
      if (kind == Kind::Advise && !readObject(r, sink)) return protocolError();
      if (kind == Kind::Unadvise) cookie = r.u32();
      if (!r.ok() || !r.atEnd()) return protocolError();
      HRESULT answer = RPC_E_INVALID_OBJECT;
      IID iid{};
      if (ComPtr<IUnknown> obj = ComPtr<IUnknown>(exported(id))) {
        ComPtr<IConnectionPoint> point;
        answer = obj->QueryInterface(IConnectionPoint::kIID, point.putVoid());
        if (SUCCEEDED(answer) && point) {
          if (kind == Kind::Advise)
            answer = sink ? point->Advise(sink.get(), &cookie) : E_POINTER;
          else if (kind == Kind::Unadvise)
            answer = point->Unadvise(cookie);
          else
            answer = point->GetConnectionInterface(&iid);
        }
      }
      // Drops our hold on the sink before answering. If the object did not keep it, the proxy's
      // Release goes out ahead of the reply, and the client has its sink back when Advise returns.
      sink.reset();
      w.i32(answer);
      if (kind == Kind::Advise) w.u32(cookie);
      if (kind == Kind::ConnectionInterface) w.guid(iid);
      break;
    }
    case Kind::Create:
    case Kind::LockServer: {
      CLSID clsid = r.guid();
      // Create carries an interface id and LockServer a flag byte instead, so only the field that
      // belongs to the kind is read.
      IID iid = kind == Kind::Create ? r.guid() : IID{};
      bool lock = kind == Kind::LockServer ? r.u8() != 0 : false;
      if (!r.ok() || !r.atEnd()) return protocolError();
      ComPtr<IClassFactory> factory;
      HRESULT answer = resolver_ ? resolver_(clsid, factory) : REGDB_E_CLASSNOTREG;
      if (SUCCEEDED(answer) && !factory) answer = E_UNEXPECTED;
      if (kind == Kind::Create) {
        void* p = nullptr;
        if (SUCCEEDED(answer)) answer = factory->CreateInstance(nullptr, iid, &p);
        // attach takes over the reference CreateInstance returned; the export adds its own, so the
        // object lives on after obj goes out of scope.
        ComPtr<IUnknown> obj = ComPtr<IUnknown>::attach(SUCCEEDED(answer) ? static_cast<IUnknown*>(p) : nullptr);
        w.i32(answer);
        writeObject(w, obj.get());
      } else {
        if (SUCCEEDED(answer)) {
          if (lock) {
            answer = factory->LockServer(true);
            // One entry is kept for each lock that succeeded, so close() can undo exactly those
            // the peer did not release.
            if (SUCCEEDED(answer)) serverLocks_.emplace_back(clsid, factory);
          } else {
            // Only locks this peer took can be undone by it.
            auto it = std::find_if(serverLocks_.begin(), serverLocks_.end(),
                                   [&](const auto& e) { return e.first == clsid; });
            // With no matching entry the factory is left alone and the resolver's success code is
            // the answer.
            if (it != serverLocks_.end()) {
              ComPtr<IClassFactory> f = std::move(it->second);
              // Removed from the list before LockServer runs, so a close() during that call cannot
              // undo the same lock a second time.
              serverLocks_.erase(it);
              answer = f->LockServer(false);
            }
          }
        }
        w.i32(answer);
      }
      break;
    }
    default: return protocolError();
  }
  if (!r.ok()) return protocolError();
  // The object's code may have closed the connection, and with number 0 nobody waits for an
  // answer.
  if (!open() || seq == 0) return;
  std::string frame;
  frameOut(Kind::Reply, seq, w, frame);
  sendFrame(frame);
}

namespace {

// The class object of another process.
class RemoteClassFactory final : public ComObject<RemoteClassFactory, IClassFactory> {
 public:
  // Holds the connection strongly, unlike the proxies, so it stays in memory as long as the class
  // object does, though it may be closed.
  RemoteClassFactory(IUnknown* outer, Connection::Ptr conn, const CLSID& clsid)
      : ComObject(outer), conn_(std::move(conn)), clsid_(clsid) {}

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!conn_->open()) return RPC_E_DISCONNECTED;
    Writer w;
    w.guid(clsid_);
    w.guid(iid);
    std::string reply;
    HRESULT r = conn_->call(Kind::Create, w, reply);
    if (FAILED(r)) return r;
    Reader rd(reply);
    HRESULT answer = rd.i32();
    ComPtr<IUnknown> obj;
    // Read before the failure check so that an object sent along is always counted; obj gives it
    // back when it goes out of scope.
    if (!conn_->readObject(rd, obj)) return RPC_E_DISCONNECTED;
    if (FAILED(answer)) return answer;
    if (!obj) return E_UNEXPECTED;
    // The caller gets its own reference from this query. If it fails, obj was the only holder, and
    // its Release lets the server drop the new object.
    return obj->QueryInterface(iid, out);
  }

  HRESULT LockServer(bool lock) override {
    Writer w;
    w.guid(clsid_);
    w.u8(lock ? 1 : 0);
    std::string reply;
    HRESULT r = conn_->call(Kind::LockServer, w, reply);
    if (FAILED(r)) return r;
    Reader rd(reply);
    HRESULT answer = rd.i32();
    return rd.ok() ? answer : RPC_E_DISCONNECTED;
  }

 private:
  Connection::Ptr conn_;
  CLSID clsid_;
};

}  // namespace

// Makes no request by itself: whether the server knows the class shows only at the first
// CreateInstance or LockServer.
HRESULT remoteClassFactory(const Connection::Ptr& conn, const CLSID& clsid, const IID& iid, void** out) {
  return createObject<RemoteClassFactory>(nullptr, iid, out, conn, clsid);
}

}  // namespace com::remote
