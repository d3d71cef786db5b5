#pragma once
// The persisted settings of the map control: its published properties in a
// binary component format ("TPF0", class name, component
// name, typed properties, end of properties, end of children).
//
//   std::vector<uint8_t> bytes = WriteSettings(map);
//   ReadSettings(source, map);   // throws SettingsError on a damaged stream
//
// Only properties that differ from their defaults are written (Left, Top,
// Width and Height always); ProxyPassword never is, though a stream that
// holds one is still read. Reading assigns the properties in stream order
// through their setters, so FileName loads the map before the proxy values
// that follow it apply.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TTovVelmora;

namespace tvrx {

// Binary value types of the component format.
enum TValueType : uint8_t {
  vaNull = 0,  // end of a list
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
};

// A stream that does not read as the control's settings. The message is
// 8-bit engine text, like every text of the engine.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The component as bytes.
std::vector<uint8_t> WriteSettings(const TTovVelmora& control);

// Pulls up to n bytes into buf and returns the count; fewer means the end.
using ByteSource = std::function<size_t(void* buf, size_t n)>;

// Reads one component and applies its properties to the control. Reads no
// byte beyond the component. Throws SettingsError; what was applied before
// the damage stays applied.
void ReadSettings(const ByteSource& source, TTovVelmora& control);

}  // namespace tvrx
