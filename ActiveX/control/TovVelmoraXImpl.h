/*
 * Wraps one Qt map widget as a COM object and declares the dual interface clients drive it
 * through. Calls arrive through many interface bases, share one reference count and act on the
 * view held in control_; user actions travel the other way, from the view's handlers to the
 * connected sinks through fireEvent. Stream and storage persistence are two doors to the same
 * settings, while the embedding calls share the extent, the client site and the sink lists. The
 * widget can die before the COM object, so code that reaches the view tests control() first, as
 * the mark loaders do with E_UNEXPECTED.
 */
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

#include "ActiveX/control/TovVelmoraXEmbedding.h"
#include "ActiveX/control/TovVelmoraXInterfaces.h"
#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Wrapper.h"
#include "control/TovVelmora.h"
#include "platform/com/ConnectionPoint.h"

class TMapComm;
class TMapObject;
class TMapPage;

namespace tvrx {

// Declaration order fixes the vtable slots that already built clients call through. Inserting,
// removing or reordering a method shifts the slots after it, so callers and implementation have to
// be rebuilt together.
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
  // Write-only here: the interface has no matching getter, so a client cannot read the setting
  // back.
  virtual com::HRESULT SetSubComponent(com::VariantBool IsSubComponent) = 0;
  virtual com::HRESULT get_Document(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT LoadMapMarks(std::string FileName) = 0;
  virtual com::HRESULT LoadCommMarks(std::string FileName) = 0;
  virtual com::HRESULT get_LayersEdit(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_LayersEdit(com::VariantBool Value) = 0;
  // Read-only: a client opens the dialog with ShowFindDialog, and this interface has no call that
  // closes it.
  virtual com::HRESULT get_FindDialogVisible(com::VariantBool* Value) = 0;
  virtual com::HRESULT ShowFindDialog() = 0;
  // Single precision limits the target: between 32 and 64 neighbouring float values lie about
  // 0.0000038 apart, so a finer coordinate is rounded before the view receives it.
  virtual com::HRESULT MoveMapTo(float Latitude, float Longitude) = 0;
  virtual com::HRESULT get_CommStateSelector(com::VariantBool* Value) = 0;
  virtual com::HRESULT put_CommStateSelector(com::VariantBool Value) = 0;
};

// DISPIDs of the control's events.
namespace events {
// Sinks tell events apart by these numbers alone, so renumbering one makes an existing client run
// the wrong handler or none.
constexpr com::DISPID OnMapMove = 1;
constexpr com::DISPID OnMouseMove = 2;
constexpr com::DISPID OnMouseDown = 3;
constexpr com::DISPID OnMapObjectClick = 4;
constexpr com::DISPID OnCommObjectClick = 5;
}  // namespace events

// Counts connected sinks, not event kinds: adding a sixth DISPID above does not call for a change
// here.
constexpr size_t kMaxEventSinks = 5;

// Stays incomplete in this header: a shared_ptr takes its deleter when it is given the object, so
// only the code that creates the bridge needs the full type.
struct TovVelmoraXBridge;

// The interface bases inherit com::IUnknown non-virtually, so the object holds several IUnknown
// subobjects and a plain cast to com::IUnknown is ambiguous. Name the base to go through, or ask
// QueryInterface.
class TTovVelmoraXImpl final : public Wrapper<TTovVelmoraXImpl, ITovVelmoraX>,
                               public IViewObjectEx,
                               public IOleInPlaceObject,
                               public IOleInPlaceActiveObject,
                               public IOleControl,
                               public IOleObject,
                               public IQuickActivate,
                               public IPersistStorage,
                               public IPersistStreamInit,
                               public IProvideClassInfo2,
                               public ISupportErrorInfo,
                               public ISpecifyPropertyPages,
                               public IDataObject,
                               public ISimpleFrameSite,
                               public ITovVelmoraXWidget,
                               public ITovVelmoraXServices {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TovVelmoraX;

  // A null outer makes a standalone object; a non-null one makes this the inner part of a COM
  // aggregate, whose identity belongs to the outer object.
  explicit TTovVelmoraXImpl(com::IUnknown* outer = nullptr);
  // Destroying control_ does not delete the window, because a QPointer only observes. Freeing the
  // widget takes explicit code, and that code must allow for a host having destroyed it already.
  ~TTovVelmoraXImpl() override;

  static const com::DispatchTable<TTovVelmoraXImpl>& table();
  // The interface as the type library declares it (with its hidden members).
  static const com::InterfaceDesc& describeInterface();
  // The object-map creator: refuses without a widget application, where no
  // window can be made.
  static com::HRESULT create(com::IUnknown* outer, const com::IID& iid, void** out);

  // One IUnknown for every base.
  com::HRESULT QueryInterface(const com::IID& iid, void** out) override { return Wrapper::QueryInterface(iid, out); }
  // The other bases bring pure AddRef and Release of their own, which a sibling base cannot
  // implement for them. Forwarding here sends a reference taken through one interface and released
  // through another to the same count.
  com::ULONG AddRef() override { return Wrapper::AddRef(); }
  com::ULONG Release() override { return Wrapper::Release(); }
  // The result is untyped, so the caller cannot adjust it. Cast this to the exact interface base
  // before it becomes void*; a bare this would hand out the wrong vtable for bases that do not sit
  // at offset zero.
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
  // The name is read as Windows-1251 bytes. An empty name, a missing file or one that cannot be
  // opened for both reading and writing leaves the document as it was, so a read-only file is
  // skipped here although LoadCommMarks would read the same file.
  com::HRESULT LoadMapMarks(std::string FileName) override;
  // Needs read access only. The file is read whole into memory before the model parses it, so the
  // disk file is closed again by then.
  com::HRESULT LoadCommMarks(std::string FileName) override;
  com::HRESULT get_LayersEdit(com::VariantBool* v) override;
  com::HRESULT put_LayersEdit(com::VariantBool v) override;
  com::HRESULT get_FindDialogVisible(com::VariantBool* v) override;
  com::HRESULT ShowFindDialog() override;
  com::HRESULT MoveMapTo(float Latitude, float Longitude) override;
  com::HRESULT get_CommStateSelector(com::VariantBool* v) override;
  com::HRESULT put_CommStateSelector(com::VariantBool v) override;

  // IViewObject, IViewObject2, IViewObjectEx
  com::HRESULT Draw(uint32_t aspect, int32_t index, gdi::DC* dc, const gdi::RECT* bounds) override;
  com::HRESULT GetColorSet(uint32_t aspect, int32_t index) override;
  com::HRESULT Freeze(uint32_t aspect, int32_t index, uint32_t* cookie) override;
  com::HRESULT Unfreeze(uint32_t cookie) override;
  com::HRESULT SetAdvise(uint32_t aspects, uint32_t flags, com::IUnknown* sink) override;
  // By COM rules the sink handed out carries a reference of its own, which the caller releases.
  com::HRESULT GetAdvise(uint32_t* aspects, uint32_t* flags, com::IUnknown** sink) override;
  com::HRESULT GetExtent(uint32_t aspect, int32_t index, gdi::SIZE* size) override;
  com::HRESULT GetRect(uint32_t aspect, gdi::RECT* rect) override;
  com::HRESULT GetViewStatus(uint32_t* status) override;
  com::HRESULT QueryHitPoint(uint32_t aspect, const gdi::RECT& bounds, gdi::POINT at, int32_t closeHint,
                             uint32_t* result) override;
  com::HRESULT QueryHitRect(uint32_t aspect, const gdi::RECT& bounds, const gdi::RECT& rect, int32_t closeHint,
                            uint32_t* result) override;
  com::HRESULT GetNaturalExtent(uint32_t aspect, uint32_t mode, gdi::SIZE* size) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  com::HRESULT GetWindow(QWidget** window) override;
  com::HRESULT ContextSensitiveHelp(bool enter) override;
  com::HRESULT InPlaceDeactivate() override;
  com::HRESULT UIDeactivate() override;
  com::HRESULT SetObjectRects(const gdi::RECT* pos, const gdi::RECT* clip) override;
  com::HRESULT ReactivateAndUndo() override;
  com::HRESULT TranslateAccelerator(int key, int modifiers) override;
  com::HRESULT OnFrameWindowActivate(bool active) override;
  com::HRESULT OnDocWindowActivate(bool active) override;
  com::HRESULT ResizeBorder(const gdi::RECT* border) override;
  com::HRESULT EnableModeless(bool enable) override;

  // IOleControl
  com::HRESULT GetControlInfo() override;
  com::HRESULT OnMnemonic(int key) override;
  com::HRESULT OnAmbientPropertyChange(com::DISPID id) override;
  com::HRESULT FreezeEvents(bool freeze) override;

  // IOleObject
  com::HRESULT SetClientSite(com::IUnknown* site) override;
  com::HRESULT GetClientSite(com::IUnknown** site) override;
  com::HRESULT SetHostNames(const std::string& app, const std::string& object) override;
  com::HRESULT Close(uint32_t saveOption) override;
  com::HRESULT SetMoniker() override;
  com::HRESULT GetMoniker() override;
  com::HRESULT InitFromData() override;
  com::HRESULT GetClipboardData() override;
  com::HRESULT DoVerb(int32_t verb, QWidget* parent, const gdi::RECT* pos) override;
  com::HRESULT EnumVerbs(std::vector<OleVerb>* verbs) override;
  com::HRESULT Update() override;
  com::HRESULT IsUpToDate() override;
  com::HRESULT GetUserClassID(com::CLSID* clsid) override;
  com::HRESULT GetUserType(uint32_t form, std::string* type) override;
  // OLE sizes are in HIMETRIC, hundredths of a millimetre: 2540 is one inch, or 96 pixels at 96
  // dpi. Convert before comparing with widget pixels.
  com::HRESULT SetExtent(uint32_t aspect, const gdi::SIZE& size) override;
  com::HRESULT GetExtent(uint32_t aspect, gdi::SIZE* size) override;
  com::HRESULT Advise(com::IUnknown* sink, uint32_t* cookie) override;
  com::HRESULT Unadvise(uint32_t cookie) override;
  com::HRESULT EnumAdvise() override;
  com::HRESULT GetMiscStatus(uint32_t aspect, uint32_t* status) override;
  com::HRESULT SetColorScheme() override;

  // IQuickActivate
  com::HRESULT QuickActivate(const QuickActivateContainer& container, QuickActivateControl* control) override;
  com::HRESULT SetContentExtent(const gdi::SIZE& size) override;
  com::HRESULT GetContentExtent(gdi::SIZE* size) override;

  // IPersistStorage (the same bytes as the stream, in a stream "Contents")
  com::HRESULT InitNew(IStorage* storage) override;
  com::HRESULT Load(IStorage* storage) override;
  // With the in-memory storage, CreateStream replaces a stream of the same name, so a second save
  // overwrites the first instead of adding to it.
  com::HRESULT Save(IStorage* storage, bool sameAsLoad) override;
  com::HRESULT SaveCompleted(IStorage* storage) override;
  // No field of this class keeps an IStorage, so Load and Save have to work with the storage
  // passed to them.
  com::HRESULT HandsOffStorage() override;

  // IDataObject
  com::HRESULT GetData(const FormatEtc& format, QImage* picture) override;
  com::HRESULT GetDataHere(const FormatEtc& format, QImage* picture) override;
  com::HRESULT QueryGetData(const FormatEtc& format) override;
  com::HRESULT GetCanonicalFormatEtc(const FormatEtc& in, FormatEtc* out) override;
  com::HRESULT SetData(const FormatEtc& format, const QImage& picture) override;
  com::HRESULT EnumFormatEtc(std::vector<FormatEtc>* formats) override;
  com::HRESULT DAdvise(const FormatEtc& format, com::IUnknown* sink, uint32_t* cookie) override;
  com::HRESULT DUnadvise(uint32_t cookie) override;
  com::HRESULT EnumDAdvise() override;

  // ISimpleFrameSite
  com::HRESULT PreMessageFilter() override;
  com::HRESULT PostMessageFilter() override;

  // IPersistStreamInit, IPersistStorage
  com::HRESULT GetClassID(com::CLSID* clsid) override;
  // In COM, S_OK means changed and S_FALSE unchanged. Both are success codes, so compare the value
  // itself.
  com::HRESULT IsDirty() override;
  // A short read is not a failure code: asking the in-memory stream for 8 bytes with 3 left gives
  // a count of 3 and S_FALSE. Check the count before using the buffer.
  com::HRESULT Load(IByteStream* stream) override;
  // The in-memory stream appends on Write and reads on from its own position, so after two saves
  // into one fresh stream, reading starts with the older bytes. Use a new stream for each save to
  // get the latest.
  com::HRESULT Save(IByteStream* stream, bool clearDirty) override;
  com::HRESULT GetSizeMax(uint64_t* size) override;
  // By the COM contract a container calls this instead of Load on a new object, not in addition to
  // it.
  com::HRESULT InitNew() override;

  // IProvideClassInfo2
  com::HRESULT GetClassInfo(com::ITypeInfo** out) override;
  // Kind 1, GUIDKIND_DEFAULT_SOURCE_DISP_IID, asks for the default event interface, which tells a
  // container where to connect its sink.
  com::HRESULT GetGUID(uint32_t kind, com::Guid* guid) override;

  // ISupportErrorInfo
  com::HRESULT InterfaceSupportsErrorInfo(const com::IID& iid) override;

  // ISpecifyPropertyPages: none.
  com::HRESULT GetPages(std::vector<com::CLSID>* pages) override;

  // ITovVelmoraXWidget
  QWidget* Widget() override;

  // ITovVelmoraXServices
  std::unique_ptr<ui::MessageService> SetMessageService(std::unique_ptr<ui::MessageService> service) override;
  // Ownership moves both ways: the control takes the new service and the caller owns the old one.
  // Ignoring the result destroys the replaced service at once.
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
  // The list's values live only until the calling expression ends, so copy them if an event is
  // ever to be delivered later.
  void fireEvent(com::DISPID id, std::initializer_list<com::Variant> args);
  // C++ exceptions must not leave a COM method, so this turns one into an HRESULT; iid names the
  // interface the error belongs to.
  com::HRESULT failure(const std::exception& e, const com::IID& iid);

  // Turns null by itself when the widget is destroyed. Test it again after running host code,
  // which may have destroyed the window.
  QPointer<TTovVelmora> control_;
  std::shared_ptr<TovVelmoraXBridge> bridge_;
  com::ConnectionPointContainer points_;
  com::ConnectionPoint* events_ = nullptr;
  com::ConnectionPoint* notify_ = nullptr;
  // Embedding state.
  gdi::SIZE extent_{kNaturalExtentHimetric, kNaturalExtentHimetric};
  // A counted reference: a site that also holds the control forms a cycle, which the container
  // breaks by calling SetClientSite with null.
  com::ComPtr<com::IUnknown> clientSite_;
  // One slot, as view advising has a single sink at a time; the aspects and flags below belong to
  // it.
  com::ComPtr<com::IUnknown> viewSink_;
  uint32_t viewAspects_ = 0, viewFlags_ = 0;
  // Each sink is stored with its cookie, so removal does not disturb the others: with cookies 1, 2
  // and 3, dropping 2 leaves 3 naming the same sink, which a vector index would not.
  std::vector<std::pair<uint32_t, com::ComPtr<com::IUnknown>>> oleSinks_;
  // Starts at 1 because OLE reads a zero cookie as no connection.
  uint32_t nextOleCookie_ = 1;
  // A count, not a flag, so that nested FreezeEvents calls can balance: true, true, false leaves
  // 1, still frozen.
  int frozenEvents_ = 0;
  uint8_t doubleBuffered_ = 0;
  uint8_t visible_ = 1;
  uint8_t subComponent_ = 0;
};

}  // namespace tvrx
