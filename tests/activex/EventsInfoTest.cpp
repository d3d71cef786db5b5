/*
 * Checks the object that reports modifier keys and mouse buttons: one byte of flag bits goes in
 * through makeEventsInfo or _initialize_, and each flag comes back out as its own property. The
 * tests reach it in three ways, through DISPIDs, through the typed interface and through names
 * resolved to DISPIDs.
 */
#include <gtest/gtest.h>

#include "ActiveX/control/TVREventsInfo.h"

using namespace com;
using namespace tvrx;

namespace {

// A failed get is recorded without stopping the test, because gtest's ASSERT macros can't be used
// in a function that returns a value.
Variant read(IDispatch* d, DISPID id) {
  Variant v;
  EXPECT_EQ(invoke(d, id, DISPATCH_PROPERTYGET, {}, &v), S_OK);
  return v;
}

}  // namespace

TEST(EventsInfo, EachBitReadsZeroOrOne) {
  struct Case {
    uint8_t bits;
    int16_t shift, alt, ctrl, left;
    int32_t right;
    int16_t middle;
  };
  // With 0x7F each property must still read 1, so a getter has to reduce its masked bit to 0 or 1
  // instead of returning the mask.
  const Case cases[] = {
      {0x00, 0, 0, 0, 0, 0, 0},     {shift::Shift, 1, 0, 0, 0, 0, 0}, {shift::Alt, 0, 1, 0, 0, 0, 0},
      {shift::Ctrl, 0, 0, 1, 0, 0, 0}, {shift::Left, 0, 0, 0, 1, 0, 0}, {shift::Right, 0, 0, 0, 0, 1, 0},
      {shift::Middle, 0, 0, 0, 0, 0, 1}, {0x7F, 1, 1, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    ComPtr<IDispatch> d = makeEventsInfo(c.bits);
    ASSERT_TRUE(d);
    EXPECT_TRUE(read(d.get(), 2) == Variant::boolean(VariantBool(c.shift))) << int(c.bits);
    EXPECT_TRUE(read(d.get(), 3) == Variant::boolean(VariantBool(c.alt))) << int(c.bits);
    EXPECT_TRUE(read(d.get(), 4) == Variant::boolean(VariantBool(c.ctrl))) << int(c.bits);
    EXPECT_TRUE(read(d.get(), 5) == Variant::boolean(VariantBool(c.left))) << int(c.bits);
    EXPECT_TRUE(read(d.get(), 6) == Variant::i4(c.right)) << int(c.bits);  // a long, not a boolean
    EXPECT_TRUE(read(d.get(), 7) == Variant::boolean(VariantBool(c.middle))) << int(c.bits);
  }
}

TEST(EventsInfo, FirstInitializeWinsEvenWithNoKeys) {
  ComPtr<ITVREventsInfo> info;
  ASSERT_EQ(createInstance<TVREventsInfo>(nullptr, ITVREventsInfo::kIID, info.putVoid()), S_OK);
  EXPECT_FALSE(static_cast<TVREventsInfo*>(info.get())->initialized());
  // Zero bits still count as an initialization. The second call answers S_OK too but changes
  // nothing, so Ctrl reads 0 below.
  EXPECT_EQ(info->_initialize_(0), S_OK);
  EXPECT_EQ(info->_initialize_(shift::Ctrl), S_OK);
  // Starts at 7 so that a getter that never writes its result fails the check for 0.
  VariantBool ctrl(7);
  EXPECT_EQ(info->get_Ctrl(&ctrl), S_OK);
  EXPECT_EQ(ctrl.value, 0);
  EXPECT_EQ(info->get_Ctrl(nullptr), E_POINTER);
}

TEST(EventsInfo, NamesAndDispidsAsTheInterfaceSays) {
  ComPtr<IDispatch> d = makeEventsInfo(shift::Alt);
  const char16_t* names[] = {u"_initialize_", u"Shift", u"Alt", u"Ctrl", u"mLeft", u"mRight", u"mMiddle"};
  for (int i = 0; i < 7; ++i) {
    DISPID id = 0;
    EXPECT_EQ(getIDOfName(d.get(), names[i], id), S_OK);
    // Ids run from 1 in array order: Alt, at index 2, has DISPID 3, the one used below.
    EXPECT_EQ(id, i + 1);
  }
  // Read-only: no put of any member.
  EXPECT_EQ(invoke(d.get(), 3, DISPATCH_PROPERTYPUT, {Variant::boolean(false)}), DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(read(d.get(), 3) == Variant::boolean(VariantBool(1)));
}
