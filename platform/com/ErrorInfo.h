#pragma once
// Error information of the calling thread: a member that fails with
// DISP_E_EXCEPTION leaves a description, a source and the interface's IID here
// for the caller to take.
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace com {

struct IErrorInfo : IUnknown {
  static constexpr IID kIID = Guid::fromString("1CF2B120-547D-101B-8E65-08002B2BD119");
  virtual HRESULT GetGUID(Guid* guid) = 0;
  virtual HRESULT GetSource(Bstr* source) = 0;
  virtual HRESULT GetDescription(Bstr* description) = 0;
  virtual HRESULT GetHelpFile(Bstr* helpFile) = 0;
};

// A new error object (CreateErrorInfo with its fields already set).
ComPtr<IErrorInfo> CreateErrorInfo(Bstr description, Bstr source, const Guid& guid);
// Replaces the thread's error object (null clears it). Always S_OK.
HRESULT SetErrorInfo(IErrorInfo* info);
// Takes the thread's error object and clears the slot: S_OK with the object,
// S_FALSE with null when there is none.
HRESULT GetErrorInfo(ComPtr<IErrorInfo>& out);

// Shorthand: SetErrorInfo(CreateErrorInfo(...)).
void setError(Bstr description, Bstr source, const Guid& guid);

}  // namespace com
