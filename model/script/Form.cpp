/*
 * Saves and loads one form definition, and copies a live window's bounds back into it before
 * destroying the window. Writing produces the version-2 layout with the code scrambled. Reading
 * accepts both versions and undoes the transform for version 2 alone, so a version-1 form becomes
 * version 2 when it is next written. The fields carry no labels of their own, so both methods must
 * keep the same order.
 */
#include "model/script/Form.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/script/ScriptChunk.h"
#include "model/script/ScriptScramble.h"

void TMapForm::FreeWindow() {
  // With no window the stored bounds stay as they are, so the destructor can call this again after
  // an explicit call.
  if (!window) return;
  TFormBounds b = window->Bounds();
  Width = b.Width;
  Height = b.Height;
  Left = b.Left;
  Top = b.Top;
  window.reset();
}

void TMapForm::Scramble(uint8_t* bytes, size_t count, bool encode) { script::Scramble(bytes, count, encode); }

int64_t TMapForm::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&]() -> int64_t {
    ChunkWriter w(file, offset, tags::FormV2);
    w.I32(Type);
    w.I32(Left);
    w.I32(Top);
    w.I32(Width);
    w.I32(Height);
    script::WriteCountedText(w, Name);
    script::WriteCountedText(w, Caption);
    // Scrambled gets a copy, so Code stays readable in memory after a save.
    script::WriteCountedText(w, script::Scrambled(Code, true));
    return w.Finish();
  });
}

int64_t TMapForm::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&]() -> int64_t {
    ChunkReader r(file, offset);
    if (!r.HeadOk() || (r.Tag() != tags::FormV1 && r.Tag() != tags::FormV2)) return r.Finish();
    Type = r.I32();
    Left = r.I32();
    Top = r.I32();
    Width = r.I32();
    Height = r.I32();
    Name = script::ReadCountedText(r);
    Caption = script::ReadCountedText(r);
    std::string stored = script::ReadCountedText(r);
    Code = r.Tag() == tags::FormV2 ? script::Scrambled(std::move(stored), false) : std::move(stored);
    return r.Finish();
  });
}
