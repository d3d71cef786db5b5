#pragma once
// Dispatch calls between processes of one user on one machine. A server
// listens, per class it serves, on a socket in the user's own folder (under
// the user's runtime folder, mode 0700); both ends check that the peer runs
// as the same user. CoGetClassObject and CoCreateInstance with
// CLSCTX_LOCAL_SERVER connect to the live server of a class, or start the
// program registered under LocalServer32 and wait for it.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/RemoteConnection.h"

namespace com::remote {

// The folder of the sockets: $XDG_RUNTIME_DIR/vt-com when the runtime folder
// is ours, else /tmp/vt-com-<uid>. Made 0700 when missing; empty when it
// exists but is not a folder of this user closed to others.
std::string socketFolder();
// Where the server of clsid listens; empty when there is no safe folder.
std::string socketPath(const CLSID& clsid);

// A connection to the live server of clsid, shared by this thread's callers;
// null when none answers.
Connection::Ptr connectToClass(const CLSID& clsid);
// The class object of clsid from its local server: connects, or starts
// "<program> <arguments>" from LocalServer32 (never through a shell; the
// program must be an absolute path) and waits for the server to answer.
// REGDB_E_CLASSNOTREG without LocalServer32, CO_E_APPNOTFOUND for a program
// that does not exist, CO_E_SERVER_EXEC_FAILURE when it does not answer.
HRESULT getLocalClassObject(const CLSID& clsid, const IID& iid, void** out);
// How long getLocalClassObject waits for a started server (milliseconds).
void setStartTimeout(int ms);

// Serves what arrived on this thread's client connections, waiting up to
// timeoutMs for something (for programs without a Qt event loop).
void pumpClientConnections(int timeoutMs);
// Ends this thread's client connections at once, releasing nothing on the
// other side first, as when the process dies.
void dropClientConnections();
size_t clientConnectionCount();

// The words of a LocalServer32 value: blanks separate, double quotes group.
std::vector<std::string> splitCommandLine(const std::string& line);

// The server side: serves the class objects the resolver finds, on the
// calling thread's Qt event loop.
class Server {
 public:
  explicit Server(Connection::ClassResolver resolver);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens for clsid. S_FALSE when another live server of this user already
  // serves it (it keeps serving); E_ACCESSDENIED without a safe folder.
  HRESULT listen(const CLSID& clsid);
  // Every object a client holds counts once in the lock count the hooks keep.
  void setLockHooks(std::function<void()> lock, std::function<void()> unlock);
  // Called when a client's connection ends and no other client is connected.
  void setIdleHook(std::function<void()> idle) { idle_ = std::move(idle); }
  // Calls the idle hook too when no client has connected within ms of now
  // (a server started for a client that died before it connected).
  void waitForFirstClient(int ms);
  size_t connectionCount() const { return connections_.size(); }
  size_t remoteObjectCount() const;

 private:
  struct Listener;
  void accept(Listener& l);
  void closeAll();

  Connection::ClassResolver resolver_;
  std::function<void()> lock_, unlock_, idle_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::vector<Connection::Ptr> connections_;
  size_t accepted_ = 0;
  std::unique_ptr<QObject> context_;
};

}  // namespace com::remote
