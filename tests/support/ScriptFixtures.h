#pragma once
// Builders for script-part tests: hand-made sections in the stored layout, a
// sample script part with every kind of content, and a text dump for equality.
#include <cstdint>
#include <string>
#include <vector>

#include "model/script/ScriptData.h"
#include "tests/support/Bytes.h"

namespace scriptfx {

// u32 byte count, then the bytes.
Bytes& Counted(Bytes& b, const std::string& s);

Bytes FunctionSection(uint32_t tag, const std::string& name, const std::string& params, const std::string& stored);
Bytes FormSection(uint32_t tag, int32_t type, int32_t left, int32_t top, int32_t width, int32_t height,
                  const std::string& name, const std::string& caption, const std::string& stored);

struct ItemFields {
  std::string caption;
  std::vector<Bytes> children;
  const TMenuIcon* icon = nullptr;
  int32_t reserved = 0;
  std::string shortCut, function, name;
};
Bytes ItemSection(const ItemFields& item);
Bytes ItemSection(const std::string& caption, const std::vector<Bytes>& children = {});
// `depth` items, each the only child of the one before it.
Bytes ItemChain(int depth);

// A list section: tag, the fixed fields, a count (which may lie), the children.
Bytes ListSection(uint32_t tag, const Bytes& fixed, uint32_t count, const std::vector<Bytes>& children);
Bytes MenuSection(const std::string& name, const std::vector<Bytes>& items);
Bytes MenusSection(const std::vector<Bytes>& menus);
Bytes FunctionsSection(int32_t language, const std::vector<Bytes>& functions);
Bytes FormsSection(const std::vector<Bytes>& forms);

// A script part with nested menu items (with and without icons), functions and
// forms of every type; texts hold bytes above 0x7F.
void FillSample(TMapScriptData& sd, int32_t language = 1);

// The section as written at `offset` (bytes before it are zero).
std::vector<uint8_t> Written(const TMapScriptData& sd, int64_t offset = 0);

// Every stored field, one line per element, for equality checks.
std::string Dump(const TMapScriptData& sd);

// Sizes of what a reader built, to bound the work a damaged file can cause.
struct Census {
  uint64_t elements = 0;
  uint64_t textBytes = 0;
  int maxDepth = 0;
};
Census Count(const TMapScriptData& sd);

}  // namespace scriptfx
