/*
 * Checks how ComObject handles aggregation, where an inner object shares the identity and lifetime
 * of an outer one. Outer creates an Inner with itself as the controlling unknown and answers
 * requests for IInner through it, so references taken on that interface keep Outer alive. The
 * tests follow one such pair from creation to destruction, then try the requests that must be
 * refused.
 */
#include <gtest/gtest.h>

#include "platform/com/ComObject.h"

using namespace com;

namespace {

constexpr IID IID_IInner = Guid::fromString("BBBBBBBB-0000-0000-0000-000000000001");
struct IInner : IUnknown {
  static constexpr IID kIID = IID_IInner;
  virtual int value() = 0;
};

// Raised by the constructor and lowered by the destructor of Inner, so a return to 0 shows that no
// reference leaked.
int innerAlive = 0;

class Inner final : public ComObject<Inner, IInner> {
 public:
  explicit Inner(IUnknown* outer) : ComObject(outer) { ++innerAlive; }
  ~Inner() override { --innerAlive; }
  int value() override { return 42; }
};

// An outer object that aggregates Inner and hands out its interface.
class Outer final : public ComObject<Outer, IUnknown> {
 public:
  explicit Outer(IUnknown* outer) : ComObject(outer) {
    // Asks for IUnknown because an aggregated object is refused under any other interface. The
    // pointer received is the inner object's own unknown, which does not delegate; a delegating
    // one would send the query in queryExtra straight back here.
    createObject<Inner>(static_cast<IUnknown*>(this), IID_IUnknown, inner.putVoid());
  }
  void* queryExtra(const IID& iid) {
    if (!(iid == IID_IInner)) return nullptr;
    void* p = nullptr;
    inner->QueryInterface(iid, &p);  // counted on us; give that count back
    Release();
    return p;
  }
  ComPtr<IUnknown> inner;
};

}  // namespace

TEST(ComObject, AggregatedObjectDelegatesToItsOuterObject) {
  ComPtr<IUnknown> outer;
  ASSERT_EQ(createObject<Outer>(nullptr, IID_IUnknown, outer.putVoid()), S_OK);
  EXPECT_EQ(innerAlive, 1);
  ComPtr<IInner> in;
  ASSERT_EQ(outer->QueryInterface(IID_IInner, in.putVoid()), S_OK);
  EXPECT_EQ(in->value(), 42);
  // Identity: IUnknown through the inner interface is the outer object.
  ComPtr<IUnknown> id;
  ASSERT_EQ(in->QueryInterface(IID_IUnknown, id.putVoid()), S_OK);
  EXPECT_EQ(id.get(), outer.get());
  outer.reset();
  id.reset();
  EXPECT_EQ(innerAlive, 1);  // the interface keeps the whole object alive
  in.reset();
  EXPECT_EQ(innerAlive, 0);
}

TEST(ComObject, AggregationOnlyForIUnknownAndUnknownInterfacesRefused) {
  ComPtr<IUnknown> outer;
  ASSERT_EQ(createObject<Outer>(nullptr, IID_IUnknown, outer.putVoid()), S_OK);
  // A non-null start value shows that a refused call clears the caller's pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(createObject<Inner>(outer.get(), IID_IInner, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(outer->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(outer->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}
