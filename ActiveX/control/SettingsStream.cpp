#include "ActiveX/control/SettingsStream.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "control/TovVelmora.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/LittleEndian.h"
#include "platform/text/Cp1251.h"

namespace tvrx {
namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
constexpr const char* kAlignNames[] = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
// Filer flags in the high nibble of a component's first byte.
constexpr uint8_t kFlagsMark = 0xF0;
constexpr uint8_t ffChildPos = 0x02;
// Nested lists of properties we do not know are skipped, but only this deep.
constexpr int kMaxDepth = 16;

class Writer {
 public:
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void byte(uint8_t b) { out.push_back(b); }
  void shortString(const std::string& s) {
    size_t n = std::min<size_t>(s.size(), 255);
    byte(static_cast<uint8_t>(n));
    bytes(s.data(), n);
  }
  void le(uint32_t v, int size) {
    for (int i = 0; i < size; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Integers in the smallest of the three forms that holds them.
  void integer(int32_t v) {
    if (v >= -128 && v <= 127) {
      byte(vaInt8);
      le(static_cast<uint32_t>(v), 1);
    } else if (v >= -32768 && v <= 32767) {
      byte(vaInt16);
      le(static_cast<uint32_t>(v), 2);
    } else {
      byte(vaInt32);
      le(static_cast<uint32_t>(v), 4);
    }
  }
  void string(const std::string& s) {
    if (s.size() <= 255) {
      byte(vaString);
      shortString(s);
    } else {
      byte(vaLString);
      le(static_cast<uint32_t>(s.size()), 4);
      bytes(s.data(), s.size());
    }
  }
  void ident(const std::string& s) {
    byte(vaIdent);
    shortString(s);
  }
  std::vector<uint8_t> out;
};

// One value read from the stream, as far as the control's properties need.
struct Value {
  TValueType type = vaNull;
  int64_t number = 0;
  std::string text;  // strings as 8-bit text; identifiers
};

class Reader {
 public:
  explicit Reader(const ByteSource& s) : source_(s) {}

  void exact(void* p, size_t n) {
    if (n == 0) return;
    if (pull(p, n) != n) fail();
  }
  uint8_t byte() {
    uint8_t b = 0;
    exact(&b, 1);
    return b;
  }
  uint32_t le(int size) {
    uint8_t b[4] = {};
    exact(b, static_cast<size_t>(size));
    return static_cast<uint32_t>(LoadLE(b, static_cast<size_t>(size)));
  }
  std::string shortString() { return counted(byte()); }
  // Long counts come from the stream: the text grows only with bytes that
  // really arrive, so a damaged count cannot allocate without bound.
  std::string counted(uint64_t n) {
    std::string s;
    char chunk[4096];
    while (n > 0) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(n, sizeof chunk));
      exact(chunk, want);
      s.append(chunk, want);
      n -= want;
    }
    return s;
  }
  void skip(uint64_t n) { (void)counted(n); }

  Value value(int depth) {
    if (depth > kMaxDepth) fail();
    Value v;
    v.type = static_cast<TValueType>(byte());
    switch (v.type) {
      case vaInt8: v.number = static_cast<int8_t>(le(1)); break;
      case vaInt16: v.number = static_cast<int16_t>(le(2)); break;
      case vaInt32: v.number = static_cast<int32_t>(le(4)); break;
      case vaInt64: {
        uint64_t lo = le(4), hi = le(4);
        v.number = static_cast<int64_t>(lo | (hi << 32));
        break;
      }
      case vaString:
      case vaIdent: v.text = shortString(); break;
      case vaLString: v.text = counted(le(4)); break;
      case vaUTF8String: v.text = text::Utf8ToCp1251(counted(le(4))); break;
      case vaWString: {
        std::string raw = counted(uint64_t{le(4)} * 2);
        std::u16string w(raw.size() / 2, u'\0');
        for (size_t i = 0; i < w.size(); ++i)
          w[i] = static_cast<char16_t>(LoadLE16(raw.data() + 2 * i));
        v.text = text::Utf16ToCp1251(w);
        break;
      }
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull: break;
      case vaExtended: skip(10); break;
      case vaSingle: skip(4); break;
      case vaCurrency:
      case vaDate: skip(8); break;
      case vaBinary: skip(le(4)); break;
      case vaList:
        while (peekNotEnd()) value(depth + 1);
        break;
      case vaSet:
        while (!shortString().empty()) {
        }
        break;
      case vaCollection:
        // Items: an optional order value, then a property list each.
        while (peekNotEnd()) {
          if (pending_ != vaList) value(depth + 1);  // the order value
          if (byte() != vaList) fail();
          while (peekNotEnd()) {
            shortString();
            value(depth + 1);
          }
        }
        break;
      default: fail();
    }
    return v;
  }

  // Reads the next byte; false (consumed) at an end-of-list marker, true
  // otherwise with the byte kept for the next read.
  bool peekNotEnd() {
    uint8_t b = byte();
    if (b == vaNull) return false;
    pending_ = b;
    hasPending_ = true;
    return true;
  }

  // A component's header: filer flags (with a child position), class name,
  // component name.
  std::string header(std::string* className) {
    uint8_t b = byte();
    if ((b & 0xF0) == kFlagsMark) {
      if (b & ffChildPos) value(1);
      b = byte();
    }
    std::string cls = counted(b);
    if (className) *className = cls;
    return shortString();
  }

  // A child component, skipped whole.
  void skipComponent(int depth) {
    if (depth > kMaxDepth) fail();
    header(nullptr);
    while (peekNotEnd()) {
      shortString();
      value(depth + 1);
    }
    while (peekNotEnd()) skipComponent(depth + 1);
  }

  [[noreturn]] static void fail() { throw SettingsError("Invalid stream format"); }

 private:
  // The byte that peekNotEnd took is served before the source's next ones.
  size_t pull(void* p, size_t n) {
    if (n == 0) return 0;
    size_t got = 0;
    auto* out = static_cast<uint8_t*>(p);
    if (hasPending_) {
      out[0] = pending_;
      hasPending_ = false;
      ++got;
    }
    if (got < n) got += source_(out + got, n - got);
    return got;
  }

  const ByteSource& source_;
  uint8_t pending_ = 0;
  bool hasPending_ = false;
};

// Property names compare without regard to ASCII case: a stream may spell them in any case.
bool sameName(const std::string& a, const char* b) { return EqualsAsciiNoCase(a, b); }

[[noreturn]] void badValue(const std::string& name) {
  throw SettingsError("Invalid property value: " + name);
}

int32_t intOf(const Value& v, const std::string& name) {
  if (v.type != vaInt8 && v.type != vaInt16 && v.type != vaInt32) badValue(name);
  return static_cast<int32_t>(v.number);
}

const std::string& stringOf(const Value& v, const std::string& name) {
  if (v.type != vaString && v.type != vaLString && v.type != vaWString && v.type != vaUTF8String) badValue(name);
  return v.text;
}

// Character properties: a one-character string (or its code as a number).
uint8_t charOf(const Value& v, const std::string& name) {
  if ((v.type == vaString || v.type == vaLString) && v.text.size() == 1) return static_cast<uint8_t>(v.text[0]);
  if (v.type == vaInt8 || v.type == vaInt16 || v.type == vaInt32) return static_cast<uint8_t>(v.number & 0xFF);
  badValue(name);
}

void apply(TTovVelmora& c, const std::string& name, const Value& v) {
  if (sameName(name, "Left")) {
    c.move(intOf(v, name), c.y());
  } else if (sameName(name, "Top")) {
    c.move(c.x(), intOf(v, name));
  } else if (sameName(name, "Width")) {
    c.resize(intOf(v, name), c.height());
  } else if (sameName(name, "Height")) {
    c.resize(c.width(), intOf(v, name));
  } else if (sameName(name, "Align")) {
    if (v.type != vaIdent) badValue(name);
    auto it = std::find_if(std::begin(kAlignNames), std::end(kAlignNames), [&](const char* n) { return sameName(v.text, n); });
    if (it == std::end(kAlignNames)) badValue(name);
    c.set_Align(static_cast<TAlign>(it - std::begin(kAlignNames)));
  } else if (sameName(name, "FileName")) {
    c.set_FileName(stringOf(v, name));
  } else if (sameName(name, "Proxy")) {
    c.Proxy = stringOf(v, name);
  } else if (sameName(name, "ProxyUser")) {
    c.ProxyUser = stringOf(v, name);
  } else if (sameName(name, "ProxyPassword")) {
    c.ProxyPassword = stringOf(v, name);
  } else if (sameName(name, "ProxyPort")) {
    c.ProxyPort = intOf(v, name);
  } else if (sameName(name, "HTTPCaching")) {
    c.HTTPCaching = charOf(v, name);
  } else if (sameName(name, "CommStateSelector")) {
    c.CommStateSelector = charOf(v, name);
  }
  // Published properties that this control has no
  // use for (Tag, Cursor, Hint, HelpType, HelpKeyword, HelpContext) and
  // properties of later versions are passed over: their values are typed, so
  // skipping them keeps the rest of the stream readable.
}

}  // namespace

std::vector<uint8_t> WriteSettings(const TTovVelmora& c) {
  Writer w;
  w.bytes(kSignature, sizeof kSignature);
  w.shortString("TTovVelmora");
  w.shortString(text::Utf16ToCp1251(c.objectName().toStdU16String()));
  auto prop = [&](const char* name) { w.shortString(name); };
  prop("Left");
  w.integer(c.x());
  prop("Top");
  w.integer(c.y());
  prop("Width");
  w.integer(c.width());
  prop("Height");
  w.integer(c.height());
  if (c.get_Align() != alNone && c.get_Align() <= alCustom) {
    prop("Align");
    w.ident(kAlignNames[c.get_Align()]);
  }
  if (!c.get_FileName().empty()) {
    prop("FileName");
    w.string(c.get_FileName());
  }
  if (!c.Proxy.empty()) {
    prop("Proxy");
    w.string(c.Proxy);
  }
  if (!c.ProxyUser.empty()) {
    prop("ProxyUser");
    w.string(c.ProxyUser);
  }
  // ProxyPassword is a secret: it never reaches the container's stream.
  if (c.ProxyPort != 0) {
    prop("ProxyPort");
    w.integer(c.ProxyPort);
  }
  if (c.HTTPCaching != 0) {
    prop("HTTPCaching");
    w.string(std::string(1, static_cast<char>(c.HTTPCaching)));
  }
  if (c.CommStateSelector != 0) {
    prop("CommStateSelector");
    w.string(std::string(1, static_cast<char>(c.CommStateSelector)));
  }
  w.byte(vaNull);  // end of properties
  w.byte(vaNull);  // end of children: none are written
  return std::move(w.out);
}

void ReadSettings(const ByteSource& source, TTovVelmora& control) {
  Reader inner(source);
  char sig[4] = {};
  inner.exact(sig, 4);
  if (std::memcmp(sig, kSignature, 4) != 0) Reader::fail();
  std::string className;
  std::string name = inner.header(&className);
  control.setObjectName(QString::fromStdU16String(text::Cp1251ToUtf16(name)));
  while (inner.peekNotEnd()) {
    std::string prop = inner.shortString();
    Value v = inner.value(1);
    apply(control, prop, v);
  }
  while (inner.peekNotEnd()) inner.skipComponent(1);
}

}  // namespace tvrx
