#include "platform/com/AutomationObject.h"

#include "platform/com/ErrorInfo.h"
#include "platform/text/Cp1251.h"

namespace com {

HRESULT raiseError(const std::string& message, const std::string& source, const IID& iid) noexcept {
  try {
    setError(text::Cp1251ToUtf16(message), text::Cp1251ToUtf16(source), iid);
  } catch (...) {
    // Out of memory while describing the error: the result still says it.
  }
  return DISP_E_EXCEPTION;
}

}  // namespace com
