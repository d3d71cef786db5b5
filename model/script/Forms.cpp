/*
 * Keeps the form definitions as an ordered list and stores them as one section: a count, then a
 * child section per form. Each form is its own heap object, so a pointer from GetItem survives
 * later additions and ends when that form is deleted or the list is read anew.
 */
#include "model/script/Forms.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"

int32_t TMapForms::Add(const std::string& name, int32_t type) {
  if (IndexOf(name) >= 0) return -1;
  forms.push_back(std::make_unique<TMapForm>(name, type));
  return GetCount() - 1;
}

void TMapForms::Delete(int32_t index) {
  // Later forms move down by one: after Delete(1), the form that was at 2 is found at 1.
  if (index >= 0 && index < GetCount()) forms.erase(forms.begin() + index);
}

TMapForm* TMapForms::GetItem(int32_t index) const {
  return index >= 0 && index < GetCount() ? forms[static_cast<size_t>(index)].get() : nullptr;
}

int32_t TMapForms::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < forms.size(); ++i)
    if (forms[i]->Name == name) return static_cast<int32_t>(i);
  return -1;
}

int64_t TMapForms::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::Forms);
    script::WriteCount(w, forms.size());
    for (const auto& f : forms) w.Child(f->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapForms::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    forms.clear();
    ChunkReader r(file, offset);
    if (!r.HeadOk() || r.Tag() != tags::Forms) return r.Finish();
    uint32_t n = r.U32();
    auto isForm = [](uint32_t t) { return t == tags::FormV1 || t == tags::FormV2; };
    script::ReadRun(r, n, isForm, [&](int64_t at) {
      // Name and type are placeholders for the form's own ReadChunk to overwrite. The form joins
      // the list before it is read, so one that fails stays as the last entry.
      forms.push_back(std::make_unique<TMapForm>(std::string(), form_type::Label));
      return forms.back()->ReadChunk(file, at);
    });
    return r.Finish();
  });
}
