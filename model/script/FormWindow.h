#pragma once
// The live window of a form definition, as the model sees it: something it owns
// and can ask for its bounds. The viewer's run-time form implements it; the
// model never creates one.
#include <cstdint>

struct TFormBounds {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};

class TFormWindow {
 public:
  virtual ~TFormWindow() = default;
  // The window's current position and size in pixels.
  virtual TFormBounds Bounds() const = 0;
};
