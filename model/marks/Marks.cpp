/*
 * Manages an ordered list of marks that share one attribute schema, and stores and loads both. A
 * section is written as the schema followed by the marks, and reading keeps to that order because
 * the marks' values depend on the schema. Reading replaces the marks already in the list.
 */
#include "model/marks/Marks.h"

#include "model/attributes/DefaultParams.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "platform/text/Numbers.h"

TMapMarks::TMapMarks() { CreateDefaultParams(); }

TMapMark* TMapMarks::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return marks_[static_cast<size_t>(index)].get();
}

int TMapMarks::Add() {
  // The mark is given the address of the list's own schema. It lives behind its own pointer, so it
  // stays in place when the list grows.
  marks_.emplace_back(std::make_unique<TMapMark>(&schema_));
  return GetCount() - 1;
}

int TMapMarks::Insert(int index) {
  if (index < 0 || index > GetCount()) return -1;
  marks_.insert(size_t(index), std::make_unique<TMapMark>(&schema_));
  return index;
}

void TMapMarks::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  marks_.erase(size_t(index));
}

void TMapMarks::CreateDefaultParams() { AddDefaultParams(schema_, ParamOwner::Mark); }

int64_t TMapMarks::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::MarksV2);
    w.Child(schema_.WriteChunk(file, w.ChildOffset()));
    for (const auto& m : marks_) w.Child(m->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapMarks::ReadChunk(io::File& file, int64_t offset) {
  marks_.clear();
  return GuardChunk([&] {
    ChunkReader r(file, offset);
    if (r.HeadOk() && (r.Tag() == tags::MarksV1 || r.Tag() == tags::MarksV2)) {
      uint64_t at = r.BodyStart();
      bool runOk = true;
      // A MarksV1 section has no schema of its own; its marks start right at the body.
      if (r.Tag() == tags::MarksV2) runOk = r.Advance(at, schema_.ReadChunk(file, static_cast<int64_t>(at)));
      // Must come before the marks are made, since each new mark fills its values from the schema.
      CreateDefaultParams();
      while (runOk && at < r.End() && r.TakesChild(at, [](uint32_t t) { return t == tags::Mark; })) {
        int i = Add();
        if (!r.Advance(at, marks_[static_cast<size_t>(i)]->ReadChunk(file, static_cast<int64_t>(at)))) break;
      }
      for (int i = 0; i < GetCount(); ++i) {
        TObjectParam& v = marks_[static_cast<size_t>(i)]->Values();
        // The name comes from the position counted from 0, so an unnamed third mark becomes
        // "Mark_2".
        if (v.GetValue(1).empty()) v.SetValue(1, "Mark_" + text::IntToStr(i));
      }
    }
    return r.Finish();
  });
}
