#pragma once
// Section tags: class number in the high 16 bits, version in the low 16 bits
// (for map objects the low 16 bits hold the object kind plus one).
#include <cstdint>

namespace tags {
constexpr uint32_t Param = 0x00010001;
constexpr uint32_t Params = 0x00020001;
constexpr uint32_t ObjectParam = 0x00030001;
constexpr uint32_t MapObjectClass = 0x0004;
constexpr uint32_t MapObjects = 0x00050001;
constexpr uint32_t PageV1 = 0x00060001;
constexpr uint32_t PageV2 = 0x00060002;
constexpr uint32_t Pages = 0x00070001;
constexpr uint32_t CommV1 = 0x00080001;
constexpr uint32_t CommV2 = 0x00080002;
constexpr uint32_t Comms = 0x00090001;
constexpr uint32_t CommLevels = 0x00100001;
constexpr uint32_t CommNode = 0x00110001;
constexpr uint32_t Mark = 0x00120001;
constexpr uint32_t MarksV1 = 0x00130001;
constexpr uint32_t MarksV2 = 0x00130002;
constexpr uint32_t CommStatus = 0x00140001;
constexpr uint32_t FunctionV1 = 0x80010001;
constexpr uint32_t FunctionV2 = 0x80010002;
constexpr uint32_t Functions = 0x80020001;
constexpr uint32_t MenuItem = 0x80030001;
constexpr uint32_t Menu = 0x80040001;
constexpr uint32_t Menus = 0x80050001;
constexpr uint32_t ScriptDataV1 = 0x80060001;
constexpr uint32_t ScriptDataV2 = 0x80060002;
constexpr uint32_t FormV1 = 0x80070001;
constexpr uint32_t FormV2 = 0x80070002;
constexpr uint32_t Forms = 0x80080001;

constexpr uint32_t ClassOf(uint32_t tag) { return tag >> 16; }
constexpr uint32_t VersionOf(uint32_t tag) { return tag & 0xFFFF; }
}  // namespace tags
