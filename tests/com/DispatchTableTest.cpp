/*
 * Calls a small dispatch object through IDispatch and checks what its member table makes of names,
 * flags, arguments and errors. Sample forwards GetIDsOfNames and Invoke to one static table, which
 * picks a member by DISPID and kind, converts the variants to the member's C++ parameter types and
 * hands the result back. The fixture makes a new Sample for each test and keeps both its IDispatch
 * and a plain pointer, so a test can call from outside and then look at the fields. Failures
 * travel through the thread's error information, which a call either moves into the caller's
 * ExcepInfo or leaves for GetErrorInfo.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/com/ComObject.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/ErrorInfo.h"

using namespace com;

namespace {

constexpr IID IID_ISample = Guid::fromString("11111111-2222-3333-4444-555555555555");

struct ISample : IDispatch {
  static constexpr IID kIID = IID_ISample;
};

// A sample object exercising each parameter kind of the table.
class Sample final : public ComObject<Sample, ISample> {
 public:
  using ComObject::ComObject;

  // The table is built on the first call and then shared by all Sample objects, so it holds no
  // object state and invoke is given the object. A getter and a setter may share a DISPID, as 2
  // and 3 do, because the kind tells them apart.
  static const DispatchTable<Sample>& table() {
    static const auto t = DispatchTable<Sample>("ISample", IID_ISample)
                              .source("Test.Sample")
                              .get(2, "Count", &Sample::get_Count)
                              .put(2, "Count", &Sample::put_Count)
                              .get(3, "Name", &Sample::get_Name)
                              .put(3, "Name", &Sample::put_Name)
                              .method(4, "Add", &Sample::Add, {"A", "B"})
                              .method(5, "Fail", &Sample::Fail)
                              .method(6, "Pair", &Sample::Pair, {"X", "Y", "Rezult"})
                              .get(7, "Item", &Sample::get_Item, {"Index"})
                              .method(8, "Throw", &Sample::Throw);
    return t;
  }

  HRESULT get_Count(int32_t* v) { return *v = count, S_OK; }
  HRESULT put_Count(int32_t v) { return count = v, S_OK; }
  HRESULT get_Name(std::string* v) { return *v = name, S_OK; }
  HRESULT put_Name(const std::string& v) { return name = v, S_OK; }
  HRESULT Add(int32_t a, double b, double* r) { return *r = a + b, S_OK; }
  // The error record must be set before the return: DISP_E_EXCEPTION only says that there is one,
  // and the table picks it up from the thread.
  HRESULT Fail() {
    setError(u"broken", u"Test.Sample", IID_ISample);
    return DISP_E_EXCEPTION;
  }
  // The last parameter is the return value and is null when the caller wants none, so it is tested
  // before the write. The field sawRezult lets the test see which case occurred.
  HRESULT Pair(Variant& x, Variant& y, Variant* rezult) {
    x = Variant::i4(10);
    y = Variant::i4(20);
    sawRezult = rezult != nullptr;
    if (rezult) *rezult = Variant::bstr(u"record");
    return S_OK;
  }
  HRESULT get_Item(int32_t index, VariantBool* v) { return *v = VariantBool(static_cast<int16_t>(index)), S_OK; }
  // The text is in the 8-bit code page, one byte for each of the six letters, and the table has to
  // turn it into UTF-16 for the error description.
  HRESULT Throw() { throw std::runtime_error("\xCE\xF8\xE8\xE1\xEA\xE0"); }  // "Ошибка"

  HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr* names, unsigned count, LCID, DISPID* ids) override {
    return table().idsOfNames(names, count, ids);
  }
  HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DispParams* p, Variant* r, ExcepInfo* e,
                 unsigned* a) override {
    return table().invoke(*this, id, flags, p, r, e, a);
  }

  int32_t count = 0;
  std::string name;
  bool sawRezult = false;
};

class DispatchTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(createObject<Sample>(nullptr, IID_IDispatch, d.putVoid()), S_OK);
    // The downcast is unchecked and holds because createObject has just made a Sample. The pointer
    // owns nothing; d keeps the object alive.
    s = static_cast<Sample*>(static_cast<ISample*>(d.get()));
  }
  ComPtr<IDispatch> d;
  Sample* s = nullptr;
};

}  // namespace

TEST_F(DispatchTableTest, NamesAreFoundWithoutRegardToCase) {
  for (const char16_t* n : {u"Count", u"COUNT", u"count"}) {
    DISPID id = 0;
    EXPECT_EQ(getIDOfName(d.get(), n, id), S_OK);
    EXPECT_EQ(id, 2);
  }
  DISPID id = 0;
  EXPECT_EQ(getIDOfName(d.get(), u"Nope", id), DISP_E_UNKNOWNNAME);
  // A failed lookup overwrites the id, so a caller that ignores the result does not go on with a
  // stale or zero DISPID.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // Parameter names answer their position.
  Bstr names[] = {u"add", u"b", u"zz"};
  DISPID ids[3];
  // The first name is the member and the rest are its parameters: "b" is second in {"A", "B"}, so
  // it gets 1. The unknown "zz" fails the call as a whole, yet the names that were found are still
  // filled in.
  EXPECT_EQ(d->GetIDsOfNames(IID{}, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
}

TEST_F(DispatchTableTest, PropertiesByDispidAndByName) {
  EXPECT_EQ(invoke(d.get(), 2, DISPATCH_PROPERTYPUT, {Variant::bstr(u"41")}), S_OK);  // coerced
  EXPECT_EQ(s->count, 41);
  Variant r;
  EXPECT_EQ(invokeByName(d.get(), u"count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_TRUE(r == Variant::i4(41));
  // Text crosses as 8-bit code-page text inside.
  EXPECT_EQ(invokeByName(d.get(), u"Name", DISPATCH_PROPERTYPUT, {Variant::bstr(u"Дом №5")}), S_OK);
  // The literal is split because a hex escape takes as many hex digits as follow: "\xB95" would be
  // read as one character, not as the sign and a 5.
  EXPECT_EQ(s->name, "\xC4\xEE\xEC \xB9" "5");
  EXPECT_EQ(invokeByName(d.get(), u"Name", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_TRUE(r == Variant::bstr(u"Дом №5"));
}

TEST_F(DispatchTableTest, MethodsConvertArgumentsAndCheckTheirCount) {
  Variant r;
  // The arguments are given in the order A, B. The short 2 becomes an int32_t and the text "0.5" a
  // double, so Add returns 2.5.
  EXPECT_EQ(invoke(d.get(), 4, DISPATCH_METHOD, {Variant::i2(2), Variant::bstr(u"0.5")}, &r), S_OK);
  EXPECT_TRUE(r == Variant::r8(2.5));
  // A script engine's "obj.Add(1, 2)" arrives as METHOD | PROPERTYGET.
  EXPECT_EQ(invoke(d.get(), 4, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant::i4(1), Variant::i4(2)}, &r), S_OK);
  EXPECT_TRUE(r == Variant::r8(3));
  EXPECT_EQ(invoke(d.get(), 4, DISPATCH_METHOD, {Variant::i4(1)}, &r), DISP_E_BADPARAMCOUNT);

  Variant args[] = {Variant::i4(1), Variant::bstr(u"x")};  // B = 1, A = "x": A fails
  DispParams p{args, nullptr, 2, 0};
  // The odd start value shows that Invoke really wrote the index.
  unsigned argErr = 99;
  EXPECT_EQ(d->Invoke(4, IID{}, 0, DISPATCH_METHOD, &p, &r, nullptr, &argErr), DISP_E_TYPEMISMATCH);
  // The index counts in rgvarg, where arguments stand last to first. A is the first parameter, so
  // it is element 1 of the two.
  EXPECT_EQ(argErr, 1u);
}

TEST_F(DispatchTableTest, WrongKindsAndUnknownIdsAreNotFound) {
  Variant r;
  EXPECT_EQ(invoke(d.get(), 99, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
  // The DISPID exists but has no setter. A wrong kind is answered just like an unknown id.
  EXPECT_EQ(invoke(d.get(), 4, DISPATCH_PROPERTYPUT, {Variant::i4(1)}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(invoke(d.get(), 7, DISPATCH_PROPERTYPUT, {Variant::i4(1), Variant::i4(1)}), DISP_E_MEMBERNOTFOUND);
  // Named arguments other than the put value are refused.
  DISPID named = 0;
  Variant a = Variant::i4(1);
  // One argument, and it is named with DISPID 0. A put would name its value DISPID_PROPERTYPUT,
  // the one name the table takes.
  DispParams p{&a, &named, 1, 1};
  EXPECT_EQ(d->Invoke(2, IID{}, 0, DISPATCH_PROPERTYGET, &p, &r, nullptr, nullptr), DISP_E_NONAMEDARGS);
}

TEST_F(DispatchTableTest, IndexedGetAndInOutArguments) {
  Variant r;
  EXPECT_EQ(invoke(d.get(), 7, DISPATCH_PROPERTYGET, {Variant::i4(255)}, &r), S_OK);
  EXPECT_TRUE(r == Variant::boolean(VariantBool(255)));

  Variant x = Variant::bstr(u"old"), y;
  // Pair writes through the references, so the caller's own variants change, and x even changes
  // type from text to integer. The return value comes separately in r.
  EXPECT_EQ(invoke(d.get(), 6, DISPATCH_METHOD, {Variant::byRef(&x), Variant::byRef(&y)}, &r), S_OK);
  EXPECT_TRUE(x == Variant::i4(10));
  EXPECT_TRUE(y == Variant::i4(20));
  EXPECT_TRUE(s->sawRezult);
  EXPECT_TRUE(r == Variant::bstr(u"record"));
  // Without a result pointer the member is told so.
  EXPECT_EQ(invoke(d.get(), 6, DISPATCH_METHOD, {Variant::byRef(&x), Variant::byRef(&y)}, nullptr), S_OK);
  EXPECT_FALSE(s->sawRezult);
}

TEST_F(DispatchTableTest, ErrorsReachTheCallerAsExceptionInformation) {
  ExcepInfo e;
  EXPECT_EQ(invoke(d.get(), 5, DISPATCH_METHOD, {}, nullptr, &e), DISP_E_EXCEPTION);
  EXPECT_EQ(e.bstrDescription, u"broken");
  EXPECT_EQ(e.bstrSource, u"Test.Sample");
  ComPtr<IErrorInfo> info;
  // The record has one owner at a time: once it is in the ExcepInfo the thread has none, and a
  // later failure cannot be mistaken for this one.
  EXPECT_EQ(GetErrorInfo(info), S_FALSE);  // taken into the ExcepInfo

  // Without ExcepInfo the thread keeps it; an escaping exception is caught.
  EXPECT_EQ(invoke(d.get(), 8, DISPATCH_METHOD, {}), DISP_E_EXCEPTION);
  // GetErrorInfo takes the record away from the thread, which is why the second call below gives
  // S_FALSE and clears info.
  ASSERT_EQ(GetErrorInfo(info), S_OK);
  Bstr desc, src;
  Guid g;
  info->GetDescription(&desc);
  info->GetSource(&src);
  info->GetGUID(&g);
  EXPECT_EQ(desc, u"Ошибка");
  // The thrown exception carries only text. Source and interface id come from what the table was
  // built with.
  EXPECT_EQ(src, u"Test.Sample");
  EXPECT_TRUE(g == IID_ISample);
  EXPECT_EQ(GetErrorInfo(info), S_FALSE);
  EXPECT_FALSE(info);
}

TEST_F(DispatchTableTest, DescriptionListsMembersWithParameterKinds) {
  const InterfaceDesc& desc = Sample::table().desc();
  EXPECT_EQ(desc.name, "ISample");
  const MemberDesc* pair = desc.find(6, MemberKind::Method);
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->params.size(), 3u);
  EXPECT_EQ(pair->params[0].name, "X");
  EXPECT_EQ(pair->params[0].type, VT_VARIANT | VT_BYREF);
  // A Variant taken by non-const reference is described as in and out, since the member may both
  // read and replace it.
  EXPECT_EQ(pair->params[0].flags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
  EXPECT_EQ(pair->params[2].flags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  // The return value is listed among the three parameters but is not an argument the caller
  // passes, so 3 - 1 = 2.
  EXPECT_EQ(pair->argCount(), 2u);
  const MemberDesc* count = desc.find(2, MemberKind::PropPut);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->params[0].type, VT_I4);
}
