/*
 * Answers IDispatch calls by passing names and ids to one static table, which leads them to
 * ordinary C++ members. A test holds two views of the object: the interface pointer from make,
 * which goes to the engine, and the Town pointer from of, through which it reads and sets the
 * public fields directly. Values a script hands over stay in those fields after the script has
 * ended, so they also keep references until they are cleared or the object dies.
 */
#pragma once
// A small automation object for the script tests: properties, a method with
// arguments, an indexed property, a child object, a failing member and a
// stored callback that the test fires later.
#include <functional>

#include "platform/com/ComObject.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/ErrorInfo.h"

namespace scripttest {

using namespace com;

constexpr IID IID_ITown = Guid::fromString("0B7E5D21-3C44-4A1F-9E62-71D0A8C3B5F4");

struct ITown : IDispatch {
  static constexpr IID kIID = IID_ITown;
};

class Town final : public ComObject<Town, ITown> {
 public:
  // Constructor and destructor keep live equal to the number of existing Towns, Street children
  // included, so a test can check for leaks by expecting 0.
  explicit Town(IUnknown* outer) : ComObject(outer) { ++live; }
  ~Town() override { --live; }

  static ComPtr<IDispatch> make() {
    ComPtr<IDispatch> d;
    createObject<Town>(nullptr, IID_IDispatch, d.putVoid());
    return d;
  }
  // The casts are not checked at run time, so the pointer must come from make. The result is
  // borrowed: it adds no reference and is valid only while some owner remains.
  static Town* of(const ComPtr<IDispatch>& d) { return static_cast<Town*>(static_cast<ITown*>(d.get())); }

  // Built on the first call and then shared by all Towns. A getter and a putter of one property
  // use the same id. Item and Street have no putter, so assigning to Street gives
  // DISP_E_MEMBERNOTFOUND.
  static const DispatchTable<Town>& table() {
    static const auto t = DispatchTable<Town>("ITown", IID_ITown)
                              .source("Test.Town")
                              .get(1, "Name", &Town::get_Name)
                              .put(1, "Name", &Town::put_Name)
                              .get(2, "Count", &Town::get_Count)
                              .put(2, "Count", &Town::put_Count)
                              .method(3, "Add", &Town::Add, {"A", "B"})
                              .method(4, "Echo", &Town::Echo, {"Value"})
                              .get(5, "Item", &Town::get_Item, {"Index"})
                              .get(6, "Street", &Town::get_Street)
                              .method(7, "Fail", &Town::Fail)
                              .method(8, "Later", &Town::Later, {"Callback"})
                              .method(9, "Hook", &Town::Hook);
    return t;
  }

  // The comma operator does the assignment first and then yields S_OK as the return value.
  HRESULT get_Name(Bstr* v) { return *v = name, S_OK; }
  HRESULT put_Name(const Bstr& v) { return name = v, S_OK; }
  HRESULT get_Count(int32_t* v) { return *v = count, S_OK; }
  HRESULT put_Count(int32_t v) { return count = v, S_OK; }
  HRESULT Add(int32_t a, double b, double* r) { return *r = a + b, S_OK; }
  HRESULT Echo(const Variant& v, Variant* r) {
    echoed = v;
    // r is null when the caller wants no result.
    if (r) *r = v;
    return S_OK;
  }
  HRESULT get_Item(int32_t index, int32_t* v) { return *v = index * 10, S_OK; }
  HRESULT get_Street(ComPtr<IDispatch>* v) {
    // Created on first read and kept, so later reads return the same child.
    if (!street) street = make();
    *v = street;
    return S_OK;
  }
  HRESULT Fail() {
    // The description and source travel beside the HRESULT, so they have to be set before
    // DISP_E_EXCEPTION is returned.
    setError(u"Нет такой улицы", u"Test.Town", IID_ITown);
    return DISP_E_EXCEPTION;
  }
  HRESULT Later(const Variant& callback) { return callbackValue = callback, S_OK; }
  HRESULT Hook() {
    // Calling an empty std::function throws, hence the test.
    if (onHook) onHook();
    return S_OK;
  }

  // What a timer does: call the stored script function with an argument.
  HRESULT fire(int32_t n, Variant* result, ExcepInfo* ex = nullptr) {
    IDispatch* d = callbackValue.deref().dispatchVal();
    if (!d) return E_POINTER;
    // DISPID_VALUE with DISPATCH_METHOD calls the object itself, which for a script function means
    // running it.
    return invoke(d, DISPID_VALUE, DISPATCH_METHOD, {Variant::i4(n)}, result, ex);
  }

  HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) override {
    return table().idsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* p, Variant* r, ExcepInfo* e,
                 unsigned* a) override {
    return table().invoke(*this, id, flags, p, r, e, a);
  }

  static inline int live = 0;
  Bstr name;
  int32_t count = 0;
  Variant echoed;
  Variant callbackValue;
  ComPtr<IDispatch> street;
  std::function<void()> onHook;
};

}  // namespace scripttest
