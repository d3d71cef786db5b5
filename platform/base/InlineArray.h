#pragma once
// A growing array whose first N elements live in the array itself, for the
// small lists engine objects are made by the hundred thousand with (a line's
// points, an element's values): such a list costs no heap block of its own.
// Elements are moved by copying their bytes, so T must not point into itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

template <class T, uint32_t N>
class InlineArray {
 public:
  InlineArray() {}
  InlineArray(const InlineArray&) = delete;
  InlineArray& operator=(const InlineArray&) = delete;
  ~InlineArray() {
    std::destroy_n(data(), size_);
    if (OnHeap()) std::free(heap_);
  }

  uint32_t size() const { return size_; }
  uint32_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  T* data() { return OnHeap() ? heap_ : std::launder(reinterpret_cast<T*>(room_)); }
  const T* data() const { return OnHeap() ? heap_ : std::launder(reinterpret_cast<const T*>(room_)); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  std::span<const T> view() const { return {data(), size_}; }

  void clear() {
    std::destroy_n(data(), size_);
    size_ = 0;
  }
  void reserve(size_t n) {
    if (n > cap_) Grow(n);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == cap_) Grow(size_t(size_) + 1);
    T* at = new (data() + size_) T(std::forward<Args>(args)...);
    ++size_;
    return *at;
  }
  void push_back(const T& v) { emplace_back(v); }
  void insert(size_t at, T v) {
    if (size_ == cap_) Grow(size_t(size_) + 1);
    T* d = data();
    std::memmove(static_cast<void*>(d + at + 1), static_cast<const void*>(d + at), (size_ - at) * sizeof(T));
    new (d + at) T(std::move(v));
    ++size_;
  }
  void erase(size_t at) {
    T* d = data();
    d[at].~T();
    std::memmove(static_cast<void*>(d + at), static_cast<const void*>(d + at + 1), (size_ - at - 1) * sizeof(T));
    --size_;
  }

 private:
  static constexpr size_t kMax = UINT32_MAX / sizeof(T);
  bool OnHeap() const { return cap_ > N; }
  void Grow(size_t wanted) {
    if (wanted > kMax) throw std::length_error("array too long");
    size_t cap = std::max<size_t>(size_t(cap_) * 2, wanted);
    if (cap > kMax) cap = wanted;
    auto* fresh = static_cast<T*>(std::malloc(cap * sizeof(T)));
    if (!fresh) throw std::bad_alloc();
    std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data()), size_ * sizeof(T));
    if (OnHeap()) std::free(heap_);
    heap_ = fresh;
    cap_ = uint32_t(cap);
  }

  uint32_t size_ = 0;
  uint32_t cap_ = N;
  union {
    alignas(T) unsigned char room_[N * sizeof(T)];
    T* heap_;
  };
};
