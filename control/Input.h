#pragma once
// Mouse buttons and shift states as the map events carry them, and their
// translation from Qt's input.
#include <QMouseEvent>
#include <cstdint>
#include <optional>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Bit set: Shift 0, Alt 1, Ctrl 2, left button 3, right button 4, middle button 5.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;

inline TShiftState ShiftFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Buttons beyond the three have no map event.
inline std::optional<TMouseButton> ButtonFromQt(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return std::nullopt;
  }
}
