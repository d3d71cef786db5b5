#pragma once
// One Duktape heap and what the bridge needs to know about it. Values handed
// out to dispatch clients hold it weakly: they may outlive the engine (a
// timer keeps its callback) and then answer that the script is gone.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <duktape.h>

namespace script::js {

// Hidden keys (Duktape hides names that start with 0xFF from scripts and
// from Proxy traps).
#define VT_JS_HIDDEN(name) "\xFF" name
inline constexpr const char* kDispKey = VT_JS_HIDDEN("disp");
inline constexpr const char* kTargetKey = VT_JS_HIDDEN("target");
inline constexpr const char* kIdKey = VT_JS_HIDDEN("id");
inline constexpr const char* kNameKey = VT_JS_HIDDEN("name");
inline constexpr const char* kRuntimeKey = VT_JS_HIDDEN("runtime");
inline constexpr const char* kValuesKey = VT_JS_HIDDEN("values");
inline constexpr const char* kHandlerKey = VT_JS_HIDDEN("handler");

struct Runtime : std::enable_shared_from_this<Runtime> {
  duk_context* ctx = nullptr;
  bool closing = false;  // set while the heap is destroyed
  bool retired = false;  // reset while a script ran: destroyed when it ends
  int depth = 0;         // script runs in progress, nested ones included
  int32_t timeoutMs = -1;
  std::chrono::steady_clock::time_point started;
  uint32_t nextKey = 1;
  // The Proxy handler and the targets' finalizer, made once per heap and kept
  // reachable in the stash (every dispatch object pushed uses both).
  void* handler = nullptr;
  void* finalizer = nullptr;
  // Reports the error value on the stack top that no script caller will see
  // (a callback run from outside any script).
  std::function<void(duk_context*)> reportUncaught;

  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  bool alive() const { return ctx && !closing; }
  bool timedOut() const;
};

std::shared_ptr<Runtime> createRuntime();
// Destroys the heap; finalizers release what scripts still held.
void destroyRuntime(Runtime& rt);
Runtime* runtimeOf(duk_context* ctx);

// Counts a script run; the outermost one starts the time-out clock, and
// destroys a heap that was reset while it ran.
class RunScope {
 public:
  explicit RunScope(Runtime& rt) : rt_(rt) {
    if (rt_.depth++ == 0) rt_.started = std::chrono::steady_clock::now();
  }
  ~RunScope() {
    if (--rt_.depth == 0 && rt_.retired) destroyRuntime(rt_);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  Runtime& rt_;
};

// Protected property access: [obj key] -> [value or error] and
// [obj key value] -> [undefined or error]; 0 on success.
duk_int_t safeGetProp(duk_context* ctx);
duk_int_t safePutProp(duk_context* ctx);

}  // namespace script::js
