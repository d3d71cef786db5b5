#pragma once
// The container-side interfaces the map control answers besides its own dual
// interface: persistence over a byte stream, property-change notification,
// class information, error-information support, an empty property-page list,
// and the widget a host embeds. Only what a host of ours calls is declared.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

class QWidget;

namespace ui {
class DialogService;
class MessageService;
}  // namespace ui

namespace tvrx {

// A sequential byte stream, as containers hand one to Load and Save.
struct IByteStream : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0000000C-0000-0000-C000-000000000046");
  // Reads up to n bytes; *done gets the count (fewer at the end). S_OK, or
  // S_FALSE when fewer than n came.
  virtual com::HRESULT Read(void* buffer, uint32_t n, uint32_t* done) = 0;
  virtual com::HRESULT Write(const void* buffer, uint32_t n, uint32_t* done) = 0;
};

struct IPersistStreamInit : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("7FD52380-4E07-101B-AE2D-08002B2BD0E8");
  virtual com::HRESULT GetClassID(com::CLSID* clsid) = 0;
  virtual com::HRESULT IsDirty() = 0;
  virtual com::HRESULT Load(IByteStream* stream) = 0;
  virtual com::HRESULT Save(IByteStream* stream, bool clearDirty) = 0;
  virtual com::HRESULT GetSizeMax(uint64_t* size) = 0;
  virtual com::HRESULT InitNew() = 0;
};

struct IPropertyNotifySink : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("9BFBBC02-EFF1-101A-84ED-00AA00341D07");
  virtual com::HRESULT OnChanged(com::DISPID id) = 0;
  // S_FALSE refuses the change.
  virtual com::HRESULT OnRequestEdit(com::DISPID id) = 0;
};

struct IProvideClassInfo : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("B196B283-BAB4-101A-B69C-00AA00341D07");
  // The type information of the class's default interface.
  virtual com::HRESULT GetClassInfo(com::ITypeInfo** out) = 0;
};

constexpr uint32_t GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IProvideClassInfo2 : IProvideClassInfo {
  static constexpr com::IID kIID = com::Guid::fromString("A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
  virtual com::HRESULT GetGUID(uint32_t kind, com::Guid* guid) = 0;
};

struct ISupportErrorInfo : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("DF0B3D60-548F-101B-8E65-08002B2BD119");
  virtual com::HRESULT InterfaceSupportsErrorInfo(const com::IID& iid) = 0;
};

struct ISpecifyPropertyPages : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("B196B28B-BAB4-101A-B69C-00AA00341D07");
  virtual com::HRESULT GetPages(std::vector<com::CLSID>* pages) = 0;
};

// What a host of ours embeds: the control's window. The control keeps
// owning it; a host may reparent it into its own layout while the control
// lives.
struct ITovVelmoraXWidget : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0B6E3C51-7A2D-4F86-9C1E-5D2F8A4B3E70");
  virtual QWidget* Widget() = 0;
};

// The user-message and dialog services of the library the control comes
// from. Loaded as a module, the library keeps services of its own (the Qt ones
// once a widget application runs); a host replaces them here with its own
// and gets back the ones replaced. Null restores the library's defaults.
struct ITovVelmoraXServices : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0B6E3C52-7A2D-4F86-9C1E-5D2F8A4B3E70");
  virtual std::unique_ptr<ui::MessageService> SetMessageService(std::unique_ptr<ui::MessageService> service) = 0;
  virtual std::unique_ptr<ui::DialogService> SetDialogService(std::unique_ptr<ui::DialogService> service) = 0;
};

}  // namespace tvrx
