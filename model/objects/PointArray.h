#pragma once
// The points of a polyline. Most lines and blocks have a handful of points:
// up to kInline live in the object itself, so such a line costs no heap block
// of its own; longer ones move to the heap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>

struct TMapPoint {
  int32_t x;
  int32_t y;
};

class TPointArray {
 public:
  static constexpr uint32_t kInline = 5;

  TPointArray() = default;
  TPointArray(const TPointArray&) = delete;
  TPointArray& operator=(const TPointArray&) = delete;
  ~TPointArray() {
    if (OnHeap()) std::free(heap_);
  }

  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TMapPoint* data() { return OnHeap() ? heap_ : inline_; }
  const TMapPoint* data() const { return OnHeap() ? heap_ : inline_; }
  TMapPoint* begin() { return data(); }
  TMapPoint* end() { return data() + size_; }
  const TMapPoint* begin() const { return data(); }
  const TMapPoint* end() const { return data() + size_; }
  TMapPoint& operator[](size_t i) { return data()[i]; }
  const TMapPoint& operator[](size_t i) const { return data()[i]; }
  std::span<const TMapPoint> view() const { return {data(), size_}; }

  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > cap_) Grow(n);
  }
  void push_back(TMapPoint p) {
    if (size_ == cap_) Grow(size_t(size_) + 1);
    data()[size_++] = p;
  }
  void insert(size_t at, TMapPoint p) {
    if (size_ == cap_) Grow(size_t(size_) + 1);
    TMapPoint* d = data();
    std::memmove(d + at + 1, d + at, (size_ - at) * sizeof(TMapPoint));
    d[at] = p;
    ++size_;
  }

 private:
  bool OnHeap() const { return cap_ > kInline; }
  void Grow(size_t wanted) {
    if (wanted > UINT32_MAX / sizeof(TMapPoint)) throw std::length_error("too many points");
    size_t cap = size_t(cap_) * 2;
    if (cap < wanted) cap = wanted;
    if (cap > UINT32_MAX / sizeof(TMapPoint)) cap = wanted;
    auto* fresh = static_cast<TMapPoint*>(std::malloc(cap * sizeof(TMapPoint)));
    if (!fresh) throw std::bad_alloc();
    std::memcpy(fresh, data(), size_ * sizeof(TMapPoint));
    if (OnHeap()) std::free(heap_);
    heap_ = fresh;
    cap_ = uint32_t(cap);
  }

  uint32_t size_ = 0;
  uint32_t cap_ = kInline;
  union {
    TMapPoint inline_[kInline];
    TMapPoint* heap_;
  };
};
