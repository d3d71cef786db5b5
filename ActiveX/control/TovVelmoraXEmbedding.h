#pragma once
// The embedding interfaces of the map control, on this system's terms: the
// view draws into one of our device contexts, extents are in HIMETRIC
// (0.01 mm), the control's window is its widget, a storage is a set of
// named byte streams, and data is handed over as a picture of the view.
// Members that only mean something with the window system's own messages,
// monikers or clipboard answer their documented failure codes.
#include <cstdint>
#include <string>
#include <vector>

#include "ActiveX/control/TovVelmoraXInterfaces.h"
#include "platform/gdi/Types.h"

class QImage;

namespace gdi {
class DC;
}

namespace tvrx {

// Failure and status codes of the embedding interfaces.
constexpr com::HRESULT OLE_E_ADVISENOTSUPPORTED = com::hr(0x80040003);
constexpr com::HRESULT OLE_E_NOCONNECTION = com::hr(0x80040004);
constexpr com::HRESULT OLE_E_BLANK = com::hr(0x80040007);
constexpr com::HRESULT DV_E_FORMATETC = com::hr(0x80040064);
constexpr com::HRESULT DV_E_DVASPECT = com::hr(0x8004006B);
constexpr com::HRESULT OLEOBJ_S_INVALIDVERB = com::hr(0x00040180);
constexpr com::HRESULT STG_E_FILENOTFOUND = com::hr(0x80030002);

constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr uint32_t DVEXTENT_CONTENT = 0;
constexpr uint32_t VIEWSTATUS_OPAQUE = 1;
constexpr uint32_t VIEWSTATUS_SOLIDBKGND = 2;
constexpr uint32_t HITRESULT_OUTSIDE = 0;
constexpr uint32_t HITRESULT_HIT = 3;

// Verbs a container may ask for, besides the control's own (0, "Properties").
constexpr int32_t OLEIVERB_PRIMARY = 0;
constexpr int32_t OLEIVERB_SHOW = -1;
constexpr int32_t OLEIVERB_HIDE = -3;
constexpr int32_t OLEIVERB_UIACTIVATE = -4;
constexpr int32_t OLEIVERB_INPLACEACTIVATE = -5;
constexpr int32_t OLEIVERB_PROPERTIES = -7;

// The control's misc status as registered: recompose on resize, can't link
// inside, inside-out, activate when visible, set client site first.
constexpr uint32_t kControlMiscStatus = 0x20191;
// The natural size and the extent before a container sets one.
constexpr int32_t kNaturalExtentHimetric = 5080;

// One entry of the verb list.
struct OleVerb {
  int32_t verb;
  std::string name;
  uint32_t menuFlags;
  uint32_t attributes;
};

struct IViewObject : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0000010D-0000-0000-C000-000000000046");
  // Draws the view into dc, scaled into bounds (device units of dc).
  virtual com::HRESULT Draw(uint32_t aspect, int32_t index, gdi::DC* dc, const gdi::RECT* bounds) = 0;
  virtual com::HRESULT GetColorSet(uint32_t aspect, int32_t index) = 0;
  virtual com::HRESULT Freeze(uint32_t aspect, int32_t index, uint32_t* cookie) = 0;
  virtual com::HRESULT Unfreeze(uint32_t cookie) = 0;
  virtual com::HRESULT SetAdvise(uint32_t aspects, uint32_t flags, com::IUnknown* sink) = 0;
  virtual com::HRESULT GetAdvise(uint32_t* aspects, uint32_t* flags, com::IUnknown** sink) = 0;
};

struct IViewObject2 : IViewObject {
  static constexpr com::IID kIID = com::Guid::fromString("00000127-0000-0000-C000-000000000046");
  virtual com::HRESULT GetExtent(uint32_t aspect, int32_t index, gdi::SIZE* size) = 0;
};

struct IViewObjectEx : IViewObject2 {
  static constexpr com::IID kIID = com::Guid::fromString("3AF24292-0C96-11CE-A0CF-00AA00600AB8");
  virtual com::HRESULT GetRect(uint32_t aspect, gdi::RECT* rect) = 0;
  virtual com::HRESULT GetViewStatus(uint32_t* status) = 0;
  virtual com::HRESULT QueryHitPoint(uint32_t aspect, const gdi::RECT& bounds, gdi::POINT at, int32_t closeHint,
                                     uint32_t* result) = 0;
  virtual com::HRESULT QueryHitRect(uint32_t aspect, const gdi::RECT& bounds, const gdi::RECT& rect,
                                    int32_t closeHint, uint32_t* result) = 0;
  virtual com::HRESULT GetNaturalExtent(uint32_t aspect, uint32_t mode, gdi::SIZE* size) = 0;
};

struct IOleWindow : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("00000114-0000-0000-C000-000000000046");
  virtual com::HRESULT GetWindow(QWidget** window) = 0;
  virtual com::HRESULT ContextSensitiveHelp(bool enter) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  static constexpr com::IID kIID = com::Guid::fromString("00000113-0000-0000-C000-000000000046");
  virtual com::HRESULT InPlaceDeactivate() = 0;
  virtual com::HRESULT UIDeactivate() = 0;
  // Places the window at pos inside its parent (clip is not consulted).
  virtual com::HRESULT SetObjectRects(const gdi::RECT* pos, const gdi::RECT* clip) = 0;
  virtual com::HRESULT ReactivateAndUndo() = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  static constexpr com::IID kIID = com::Guid::fromString("00000117-0000-0000-C000-000000000046");
  // S_FALSE: the control has no accelerators of its own.
  virtual com::HRESULT TranslateAccelerator(int key, int modifiers) = 0;
  virtual com::HRESULT OnFrameWindowActivate(bool active) = 0;
  virtual com::HRESULT OnDocWindowActivate(bool active) = 0;
  virtual com::HRESULT ResizeBorder(const gdi::RECT* border) = 0;
  virtual com::HRESULT EnableModeless(bool enable) = 0;
};

struct IOleControl : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("B196B288-BAB4-101A-B69C-00AA00341D07");
  virtual com::HRESULT GetControlInfo() = 0;
  virtual com::HRESULT OnMnemonic(int key) = 0;
  virtual com::HRESULT OnAmbientPropertyChange(com::DISPID id) = 0;
  virtual com::HRESULT FreezeEvents(bool freeze) = 0;
};

struct IOleObject : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("00000112-0000-0000-C000-000000000046");
  virtual com::HRESULT SetClientSite(com::IUnknown* site) = 0;
  virtual com::HRESULT GetClientSite(com::IUnknown** site) = 0;
  virtual com::HRESULT SetHostNames(const std::string& app, const std::string& object) = 0;
  virtual com::HRESULT Close(uint32_t saveOption) = 0;
  virtual com::HRESULT SetMoniker() = 0;
  virtual com::HRESULT GetMoniker() = 0;
  virtual com::HRESULT InitFromData() = 0;
  virtual com::HRESULT GetClipboardData() = 0;
  // parent: the host's widget to show the window in (may be null).
  virtual com::HRESULT DoVerb(int32_t verb, QWidget* parent, const gdi::RECT* pos) = 0;
  virtual com::HRESULT EnumVerbs(std::vector<OleVerb>* verbs) = 0;
  virtual com::HRESULT Update() = 0;
  virtual com::HRESULT IsUpToDate() = 0;
  virtual com::HRESULT GetUserClassID(com::CLSID* clsid) = 0;
  virtual com::HRESULT GetUserType(uint32_t form, std::string* type) = 0;
  virtual com::HRESULT SetExtent(uint32_t aspect, const gdi::SIZE& size) = 0;
  virtual com::HRESULT GetExtent(uint32_t aspect, gdi::SIZE* size) = 0;
  virtual com::HRESULT Advise(com::IUnknown* sink, uint32_t* cookie) = 0;
  virtual com::HRESULT Unadvise(uint32_t cookie) = 0;
  virtual com::HRESULT EnumAdvise() = 0;
  virtual com::HRESULT GetMiscStatus(uint32_t aspect, uint32_t* status) = 0;
  virtual com::HRESULT SetColorScheme() = 0;
};

// What a container hands to QuickActivate, and what it gets back.
struct QuickActivateContainer {
  com::IUnknown* clientSite = nullptr;
  com::IUnknown* eventSink = nullptr;  // connected to the events point
  com::IUnknown* propertyNotifySink = nullptr;
};
struct QuickActivateControl {
  uint32_t miscStatus = 0;
  uint32_t viewStatus = 0;
  uint32_t eventCookie = 0;
  uint32_t propertyNotifyCookie = 0;
};

struct IQuickActivate : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("CF51ED10-62FE-11CF-BF86-00A0C9034836");
  virtual com::HRESULT QuickActivate(const QuickActivateContainer& container, QuickActivateControl* control) = 0;
  virtual com::HRESULT SetContentExtent(const gdi::SIZE& size) = 0;
  virtual com::HRESULT GetContentExtent(gdi::SIZE* size) = 0;
};

// A storage: named byte streams.
struct IStorage : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0000000B-0000-0000-C000-000000000046");
  // A new, empty stream of that name (replacing one that exists).
  virtual com::HRESULT CreateStream(const std::string& name, IByteStream** out) = 0;
  // The stream of that name read from its start; STG_E_FILENOTFOUND when none.
  virtual com::HRESULT OpenStream(const std::string& name, IByteStream** out) = 0;
};

struct IPersistStorage : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0000010A-0000-0000-C000-000000000046");
  virtual com::HRESULT GetClassID(com::CLSID* clsid) = 0;
  virtual com::HRESULT IsDirty() = 0;
  virtual com::HRESULT InitNew(IStorage* storage) = 0;
  virtual com::HRESULT Load(IStorage* storage) = 0;
  virtual com::HRESULT Save(IStorage* storage, bool sameAsLoad) = 0;
  virtual com::HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual com::HRESULT HandsOffStorage() = 0;
};

// Data formats: only a picture of the view's content.
constexpr uint32_t kFormatPicture = 1;
struct FormatEtc {
  uint32_t format = kFormatPicture;
  uint32_t aspect = DVASPECT_CONTENT;
};

struct IDataObject : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("0000010E-0000-0000-C000-000000000046");
  virtual com::HRESULT GetData(const FormatEtc& format, QImage* picture) = 0;
  virtual com::HRESULT GetDataHere(const FormatEtc& format, QImage* picture) = 0;
  virtual com::HRESULT QueryGetData(const FormatEtc& format) = 0;
  virtual com::HRESULT GetCanonicalFormatEtc(const FormatEtc& in, FormatEtc* out) = 0;
  virtual com::HRESULT SetData(const FormatEtc& format, const QImage& picture) = 0;
  virtual com::HRESULT EnumFormatEtc(std::vector<FormatEtc>* formats) = 0;
  virtual com::HRESULT DAdvise(const FormatEtc& format, com::IUnknown* sink, uint32_t* cookie) = 0;
  virtual com::HRESULT DUnadvise(uint32_t cookie) = 0;
  virtual com::HRESULT EnumDAdvise() = 0;
};

struct ISimpleFrameSite : com::IUnknown {
  static constexpr com::IID kIID = com::Guid::fromString("742B0E01-14E6-101B-914E-00AA00300CAB");
  virtual com::HRESULT PreMessageFilter() = 0;
  virtual com::HRESULT PostMessageFilter() = 0;
};

}  // namespace tvrx
