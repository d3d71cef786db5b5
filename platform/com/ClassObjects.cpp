/*
 * Keeps one process-wide list of class objects behind a mutex. Registering appends an entry
 * stamped with a fresh cookie and the calling thread; a lookup scans for the class and a shared
 * context bit, and revoking finds the entry by its cookie. Lookups may come from a thread other
 * than the owner, but revoking may not.
 */
#include "platform/com/ClassObjects.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace com {
namespace {

struct Entry {
  CLSID clsid;
  ComPtr<IUnknown> object;
  uint32_t context;
  uint32_t flags;
  uint32_t cookie;
  std::thread::id owner;
};

struct Table {
  std::mutex lock;
  std::vector<Entry> entries;
  uint32_t lastCookie = 0;
};

Table& table() {
  static Table* t = new Table;  // entries may outlive static destruction order
  return *t;
}

// Multiple use from a local server also serves the registering process.
uint32_t servedContexts(uint32_t context, uint32_t flags) {
  if (flags == REGCLS_MULTIPLEUSE && (context & CLSCTX_LOCAL_SERVER)) context |= CLSCTX_INPROC_SERVER;
  return context;
}

}  // namespace

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, uint32_t context, uint32_t flags,
                              uint32_t* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!object || context == 0 || flags > REGCLS_MULTI_SEPARATE) return E_INVALIDARG;
  if (!isComInitialized()) return CO_E_NOTINITIALIZED;
  Table& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  // Counting up before use makes the first cookie 1, so the 0 stored on entry can stand for
  // failure.
  uint32_t c = ++t.lastCookie;
  t.entries.push_back(Entry{clsid, ComPtr<IUnknown>(object), servedContexts(context, flags), flags, c,
                            std::this_thread::get_id()});
  *cookie = c;
  return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie) {
  ComPtr<IUnknown> released;  // released outside the lock: its destructor may call back in
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = std::find_if(t.entries.begin(), t.entries.end(), [&](const Entry& e) { return e.cookie == cookie; });
    if (it == t.entries.end() || it->owner != std::this_thread::get_id()) return CO_E_OBJNOTREG;
    released = std::move(it->object);
    t.entries.erase(it);
  }
  return S_OK;
}

HRESULT lookupClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IUnknown> found;
  {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    // The same class may be registered twice; the oldest entry that shares a context bit wins.
    auto it = std::find_if(t.entries.begin(), t.entries.end(),
                           [&](const Entry& e) { return e.clsid == clsid && (e.context & context) != 0; });
    if (it == t.entries.end()) return REGDB_E_CLASSNOTREG;
    found = it->object;
    // The copy in found keeps the object alive past the erase. The entry is spent even if the
    // query below then fails.
    if (it->flags == REGCLS_SINGLEUSE) t.entries.erase(it);
  }
  // Runs after the lock is dropped, because the object's code may register or revoke and the mutex
  // is not recursive.
  return found->QueryInterface(iid, out);
}

}  // namespace com
