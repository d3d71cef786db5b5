#pragma once
// The transform of function bodies and form code in version-2 sections: each
// byte is stored plus its position modulo 256 and restored minus it. It keeps
// the length and takes no key; "abc" is stored as 0x61 0x63 0x65.
#include <cstddef>
#include <cstdint>
#include <string>

namespace script {

void Scramble(uint8_t* bytes, size_t count, bool encode);
std::string Scrambled(std::string text, bool encode);

}  // namespace script
