// The control's persisted settings: the exact bytes of a save, what is left
// out, loading in stream order, and streams that are damaged or hostile.
#include <gtest/gtest.h>

#include "ActiveX/control/SettingsStream.h"
#include "ActiveX/control/TovVelmoraXStream.h"
#include "model/file/Document.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "platform/com/ErrorInfo.h"
#include "tests/activex/TovVelmoraXTestKit.h"
#include "tests/support/Bytes.h"

namespace {

using namespace axtest;
using tvrx::TovVelmoraXMemoryStream;

// Saves through the persistence interface and returns the raw bytes. The cast holds because make
// hands out a memory stream. A failed save is reported but does not stop the caller, which then
// gets whatever was written.
std::vector<uint8_t> save(const ComPtr<tvrx::ITovVelmoraX>& x) {
  ComPtr<tvrx::IByteStream> s = TovVelmoraXMemoryStream::make();
  EXPECT_EQ(x.as<tvrx::IPersistStreamInit>()->Save(s.get(), true), com::S_OK);
  return static_cast<TovVelmoraXMemoryStream*>(s.get())->bytes();
}

// Loads from a private copy of the bytes. The stream position is reported even when the load
// fails, so consumed tells how far reading got.
HRESULT load(const ComPtr<tvrx::ITovVelmoraX>& x, std::vector<uint8_t> bytes, size_t* consumed = nullptr) {
  ComPtr<tvrx::IByteStream> s = TovVelmoraXMemoryStream::make(std::move(bytes));
  HRESULT r = x.as<tvrx::IPersistStreamInit>()->Load(s.get());
  if (consumed) *consumed = static_cast<TovVelmoraXMemoryStream*>(s.get())->position();
  return r;
}

// A property entry: its name, then the value bytes.
Bytes prop(const std::string& name) { return Bytes().u8(uint8_t(name.size())).raw(name); }
// The length takes one byte, so the text can be at most 255 bytes long. Both strings and
// identifiers share this layout and differ only in the type byte.
Bytes shortStr(uint8_t type, const std::string& s) { return Bytes().u8(type).u8(uint8_t(s.size())).raw(s); }
// Signature, class name, component name.
Bytes header(const std::string& name = "") {
  // 11 is the length of the class name that follows; the two must change together.
  return Bytes().raw("TPF0").u8(11).raw("TTovVelmora").u8(uint8_t(name.size())).raw(name);
}

TEST(ControlSettings, TheViewersSettingsSaveAsExactBytes) {
  ComPtr<tvrx::ITovVelmoraX> x = makeControl();
  ASSERT_TRUE(x);
  TTovVelmora* v = viewOf(x);
  v->setGeometry(0, 58, 457, 289);
  Bytes expected = header();
  // Integers take the smallest type that holds them: 0 and 58 fit one byte, while 457 needs two,
  // written low byte first as 0xC9 0x01 (457 = 256 + 201).
  expected.raw(prop("Left")).u8(tvrx::vaInt8).u8(0);
  expected.raw(prop("Top")).u8(tvrx::vaInt8).u8(58);
  expected.raw(prop("Width")).u8(tvrx::vaInt16).u8(457 & 0xFF).u8(457 >> 8);
  expected.raw(prop("Height")).u8(tvrx::vaInt16).u8(289 & 0xFF).u8(289 >> 8);
  expected.raw(prop("HTTPCaching")).raw(shortStr(tvrx::vaString, "\x01"));
  // The first zero ends the property list, the second the empty list of child components.
  expected.u8(0).u8(0);
  EXPECT_EQ(save(x), expected.b);
  uint64_t size = 0;
  EXPECT_EQ(x.as<tvrx::IPersistStreamInit>()->GetSizeMax(&size), com::S_OK);
  // The size announced is the exact length of the save, not just an upper bound.
  EXPECT_EQ(size, expected.size());
}

TEST(ControlSettings, ARoundTripKeepsEverythingButThePassword) {
  ComPtr<tvrx::ITovVelmoraX> a = makeControl();
  TTovVelmora* v = viewOf(a);
  // -200 lies below the one-byte range and 70000 above the two-byte range, so the round trip also
  // covers the wider integer forms and the sign.
  v->setGeometry(-200, 70000, 640, 480);
  v->set_Align(alClient);
  v->Proxy = "proxy.local";
  v->ProxyUser = "Иван";
  v->ProxyPassword = "secret-word";
  v->ProxyPort = 8080;
  v->CommStateSelector = 255;
  std::vector<uint8_t> bytes = save(a);
  std::string text(bytes.begin(), bytes.end());
  // The whole stream is searched, so the password would be found under any property name.
  EXPECT_EQ(text.find("secret-word"), std::string::npos);
  EXPECT_EQ(text.find("ProxyPassword"), std::string::npos);

  ComPtr<tvrx::ITovVelmoraX> b = makeControl();
  TTovVelmora* w = viewOf(b);
  ASSERT_EQ(load(b, bytes), com::S_OK);
  EXPECT_EQ(w->x(), -200);
  EXPECT_EQ(w->y(), 70000);
  EXPECT_EQ(w->width(), 640);
  EXPECT_EQ(w->height(), 480);
  EXPECT_EQ(w->get_Align(), alClient);
  EXPECT_EQ(w->Proxy, "proxy.local");
  EXPECT_EQ(w->ProxyUser, "Иван");
  EXPECT_EQ(w->ProxyPassword, "");
  EXPECT_EQ(w->ProxyPort, 8080);
  EXPECT_EQ(w->CommStateSelector, 255);
  // Saving the loaded control again gives identical bytes, so neither the order nor the choice of
  // omitted values drifts between saves.
  EXPECT_EQ(save(b), bytes);
}

TEST(ControlSettings, AStoredPasswordIsStillReadAndCachingOffComesBackOn) {
  ComPtr<tvrx::ITovVelmoraX> a = makeControl();
  viewOf(a)->HTTPCaching = 0;
  std::vector<uint8_t> bytes = save(a);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("HTTPCaching"), std::string::npos);  // 0 is its declared default

  Bytes s = header("Map1");
  s.raw(prop("ProxyPassword")).raw(shortStr(tvrx::vaString, "pw"));
  s.raw(prop("Tag")).u8(tvrx::vaInt32).u32(77);                       // not used by the control, ignored
  // The zero after the identifier closes the list. A reader that did not pass over the nested
  // value in full would take its remains for the next property name.
  s.raw(prop("Later")).u8(tvrx::vaList).raw(shortStr(tvrx::vaIdent, "x")).u8(0);  // unknown, passed over
  // 0x50 then 0, low byte first, is 80.
  s.raw(prop("ProxyPort")).u8(tvrx::vaInt16).u8(0x50).u8(0);
  s.u8(0).u8(0);
  // Eight bytes beyond the component's end, the amount subtracted from the size below.
  s.raw("trailing");
  ComPtr<tvrx::ITovVelmoraX> b = makeControl();
  size_t consumed = 0;
  ASSERT_EQ(load(b, s.b, &consumed), com::S_OK);
  EXPECT_EQ(consumed, s.size() - 8);  // nothing past the component is read
  EXPECT_EQ(viewOf(b)->ProxyPassword, "pw");
  EXPECT_EQ(viewOf(b)->ProxyPort, 80);
  EXPECT_EQ(viewOf(b)->objectName(), "Map1");
  EXPECT_EQ(viewOf(b)->HTTPCaching, 1);
}

TEST(ControlSettings, FileNameLoadsBeforeTheValuesThatFollowIt) {
  Bytes s = header();
  s.raw(prop("FileName")).raw(shortStr(tvrx::vaString, samplePath()));
  s.raw(prop("Proxy")).raw(shortStr(tvrx::vaString, "later"));
  // The type byte promises a string, but the stream ends before its length byte.
  s.raw(prop("Width")).u8(tvrx::vaString);  // damaged from here on
  ComPtr<tvrx::ITovVelmoraX> x = makeControl();
  EXPECT_EQ(load(x, s.b), com::DISP_E_EXCEPTION);
  // What came before the damage stays applied.
  EXPECT_EQ(viewOf(x)->get_FileName(), samplePath());
  // Layers on the current page show that the map itself was read, not merely its name stored.
  EXPECT_GT(viewOf(x)->Document().Pages().GetCurrentPage()->GetLayerCount(), 0);
  EXPECT_EQ(viewOf(x)->Proxy, "later");
}

TEST(ControlSettings, DamagedStreamsBecomeErrorsOfTheControl) {
  ComPtr<tvrx::ITovVelmoraX> src = makeControl();
  viewOf(src)->Proxy = "p";
  std::vector<uint8_t> good = save(src);
  // Every truncation fails cleanly.
  for (size_t n = 0; n < good.size(); ++n) {
    // A new control each time, because a failed load keeps the properties read before the break.
    // The loop covers the empty stream and stops one byte short of the full one.
    ComPtr<tvrx::ITovVelmoraX> x = makeControl();
    EXPECT_EQ(load(x, std::vector<uint8_t>(good.begin(), good.begin() + n)), com::DISP_E_EXCEPTION) << n;
  }
  // Each stream is broken in one way. The long string, for instance, announces 0xFFFFFFFF bytes
  // and brings three, so a length must be checked against what is left before memory is set aside
  // for it.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"signature", Bytes().raw("TPF1").u8(0).u8(0).u8(0).u8(0)},
      {"huge long string", header().raw(prop("Proxy")).u8(tvrx::vaLString).u32(0xFFFFFFFF).raw("abc")},
      {"huge binary", header().raw(prop("X")).u8(tvrx::vaBinary).u32(0x7FFFFFFF)},
      {"unknown value type", header().raw(prop("X")).u8(0x7F).u8(0).u8(0)},
      {"wrong type", header().raw(prop("Left")).raw(shortStr(tvrx::vaString, "1")).u8(0).u8(0)},
      {"unknown alignment", header().raw(prop("Align")).raw(shortStr(tvrx::vaIdent, "alSideways")).u8(0).u8(0)},
  };
  // Lists nested 100000 deep and never closed. Reading one call deeper per list without a limit
  // could exhaust the stack, so the load has to give up with an ordinary error.
  Bytes deep = header().raw(prop("X"));
  for (int i = 0; i < 100000; ++i) deep.u8(tvrx::vaList);
  for (const Case& c : cases) {
    ComPtr<tvrx::ITovVelmoraX> x = makeControl();
    com::ComPtr<com::IErrorInfo> info;
    com::GetErrorInfo(info);  // clear
    EXPECT_EQ(load(x, c.bytes.b), com::DISP_E_EXCEPTION) << c.what;
    ASSERT_EQ(com::GetErrorInfo(info), com::S_OK) << c.what;
    com::Bstr source;
    // Starts as a real identifier so that a null one afterwards proves GetGUID wrote it.
    com::Guid guid = tvrx::guids::IID_ITovVelmoraX;
    info->GetSource(&source);
    info->GetGUID(&guid);
    EXPECT_EQ(source, u"TVRX.TovVelmoraX");
    EXPECT_TRUE(guid.isNull());
  }
  ComPtr<tvrx::ITovVelmoraX> x = makeControl();
  EXPECT_EQ(load(x, deep.b), com::DISP_E_EXCEPTION);
}

}  // namespace
