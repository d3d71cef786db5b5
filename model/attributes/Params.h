#pragma once
// The attribute system: typed definitions (TParam) in a schema (TParams), and the
// values of one element (TObjectParam) keyed by id. Values are read and written
// as text; the type only decides how the text is stored.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/InlineArray.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace ptype {
constexpr int32_t Integer = 1;
constexpr int32_t Float = 2;
constexpr int32_t String = 3;
constexpr int32_t Integer2 = 4;  // behaves exactly like Integer
constexpr bool HasValues(int32_t t) { return t >= 1 && t <= 4; }
}  // namespace ptype

// Id of a placeholder definition made while a schema is read.
constexpr int32_t kPlaceholderParamId = 0xFFFFFF;

class TParam {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Param;

  TParam(int32_t id, const std::string& name, int32_t type, const std::string& value);

  const std::string& GetName() const { return name_; }
  // The free value text kept with the definition; empty when there is none.
  std::string GetValue() const { return value_ ? *value_ : std::string(); }
  bool HasValueText() const { return value_.has_value(); }
  // The empty text removes the value text.
  void SetValue(const std::string& text);

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  int32_t Id;
  int32_t Type;
  uint8_t ReadOnly = 0;  // stored and handed out; the model never checks it

 private:
  std::string name_;
  std::optional<std::string> value_;
  live::LiveHandle live_{kLiveKind, this};
};

class TParams {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Params;

  TParams();
  ~TParams();
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  TParam* GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  // Ids usually equal indexes, so the definition at index `id` is tried first.
  TParam* FindById(int32_t id) const {
    if (id >= 0 && id < GetCount() && items_[static_cast<size_t>(id)]->Id == id)
      return items_[static_cast<size_t>(id)].get();
    return FindByIdSearch(id);
  }
  int GetCount() const { return static_cast<int>(items_.size()); }

  int Add(int32_t id, const std::string& name, int32_t type, const std::string& value);
  // Index 0..count; any other index throws std::out_of_range and inserts nothing.
  int Insert(int index, int32_t id, const std::string& name, int32_t type, const std::string& value);
  // Values of that id stay in the elements; their readers pass them over.
  void Delete(int index);
  void Clear() { items_.clear(); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

 private:
  friend class TObjectParam;
  TParam* FindByIdSearch(int32_t id) const;

  // The first definitions live in the schema itself, so the small schema of a
  // map object's own marks costs no heap block; the others get a block each.
  struct Ending {
    TParams* room = nullptr;  // the schema whose room holds it; null: a heap block
    void operator()(TParam* p) const;
  };
  using Item = std::unique_ptr<TParam, Ending>;
  Item Make(int32_t id, const std::string& name, int32_t type, const std::string& value);

  static constexpr uint32_t kRoom = 3;
  alignas(TParam) unsigned char room_[kRoom * sizeof(TParam)];
  uint8_t roomUsed_ = 0;  // bit k: place k of the room holds a definition
  InlineArray<Item, kRoom + 1> items_;
  live::LiveHandle live_{kLiveKind, this};
};

class TObjectParam {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::ObjectParam;

  explicit TObjectParam(TParams* schema) : schema_(schema) {}
  TObjectParam(const TObjectParam&) = delete;
  TObjectParam& operator=(const TObjectParam&) = delete;

  // A new value block for an id that has none yet; -1 when the schema lacks the
  // id, its type holds no values, or the element already has a value for it.
  int Add(int32_t id, const std::string& text);
  void Delete(int index);
  void Clear() { blocks_.clear(); }

  std::string GetValue(int32_t id) const;
  void SetValue(int32_t id, const std::string& text);
  std::string GetValueByName(const std::string& name) const;
  void SetValueByName(const std::string& name, const std::string& text);
  // Name of the id's definition; empty when the element has no value for it.
  std::string GetName(int32_t id) const;
  // Throws std::out_of_range outside 0..count-1.
  int32_t GetId(int index) const;
  int GetCount() const { return static_cast<int>(blocks_.size()); }
  bool HasValue(int32_t id) const { return Find(id) != nullptr; }

  // Adds an empty value for every definition (in schema order) without one.
  void FillMissing();

  TParams* Schema() const { return schema_; }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.get(kLiveKind, const_cast<TObjectParam*>(this)); }

 private:
  // One value: the word of types 1, 2 and 4, or the text of type 3 (without
  // its terminating zero), a short one in the block itself.
  struct Block {
    Block(int32_t id, int32_t type) : id(id), type(type) {}
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
      if (OnHeap()) std::free(heap);
    }
    std::string_view Text() const { return {OnHeap() ? heap : small, len}; }
    // The text followed by its zero.
    const char* ZText() const { return OnHeap() ? heap : small; }
    void SetText(std::string_view s) {
      // A short text over a short one stays in the block.
      if (s.size() <= kSmall && !OnHeap()) {
        std::memmove(small, s.data(), s.size());
        small[s.size()] = 0;
        len = uint32_t(s.size());
        return;
      }
      SetAnyText(s);
    }
    uint32_t Size() const { return type == ptype::String ? len + 1 : 4u; }

    int32_t id;
    int32_t type;
    uint32_t raw = 0;
    uint32_t len = 0;

   private:
    void SetAnyText(std::string_view s);

    static constexpr uint32_t kSmall = 15;
    bool OnHeap() const { return len > kSmall; }
    union {
      char small[kSmall + 1] = {};
      char* heap;
    };
  };

  Block* Find(int32_t id) {
    for (auto& b : blocks_)
      if (b.id == id) return &b;
    return nullptr;
  }
  const Block* Find(int32_t id) const {
    for (const auto& b : blocks_)
      if (b.id == id) return &b;
    return nullptr;
  }
  static void Set(Block& b, const std::string& text);
  static std::string Get(const Block& b);

  // Most elements hold a few values: their blocks live in the element itself,
  // which saves an allocation and a free per element. More blocks go to the heap.
  InlineArray<Block, 3> blocks_;
  TParams* schema_;
  live::HandleSlot live_;
};
