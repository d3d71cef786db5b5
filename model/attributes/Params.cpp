#include "model/attributes/Params.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "platform/base/SlotPool.h"
#include "platform/text/Numbers.h"

namespace {

// Texts are kept as the zero-terminated strings the file stores.
std::string UpToZero(const std::string& s) {
  size_t z = s.find('\0');
  return z == std::string::npos ? s : s.substr(0, z);
}

}  // namespace

// ---- TParam ----

TParam::TParam(int32_t id, const std::string& name, int32_t type, const std::string& value)
    : Id(id), Type(type), name_(UpToZero(name)) {
  SetValue(value);
}

void TParam::SetValue(const std::string& text) {
  std::string t = UpToZero(text);
  if (t.empty())
    value_.reset();
  else
    value_ = std::move(t);
}

int64_t TParam::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::Param);
    w.I32(Id);
    w.I32(Type);
    w.U8(ReadOnly);
    w.U32(static_cast<uint32_t>(name_.size() + 1));
    w.Bytes(name_.c_str(), name_.size() + 1);
    if (value_) {
      w.U32(static_cast<uint32_t>(value_->size() + 1));
      w.Bytes(value_->c_str(), value_->size() + 1);
    } else {
      w.U32(0);
    }
    return w.Finish();
  });
}

int64_t TParam::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    ChunkReader r(file, offset, ChunkReader::InMemory{});
    if (r.HeadOk() && r.Tag() == tags::Param) {
      Id = r.I32();
      Type = r.I32();
      ReadOnly = r.U8();
      uint32_t nameCount = r.U32();
      std::string room;
      name_.assign(r.ZTextView(nameCount, room));
      uint32_t valueSize = r.U32();
      if (valueSize != 0) SetValue(r.ZText(valueSize));
    }
    return r.Finish();
  });
}

// ---- TParams ----

TParam* TParams::FindByIdSearch(int32_t id) const {
  for (const auto& p : items_)
    if (p->Id == id) return p.get();
  return nullptr;
}

// A place of the room not in use may not be touched under the address
// sanitizer, so a definition used after it is deleted is still reported.
TParams::TParams() { VT_SLOT_POISON(room_, sizeof room_); }

TParams::~TParams() {
  items_.clear();
  VT_SLOT_UNPOISON(room_, sizeof room_);
}

TParams::Item TParams::Make(int32_t id, const std::string& name, int32_t type, const std::string& value) {
  for (uint32_t k = 0; k < kRoom; ++k) {
    if (roomUsed_ & (1u << k)) continue;
    void* at = room_ + k * sizeof(TParam);
    VT_SLOT_UNPOISON(at, sizeof(TParam));
    try {
      TParam* p = ::new (at) TParam(id, name, type, value);
      roomUsed_ |= uint8_t(1u << k);
      return Item(p, Ending{this});
    } catch (...) {
      VT_SLOT_POISON(at, sizeof(TParam));
      throw;
    }
  }
  return Item(new TParam(id, name, type, value), Ending{});
}

void TParams::Ending::operator()(TParam* p) const {
  if (!room) {
    delete p;
    return;
  }
  p->~TParam();
  const size_t k = size_t(reinterpret_cast<unsigned char*>(p) - room->room_) / sizeof(TParam);
  room->roomUsed_ &= uint8_t(~(1u << k));
  VT_SLOT_POISON(p, sizeof(TParam));
}

int TParams::Add(int32_t id, const std::string& name, int32_t type, const std::string& value) {
  items_.emplace_back(Make(id, name, type, value));
  return GetCount() - 1;
}

int TParams::Insert(int index, int32_t id, const std::string& name, int32_t type, const std::string& value) {
  if (index < 0 || index > GetCount()) throw std::out_of_range("list index out of bounds");
  items_.insert(size_t(index), Make(id, name, type, value));
  return index;
}

void TParams::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  items_.erase(size_t(index));
}

int64_t TParams::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::Params);
    for (const auto& p : items_) w.Child(p->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TParams::ReadChunk(io::File& file, int64_t offset) {
  items_.clear();
  return GuardChunk([&] {
    ChunkReader r(file, offset);
    if (r.HeadOk() && r.Tag() == tags::Params) {
      uint64_t at = r.BodyStart();
      // Room for as many definitions as the body can hold (a definition's
      // section takes at least 25 bytes), within reason.
      items_.reserve(size_t(std::min<uint64_t>((r.End() - at) / 25, 64)));
      while (at < r.End() && r.TakesChild(at, [](uint32_t t) { return t == tags::Param; })) {
        TParam& p = *items_.emplace_back(Make(kPlaceholderParamId, "", 0, ""));
        if (!r.Advance(at, p.ReadChunk(file, static_cast<int64_t>(at)))) break;
      }
    }
    return r.Finish();
  });
}

// ---- TObjectParam ----

void TObjectParam::Block::SetAnyText(std::string_view s) {
  if (s.size() >= UINT32_MAX) throw std::length_error("value text too long");
  const uint32_t n = uint32_t(s.size());
  // The old heap text goes only after the new text is in place; a short text
  // overwrites the pointer to it.
  char* const old = OnHeap() ? heap : nullptr;
  if (n > kSmall) {
    char* to = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!to) throw std::bad_alloc();
    std::memcpy(to, s.data(), n);
    to[n] = 0;
    heap = to;
  } else {
    std::memmove(small, s.data(), n);
    small[n] = 0;
  }
  len = n;
  std::free(old);
}

void TObjectParam::Set(Block& b, const std::string& s) {
  switch (b.type) {
    case ptype::Integer:
    case ptype::Integer2: {
      int32_t v = 0;
      if (s.empty() || text::StrToInt(s, v)) b.raw = static_cast<uint32_t>(v);
      break;
    }
    case ptype::Float: {
      double d = 0.0;
      if (!s.empty() && !text::StrToFloat(s, d)) break;
      // A value a single cannot hold keeps the old value, like any text that
      // does not convert.
      if (!(std::fabs(d) <= double(FLT_MAX))) break;
      float f = static_cast<float>(d);
      std::memcpy(&b.raw, &f, 4);
      break;
    }
    case ptype::String:
      b.SetText(std::string_view(s).substr(0, s.find('\0')));
      break;
    default:
      break;
  }
}

std::string TObjectParam::Get(const Block& b) {
  switch (b.type) {
    case ptype::Integer:
    case ptype::Integer2:
      return text::IntToStr(static_cast<int32_t>(b.raw));
    case ptype::Float: {
      float f;
      std::memcpy(&f, &b.raw, 4);
      return text::FloatToStr(static_cast<double>(f));
    }
    case ptype::String:
      return std::string(b.Text());
    default:
      return std::string();
  }
}

int TObjectParam::Add(int32_t id, const std::string& text) {
  if (!schema_) return -1;
  const TParam* def = schema_->FindById(id);
  if (!def || !ptype::HasValues(def->Type)) return -1;
  // One block per id: a second block would never be read or written consistently.
  if (Find(id)) return -1;
  Set(blocks_.emplace_back(id, def->Type), text);
  return GetCount() - 1;
}

void TObjectParam::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  blocks_.erase(size_t(index));
}

std::string TObjectParam::GetValue(int32_t id) const {
  const Block* b = Find(id);
  return b ? Get(*b) : std::string();
}

void TObjectParam::SetValue(int32_t id, const std::string& text) {
  if (Block* b = Find(id)) Set(*b, text);
}

std::string TObjectParam::GetValueByName(const std::string& name) const {
  if (!schema_) return std::string();
  for (int i = 0; i < schema_->GetCount(); ++i) {
    const TParam* p = schema_->GetItem(i);
    if (p->GetName() == name) return GetValue(p->Id);
  }
  return std::string();
}

void TObjectParam::SetValueByName(const std::string& name, const std::string& text) {
  if (!schema_) return;
  for (int i = 0; i < schema_->GetCount(); ++i) {
    const TParam* p = schema_->GetItem(i);
    if (p->GetName() == name) {
      SetValue(p->Id, text);
      return;
    }
  }
}

std::string TObjectParam::GetName(int32_t id) const {
  if (!Find(id) || !schema_) return std::string();
  const TParam* p = schema_->FindById(id);
  return p ? p->GetName() : std::string();
}

int32_t TObjectParam::GetId(int index) const {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("list index out of bounds");
  return blocks_[static_cast<size_t>(index)].id;
}

void TObjectParam::FillMissing() {
  if (!schema_) return;
  // Room for a value of every attribute at once.
  if (blocks_.capacity() < size_t(schema_->GetCount())) blocks_.reserve(size_t(schema_->GetCount()));
  // Values usually follow the schema's order (a file's do): each is then the
  // next block, found without a search.
  uint32_t next = 0;
  for (const auto& item : schema_->items_) {
    const TParam& p = *item;
    if (!ptype::HasValues(p.Type)) continue;
    if (next < blocks_.size() && blocks_[next].id == p.Id) {
      ++next;
      continue;
    }
    if (Find(p.Id)) continue;
    // What Add(id, "") makes: an empty block typed by the id's first definition.
    const TParam* def = schema_->FindById(p.Id);
    if (ptype::HasValues(def->Type)) blocks_.emplace_back(p.Id, def->Type);
  }
}

int64_t TObjectParam::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::ObjectParam);
    for (const auto& b : blocks_) {
      const uint32_t size = b.Size();
      if (b.type == ptype::String) {
        w.Words(b.id, size);
        w.Bytes(b.ZText(), size);
      } else {
        w.Words(b.id, size, b.raw);
      }
    }
    return w.Finish();
  });
}

int64_t TObjectParam::ReadChunk(io::File& file, int64_t offset) {
  blocks_.clear();
  return GuardChunk([&] {
    // Room for a value of every attribute, as FillMissing makes after the read.
    if (schema_ && blocks_.capacity() < size_t(schema_->GetCount())) blocks_.reserve(size_t(schema_->GetCount()));
    ChunkReader r(file, offset, ChunkReader::InMemory{});
    if (r.HeadOk() && r.Tag() == tags::ObjectParam) {
      std::string room;  // a text that is not in memory
      while (r.Pos() < r.End()) {
        if (r.Remaining() < 8) {
          r.Corrupt("value block head cut short");
          break;
        }
        int32_t id = r.I32();
        uint32_t size = r.U32();
        if (size > r.Remaining()) {
          r.Corrupt("value block longer than its section");
          break;
        }
        uint64_t next = r.Pos() + size;
        const TParam* def = schema_ ? schema_->FindById(id) : nullptr;
        // A block without a definition (a deleted attribute) or a second block of
        // one id is passed over by its stored size; the values after it are kept.
        if (def && ptype::HasValues(def->Type) && !Find(id)) {
          // What Add makes of the stored text or word, without going through text.
          if (def->Type == ptype::String) {
            const std::string_view text = r.ZTextView(size, room);
            blocks_.emplace_back(id, def->Type).SetText(text);
          } else {
            uint8_t raw[4] = {0, 0, 0, 0};
            r.Bytes(raw, size < 4 ? size : 4);
            std::memcpy(&blocks_.emplace_back(id, def->Type).raw, raw, 4);
          }
        }
        r.Seek(next);
      }
    }
    return r.Finish();
  });
}
