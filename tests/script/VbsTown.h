/*
 * Turns late-bound calls into member functions: GetIDsOfNames maps names to ids, and Invoke passes
 * the id to one static table that runs the matching member on this instance. Type information is
 * drawn from the same table through TableTypeInfo. Several members record what they receive in
 * public fields, so a test can create the object with make(), let a script use it, then get the
 * Place back with of() and inspect what arrived.
 */
#pragma once
// An automation object for the VBScript tests that describes itself with
// type information, as the object model's wrappers do: [in, out] variant
// parameters, an indexed property with a put, a member that takes the id as
// a variant and answers only 4-byte integers and texts, and a trace member.
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/ErrorInfo.h"

namespace scripttest {

using namespace com;

constexpr IID IID_IPlace = Guid::fromString("5A1C7E32-8D41-4B0E-A3F9-2C6D0E8B1F77");

// Adds no methods to IDispatch, so a caller holding this interface still reaches the members
// through Invoke.
struct IPlace : IDispatch {
  static constexpr IID kIID = IID_IPlace;
};

// Borrows the description and does not own it, so the InterfaceDesc must outlive this object;
// GetTypeInfo passes the one from the static table.
class TableTypeInfo final : public ComObject<TableTypeInfo, ITypeInfo> {
 public:
  TableTypeInfo(IUnknown* outer, const InterfaceDesc* d) : ComObject(outer), desc_(d) {}
  const InterfaceDesc& describe() const override { return *desc_; }

 private:
  const InterfaceDesc* desc_;
};

class Place final : public ComObject<Place, IPlace> {
 public:
  explicit Place(IUnknown* outer) : ComObject(outer) {}

  static ComPtr<IDispatch> make() {
    ComPtr<IDispatch> d;
    createObject<Place>(nullptr, IID_IDispatch, d.putVoid());
    return d;
  }
  // The casts are unchecked: pass only a pointer that came from a Place. The result holds no
  // reference, so keep the ComPtr while using it.
  static Place* of(const ComPtr<IDispatch>& d) { return static_cast<Place*>(static_cast<IPlace*>(d.get())); }

  // Built once at the first call and shared by all instances. A get and a put share one id and
  // name, and the Invoke flags tell them apart. Id 0 is Automation's default member. The name
  // lists leave out the value of a put.
  static const DispatchTable<Place>& table() {
    static const auto t = DispatchTable<Place>("IPlace", IID_IPlace)
                              .source("Test.Place")
                              .get(2, "Name", &Place::get_Name)
                              .put(2, "Name", &Place::put_Name)
                              .method(3, "GetViewCoord", &Place::GetViewCoord, {"XCoord", "YCoord", "Rezult"})
                              .get(4, "Item", &Place::get_Item, {"Index"})
                              .put(4, "Item", &Place::put_Item, {"Index"})
                              .get(5, "Value", &Place::get_Value, {"ID"})
                              .method(6, "TraceLine", &Place::TraceLine, {"FuncName", "Line"})
                              .get(7, "Child", &Place::get_Child)
                              .method(8, "Fail", &Place::Fail)
                              .method(9, "Echo", &Place::Echo, {"Value"})
                              .get(10, "Count", &Place::get_Count)
                              .put(10, "Count", &Place::put_Count)
                              .method(11, "Sum", &Place::Sum, {"A", "B"})
                              .get(0, "Default", &Place::get_Default);
    return t;
  }

  HRESULT get_Name(Bstr* v) { return *v = name, S_OK; }
  HRESULT put_Name(const Bstr& v) { return name = v, S_OK; }
  HRESULT GetViewCoord(Variant& x, Variant& y, Variant* rezult) {
    x = Variant::i4(120);
    y = Variant::i4(-45);
    // The result pointer may be null, while x and y are overwritten whatever they held.
    if (rezult) *rezult = Variant::i4(1);
    return S_OK;
  }
  // Only the last decimal digit shows: index 12 gives "item2".
  HRESULT get_Item(int32_t index, Bstr* v) {
    *v = u"item" + std::u16string(1, static_cast<char16_t>('0' + index % 10));
    return S_OK;
  }
  HRESULT put_Item(int32_t index, const Bstr& v) {
    // Recorded in call order, repeats included. get_Item does not read this list, so item 3 still
    // reads "item3" after a put.
    puts.emplace_back(index, v);
    return S_OK;
  }
  // Chooses by the variant's own type: texts and 4-byte integers only.
  HRESULT get_Value(const Variant& id, Bstr* v) {
    // Another type, such as a 2-byte integer, matches neither test: the call still returns S_OK
    // and *v keeps what it held.
    if (id.vt() == VT_BSTR) *v = u"by name " + id.bstrVal();
    else if (id.vt() == VT_I4) *v = u"by id";
    return S_OK;
  }
  HRESULT TraceLine(const Bstr& fn, int32_t line) {
    traces.emplace_back(fn, line);
    return S_OK;
  }
  HRESULT get_Child(ComPtr<IDispatch>* v) {
    *v = make();
    // A new object is made at each call, so names nest: a child of "A" is "child of A", and its
    // own child is "child of child of A".
    Place::of(*v)->name = u"child of " + name;
    return S_OK;
  }
  HRESULT Fail() {
    setError(u"Нет такой улицы", u"Test.Place", IID_IPlace);
    return DISP_E_EXCEPTION;
  }
  HRESULT Echo(const Variant& v, Variant* r) {
    // Keeps the type exactly as it arrived. VT_EMPTY is 0 too, so the initial value looks the same
    // as an echoed empty variant.
    echoedType = v.vt();
    if (r) *r = v;
    return S_OK;
  }
  HRESULT get_Count(int32_t* v) { return *v = count, S_OK; }
  HRESULT put_Count(int32_t v) { return count = v, S_OK; }
  HRESULT Sum(int32_t a, int32_t b, int32_t* r) { return *r = a + b, S_OK; }
  HRESULT get_Default(Bstr* v) { return *v = u"default " + name, S_OK; }

  HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 1, S_OK; }
  HRESULT GetTypeInfo(unsigned i, LCID, ITypeInfo** out) override {
    *out = nullptr;
    // Index 0 is the sole valid one, matching the count of 1; *out is already null when this
    // fails.
    if (i != 0) return DISP_E_BADINDEX;
    ComPtr<ITypeInfo> ti;
    createObject<TableTypeInfo>(nullptr, ITypeInfo::kIID, ti.putVoid(), &table().desc());
    *out = ti.detach();
    return S_OK;
  }
  HRESULT GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) override {
    // Counts calls, not names, and failed lookups as well.
    ++lookups;
    return table().idsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* p, Variant* r, ExcepInfo* e,
                 unsigned* a) override {
    return table().invoke(*this, id, flags, p, r, e, a);
  }

  Bstr name;
  int32_t count = 0;
  uint16_t echoedType = 0;
  int lookups = 0;
  std::vector<std::pair<int32_t, Bstr>> puts;
  std::vector<std::pair<Bstr, int32_t>> traces;
};

}  // namespace scripttest
