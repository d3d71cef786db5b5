#pragma once
// The map control as a COM object: one map view offered through the dual
// interface ITovVelmoraX, its map events turned into ITovVelmoraXEvents (at
// most 5 sinks), property changes announced to IPropertyNotifySink sinks (any
// number), and its published properties saved to and loaded from a
// container's stream.
//
// A host of ours embeds it by asking ITovVelmoraXWidget for the window and
// gives the library its own message and dialog services through
// ITovVelmoraXServices.
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "ActiveX/Guids.h"
#include "ActiveX/TovVelmoraXInterfaces.h"
#include "ActiveX/Wrapper.h"
#include "control/TovVelmora.h"
#include "platform/com/ConnectionPoint.h"

class TMapComm;
class TMapObject;
class TMapPage;

namespace tvrx {

struct ITovVelmoraX : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITovVelmoraX;
  virtual com::HRESULT Paint() = 0;
  virtual com::HRESULT Navigate() = 0;
  virtual com::HRESULT get_FileName(std::string* Value) = 0;
  virtual com::HRESULT put_FileName(std::string Value) = 0;
  virtual com::HRESULT get_DoubleBuffered(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_DoubleBuffered(com::VariantBool Value) = 0;
  virtual com::HRESULT get_AlignDisabled(com::VariantBool* Value) = 0;
  virtual com::HRESULT get_VisibleDockClientCount(int32_t* Value) = 0;
  virtual com::HRESULT DrawTextBiDiModeFlagsReadingOnly(int32_t* Value) = 0;
  virtual com::HRESULT get_Enabled(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_Enabled(com::VariantBool Value) = 0;
  virtual com::HRESULT InitiateAction() = 0;
  virtual com::HRESULT IsRightToLeft(com::VariantBool* Value) = 0;
  virtual com::HRESULT UseRightToLeftReading(com::VariantBool* Value) = 0;
  virtual com::HRESULT UseRightToLeftScrollBar(com::VariantBool* Value) = 0;
  virtual com::HRESULT get_Visible(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_Visible(com::VariantBool Value) = 0;
  virtual com::HRESULT SetSubComponent(com::VariantBool IsSubComponent) = 0;
  virtual com::HRESULT get_Document(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT LoadMapMarks(std::string FileName) = 0;
  virtual com::HRESULT LoadCommMarks(std::string FileName) = 0;
  virtual com::HRESULT get_LayersEdit(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_LayersEdit(com::VariantBool Value) = 0;
  virtual com::HRESULT get_FindDialogVisible(com::VariantBool* Value) = 0;
  virtual com::HRESULT ShowFindDialog() = 0;
  virtual com::HRESULT MoveMapTo(float Latitude, float Longitude) = 0;
  virtual com::HRESULT get_CommStateSelector(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_CommStateSelector(com::VariantBool Value) = 0;
};

// DISPIDs of the control's events.
namespace events {
constexpr com::DISPID OnMapMove = 1;
constexpr com::DISPID OnMouseMove = 2;
constexpr com::DISPID OnMouseDown = 3;
constexpr com::DISPID OnMapObjectClick = 4;
constexpr com::DISPID OnCommObjectClick = 5;
}  // namespace events

constexpr size_t kMaxEventSinks = 5;

struct TovVelmoraXBridge;

class TTovVelmoraXImpl final : public Wrapper<TTovVelmoraXImpl, ITovVelmoraX>,
                               public IPersistStreamInit,
                               public IProvideClassInfo2,
                               public ISupportErrorInfo,
                               public ISpecifyPropertyPages,
                               public ITovVelmoraXWidget,
                               public ITovVelmoraXServices {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TovVelmoraX;

  explicit TTovVelmoraXImpl(com::IUnknown* outer = nullptr);
  ~TTovVelmoraXImpl() override;

  static const com::DispatchTable<TTovVelmoraXImpl>& table();
  // The interface as the type library declares it (with its hidden members).
  static const com::InterfaceDesc& describeInterface();
  // The object-map creator: refuses without a widget application, where no
  // window can be made.
  static com::HRESULT create(com::IUnknown* outer, const com::IID& iid, void** out);

  // One IUnknown for every base.
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override { return Wrapper::QueryInterface(iid, out); }
  com::ULONG AddRef() override { return Wrapper::AddRef(); }
  com::ULONG Release() override { return Wrapper::Release(); }
  void* queryExtra(const com::IID& iid);

  // ITovVelmoraX
  com::HRESULT Paint() override;
  com::HRESULT Navigate() override;
  com::HRESULT get_FileName(std::string* v) override;
  com::HRESULT put_FileName(std::string v) override;
  com::HRESULT get_DoubleBuffered(com::VariantBool* v) override;
  com::HRESULT put_DoubleBuffered(com::VariantBool v) override;
  com::HRESULT get_AlignDisabled(com::VariantBool* v) override;
  com::HRESULT get_VisibleDockClientCount(int32_t* v) override;
  com::HRESULT DrawTextBiDiModeFlagsReadingOnly(int32_t* v) override;
  com::HRESULT get_Enabled(com::VariantBool* v) override;
  com::HRESULT put_Enabled(com::VariantBool v) override;
  com::HRESULT InitiateAction() override;
  com::HRESULT IsRightToLeft(com::VariantBool* v) override;
  com::HRESULT UseRightToLeftReading(com::VariantBool* v) override;
  com::HRESULT UseRightToLeftScrollBar(com::VariantBool* v) override;
  com::HRESULT get_Visible(com::VariantBool* v) override;
  com::HRESULT put_Visible(com::VariantBool v) override;
  com::HRESULT SetSubComponent(com::VariantBool v) override;
  com::HRESULT get_Document(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT LoadMapMarks(std::string FileName) override;
  com::HRESULT LoadCommMarks(std::string FileName) override;
  com::HRESULT get_LayersEdit(com::VariantBool* v) override;
  com::HRESULT put_LayersEdit(com::VariantBool v) override;
  com::HRESULT get_FindDialogVisible(com::VariantBool* v) override;
  com::HRESULT ShowFindDialog() override;
  com::HRESULT MoveMapTo(float Latitude, float Longitude) override;
  com::HRESULT get_CommStateSelector(com::VariantBool* v) override;
  com::HRESULT put_CommStateSelector(com::VariantBool v) override;

  // IPersistStreamInit
  com::HRESULT GetClassID(com::CLSID* clsid) override;
  com::HRESULT IsDirty() override;
  com::HRESULT Load(IByteStream* stream) override;
  com::HRESULT Save(IByteStream* stream, bool clearDirty) override;
  com::HRESULT GetSizeMax(uint64_t* size) override;
  com::HRESULT InitNew() override;

  // IProvideClassInfo2
  com::HRESULT GetClassInfo(com::ITypeInfo** out) override;
  com::HRESULT GetGUID(uint32_t kind, com::Guid* guid) override;

  // ISupportErrorInfo
  com::HRESULT InterfaceSupportsErrorInfo(const com::IID& iid) override;

  // ISpecifyPropertyPages: none.
  com::HRESULT GetPages(std::vector<com::CLSID>* pages) override;

  // ITovVelmoraXWidget
  QWidget* Widget() override;

  // ITovVelmoraXServices
  std::unique_ptr<ui::MessageService> SetMessageService(std::unique_ptr<ui::MessageService> service) override;
  std::unique_ptr<ui::DialogService> SetDialogService(std::unique_ptr<ui::DialogService> service) override;

  // The map view itself (null once a host has destroyed the window).
  TTovVelmora* control() const { return control_.data(); }

  // The view's event handlers (hooked once, right after the view is made).
  void MapMoveEvent(TMapPage* page);
  void MapMouseMoveEvent(TShiftState shift, int x, int y);
  void MapMouseDownEvent(TMouseButton button, TShiftState shift, int x, int y);
  void MapObjectClickEvent(TMouseButton button, TShiftState shift, TMapObject* object);
  void CommObjectClickEvent(TMouseButton button, TShiftState shift, TMapComm* line);

 private:
  void InitializeControl();
  // A put that asks the property-notify sinks first and tells them after.
  template <class F>
  com::HRESULT askedPut(com::DISPID id, F&& change);
  void fireEvent(com::DISPID id, std::initializer_list<com::Variant> args);
  com::HRESULT failure(const std::exception& e, const com::IID& iid);

  QPointer<TTovVelmora> control_;
  std::shared_ptr<TovVelmoraXBridge> bridge_;
  com::ConnectionPointContainer points_;
  com::ConnectionPoint* events_ = nullptr;
  com::ConnectionPoint* notify_ = nullptr;
  uint8_t doubleBuffered_ = 0;
  uint8_t visible_ = 1;
  uint8_t subComponent_ = 0;
};

}  // namespace tvrx
