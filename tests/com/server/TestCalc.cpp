/*
 * Implements two dispatch classes and the factory template that creates them. A client resolves a
 * name to a DISPID, then Invoke switches on that number, reads the arguments and hands back a
 * result or raises events through a connection point. Objects of both classes and factory locks
 * add to one lock count in the shared module, and reaching zero can end the process. Code that may
 * run foreign calls or a nested event loop mostly holds a reference to its own object first,
 * because the last client reference can go meanwhile.
 */
#include "tests/com/server/TestCalc.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include "platform/com/ErrorInfo.h"
#include "platform/com/TypeDesc.h"

namespace calc {
namespace {

struct Name {
  const char16_t* name;
  com::DISPID id;
};
// GetIDsOfNames searches this table from the front; a new member needs an entry here and a case in
// Invoke.
constexpr Name kNames[] = {{u"Add", kAdd},     {u"Echo", kEcho},   {u"Concat", kConcat}, {u"CallBack", kCallBack},
                           {u"Fire", kFire},   {u"Swap", kSwap},   {u"Fail", kFail},     {u"Live", kLive},
                           {u"Hold", kHold},   {u"Held", kHeld},   {u"Drop", kDrop},     {u"Make", kMake},
                           {u"Modal", kModal}, {u"Pid", kPid},     {u"Sinks", kSinks},   {u"Locks", kLocks},
                           {u"CallHeld", kCallHeld}};

// Argument i counted from the left.
const com::Variant& arg(const com::DispParams* p, unsigned i) { return p->rgvarg[p->cArgs - 1 - i].deref(); }

// The class object of one of this server's classes; locking it keeps the server up.
template <class Made>
class Factory final : public com::ComObject<Factory<Made>, com::IClassFactory> {
 public:
  using com::ComObject<Factory<Made>, com::IClassFactory>::ComObject;
  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** out) override {
    return com::createObject<Made>(outer, iid, out);
  }
  com::HRESULT LockServer(bool lock) override {
    if (lock)
      module().lock();
    else
      module().unlock();
    return com::S_OK;
  }
};

}  // namespace

// Built on first use and shared by the whole process, so both classes and their factories change
// the same counts.
Module& module() {
  static Module m;
  return m;
}

com::HRESULT makeFactory(com::ComPtr<com::IClassFactory>& out) {
  return com::createObject<Factory<TestCalc>>(nullptr, com::IClassFactory::kIID, out.putVoid());
}

// events_ refers to an entry inside points_, so points_ must stay declared before it in the class
// to be initialized first.
TestCalc::TestCalc(com::IUnknown* outer) : ComObject(outer), events_(points_.add(DIID_TestCalcEvents, 5)) {
  ++module().live;
  module().lock();
}

// The kept object and the sinks are let go while the members still exist. The unlock comes last
// because it may run onLastUnlock, which should see this object already gone from the counts.
TestCalc::~TestCalc() {
  held_.clear();
  events_.unadviseAll();
  --module().live;
  module().unlock();
}

void* TestCalc::queryExtra(const com::IID& iid) {
  if (iid == com::IConnectionPointContainer::kIID) return static_cast<com::IConnectionPointContainer*>(&points_);
  return nullptr;
}

// Zero means no type information is offered, so callers have to go through GetIDsOfNames.
com::HRESULT TestCalc::GetTypeInfoCount(unsigned* count) {
  if (!count) return com::E_POINTER;
  *count = 0;
  return com::S_OK;
}

com::HRESULT TestCalc::GetTypeInfo(unsigned, com::LCID, com::ITypeInfo** out) {
  if (out) *out = nullptr;
  return com::DISP_E_BADINDEX;
}

com::HRESULT TestCalc::GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                                     com::DISPID* ids) {
  // Every slot gets a defined value before the search, so a failed lookup leaves no stale ids.
  for (unsigned i = 0; i < count; ++i) ids[i] = com::DISPID_UNKNOWN;
  if (count == 0) return com::S_OK;
  for (const Name& n : kNames)
    if (com::namesEqual(n.name, names[0])) {
      ids[0] = n.id;
      // Further names would be argument names, which are not supported. With count 2 and a known
      // member, ids[0] is valid, ids[1] stays DISPID_UNKNOWN and the call still reports an unknown
      // name.
      return count == 1 ? com::S_OK : com::DISP_E_UNKNOWNNAME;
    }
  return com::DISP_E_UNKNOWNNAME;
}

// The call flags are ignored, so a member answers alike as a method or a property. The answer is
// gathered in out and moved to the caller only at the end; early returns leave result untouched.
com::HRESULT TestCalc::Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t, com::DispParams* p,
                              com::Variant* result, com::ExcepInfo* excep, unsigned*) {
  using com::Variant;
  static const com::DispParams none;
  if (!p) p = const_cast<com::DispParams*>(&none);
  // A minimum, not an exact count: extra arguments are accepted. It must be tested before arg(),
  // whose index would wrap below zero if too few were passed.
  auto need = [&](unsigned n) { return p->cArgs >= n; };
  Variant out;
  switch (id) {
    case kAdd: {
      int32_t a = 0, b = 0;
      if (!need(2) || !arg(p, 0).toI4(a) || !arg(p, 1).toI4(b)) return com::DISP_E_TYPEMISMATCH;
      out = Variant::i4(a + b);
      break;
    }
    case kEcho:
      if (!need(1)) return com::DISP_E_BADPARAMCOUNT;
      // arg() follows a reference, so a by-reference argument comes back as a plain value.
      out = arg(p, 0);
      break;
    case kConcat: {
      com::Bstr a, b;
      if (!need(2) || !arg(p, 0).toBstr(a) || !arg(p, 1).toBstr(b)) return com::DISP_E_TYPEMISMATCH;
      out = Variant::bstr(a + b);
      break;
    }
    case kCallBack: {
      int32_t n = 0;
      if (!need(2) || !arg(p, 0).dispatchVal() || !arg(p, 1).toI4(n)) return com::DISP_E_TYPEMISMATCH;
      // Holds its own reference across the loop, as the called object may release others.
      com::ComPtr<com::IDispatch> target(arg(p, 0).dispatchVal());
      int32_t sum = 0;
      for (int32_t i = 0; i < n; ++i) {
        Variant r;
        com::HRESULT hr = com::invoke(target.get(), 1, com::DISPATCH_METHOD, {Variant::i4(i)}, &r);
        if (com::FAILED(hr)) return hr;
        int32_t v = 0;
        // An answer that is no number adds nothing, while a failed call ends the loop and drops
        // the sum. If the object answers i * 2 and n is 4, the result is 0 + 2 + 4 + 6 = 12.
        if (r.toI4(v)) sum += v;
      }
      out = Variant::i4(sum);
      break;
    }
    case kFire: {
      int32_t n = 0;
      if (!need(1) || !arg(p, 0).toI4(n)) return com::DISP_E_TYPEMISMATCH;
      com::ComPtr<com::IUnknown> self(identity());  // a sink may drop the last client reference
      for (int32_t i = 0; i < n; ++i) events_.fire(1, {Variant::i4(i)});
      // Counted after the events, so a sink that disconnected during them is left out.
      out = Variant::i4(static_cast<int32_t>(events_.sinkCount()));
      break;
    }
    case kSwap: {
      // Uses rgvarg directly, since arg() would already have followed the reference and hidden
      // whether there was one. The reversed argument order makes no difference to a swap.
      if (!need(2) || !p->rgvarg[0].isByRef() || !p->rgvarg[1].isByRef()) return com::DISP_E_TYPEMISMATCH;
      std::swap(p->rgvarg[0].deref(), p->rgvarg[1].deref());
      break;
    }
    case kFail:
      com::setError(u"calc failed", u"Test.Calc", DIID_TestCalcEvents);
      // The same text goes out by two routes, the error object and excep; the caller may pass null
      // for the latter.
      if (excep) {
        excep->bstrDescription = u"calc failed";
        excep->bstrSource = u"Test.Calc";
        excep->scode = com::E_FAIL;
      }
      return com::DISP_E_EXCEPTION;
    case kLive: out = Variant::i4(module().live); break;
    case kHold:
      if (!need(1)) return com::DISP_E_BADPARAMCOUNT;
      // The copy takes a reference of its own, and the previously kept value is released.
      held_ = arg(p, 0);
      break;
    case kHeld: out = held_; break;
    case kDrop: held_.clear(); break;
    case kMake: {
      com::ComPtr<com::IDispatch> made;
      // made gives up its reference at the end of the case; the one in out keeps the new object
      // alive.
      com::createObject<TestCalc>(nullptr, com::IID_IDispatch, made.putVoid());
      out = Variant::dispatch(made.get());
      break;
    }
    case kModal: {
      int32_t ms = 0;
      if (!need(1) || !arg(p, 0).toI4(ms)) return com::DISP_E_TYPEMISMATCH;
      // Other calls can arrive while the nested loop runs and release this object, so it holds
      // itself until the loop ends.
      com::ComPtr<com::IUnknown> self(identity());
      QEventLoop loop;
      QTimer::singleShot(ms, &loop, &QEventLoop::quit);
      loop.exec();
      break;
    }
    case kPid: out = Variant::i4(static_cast<int32_t>(::getpid())); break;
    case kSinks: out = Variant::i4(static_cast<int32_t>(events_.sinkCount())); break;
    case kLocks: out = Variant::i4(module().locks); break;
    case kCallHeld: {
      // As a server that lets its only reference go while the call runs.
      com::IDispatch* target = held_.dispatchVal();
      if (!target) return com::DISP_E_TYPEMISMATCH;
      // Passes on the HRESULT of the kept object and leaves result unset.
      return com::invoke(target, 1, com::DISPATCH_METHOD, {Variant::i4(0)});
    }
    default: return com::DISP_E_MEMBERNOTFOUND;
  }
  if (result) *result = std::move(out);
  return com::S_OK;
}

}  // namespace calc

namespace calc {
namespace {

class TestDebug final : public com::ComObject<TestDebug, com::IDispatch> {
 public:
  // Takes a lock but does not add to live, which counts TestCalc objects only.
  explicit TestDebug(com::IUnknown* outer) : ComObject(outer), events_(points_.add(DIID_TestDebugEvents, 5)) {
    module().lock();
  }
  ~TestDebug() override {
    events_.unadviseAll();
    module().unlock();
  }
  void* queryExtra(const com::IID& iid) {
    return iid == com::IConnectionPointContainer::kIID ? static_cast<com::IConnectionPointContainer*>(&points_)
                                                        : nullptr;
  }
  com::HRESULT GetTypeInfoCount(unsigned* count) override {
    *count = 0;
    return com::S_OK;
  }
  com::HRESULT GetTypeInfo(unsigned, com::LCID, com::ITypeInfo** out) override {
    if (out) *out = nullptr;
    return com::DISP_E_BADINDEX;
  }
  com::HRESULT GetIDsOfNames(const com::IID&, const com::Bstr* names, unsigned count, com::LCID,
                             com::DISPID* ids) override {
    if (count == 0) return com::S_OK;
    ids[0] = com::namesEqual(u"StartProgramm", names[0])  ? 1
             : com::namesEqual(u"StopProgramm", names[0]) ? 2
                                                           : com::DISPID_UNKNOWN;
    return ids[0] == com::DISPID_UNKNOWN ? com::DISP_E_UNKNOWNNAME : com::S_OK;
  }
  com::HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, uint16_t, com::DispParams* p, com::Variant*,
                      com::ExcepInfo*, unsigned*) override {
    using com::Variant;
    if (id == 1) {
      com::Bstr file;
      if (!p || p->cArgs != 1 || !p->rgvarg[0].toBstr(file)) return com::DISP_E_TYPEMISMATCH;
      // A missing file is still a success; the client simply gets no event.
      if (!QFileInfo::exists(QString::fromStdU16String(file))) return com::S_OK;
      com::ComPtr<com::IUnknown> self(identity());
      // The zero timer runs from the event loop, after this call has returned. The captured self
      // keeps the object alive until then, as this alone would not.
      QTimer::singleShot(0, [this, self] {
        events_.fire(3, {Variant::bstr(u"Test.Debug"), Variant::bstr(u"'nothing' is undefined"),
                         Variant::bstr(u"nothing()"), Variant::i4(3), Variant::i4(5), Variant::bstr(u"Main")});
      });
      return com::S_OK;
    }
    if (id == 2) {
      com::ComPtr<com::IUnknown> self(identity());
      // Raised inside the call, unlike the event of id 1, so sinks hear it before the caller gets
      // its answer.
      events_.fire(2, {});
      return com::S_OK;
    }
    return com::DISP_E_MEMBERNOTFOUND;
  }

 private:
  com::ConnectionPointContainer points_{identity()};
  com::ConnectionPoint& events_;
};

}  // namespace

com::HRESULT makeDebugFactory(com::ComPtr<com::IClassFactory>& out) {
  return com::createObject<Factory<TestDebug>>(nullptr, com::IClassFactory::kIID, out.putVoid());
}

}  // namespace calc
