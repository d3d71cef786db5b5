/*
 * Runs named script functions on repeating timers. Add ties a new QTimer to Tick by serial; Tick
 * stops the timer, calls run_, then restarts it if the record survived. Delete and the destructor
 * release timers through freeTimer.
 */
#include "viewer/script/ScriptTimers.h"

#include <QTimer>

namespace viewer {

namespace {

void freeTimer(QTimer* t) {
  if (!t) return;
  t->stop();
  t->disconnect();
  // Deletion waits for the event loop, because Delete can be reached from inside this timer's own
  // timeout signal.
  t->deleteLater();
}

}  // namespace

TScriptTimers::TScriptTimers(std::function<void(const std::string&)> run) : run_(std::move(run)) {}

TScriptTimers::~TScriptTimers() {
  for (auto& r : timers_) freeTimer(r->Timer);
}

int32_t TScriptTimers::Add(const std::string& function, int32_t interval) {
  int32_t id = 0;
  for (const auto& r : timers_)
    if (r->ID >= id) id = r->ID == INT32_MAX ? INT32_MAX : r->ID + 1;
  auto rec = std::make_unique<TScriptTimer>();
  rec->ID = id;
  rec->FunctionName = function.substr(0, kMaxFunctionName);
  rec->serial = nextSerial_++;
  rec->Timer = new QTimer();
  // IDs can come back: with 0 and 3 in use, deleting 3 makes the next Add return 3 again. The
  // serial still tells the two apart.
  const uint64_t serial = rec->serial;
  QObject::connect(rec->Timer, &QTimer::timeout, rec->Timer, [this, serial] { Tick(serial); });
  // A Qt timer of 0 would fire on every pass of the event loop.
  if (interval > 0) {
    rec->Timer->setInterval(interval);
    rec->Timer->start();
  }
  timers_.push_back(std::move(rec));
  return id;
}

void TScriptTimers::Delete(int32_t id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if ((*it)->ID != id) continue;
    freeTimer((*it)->Timer);
    timers_.erase(it);
    return;
  }
}

TScriptTimer* TScriptTimers::find(uint64_t serial) const {
  for (const auto& r : timers_)
    if (r->serial == serial) return r.get();
  return nullptr;
}

void TScriptTimers::Tick(uint64_t serial) {
  TScriptTimer* rec = find(serial);
  if (!rec) return;
  // Stopped so a nested event loop in the function can't tick it again; the next interval counts
  // from the function's return.
  rec->Timer->stop();
  // Copied, since run_ may destroy the record.
  const std::string name = rec->FunctionName;
  if (run_) run_(name);
  // The function may have deleted its own timer, or others.
  if (TScriptTimer* still = find(serial)) still->Timer->start();
}

}  // namespace viewer
