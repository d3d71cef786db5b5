#include "platform/script/JsBridge.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/script/Cesu8.h"
#include "platform/script/JsRuntime.h"
#include "platform/script/JsValueDispatch.h"

namespace script::js {

namespace {

using namespace com;

const char* standardText(HRESULT hr) {
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME: return "Object doesn't support this property or method";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_BADPARAMCOUNT: return "Wrong number of arguments or invalid property assignment";
    case DISP_E_PARAMNOTFOUND: return "Argument not optional";
    case DISP_E_OVERFLOW: return "Overflow";
    case DISP_E_BADINDEX: return "Subscript out of range";
    case DISP_E_EXCEPTION: return "Exception occurred";
    case E_INVALIDARG: return "Invalid procedure call or argument";
    case E_OUTOFMEMORY: return "Out of memory";
    default: return nullptr;
  }
}

IDispatch* dispatchOf(duk_context* ctx, duk_idx_t idx) {
  duk_get_prop_string(ctx, idx, kDispKey);
  auto* d = static_cast<IDispatch*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return d;
}

std::u16string keyText(duk_context* ctx, duk_idx_t idx) {
  duk_size_t n = 0;
  const char* s = duk_get_lstring(ctx, idx, &n);
  return s ? JsToUtf16(std::string_view(s, n)) : std::u16string();
}

// The hidden key under which a target keeps the function of one member.
void pushMethodKey(duk_context* ctx, duk_idx_t nameIdx) {
  duk_size_t n = 0;
  const char* s = duk_get_lstring(ctx, nameIdx, &n);
  std::string key = VT_JS_HIDDEN("m:");
  key.append(s ? s : "", n);
  duk_push_lstring(ctx, key.data(), key.size());
}

bool isConversionProbe(std::u16string_view name) {
  return name == u"toString" || name == u"valueOf" || name == u"toJSON" || name == u"toLocaleString";
}

// JScript's own error for a name the object does not have.
constexpr int32_t kUnsupportedNumber = static_cast<int32_t>(0x800A01B6);
constexpr const char* kUnsupportedText = "Object doesn't support this property or method";

void pushUnsupported(duk_context* ctx) {
  pushPlainError(ctx, kUnsupportedText);
  duk_push_string(ctx, kUnsupportedText);
  duk_put_prop_string(ctx, -2, "description");
  duk_push_int(ctx, kUnsupportedNumber);
  duk_put_prop_string(ctx, -2, "number");
}

// The traps run C++ with objects that have destructors; Duktape unwinds by
// longjmp. So each trap's body returns -1 with the error pushed, and the
// throw happens in a frame that holds nothing.
template <duk_ret_t (*Body)(duk_context*)>
duk_ret_t guarded(duk_context* ctx) {
  duk_ret_t r;
  try {
    r = Body(ctx);
  } catch (const std::exception& x) {
    pushPlainError(ctx, x.what());
    r = -1;
  } catch (...) {
    pushPlainError(ctx, "internal error");
    r = -1;
  }
  if (r < 0) return duk_throw(ctx);
  return r;
}

bool checkTime(duk_context* ctx) {
  Runtime* rt = runtimeOf(ctx);
  if (rt && rt->timedOut()) {
    pushPlainError(ctx, "Script timed out");
    return false;
  }
  return true;
}

duk_ret_t finalizeTarget(duk_context* ctx) {
  if (IDispatch* d = dispatchOf(ctx, 0)) {
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kDispKey);
    d->Release();
  }
  return 0;
}

// The function a method read returns: [args...]
duk_ret_t memberCallBody(duk_context* c) {
  duk_idx_t n = duk_get_top(c);
  if (!checkTime(c)) return -1;
  duk_push_current_function(c);
  IDispatch* d = dispatchOf(c, -1);
  duk_get_prop_string(c, -1, kIdKey);
  auto id = static_cast<DISPID>(duk_get_int(c, -1));
  duk_get_prop_string(c, -2, kNameKey);
  std::u16string name = keyText(c, -1);
  duk_pop_n(c, 3);
  if (!d) {
    pushPlainError(c, "The object has been released");
    return -1;
  }
  std::vector<Variant> args(static_cast<size_t>(n));
  for (duk_idx_t i = 0; i < n; ++i) args[static_cast<size_t>(n - 1 - i)] = toVariant(c, i);
  DispParams p{args.data(), nullptr, static_cast<unsigned>(n), 0};
  Variant result;
  ExcepInfo ex;
  unsigned argErr = 0;
  HRESULT hr = d->Invoke(id, Guid{}, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &p, &result, &ex,
                         &argErr);
  if (FAILED(hr)) {
    pushComError(c, hr, ex, name);
    return -1;
  }
  pushVariant(c, result);
  return 1;
}

// What the get and set traps check first: a key that names no member (a
// symbol, a number) goes to the script's own rules, then the time-out, then the
// object behind the proxy.
enum class TrapStart { OwnRules, Thrown, Go };

TrapStart StartTrap(duk_context* ctx, IDispatch*& d) {
  if (!duk_is_string(ctx, 1) || duk_is_symbol(ctx, 1)) return TrapStart::OwnRules;
  if (!checkTime(ctx)) return TrapStart::Thrown;
  d = dispatchOf(ctx, 0);
  if (!d) {
    pushPlainError(ctx, "The object has been released");
    return TrapStart::Thrown;
  }
  return TrapStart::Go;
}

// [target key receiver]
duk_ret_t getBody(duk_context* ctx) {
  IDispatch* d = nullptr;
  switch (StartTrap(ctx, d)) {
    case TrapStart::OwnRules:
      duk_push_undefined(ctx);
      return 1;
    case TrapStart::Thrown:
      return -1;
    case TrapStart::Go:
      break;
  }
  std::u16string name = keyText(ctx, 1);
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(getIDOfName(d, name, id))) {
    // Conversions probe for these; they fall through to the script's own
    // rules. Any other unknown name is an error, as in JScript.
    if (isConversionProbe(name)) {
      duk_push_undefined(ctx);
      return 1;
    }
    pushUnsupported(ctx);
    return -1;
  }
  Variant result;
  ExcepInfo ex;
  HRESULT hr = invoke(d, id, DISPATCH_PROPERTYGET, {}, &result, &ex);
  if (SUCCEEDED(hr)) {
    pushVariant(ctx, result);
    return 1;
  }
  if (hr != DISP_E_MEMBERNOTFOUND && hr != DISP_E_BADPARAMCOUNT && hr != DISP_E_PARAMNOTFOUND) {
    pushComError(ctx, hr, ex, name);
    return -1;
  }
  // A method, or a property that takes arguments: a function that invokes it,
  // kept on the target so a loop that calls it again makes no new one.
  pushMethodKey(ctx, 1);
  if (duk_get_prop(ctx, 0)) return 1;
  duk_pop(ctx);
  // The function holds the object itself, not the target: no cycle, so the
  // target still goes as soon as the script drops it.
  duk_push_c_function(ctx, guarded<memberCallBody>, DUK_VARARGS);
  d->AddRef();  // released by the function's finalizer
  duk_push_pointer(ctx, d);
  duk_put_prop_string(ctx, -2, kDispKey);
  if (Runtime* rt = runtimeOf(ctx); rt && rt->finalizer) duk_push_heapptr(ctx, rt->finalizer);
  else duk_push_c_function(ctx, finalizeTarget, 1);
  duk_set_finalizer(ctx, -2);
  duk_push_int(ctx, id);
  duk_put_prop_string(ctx, -2, kIdKey);
  duk_dup(ctx, 1);
  duk_put_prop_string(ctx, -2, kNameKey);
  pushMethodKey(ctx, 1);
  duk_dup(ctx, -2);
  duk_put_prop(ctx, 0);
  return 1;
}

// [target key value receiver]
duk_ret_t setBody(duk_context* ctx) {
  IDispatch* d = nullptr;
  switch (StartTrap(ctx, d)) {
    case TrapStart::OwnRules:
      duk_push_false(ctx);
      return 1;
    case TrapStart::Thrown:
      return -1;
    case TrapStart::Go:
      break;
  }
  std::u16string name = keyText(ctx, 1);
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = getIDOfName(d, name, id);
  ExcepInfo ex;
  if (SUCCEEDED(hr)) {
    Variant value = toVariant(ctx, 2);
    DISPID named = DISPID_PROPERTYPUT;
    DispParams p{&value, &named, 1, 1};
    unsigned argErr = 0;
    hr = d->Invoke(id, Guid{}, 0, DISPATCH_PROPERTYPUT, &p, nullptr, &ex, &argErr);
  }
  if (hr == DISP_E_UNKNOWNNAME) {
    pushUnsupported(ctx);
    return -1;
  }
  if (FAILED(hr)) {
    pushComError(ctx, hr, ex, name);
    return -1;
  }
  duk_push_true(ctx);
  return 1;
}

// [target key]
duk_ret_t hasBody(duk_context* ctx) {
  IDispatch* d = dispatchOf(ctx, 0);
  DISPID id = DISPID_UNKNOWN;
  bool known = d && duk_is_string(ctx, 1) && !duk_is_symbol(ctx, 1) && SUCCEEDED(getIDOfName(d, keyText(ctx, 1), id));
  duk_push_boolean(ctx, known);
  return 1;
}

void pushString(duk_context* ctx, std::u16string_view s) {
  std::string bytes = Utf16ToJs(s);
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

// JScript errors carry `description` (the message) and `number` (0 for a
// plain Error, the engine's code for the kinds it raises itself). Both are
// inherited accessors; a script that assigns one gets a plain own field.
constexpr const char* kErrorFields = R"JS((function () {
  function own(o, k, v) {
    Object.defineProperty(o, k, {value: v, writable: true, enumerable: true, configurable: true});
  }
  function field(proto, key, get) {
    Object.defineProperty(proto, key, {
      get: get, set: function (v) { own(this, key, v); }, enumerable: false, configurable: true});
  }
  field(Error.prototype, 'description', function () { return this.message; });
  var codes = [[Error, 0], [TypeError, -2146823281], [ReferenceError, -2146823279],
               [SyntaxError, -2146827286], [RangeError, -2146823259], [URIError, -2146823264],
               [EvalError, -2146823282]];
  for (var i = 0; i < codes.length; ++i) {
    (function (n) { field(codes[i][0].prototype, 'number', function () { return n; }); })(codes[i][1]);
  }
})())JS";

void installErrorFields(duk_context* ctx) {
  if (duk_peval_string(ctx, kErrorFields) != 0) std::fprintf(stderr, "script engine: %s\n", duk_safe_to_string(ctx, -1));
  duk_pop(ctx);
}

}  // namespace

void installBridge(duk_context* ctx) {
  duk_push_global_stash(ctx);
  duk_push_object(ctx);
  duk_push_c_function(ctx, guarded<getBody>, 3);
  duk_put_prop_string(ctx, -2, "get");
  duk_push_c_function(ctx, guarded<setBody>, 4);
  duk_put_prop_string(ctx, -2, "set");
  duk_push_c_function(ctx, guarded<hasBody>, 2);
  duk_put_prop_string(ctx, -2, "has");
  Runtime* rt = runtimeOf(ctx);
  if (rt) rt->handler = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, -2, kHandlerKey);
  duk_push_c_function(ctx, finalizeTarget, 1);
  if (rt) rt->finalizer = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, -2, VT_JS_HIDDEN("finalizer"));
  duk_pop(ctx);
  installErrorFields(ctx);
}

void pushPlainError(duk_context* ctx, const char* utf8) {
  // No C file name: the error should point at the script line that called.
  duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", utf8);
}

void pushComError(duk_context* ctx, HRESULT hr, const ExcepInfo& ex, std::u16string_view member) {
  std::u16string text = ex.bstrDescription;
  if (text.empty()) {
    if (const char* s = standardText(hr)) {
      text = JsToUtf16(s);
    } else {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Automation error 0x%08X", static_cast<unsigned>(hr));
      text = JsToUtf16(buf);
    }
    if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME) text += u" (" + std::u16string(member) + u")";
  }
  std::string bytes = Utf16ToJs(text);
  pushPlainError(ctx, bytes.c_str());
  duk_push_lstring(ctx, bytes.data(), bytes.size());
  duk_put_prop_string(ctx, -2, "description");
  duk_push_int(ctx, hr == DISP_E_EXCEPTION && ex.scode != 0 && ex.scode != DISP_E_EXCEPTION ? ex.scode : hr);
  duk_put_prop_string(ctx, -2, "number");
  if (!ex.bstrSource.empty()) {
    pushString(ctx, ex.bstrSource);
    duk_put_prop_string(ctx, -2, "source");
  }
}

void pushDispatch(duk_context* ctx, IDispatch* d) {
  if (!d) {
    duk_push_null(ctx);
    return;
  }
  // A script value coming back to its own engine is the value itself.
  ComPtr<IJsValue> own;
  if (SUCCEEDED(d->QueryInterface(IJsValue::kIID, own.putVoid())) && own && own->pushValue(ctx)) return;
  Runtime* rt = runtimeOf(ctx);
  duk_push_object(ctx);
  d->AddRef();  // released by the target's finalizer
  duk_push_pointer(ctx, d);
  duk_put_prop_string(ctx, -2, kDispKey);
  if (rt && rt->finalizer) duk_push_heapptr(ctx, rt->finalizer);
  else duk_push_c_function(ctx, finalizeTarget, 1);
  duk_set_finalizer(ctx, -2);
  if (rt && rt->handler) {
    duk_push_heapptr(ctx, rt->handler);
  } else {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kHandlerKey);
    duk_remove(ctx, -2);
  }
  duk_push_proxy(ctx, 0);
}

void pushVariant(duk_context* ctx, const Variant& var) {
  const Variant& v = var.deref();
  switch (v.vt()) {
    case VT_EMPTY: duk_push_undefined(ctx); return;
    case VT_NULL: duk_push_null(ctx); return;
    case VT_I2: duk_push_int(ctx, v.i2Val()); return;
    case VT_I4: duk_push_int(ctx, v.i4Val()); return;
    case VT_UI1: duk_push_uint(ctx, v.ui1Val()); return;
    case VT_R4: duk_push_number(ctx, v.r4Val()); return;
    case VT_R8: duk_push_number(ctx, v.r8Val()); return;
    case VT_BOOL: duk_push_boolean(ctx, static_cast<bool>(v.boolVal())); return;
    case VT_BSTR: pushString(ctx, v.bstrVal()); return;
    case VT_DISPATCH: pushDispatch(ctx, v.dispatchVal()); return;
    case VT_UNKNOWN: {
      ComPtr<IDispatch> d;
      if (IUnknown* u = v.unknownVal()) u->QueryInterface(IID_IDispatch, d.putVoid());
      pushDispatch(ctx, d.get());
      return;
    }
    case VT_ERROR:
      // A missing optional argument reads as undefined.
      if (v.errorVal() == DISP_E_PARAMNOTFOUND) duk_push_undefined(ctx);
      else duk_push_int(ctx, v.errorVal());
      return;
    default: duk_push_undefined(ctx); return;
  }
}

Variant toVariant(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  switch (duk_get_type(ctx, idx)) {
    case DUK_TYPE_UNDEFINED: return Variant();
    case DUK_TYPE_NULL: return Variant::null();
    case DUK_TYPE_BOOLEAN: return Variant::boolean(duk_get_boolean(ctx, idx) != 0);
    case DUK_TYPE_NUMBER: {
      // Whole numbers travel as 4-byte integers, as automation clients expect.
      double d = duk_get_number(ctx, idx);
      if (std::isfinite(d) && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0 &&
          !(d == 0 && std::signbit(d)))
        return Variant::i4(static_cast<int32_t>(d));
      return Variant::r8(d);
    }
    case DUK_TYPE_STRING: {
      if (duk_is_symbol(ctx, idx)) return Variant();
      duk_size_t n = 0;
      const char* s = duk_get_lstring(ctx, idx, &n);
      return Variant::bstr(JsToUtf16(std::string_view(s ? s : "", n)));
    }
    case DUK_TYPE_OBJECT: {
      if (IDispatch* d = dispatchOf(ctx, idx)) return Variant::dispatch(d);
      return JsValueDispatch::wrap(ctx, idx);
    }
    default: return Variant();
  }
}

}  // namespace script::js
