/*
 * Checks Variant against fixed expectations: table-driven conversions, access through a
 * by-reference value, reference counts on interface pointers, and text passed through the code
 * page. The counting tests use a dispatch object with no behaviour of its own and a helper that
 * reads its count, so copies, moves and conversions show up as numbers. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"
#include "platform/text/Cp1251.h"

using namespace com;

namespace {

// A dispatch object that only counts references.
class Counted final : public ComObject<Counted, IDispatch> {
 public:
  using ComObject::ComObject;
  HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr*, unsigned, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DispParams*, Variant*, ExcepInfo*, unsigned*) override {
    return E_NOTIMPL;
  }
};

ComPtr<IDispatch> makeCounted() {
  ComPtr<IDispatch> p;
  createObject<Counted>(nullptr, IID_IDispatch, p.putVoid());
  return p;
}

// Release returns the count left after it, so the added reference cancels out and the result is
// the count before the call.
ULONG refs(IDispatch* d) {
  d->AddRef();
  return d->Release();
}

// In rows that expect a failure, want is only a filler: the loop compares values for S_OK rows
// alone.
struct Case {
  const char* what;
  Variant from;
  VarType to;
  HRESULT hr;
  Variant want;
};

}  // namespace

TEST(Variant, ChangeTypeTable) {
  // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. 40000 passes the 16-bit limit
  // of 32767, and true converts to -1, not 1.
  const Case cases[] = {
      {"i4 to bstr", Variant::i4(-42), VT_BSTR, S_OK, Variant::bstr(u"-42")},
      {"r8 to bstr, 15 digits", Variant::r8(0.1), VT_BSTR, S_OK, Variant::bstr(u"0.1")},
      {"r4 to bstr, 7 digits", Variant::r4(1.5f), VT_BSTR, S_OK, Variant::bstr(u"1.5")},
      {"bool to bstr", Variant::boolean(true), VT_BSTR, S_OK, Variant::bstr(u"True")},
      {"empty to bstr", Variant(), VT_BSTR, S_OK, Variant::bstr(u"")},
      {"bstr to i4 with blanks", Variant::bstr(u"  17 "), VT_I4, S_OK, Variant::i4(17)},
      {"bstr not a number", Variant::bstr(u"12a"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {"bstr to r4", Variant::bstr(u"2.5"), VT_R4, S_OK, Variant::r4(2.5f)},
      {"r8 rounds half to even", Variant::r8(2.5), VT_I4, S_OK, Variant::i4(2)},
      {"r8 rounds 3.5 up", Variant::r8(3.5), VT_I4, S_OK, Variant::i4(4)},
      {"i4 overflows i2", Variant::i4(40000), VT_I2, DISP_E_OVERFLOW, Variant()},
      {"huge r8 overflows i4", Variant::r8(1e12), VT_I4, DISP_E_OVERFLOW, Variant()},
      {"i4 to bool is -1", Variant::i4(5), VT_BOOL, S_OK, Variant::boolean(true)},
      {"bool true to i4", Variant::boolean(true), VT_I4, S_OK, Variant::i4(-1)},
      {"bstr True to bool", Variant::bstr(u"true"), VT_BOOL, S_OK, Variant::boolean(true)},
      {"empty to i4", Variant(), VT_I4, S_OK, Variant::i4(0)},
      {"null to i4", Variant::null(), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {"i4 to dispatch", Variant::i4(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, Variant()},
      {"i2 to r8", Variant::i2(-3), VT_R8, S_OK, Variant::r8(-3)},
      {"nan to i4", Variant::r8(std::nan("")), VT_I4, DISP_E_OVERFLOW, Variant()},
  };
  for (const Case& c : cases) {
    Variant out;
    EXPECT_EQ(c.from.changeType(c.to, out), c.hr) << c.what;
    if (c.hr == S_OK) {
      EXPECT_TRUE(out == c.want) << c.what;
    }
  }
}

TEST(Variant, ByRefIsReadThroughAndWrittenThrough) {
  Variant target = Variant::i4(7);
  Variant ref = Variant::byRef(&target);
  EXPECT_TRUE(ref.isByRef());
  int32_t v = 0;
  ASSERT_TRUE(ref.toI4(v));
  EXPECT_EQ(v, 7);
  // The write replaces the type too: target was an i4 and now holds a string.
  ref.deref() = Variant::bstr(u"x");
  EXPECT_EQ(target.vt(), VT_BSTR);
}

TEST(Variant, CopiesCountInterfaceReferences) {
  ComPtr<IDispatch> d = makeCounted();
  ASSERT_TRUE(d);
  EXPECT_EQ(refs(d.get()), 1u);
  {
    Variant a = Variant::dispatch(d.get());
    EXPECT_EQ(refs(d.get()), 2u);
    Variant b = a;
    EXPECT_EQ(refs(d.get()), 3u);
    // A move hands the reference over, so the count stays at 3 and b is left empty.
    Variant c = std::move(b);
    EXPECT_EQ(refs(d.get()), 3u);
    EXPECT_EQ(b.vt(), VT_EMPTY);
    a = Variant::i4(1);  // assignment releases the old value
    EXPECT_EQ(refs(d.get()), 2u);
    Variant u;
    // The converted value holds its own reference beside those of c and d, hence 3 again.
    ASSERT_EQ(c.changeType(VT_UNKNOWN, u), S_OK);
    EXPECT_EQ(refs(d.get()), 3u);
  }
  EXPECT_EQ(refs(d.get()), 1u);
}

TEST(Variant, SelfAssignmentKeepsTheValue) {
  ComPtr<IDispatch> d = makeCounted();
  Variant a = Variant::dispatch(d.get());
  Variant& alias = a;
  // Both sides are the same object here, so releasing the old value before copying it would lose
  // it.
  a = alias;
  EXPECT_EQ(a.dispatchVal(), d.get());
  EXPECT_EQ(refs(d.get()), 2u);
}

TEST(Variant, CyrillicBstrRoundTripsThroughTheCodePage) {
  // The code page uses one byte per letter, so these nine characters are nine bytes.
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8";  // "Привет Ёё"
  Variant v = Variant::bstr(text::Cp1251ToUtf16(cp1251));
  EXPECT_EQ(v.bstrVal(), u"Привет Ёё");
  EXPECT_EQ(text::Utf16ToCp1251(v.bstrVal()), cp1251);
  // Characters the code page lacks come back as its substitute.
  EXPECT_EQ(text::Utf16ToCp1251(u"a\u4E2Dz"), "a?z");
}
