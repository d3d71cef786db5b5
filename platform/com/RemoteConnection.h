#pragma once
// One connection between two processes that call each other's dispatch
// objects. Either side exports objects (an object id per object, counted by
// the references the other side holds) and imports the other side's as
// proxies. A call blocks until its answer comes; while it waits, calls that
// arrive on the same connection are served, so events and callbacks may nest.
// A peer that closes, or sends a malformed or oversized message, ends the
// connection: the objects it held are released and its proxies answer
// RPC_E_DISCONNECTED.
//
// All use is on one thread (the apartment that made the connection).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/RemoteWire.h"
#include "platform/com/Runtime.h"

class QSocketNotifier;

namespace com {

constexpr HRESULT RPC_E_DISCONNECTED = hr(0x80010108);
constexpr HRESULT RPC_E_INVALID_OBJECT = hr(0x80010114);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = hr(0x80080005);
constexpr HRESULT CO_E_APPNOTFOUND = hr(0x800401F5);

namespace remote {

class RemoteObject;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Ptr = std::shared_ptr<Connection>;
  // Finds the class object a Create or LockServer names (server side).
  using ClassResolver = std::function<HRESULT(const CLSID&, ComPtr<IClassFactory>&)>;

  // Takes over a connected socket (made non-blocking). With a Qt application
  // on this thread, a notifier serves what arrives while the thread is idle.
  static Ptr adopt(int fd);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Ends the connection: the exported objects are released, proxies disconnect.
  void close();
  // Ends it without telling the objects of the other side (a dying process).
  void abandon();

  void setClassResolver(ClassResolver r) { resolver_ = std::move(r); }
  // Called when an object is first exported and when its last remote
  // reference goes (a server counts these in its lock count).
  void setExportHooks(std::function<void()> added, std::function<void()> removed) {
    exportAdded_ = std::move(added);
    exportRemoved_ = std::move(removed);
  }
  void setClosedHook(std::function<void()> closed) { closed_ = std::move(closed); }

  // Sends a request and waits for its answer, serving what arrives meanwhile.
  // `reply` gets the answer's fields. RPC_E_DISCONNECTED when the connection ends.
  HRESULT call(Kind kind, Writer& fields, std::string& reply);
  // Sends a message that has no answer.
  void post(Kind kind, Writer& fields);
  // Reads and serves what has arrived; waits up to timeoutMs for something
  // (0: only what is there). False when the connection is closed.
  bool pump(int timeoutMs);

  // Marshalling of objects and variants in both directions.
  void writeObject(Writer& w, IUnknown* obj);
  bool readObject(Reader& r, ComPtr<IUnknown>& out);
  // False for a type the transport does not carry.
  bool writeVariant(Writer& w, const Variant& v);
  bool readVariant(Reader& r, Variant& out);

  size_t exportCount() const { return exports_.size(); }
  size_t importCount() const { return imports_.size(); }

  // Frame header: kind (1 byte) and sequence number (4 bytes) before the fields.
  static constexpr size_t kHeader = 5;

 private:
  friend class RemoteObject;
  explicit Connection(int fd);

  bool sendFrame(const std::string& frame);
  // Reads what the socket holds into the buffer; false on end or error.
  bool readSome();
  // Takes one complete message out of the buffer; false when none is complete
  // (and closes the connection on a bad frame).
  bool takeMessage(std::string& body);
  void handle(const std::string& body);
  void serve(Kind kind, uint32_t seq, Reader& r);
  void serveInvoke(Reader& r, Writer& w);
  void protocolError();
  // Serves, from the event loop, what waits in the buffer.
  void schedulePump();
  void releaseExport(uint32_t id, uint32_t count);
  void forgetImport(uint32_t id);
  IUnknown* exported(uint32_t id) const;
  ComPtr<IDispatch> exportedDispatch(uint32_t id);
  void frameOut(Kind kind, uint32_t seq, Writer& fields, std::string& frame);

  struct Export {
    ComPtr<IUnknown> object;  // the object's identity
    ComPtr<IDispatch> dispatch;  // asked for on first use
    uint32_t refs = 0;
  };

  int fd_;
  std::string in_;
  uint32_t nextSeq_ = 1;
  uint32_t nextExport_ = 1;
  std::unordered_map<uint32_t, Export> exports_;
  std::unordered_map<IUnknown*, uint32_t> exportIds_;
  std::unordered_map<uint32_t, RemoteObject*> imports_;
  std::map<uint32_t, std::string> replies_;  // answers that came, by sequence number
  std::vector<std::pair<CLSID, ComPtr<IClassFactory>>> serverLocks_;  // LockServer(true) of the peer
  ClassResolver resolver_;
  std::function<void()> exportAdded_, exportRemoved_, closed_;
  QSocketNotifier* notifier_ = nullptr;
  bool pumpScheduled_ = false;
};

// A class object of another process: Create and LockServer go to it.
HRESULT remoteClassFactory(const Connection::Ptr& conn, const CLSID& clsid, const IID& iid, void** out);

}  // namespace remote
}  // namespace com
