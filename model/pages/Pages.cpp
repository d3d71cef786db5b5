/*
 * Owns the pages and passes one window geometry to them all. Adding, deleting and reading go
 * through SetCurrent, which paints the chosen page and then points the layers editor at it. A page
 * must therefore have its window before it is made current.
 */
#include "model/pages/Pages.h"

#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/pages/EditorHook.h"

TMapPages::TMapPages(TMapDocument* document) : document_(document) {}

// Deleting page 0 makes no page current, so emptying the list this way paints none of the
// remaining pages.
TMapPages::~TMapPages() {
  while (!pages_.empty()) Delete(0);
}

TMapPage* TMapPages::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return pages_[size_t(index)].get();
}

int TMapPages::IndexOf(const TMapPage* page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].get() == page) return int(i);
  return -1;
}

int TMapPages::Append(std::unique_ptr<TMapPage> page) {
  page->SetWindow(window_, top_, left_, width_, height_);
  pages_.push_back(std::move(page));
  SetCurrent(GetCount() - 1);
  return current_;
}

int TMapPages::Add() { return Append(std::make_unique<TMapPage>(document_)); }

int TMapPages::AddWithSphere(int32_t radius, int32_t unitFactor) {
  return Append(std::make_unique<TMapPage>(document_, radius, unitFactor));
}

void TMapPages::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  // Taken off the list before it is destroyed, so its destructor runs when the list no longer
  // holds it.
  std::unique_ptr<TMapPage> gone = std::move(pages_[size_t(index)]);
  pages_.erase(pages_.begin() + index);
  gone.reset();
  // The choice ignores which page was current: deleting page 2 of three makes page 1 current, even
  // if page 0 was.
  SetCurrent(index - 1);
}

void TMapPages::SetView(std::weak_ptr<TPageWindow> window, int32_t top, int32_t left, int32_t width,
                        int32_t height) {
  window_ = window;
  top_ = top;
  left_ = left;
  width_ = width;
  height_ = height;
  for (auto& page : pages_) page->SetWindow(window_, top, left, width, height);
}

void TMapPages::SetCurrent(int index) {
  if (index < -1 || index >= GetCount()) return;
  current_ = index;
  if (index == -1) {
    ShowInLayersEditor(nullptr);
    return;
  }
  TMapPage* page = pages_[size_t(index)].get();
  page->Draw();
  ShowInLayersEditor(page);
}

int64_t TMapPages::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::Pages);
    // No page count is written; the reader takes page sections until the end of this one.
    for (const auto& page : pages_) w.Child(page->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapPages::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    while (!pages_.empty()) Delete(0);
    ChunkReader r(file, offset);
    if (r.HeadOk() && r.Tag() == tags::Pages) {
      uint64_t at = r.BodyStart();
      auto isPage = [](uint32_t t) { return t == tags::PageV1 || t == tags::PageV2; };
      while (at < r.End() && r.TakesChild(at, isPage)) {
        // Add paints the page while it is still empty and makes it current, so after a read the
        // last page added is the current one.
        Add();
        if (!r.Advance(at, pages_.back()->ReadChunk(file, int64_t(at)))) break;
      }
    }
    return r.Finish();
  });
}
