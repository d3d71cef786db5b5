#include "platform/script/JsRuntime.h"

#include <cstdio>
#include <cstdlib>

#include "platform/script/JsBridge.h"

namespace script::js {

namespace {

// Reached only by an error outside every protected call: a fault of ours.
void fatal(void*, const char* msg) {
  std::fprintf(stderr, "script engine: fatal error: %s\n", msg ? msg : "");
  std::abort();
}

duk_ret_t getProp(duk_context* ctx, void*) {
  duk_get_prop(ctx, -2);
  return 1;
}

duk_ret_t putProp(duk_context* ctx, void*) {
  duk_put_prop(ctx, -3);
  return 0;
}

}  // namespace

Runtime::~Runtime() { destroyRuntime(*this); }

bool Runtime::timedOut() const {
  if (timeoutMs <= 0 || depth == 0) return false;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  return ms.count() > timeoutMs;
}

std::shared_ptr<Runtime> createRuntime() {
  auto rt = std::make_shared<Runtime>();
  rt->ctx = duk_create_heap(nullptr, nullptr, nullptr, rt.get(), fatal);
  if (!rt->ctx) return nullptr;
  duk_context* ctx = rt->ctx;
  duk_push_global_stash(ctx);
  duk_push_pointer(ctx, rt.get());
  duk_put_prop_string(ctx, -2, kRuntimeKey);
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, kValuesKey);
  duk_pop(ctx);
  installBridge(ctx);
  return rt;
}

void destroyRuntime(Runtime& rt) {
  if (!rt.ctx) return;
  rt.closing = true;
  duk_destroy_heap(rt.ctx);
  rt.ctx = nullptr;
}

Runtime* runtimeOf(duk_context* ctx) {
  // The heap was made with the runtime as its user data: no stash lookup on
  // every member access.
  duk_memory_functions funcs{};
  duk_get_memory_functions(ctx, &funcs);
  return static_cast<Runtime*>(funcs.udata);
}

duk_int_t safeGetProp(duk_context* ctx) { return duk_safe_call(ctx, getProp, nullptr, 2, 1); }
duk_int_t safePutProp(duk_context* ctx) { return duk_safe_call(ctx, putProp, nullptr, 3, 1); }

}  // namespace script::js
