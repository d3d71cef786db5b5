/*
 * Tests connection points from both ends: a Source whose container holds one point for the events
 * interface, and Sinks that are advised on it and log what they receive. Advise hands out a
 * cookie, fire calls the connected sinks in slot order, and Unadvise with the cookie frees the
 * slot. The fixture's log is shared by its sinks, so the order of its entries is the order of the
 * calls. The harder cases have a sink disconnect itself or another while an event is still being
 * delivered.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"

using namespace com;

namespace {

constexpr IID IID_IEvents = Guid::fromString("AAAAAAAA-0000-0000-0000-000000000001");

// An event source: an object whose container holds one limited point.
class Source final : public ComObject<Source, IDispatch> {
 public:
  explicit Source(IUnknown* outer, size_t limit) : ComObject(outer), events(cpc.add(IID_IEvents, limit)) {}
  void* queryExtra(const IID& iid) {
    return iid == IConnectionPointContainer::kIID ? static_cast<IConnectionPointContainer*>(&cpc) : nullptr;
  }
  HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr*, unsigned, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DispParams*, Variant*, ExcepInfo*, unsigned*) override {
    return E_NOTIMPL;
  }
  // Must stay declared before events: members are initialised in declaration order, and events is
  // bound to the point that cpc.add returns.
  ConnectionPointContainer cpc{this};
  ConnectionPoint& events;
};

// A sink of the events interface recording the events it gets; it may
// unadvise a connection (its own or another's) when called.
class Sink final : public ComObject<Sink, IDispatch> {
 public:
  // With events false the sink still answers IDispatch but refuses the events interface, which
  // makes it a candidate that Advise must turn down.
  Sink(IUnknown* outer, std::vector<int>* log, int tag, bool events = true)
      : ComObject(outer), log_(log), tag_(tag), events_(events) {}
  void* queryExtra(const IID& iid) { return events_ && iid == IID_IEvents ? static_cast<IDispatch*>(this) : nullptr; }
  HRESULT GetTypeInfoCount(unsigned* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(unsigned, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const Bstr*, unsigned, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, const IID&, LCID lcid, uint16_t, DispParams* p, Variant*, ExcepInfo* excep,
                 unsigned*) override {
    int32_t x = 0;
    if (p && p->cArgs == 1) p->rgvarg[0].toI4(x);
    // Packs sink, event and argument into one number: tag 9, id 3 and argument 7 give 9307. Unless
    // there is exactly one argument the last part stays 0, so tag 1 with id 1 gives 1100.
    log_->push_back(tag_ * 1000 + id * 100 + x);
    locale = lcid;
    hadException = excep != nullptr;
    // Comes after the call has been logged, so even a sink that disconnects itself leaves its
    // entry.
    if (point) point->Unadvise(cookie);
    return S_OK;
  }
  // Set by a test to make Invoke disconnect the given cookie. The pointer is not counted, so the
  // source has to outlive the calls.
  IConnectionPoint* point = nullptr;
  uint32_t cookie = 0;
  LCID locale = 0;
  bool hadException = false;

 private:
  std::vector<int>* log_;
  int tag_;
  bool events_;
};

// The makers return plain IDispatch pointers, and the tests cast them back to Source or Sink to
// reach the members. Sinks keep a bare pointer to log, so they must not be called after the
// fixture is gone.
struct Fixture : ::testing::Test {
  ComPtr<IDispatch> makeSource(size_t limit) {
    ComPtr<IDispatch> s;
    createObject<Source>(nullptr, IID_IDispatch, s.putVoid(), limit);
    return s;
  }
  ComPtr<IDispatch> makeSink(int tag, bool events = true) {
    ComPtr<IDispatch> s;
    createObject<Sink>(nullptr, IID_IDispatch, s.putVoid(), &log, tag, events);
    return s;
  }
  std::vector<int> log;
};

using ConnectionPointTest = Fixture;

}  // namespace

TEST_F(ConnectionPointTest, FindsThePointAndHoldsAtMostTheLimit) {
  ComPtr<IDispatch> src = makeSource(5);
  ComPtr<IConnectionPointContainer> cpc = src.as<IConnectionPointContainer>();
  ASSERT_TRUE(cpc);
  ComPtr<IConnectionPoint> cp;
  EXPECT_EQ(cpc->FindConnectionPoint(IID_IDispatch, cp.put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(cpc->FindConnectionPoint(IID_IEvents, cp.put()), S_OK);
  IID iid;
  cp->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == IID_IEvents);

  std::vector<ComPtr<IDispatch>> sinks;
  std::vector<uint32_t> cookies;
  for (int i = 0; i < 5; ++i) {
    sinks.push_back(makeSink(i));
    uint32_t c = 0;
    ASSERT_EQ(cp->Advise(sinks.back().get(), &c), S_OK);
    cookies.push_back(c);
  }
  ComPtr<IDispatch> extra = makeSink(9);
  // Starts at a value other than zero to show that a refused Advise resets the cookie.
  uint32_t c = 123;
  EXPECT_EQ(cp->Advise(extra.get(), &c), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(c, 0u);
  // Frees a slot in the middle, so that the firing order below reveals where the next sink is put.
  EXPECT_EQ(cp->Unadvise(cookies[2]), S_OK);
  EXPECT_EQ(cp->Unadvise(cookies[2]), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(cp->Advise(extra.get(), &c), S_OK);
  EXPECT_NE(c, cookies[2]);  // cookies are not reused

  // The new sink took the freed third slot, and events go slot by slot, with
  // the system default locale and an exception record.
  static_cast<Source*>(src.get())->events.fire(3, {Variant::i4(7)});
  // The tags read 0, 1, 9, 3, 4: sink 9 is called where sink 2 was, not last. Sink 0 logs 307,
  // from 0 * 1000 + 3 * 100 + 7.
  EXPECT_EQ(log, (std::vector<int>{307, 1307, 9307, 3307, 4307}));
  auto* e = static_cast<Sink*>(extra.get());
  EXPECT_EQ(e->locale, 0x0800u);
  EXPECT_TRUE(e->hadException);
}

TEST_F(ConnectionPointTest, ASinkUnadvisedByAnotherDuringAnEventIsNotCalled) {
  ComPtr<IDispatch> src = makeSource(5);
  auto* source = static_cast<Source*>(src.get());
  ComPtr<IDispatch> a = makeSink(1), b = makeSink(2), c = makeSink(3);
  uint32_t ca = 0, cb = 0, cc = 0;
  ASSERT_EQ(source->events.Advise(a.get(), &ca), S_OK);
  ASSERT_EQ(source->events.Advise(b.get(), &cb), S_OK);
  ASSERT_EQ(source->events.Advise(c.get(), &cc), S_OK);
  auto* sa = static_cast<Sink*>(a.get());
  sa->point = &source->events;
  sa->cookie = cb;  // the first sink disconnects the second
  source->events.fire(1, {});
  // The second sink was still connected when the event began, yet 2100 is absent, so the point has
  // to notice removals while it is firing. The third sink must still get its turn.
  EXPECT_EQ(log, (std::vector<int>{1100, 3100}));
  EXPECT_EQ(source->events.sinkCount(), 2u);
}

TEST_F(ConnectionPointTest, SinkThatUnadvisesWhileCalledIsSafe) {
  // A limit of 0 does not mean that no sink fits: both sinks below are accepted.
  ComPtr<IDispatch> src = makeSource(0);
  auto* source = static_cast<Source*>(src.get());
  ComPtr<IDispatch> a = makeSink(1), b = makeSink(2);
  auto* sa = static_cast<Sink*>(a.get());
  // The cookie is written straight into the sink, which will later use it to disconnect itself.
  ASSERT_EQ(source->events.Advise(a.get(), &sa->cookie), S_OK);
  uint32_t cb = 0;
  ASSERT_EQ(source->events.Advise(b.get(), &cb), S_OK);
  sa->point = &source->events;
  // The sink's Unadvise then drops the point's reference while its Invoke is still running, so
  // fire must hold one of its own for the length of the call. The raw pointer sa is not to be used
  // once fire returns.
  a.reset();  // only the point holds the first sink now
  source->events.fire(1, {});
  EXPECT_EQ(log, (std::vector<int>{1100, 2100}));
  EXPECT_EQ(source->events.sinkCount(), 1u);
}

TEST_F(ConnectionPointTest, RefusesSinksWithoutTheInterfaceAndNullArguments) {
  ComPtr<IDispatch> src = makeSource(0);
  auto* source = static_cast<Source*>(src.get());
  uint32_t c = 0;
  EXPECT_EQ(source->events.Advise(nullptr, &c), E_POINTER);
  EXPECT_EQ(source->events.Advise(src.get(), nullptr), E_POINTER);
  // A connection point is not a sink: it answers neither interface.
  ComPtr<IConnectionPoint> cp(&source->events);
  EXPECT_EQ(source->events.Advise(cp.get(), &c), CONNECT_E_CANNOTCONNECT);
  // Nor is a dispatch object that refuses the events interface.
  ComPtr<IDispatch> plain = makeSink(5, false);
  EXPECT_EQ(source->events.Advise(plain.get(), &c), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(c, 0u);
  // Firing with an empty log afterwards confirms that none of the refused sinks was connected all
  // the same.
  source->events.fire(1, {});
  EXPECT_TRUE(log.empty());
  // The point counts references on its object.
  ComPtr<IConnectionPointContainer> back;
  // The point must lead back to the very container that the source holds as a member, not to a
  // copy.
  ASSERT_EQ(cp->GetConnectionPointContainer(back.put()), S_OK);
  EXPECT_EQ(static_cast<IConnectionPointContainer*>(&source->cpc), back.get());
}
