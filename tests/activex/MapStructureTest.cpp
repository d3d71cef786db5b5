/*
 * Exercises a record whose fields are named at run time and then reached through IDispatch like
 * properties of an ordinary object. Adding a field appends a slot, and its position doubles as its
 * DISPID, so a name lookup yields the number that Invoke then reads or writes. The later tests
 * cover reference counting, using the module's lock count to see which objects are still alive.
 */
#include <gtest/gtest.h>

#include "ActiveX/control/TVREventsInfo.h"
#include "ActiveX/objects/TMapStructure.h"
#include "ActiveX/server/Module.h"

using namespace com;
using namespace tvrx;

namespace {

DISPID idOf(IDispatch* d, const char16_t* name, HRESULT* hr = nullptr) {
  Bstr n(name);
  // The odd starting value shows that a failed lookup really writes DISPID_UNKNOWN.
  DISPID id = 12345;
  HRESULT r = d->GetIDsOfNames(IID{}, &n, 1, 0, &id);
  if (hr) *hr = r;
  return id;
}

Variant read(IDispatch* d, DISPID id) {
  Variant v;
  EXPECT_EQ(d->Invoke(id, IID{}, 0, 0, nullptr, &v, nullptr, nullptr), S_OK);
  return v;
}

}  // namespace

TEST(MapStructure, FieldsByPositionAndCaseInsensitiveNames) {
  ComPtr<TMapStructure> rec = TMapStructure::make();
  ASSERT_TRUE(rec);
  // The last name is given in single-byte Windows-1251 while lookups use UTF-16, so finding it in
  // capitals below also checks conversion and case folding outside ASCII.
  for (const char* n : {"X", "Y", "Width", "Height", "x", "\xD8\xE8\xF0\xEE\xF2\xE0"})  // last: "Широта"
    rec->addField(n);
  // Six names make five fields because a repeat differing in case adds no slot; the Cyrillic name
  // therefore lands at position 4.
  ASSERT_EQ(rec->fieldCount(), 5u);  // "x" is "X"
  *rec->field(1) = Variant::i4(20);
  EXPECT_EQ(rec->field(5), nullptr);
  EXPECT_EQ(rec->field(-1), nullptr);

  EXPECT_EQ(idOf(rec.get(), u"x"), 0);
  EXPECT_EQ(idOf(rec.get(), u"HEIGHT"), 3);
  EXPECT_EQ(idOf(rec.get(), u"ШИРОТА"), 4);
  HRESULT hr = S_OK;
  EXPECT_EQ(idOf(rec.get(), u"Depth", &hr), DISPID_UNKNOWN);
  EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);

  EXPECT_TRUE(read(rec.get(), 1) == Variant::i4(20));
  // An empty slot reads as VT_EMPTY, whereas a DISPID outside the fields reads as integer 0. Both
  // return S_OK, so the variant type is the sole difference.
  EXPECT_TRUE(read(rec.get(), 0) == Variant());      // a new slot is empty
  EXPECT_TRUE(read(rec.get(), 9) == Variant::i4(0)); // outside the fields
  EXPECT_TRUE(read(rec.get(), -1) == Variant::i4(0));
}

TEST(MapStructure, WritesCopyTheFirstArgumentByValue) {
  ComPtr<TMapStructure> rec = TMapStructure::make();
  rec->addField("X");
  Variant target = Variant::i4(5);
  // The argument points at target. Changing target to 6 after the write must leave the field at 5,
  // which shows that the value was copied and not the reference.
  Variant arg = Variant::byRef(&target);
  DispParams p{&arg, nullptr, 1, 0};
  EXPECT_EQ(rec->Invoke(0, IID{}, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
  target = Variant::i4(6);
  EXPECT_TRUE(*rec->field(0) == Variant::i4(5));
  // No argument, or a DISPID outside: nothing changes.
  DispParams none;
  EXPECT_EQ(rec->Invoke(0, IID{}, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(rec->Invoke(3, IID{}, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(rec->Invoke(0, IID{}, 0, DISPATCH_PROPERTYPUT, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_TRUE(*rec->field(0) == Variant::i4(5));
  // A field referring to itself stays valid.
  Variant self = Variant::byRef(rec->field(0));
  // The source is the very slot the call is aimed at; clearing the slot before copying from it
  // would lose the 5.
  DispParams ps{&self, nullptr, 1, 0};
  EXPECT_EQ(rec->Invoke(0, IID{}, 0, 0, &ps, nullptr, nullptr, nullptr), S_OK);
  EXPECT_TRUE(*rec->field(0) == Variant::i4(5));
}

TEST(MapStructure, IdentityAndTypeInformation) {
  ComPtr<TMapStructure> rec = TMapStructure::make();
  // Both out pointers in this test start non-null so that the failure paths are seen to reset
  // them.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(rec->QueryInterface(ITVREventsInfo::kIID, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  ComPtr<IUnknown> u;
  ASSERT_EQ(rec->QueryInterface(IID_IUnknown, u.putVoid()), S_OK);
  EXPECT_EQ(u.get(), static_cast<IUnknown*>(rec.get()));
  unsigned n = 9;
  EXPECT_EQ(rec->GetTypeInfoCount(&n), S_OK);
  EXPECT_EQ(n, 0u);
  ITypeInfo* ti = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(rec->GetTypeInfo(0, 0, &ti), DISP_E_BADINDEX);
  EXPECT_EQ(ti, nullptr);
  EXPECT_EQ(rec->AddRef(), 3u);  // rec, u, and this one
  EXPECT_EQ(rec->Release(), 2u);
}

TEST(MapStructure, RecordOwnsTheObjectsItHolds) {
  // Counts are compared with this starting value, so objects alive before the test do not matter.
  const int32_t base = module().lockCount();
  ComPtr<TMapStructure> rec = TMapStructure::make();
  rec->addField("CommObject");
  {
    // The variant takes over the reference given up by detach, and the assignment below gives the
    // field its own, which is why the object survives the clear.
    Variant arg = Variant::attachDispatch(makeEventsInfo(shift::Shift).detach());
    *rec->field(0) = arg;
    arg.clear();  // the caller's [in, out] argument is cleared
  }
  EXPECT_EQ(module().lockCount(), base + 2);  // the record and the object it keeps
  Variant held = read(rec.get(), 0);
  ASSERT_NE(held.dispatchVal(), nullptr);
  // This extra reference must go before the final count, or the held object would outlive the
  // record and keep the count above base.
  held.clear();
  // Handing the record over as VT_DISPATCH transfers the one reference.
  Variant rezult = Variant::attachDispatch(rec.detach());
  // Clearing the last reference destroys the record, which in turn releases the object in its
  // field, so both locks disappear.
  rezult.clear();
  EXPECT_EQ(module().lockCount(), base);
}
