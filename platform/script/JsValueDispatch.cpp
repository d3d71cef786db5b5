/*
 * Keeps a script value in the heap's stash under a numeric key and lets dispatch clients work on
 * it through that key. wrap stores the value and makes the dispatch object; GetIDsOfNames numbers
 * names for that one object; Invoke fetches the value back, reads, writes or calls it under
 * Duktape's protection, and passes the outcome to finish. The destructor removes the stash entry.
 * Since the runtime is held weakly, Invoke, pushValue and the destructor lock it and check that it
 * is alive before touching the heap.
 */
#include "platform/script/JsValueDispatch.h"

#include "platform/script/Cesu8.h"
#include "platform/script/JsBridge.h"

namespace script::js {

using namespace com;

namespace {

// Net effect is one pushed value: from [stash values value] the first remove takes out values, the
// second the stash.
void pushStashed(duk_context* ctx, uint32_t key) {
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kValuesKey);
  duk_get_prop_index(ctx, -1, key);
  duk_remove(ctx, -2);
  duk_remove(ctx, -2);
}

// The error value's message in BSTR text, read without running script code
// that could throw again.
duk_ret_t messageOf(duk_context* ctx, void*) {
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "description");
    if (duk_is_string(ctx, -1)) return 1;
    duk_pop(ctx);
    duk_get_prop_string(ctx, -1, "message");
    if (duk_is_string(ctx, -1)) return 1;
    duk_pop(ctx);
  }
  // Conversion can throw, so finish calls this through duk_safe_call and leaves the description
  // empty on failure.
  duk_to_string(ctx, -1);
  return 1;
}

}  // namespace

JsValueDispatch::JsValueDispatch(IUnknown* outer, std::weak_ptr<Runtime> rt, uint32_t key)
    : ComObject(outer), rt_(std::move(rt)), key_(key) {}

JsValueDispatch::~JsValueDispatch() {
  auto rt = rt_.lock();
  // Finalizers can release the last reference while the heap is being destroyed; closing is
  // already set then, and the stash must not be touched.
  if (!rt || !rt->alive()) return;
  duk_context* ctx = rt->ctx;
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kValuesKey);
  duk_del_prop_index(ctx, -1, key_);
  duk_pop_2(ctx);
}

Variant JsValueDispatch::wrap(duk_context* ctx, duk_idx_t idx) {
  // A negative index would point elsewhere after the two pushes below.
  idx = duk_normalize_index(ctx, idx);
  Runtime* rt = runtimeOf(ctx);
  if (!rt) return Variant();
  // Each wrap takes a new key, so wrapping one function twice gives two independent entries.
  uint32_t key = rt->nextKey++;
  duk_push_global_stash(ctx);
  duk_get_prop_string(ctx, -1, kValuesKey);
  duk_dup(ctx, idx);
  duk_put_prop_index(ctx, -2, key);
  duk_pop_2(ctx);
  ComPtr<IDispatch> d;
  createObject<JsValueDispatch>(nullptr, IID_IDispatch, d.putVoid(), rt->weak_from_this(), key);
  return Variant::dispatch(d.get());
}

bool JsValueDispatch::pushValue(duk_context* ctx) {
  auto rt = rt_.lock();
  if (!rt || !rt->alive() || rt->ctx != ctx) return false;
  pushStashed(ctx, key_);
  return true;
}

HRESULT JsValueDispatch::GetTypeInfoCount(unsigned* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT JsValueDispatch::GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) {
  if (!ids || (count > 0 && !names)) return E_POINTER;
  if (count == 0) return E_INVALIDARG;
  // Script objects take any name: an unknown property reads as undefined.
  DISPID id = 0;
  // Ids are positions plus one, since 0 is DISPID_VALUE: the first new name gets 1, the next 2,
  // and a repeated name its old id.
  for (size_t i = 0; i < names_.size() && id == 0; ++i)
    if (names_[i] == names[0]) id = static_cast<DISPID>(i + 1);
  if (id == 0) {
    names_.push_back(names[0]);
    id = static_cast<DISPID>(names_.size());
  }
  ids[0] = id;
  // Further names would be named arguments, which script functions don't offer; the call then
  // fails although ids[0] is valid.
  for (unsigned i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT JsValueDispatch::Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* params, Variant* result,
                                ExcepInfo* excep, unsigned*) {
  auto rt = rt_.lock();
  if (!rt || !rt->alive()) return E_UNEXPECTED;
  DispParams none;
  DispParams& p = params ? *params : none;
  if (p.cArgs > 0 && !p.rgvarg) return E_INVALIDARG;
  if (id != DISPID_VALUE && (id < 1 || static_cast<size_t>(id) > names_.size())) return DISP_E_MEMBERNOTFOUND;
  duk_context* ctx = rt->ctx;
  if (!duk_check_stack(ctx, static_cast<duk_idx_t>(p.cArgs) + 8)) return E_OUTOFMEMORY;
  if (result) result->clear();
  duk_idx_t base = duk_get_top(ctx);
  // Declared after rt, so the scope ends while the runtime still exists, even if it destroys a
  // retired heap.
  RunScope run(*rt);
  pushStashed(ctx, key_);  // [value]
  auto pushArgs = [&](unsigned skip) {
    // rgvarg holds the arguments last first: for f(1, 2) it is {2, 1}, and counting down pushes 1,
    // then 2.
    for (unsigned i = p.cArgs; i > skip; --i) pushVariant(ctx, p.rgvarg[i - 1]);
  };
  HRESULT hr;
  if (id == DISPID_VALUE) {
    if (!duk_is_callable(ctx, -1)) {
      if (p.cArgs == 0 && (flags & DISPATCH_PROPERTYGET)) {
        if (result) *result = Variant::dispatch(this);
        hr = S_OK;
      } else {
        hr = DISP_E_MEMBERNOTFOUND;
      }
    } else {
      pushArgs(0);
      hr = finish(*rt, duk_pcall(ctx, static_cast<duk_idx_t>(p.cArgs)), result, excep);
    }
  } else {
    std::string name = Utf16ToJs(names_[static_cast<size_t>(id) - 1]);
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (p.cArgs < 1) {
        hr = DISP_E_BADPARAMCOUNT;
      } else {
        duk_push_lstring(ctx, name.data(), name.size());
        pushVariant(ctx, p.rgvarg[0]);
        hr = finish(*rt, safePutProp(ctx), nullptr, excep);
      }
    } else {
      // safeGetProp consumes its object; the first copy remains to serve as this.
      duk_dup(ctx, -1);
      duk_push_lstring(ctx, name.data(), name.size());
      duk_int_t rc = safeGetProp(ctx);  // [value member]
      // A plain read of a function member returns the function; the method flag or an argument
      // makes it a call.
      if (rc == 0 && duk_is_callable(ctx, -1) && ((flags & DISPATCH_METHOD) || p.cArgs > 0)) {
        duk_swap(ctx, -1, -2);  // [member value]
        pushArgs(0);
        rc = duk_pcall_method(ctx, static_cast<duk_idx_t>(p.cArgs));
      }
      hr = finish(*rt, rc, result, excep);
    }
  }
  duk_set_top(ctx, base);
  return hr;
}

// The stack top holds the outcome of a protected call.
HRESULT JsValueDispatch::finish(Runtime& rt, duk_int_t rc, Variant* result, ExcepInfo* excep) {
  duk_context* ctx = rt.ctx;
  if (rc == 0) {
    if (result) *result = toVariant(ctx, -1);
    return S_OK;
  }
  if (excep) {
    *excep = ExcepInfo{};
    excep->scode = DISP_E_EXCEPTION;
    // messageOf works on a copy, so the error value is still on top for the report below.
    duk_dup(ctx, -1);
    if (duk_safe_call(ctx, messageOf, nullptr, 1, 1) == 0) {
      duk_size_t n = 0;
      const char* s = duk_get_lstring(ctx, -1, &n);
      if (s) excep->bstrDescription = JsToUtf16(std::string_view(s, n));
    }
    duk_pop(ctx);
  }
  // Called from outside any script (a timer, a later callback): nobody above
  // will see the error, so the engine reports it.
  if (rt.depth == 1 && rt.reportUncaught) {
    // A reset clears rt.reportUncaught, which would destroy the function during its own call.
    auto report = rt.reportUncaught;  // the report may reset the engine
    report(ctx);
  }
  return DISP_E_EXCEPTION;
}

}  // namespace script::js
