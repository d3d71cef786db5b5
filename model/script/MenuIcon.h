#pragma once
// The 16 x 16 picture of a menu item. The colour words are kept exactly as the
// file holds them (GDI colours, top byte included), in the file's order: column
// by column, x outer and y inner, so an icon read and written again is the same.
#include <array>
#include <cstddef>
#include <cstdint>

struct TMenuIcon {
  static constexpr int kSide = 16;
  static constexpr size_t kWords = 256;
  static constexpr size_t kBytes = kWords * 4;

  // Pixels outside the icon read as 0 and are not set.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t colour);

  std::array<uint32_t, kWords> colours{};
};
