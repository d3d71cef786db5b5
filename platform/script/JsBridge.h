#pragma once
// VARIANT <-> script values. Dispatch objects appear to scripts as Proxy
// objects whose traps call GetIDsOfNames and Invoke; script objects and
// functions handed to a member become dispatch objects of their own.
#include <string_view>

#include <duktape.h>

#include "platform/com/Dispatch.h"

namespace script::js {

// Puts the Proxy handler into the heap's stash; once per heap.
void installBridge(duk_context* ctx);

void pushVariant(duk_context* ctx, const com::Variant& v);
void pushDispatch(duk_context* ctx, com::IDispatch* d);
com::Variant toVariant(duk_context* ctx, duk_idx_t idx);

// An Error for a failed member call: message and description from the
// exception information (or the result code), number the HRESULT.
void pushComError(duk_context* ctx, com::HRESULT hr, const com::ExcepInfo& ex, std::u16string_view member);
void pushPlainError(duk_context* ctx, const char* utf8);

}  // namespace script::js
