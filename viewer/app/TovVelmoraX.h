#pragma once
// The host side of the map control: creates the control library's map
// control by its class through COM, hands out its window, reads and writes its
// properties and calls its methods by DISPID, and turns the control's events
// into handlers with the type library's argument order.
#include <functional>
#include <string>

#include "platform/com/Dispatch.h"

class QWidget;

namespace velmora {

class TTovVelmoraX {
 public:
  // The control's event handlers; the objects live for the call only unless
  // the handler takes a reference.
  std::function<void(com::IDispatch* page)> OnMapMove;
  std::function<void(com::IDispatch* eventsInfo, int32_t x, int32_t y)> OnMouseDown;
  std::function<void(com::IDispatch* eventsInfo, com::IDispatch* mapObject)> OnMapObjectClick;
  std::function<void(com::IDispatch* eventsInfo, com::IDispatch* commObject)> OnCommObjectClick;

  TTovVelmoraX() = default;
  ~TTovVelmoraX();
  TTovVelmoraX(const TTovVelmoraX&) = delete;
  TTovVelmoraX& operator=(const TTovVelmoraX&) = delete;

  // CoCreateInstance of the control's class, then the events connection.
  // Fails with REGDB_E_CLASSNOTREG when the control library is not registered.
  com::HRESULT Create();
  // Ends the events connection and releases the control, which frees its
  // document, its window (when still its own) and its editor windows.
  void Release();
  bool Exists() const { return control_ != nullptr; }

  QWidget* Widget() const { return widget_; }
  com::IDispatch* Dispatch() const { return control_.get(); }

  com::HRESULT SetFileName(const std::string& utf8Path);  // DISPID 3
  std::string FileName() const;
  com::HRESULT Paint();                                   // DISPID 1
  com::ComPtr<com::IDispatch> Document() const;           // DISPID 7

 private:
  class Sink;
  com::ComPtr<com::IDispatch> control_;
  QWidget* widget_ = nullptr;
  com::ComPtr<com::IUnknown> sink_;
  Sink* sinkObject_ = nullptr;
  uint32_t cookie_ = 0;
};

// Late-bound helpers over the object model.
com::ComPtr<com::IDispatch> GetDispatch(com::IDispatch* d, std::u16string_view name);
bool GetInt(com::IDispatch* d, std::u16string_view name, int32_t& value);

}  // namespace velmora
