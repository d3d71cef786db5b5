#pragma once
// A list of marks sharing one mark schema: the document's mark library, and the
// own marks of a kind-3 map object.
#include <memory>

#include "model/marks/Mark.h"
#include "platform/base/InlineArray.h"

class TMapMarks {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Marks;

  TMapMarks();
  // With an empty schema, for a read that makes it (CreateDefaultParams after).
  struct Bare {};
  explicit TMapMarks(Bare) {}

  TMapMark* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(marks_.size()); }
  int Add();
  // Index 0..count (count appends); any other index gives -1 and changes nothing.
  int Insert(int index);
  void Delete(int index);
  void Clear() { marks_.clear(); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  // Adds "MarkKey", "MarkName" and "Caption" where the schema lacks them.
  void CreateDefaultParams();

  TParams& Schema() { return schema_; }
  const TParams& Schema() const { return schema_; }
  uint32_t Handle() const { return live_.handle(); }

 private:
  // Own marks of a map object are one mark: that one needs no list block.
  InlineArray<std::unique_ptr<TMapMark>, 1> marks_;
  TParams schema_;
  live::LiveHandle live_{kLiveKind, this};
};
