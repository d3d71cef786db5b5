#pragma once
// A form definition of the script part: what a script can show as a window.
// The live window exists only while the viewer shows the form; its bounds are
// copied back into the definition when it is freed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/script/FormWindow.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace form_type {
constexpr int32_t Label = 0;  // and every value not listed here
constexpr int32_t Html = 1;
constexpr int32_t Designed = 2;
}  // namespace form_type

// The viewer's dispatcher of form events: the control that raised the event
// (null for an HTML form), the definition's name and the event text. The model
// only keeps it.
using TFormEvent = std::function<void(void* sender, const std::string& formName, const std::string& text)>;

class TMapForm {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Form;

  TMapForm(std::string name, int32_t type) : Name(std::move(name)), Type(type) {}
  TMapForm(const TMapForm&) = delete;
  TMapForm& operator=(const TMapForm&) = delete;
  ~TMapForm() { FreeWindow(); }

  // When a live window exists: takes its bounds, then destroys it.
  void FreeWindow();

  // The stored-text transform of version-2 code.
  static void Scramble(uint8_t* bytes, size_t count, bool encode);

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  std::string Name;
  std::string Caption;
  std::string Code;  // label text, HTML, or a form description, by Type
  int32_t Width = 100;
  int32_t Height = 100;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Type;
  std::unique_ptr<TFormWindow> window;  // not stored
  TFormEvent OnFormEvent;               // not stored; empty until the viewer sets it

 private:
  live::LiveHandle live_{kLiveKind, this};
};
