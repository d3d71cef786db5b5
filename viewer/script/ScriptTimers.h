#pragma once
// Script timers: records in creation order, each with a window timer that
// runs a named script function. A record may go while its own function runs
// (the function deletes its timer); the tick finds that out by serial, never
// by a pointer it kept.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace viewer {

struct TScriptTimer {
  QTimer* Timer = nullptr;  // owned (freed with deleteLater: it may be ticking)
  int32_t ID = 0;
  std::string FunctionName;  // at most 254 bytes of the code page
  uint64_t serial = 0;
};

class TScriptTimers {
 public:
  static constexpr size_t kMaxFunctionName = 254;
  // runs a function by name (the run rule)
  explicit TScriptTimers(std::function<void(const std::string&)> run);
  ~TScriptTimers();
  TScriptTimers(const TScriptTimers&) = delete;
  TScriptTimers& operator=(const TScriptTimers&) = delete;

  // One more than the largest ID in use, 0 with none. An interval of 0 or
  // less makes a timer that never ticks.
  int32_t Add(const std::string& function, int32_t interval);
  void Delete(int32_t id);
  const std::vector<std::unique_ptr<TScriptTimer>>& List() const { return timers_; }
  // The tick of the record with that serial (what the timer's signal calls).
  void Tick(uint64_t serial);

 private:
  TScriptTimer* find(uint64_t serial) const;
  std::function<void(const std::string&)> run_;
  std::vector<std::unique_ptr<TScriptTimer>> timers_;
  uint64_t nextSerial_ = 1;
};

}  // namespace viewer
