#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Module.h"
#include "tests/activex/ObjectModelTestKit.h"

using namespace omtest;
using namespace com;

namespace {

// Arguments for a member: a harmless value of each declared type, and fresh
// slots for [in, out] variants.
std::vector<Variant> argsFor(const MemberDesc& m, std::deque<Variant>& slots) {
  std::vector<Variant> args;
  for (unsigned i = 0; i < m.argCount(); ++i) {
    uint16_t t = m.params[i].type;
    if (t == (VT_VARIANT | VT_BYREF)) {
      slots.emplace_back();
      args.push_back(Variant::byRef(&slots.back()));
    } else if (t == VT_BSTR) {
      args.push_back(Variant::bstr(u"x"));
    } else if (t == VT_R4 || t == VT_R8) {
      args.push_back(Variant::r4(100));
    } else if (t == VT_DISPATCH || t == VT_UNKNOWN) {
      args.push_back(Variant::dispatch(nullptr));
    } else if (t == VT_BOOL) {
      args.push_back(Variant::boolean(true));
    } else {
      args.push_back(Variant::i4(0));
    }
  }
  return args;
}

HRESULT invokeWith(IDispatch* d, const MemberDesc& m, std::vector<Variant> args, Variant* result) {
  std::vector<Variant> reversed(args.rbegin(), args.rend());
  DispParams p;
  p.rgvarg = reversed.empty() ? nullptr : reversed.data();
  p.cArgs = static_cast<unsigned>(reversed.size());
  DISPID put = DISPID_PROPERTYPUT;
  uint16_t flags = DISPATCH_METHOD;
  if (m.kind == MemberKind::PropGet) flags = DISPATCH_PROPERTYGET;
  if (m.kind == MemberKind::PropPut) {
    flags = DISPATCH_PROPERTYPUT;
    p.rgdispidNamedArgs = &put;
    p.cNamedArgs = 1;
  }
  unsigned argErr = 0;
  return d->Invoke(m.id, IID{}, 0, flags, &p, m.kind == MemberKind::PropPut ? nullptr : result, nullptr, &argErr);
}

}  // namespace

// Each class's table is named after, and answers, the interface of its entry.
TEST(ObjectMap, TablesDescribeTheInterfaceOfTheirEntry) {
  for (const tvrx::ObjectEntry& e : tvrx::objectMap()) {
    if (!e.describe) continue;
    EXPECT_EQ(e.describe().name, e.interfaceName) << e.coclass;
    EXPECT_EQ(e.describe().iid, e.iid) << e.coclass;
  }
}

// Every automation class of the object model: made through the object map,
// it answers its own interface, has _initialize_ as DISPID 1 and, never
// bound, answers every member with success and empty or null results.
TEST(ObjectMap, EveryClassAnswersEveryMemberWhileUnbound) {
  int classes = 0;
  for (const tvrx::ObjectEntry& e : tvrx::objectMap()) {
    if (e.control || !e.create || !e.describe) continue;
    if (e.clsid == tvrx::guids::CLSID_TVREventsInfo) continue;  // holds bits, not an engine object
    ++classes;
    ComPtr<IDispatch> d = fresh(e.clsid);
    ASSERT_TRUE(d) << e.coclass;
    ComPtr<IUnknown> own;
    EXPECT_EQ(d->QueryInterface(e.iid, own.putVoid()), S_OK) << e.coclass;
    DISPID id = 0;
    EXPECT_EQ(getIDOfName(d.get(), u"_initialize_", id), S_OK);
    EXPECT_EQ(id, 1) << e.coclass;
    const InterfaceDesc& desc = e.describe();
    EXPECT_EQ(desc.iid, e.iid);
    for (const MemberDesc& m : desc.members) {
      if (m.id == 1) continue;
      std::deque<Variant> slots;
      Variant result;
      EXPECT_EQ(invokeWith(d.get(), m, argsFor(m, slots), &result), S_OK) << e.coclass << "." << m.name;
      if (result.vt() == VT_DISPATCH) {
        EXPECT_EQ(result.dispatchVal(), nullptr) << e.coclass << "." << m.name;
      }
    }
  }
  EXPECT_EQ(classes, 17);
}
