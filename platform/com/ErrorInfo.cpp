/*
 * Keeps at most one error object per thread and hands it over once: setError builds an object
 * whose fields no longer change and stores it over the previous one, and GetErrorInfo moves it
 * out. An error must therefore be set on the same thread that later takes it.
 */
#include "platform/com/ErrorInfo.h"

#include "platform/com/ComObject.h"

namespace com {
namespace {

class ErrorObject final : public ComObject<ErrorObject, IErrorInfo> {
 public:
  ErrorObject(IUnknown* outer, Bstr description, Bstr source, const Guid& guid)
      : ComObject(outer), description_(std::move(description)), source_(std::move(source)), guid_(guid) {}

  HRESULT GetGUID(Guid* g) override {
    if (!g) return E_POINTER;
    *g = guid_;
    return S_OK;
  }
  HRESULT GetSource(Bstr* s) override {
    if (!s) return E_POINTER;
    *s = source_;
    return S_OK;
  }
  HRESULT GetDescription(Bstr* d) override {
    if (!d) return E_POINTER;
    *d = description_;
    return S_OK;
  }
  HRESULT GetHelpFile(Bstr* h) override {
    if (!h) return E_POINTER;
    // No help file is stored, so the caller's string is emptied and the call still succeeds.
    h->clear();
    return S_OK;
  }

 private:
  Bstr description_;
  Bstr source_;
  Guid guid_;
};

// One slot per thread, as the platform keeps it.
ComPtr<IErrorInfo>& slot() {
  thread_local ComPtr<IErrorInfo> s;
  return s;
}

}  // namespace

ComPtr<IErrorInfo> CreateErrorInfo(Bstr description, Bstr source, const Guid& guid) {
  ComPtr<IErrorInfo> p;
  createObject<ErrorObject>(nullptr, IErrorInfo::kIID, p.putVoid(), std::move(description), std::move(source), guid);
  return p;
}

HRESULT SetErrorInfo(IErrorInfo* info) {
  slot() = ComPtr<IErrorInfo>(info);
  return S_OK;
}

HRESULT GetErrorInfo(ComPtr<IErrorInfo>& out) {
  out = std::move(slot());
  // Empties the slot whatever the move left in it, so a second call answers S_FALSE instead of the
  // same error.
  slot().reset();
  return out ? S_OK : S_FALSE;
}

void setError(Bstr description, Bstr source, const Guid& guid) {
  ComPtr<IErrorInfo> info = CreateErrorInfo(std::move(description), std::move(source), guid);
  SetErrorInfo(info.get());
}

}  // namespace com
