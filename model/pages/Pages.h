#pragma once
// The pages of a document, the current page and the window geometry every page
// shares. A page paints whenever it becomes current.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/pages/Page.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapDocument;

class TMapPages {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Pages;

  explicit TMapPages(TMapDocument* document);
  ~TMapPages();
  TMapPages(const TMapPages&) = delete;
  TMapPages& operator=(const TMapPages&) = delete;

  TMapPage* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(pages_.size()); }
  // -1 when no page is current.
  int GetCurrent() const { return current_; }
  TMapPage* GetCurrentPage() const { return GetItem(current_); }
  int IndexOf(const TMapPage* page) const;

  // Append a page with the shared window geometry and make it current; both
  // return the current index.
  int Add();
  int AddWithSphere(int32_t radius, int32_t unitFactor);
  // Makes the page before the deleted one current (none after deleting page 0).
  void Delete(int index);
  void SetView(std::weak_ptr<TPageWindow> window, int32_t top, int32_t left, int32_t width, int32_t height);
  // -1..count-1, else ignored; draws the new current page.
  void SetCurrent(int index);

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  TMapDocument* Document() const { return document_; }
  uint32_t Handle() const { return live_.handle(); }

 private:
  int Append(std::unique_ptr<TMapPage> page);

  std::vector<std::unique_ptr<TMapPage>> pages_;
  std::weak_ptr<TPageWindow> window_;
  int32_t width_ = 0, height_ = 0, top_ = 0, left_ = 0;
  int current_ = -1;
  TMapDocument* document_;
  live::LiveHandle live_{kLiveKind, this};
};
