#pragma once
// A small dispatch class served across processes by the transport tests and
// the remote-call benchmark: numbers, texts, objects in both directions,
// by-reference arguments, errors, callbacks and events.
#include <functional>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Runtime.h"

namespace calc {

constexpr com::CLSID CLSID_TestCalc = com::Guid::fromString("3C1A9E54-6B2D-4E8F-A1B0-7D5C2E9F4A63");
constexpr com::IID DIID_TestCalcEvents = com::Guid::fromString("9B4E2D17-5C8A-4F3E-B6D1-0A2C7E5F8B94");

// DISPIDs.
enum : com::DISPID {
  kAdd = 1,        // Add(a, b) -> a + b
  kEcho = 2,       // Echo(v) -> v
  kConcat = 3,     // Concat(a, b) -> text
  kCallBack = 4,   // CallBack(obj, n): calls obj's DISPID 1 with i for i < n, returns the sum of the answers
  kFire = 5,       // Fire(n): raises OnPing(i) (events DISPID 1) n times on every sink
  kSwap = 6,       // Swap(ref a, ref b)
  kFail = 7,       // Fail(): DISP_E_EXCEPTION, "calc failed" from "Test.Calc"
  kLive = 8,       // Live: calc objects alive in the process
  kHold = 9,       // Hold(obj): keeps obj
  kHeld = 10,      // Held: the kept object
  kDrop = 11,      // Drop(): releases the kept object
  kMake = 12,      // Make(): a new calc object
  kModal = 13,     // Modal(ms): runs a nested event loop for ms milliseconds
  kPid = 14,       // Pid: the serving process
  kSinks = 15,     // Sinks: connected sinks
  kLocks = 16,     // Locks: the process's lock count
  kCallHeld = 17,  // CallHeld(): calls the kept object's DISPID 1 without a reference of its own
};

// The lock count of the process: calc objects and class-factory locks.
struct Module {
  int locks = 0;
  int live = 0;
  std::function<void()> onLastUnlock;
  void lock() { ++locks; }
  void unlock() {
    if (--locks == 0 && onLastUnlock) onLastUnlock();
  }
};
Module& module();

class TestCalc final : public com::ComObject<TestCalc, com::IDispatch> {
 public:
  explicit TestCalc(com::IUnknown* outer);
  ~TestCalc() override;

  void* queryExtra(const com::IID& iid);

  com::HRESULT GetTypeInfoCount(unsigned* count) override;
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo** out) override;
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                             com::DISPID* ids) override;
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t flags, com::DispParams* params,
                      com::Variant* result, com::ExcepInfo* excep, unsigned* argErr) override;

 private:
  com::ConnectionPointContainer points_{identity()};
  com::ConnectionPoint& events_;
  com::Variant held_;
};

// The class factory; its locks count in the module.
com::HRESULT makeFactory(com::ComPtr<com::IClassFactory>& out);

}  // namespace calc

namespace calc {

// A stand-in of the viewer's debug object for the debugging client's test:
// StartProgramm(FileName) of an existing file raises, once the call has
// returned, OnError("Test.Debug", "'nothing' is undefined", "nothing()", 3, 5,
// "Main"); StopProgramm raises OnClose.
constexpr com::CLSID CLSID_TestDebug = com::Guid::fromString("3C1A9E55-6B2D-4E8F-A1B0-7D5C2E9F4A63");
constexpr com::IID DIID_TestDebugEvents = com::Guid::fromString("9B4E2D18-5C8A-4F3E-B6D1-0A2C7E5F8B94");
com::HRESULT makeDebugFactory(com::ComPtr<com::IClassFactory>& out);

}  // namespace calc
