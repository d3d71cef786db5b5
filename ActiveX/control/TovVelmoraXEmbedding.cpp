// The map control's embedding interfaces: drawing, extents, in-place
// placement of its window, verbs, quick activation, storage persistence and
// a picture of the view as data.
#include "ActiveX/control/TovVelmoraXEmbedding.h"

#include <QImage>
#include <QWidget>

#include "ActiveX/control/TovVelmoraXImpl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Raster.h"

namespace tvrx {
namespace {

constexpr char kContents[] = "Contents";

// The right and bottom edges lie outside: in {0, 0, 10, 10} the point (9, 9) is a hit and (10, 10)
// is not.
bool contains(const gdi::RECT& r, gdi::POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The strict comparisons mean that rectangles which only share an edge do not meet: for {0, 0, 10,
// 10} and {10, 0, 20, 10} the test 10 < 10 fails.
bool intersects(const gdi::RECT& a, const gdi::RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// --- drawing -------------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::Draw(uint32_t aspect, int32_t, gdi::DC* dc, const gdi::RECT* bounds) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!dc || !bounds) return com::E_INVALIDARG;
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] {
    // Painting first brings the back buffer up to date; the copy then keeps the picture
    // independent of later repaints.
    c->Paint();
    QImage picture = c->BackBuffer().copy();
    // Without a back buffer the container still gets a plain area in the window colour. The size
    // is raised to at least 1 x 1 because a QImage with a zero side is null and could not be
    // filled.
    if (picture.isNull()) {
      picture = QImage(std::max(1, c->width()), std::max(1, c->height()), QImage::Format_RGB32);
      picture.fill(c->palette().window().color());
    }
    gdi::DC source = gdi::CreateRasterDC(picture);
    // The subtraction is done in 64 bits because the edges may lie far apart: left -2000000000 and
    // right 2000000000 give 4000000000, which would overflow an int32_t.
    const int64_t w = int64_t(bounds->right) - bounds->left, h = int64_t(bounds->bottom) - bounds->top;
    // Empty, mirrored or oversized bounds draw nothing. The check also makes the narrowing to int
    // below lossless.
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return;
    // The whole picture is stretched to the bounds, so its proportions change when theirs differ
    // from the view's.
    dc->StretchBlt(bounds->left, bounds->top, int(w), int(h), &source, 0, 0, picture.width(), picture.height(),
                   gdi::SRCCOPY);
  });
}

// No palette of its own; freezing a view is not kept.
com::HRESULT TTovVelmoraXImpl::GetColorSet(uint32_t, int32_t) { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::Freeze(uint32_t, int32_t, uint32_t* cookie) {
  // The cookie is cleared even though the call is refused, so the caller is not left with a stale
  // number.
  if (cookie) *cookie = 0;
  return com::E_NOTIMPL;
}
com::HRESULT TTovVelmoraXImpl::Unfreeze(uint32_t) { return com::E_NOTIMPL; }

// There is room for one view sink: a second call replaces the first, and a null sink ends the
// connection. Aspects and flags are stored unchecked, for GetAdvise to hand back.
com::HRESULT TTovVelmoraXImpl::SetAdvise(uint32_t aspects, uint32_t flags, com::IUnknown* sink) {
  viewAspects_ = aspects;
  viewFlags_ = flags;
  viewSink_ = com::ComPtr<com::IUnknown>(sink);
  return com::S_OK;
}

// Each output is optional. A returned sink carries a reference of its own, which the caller must
// release; with no sink set the caller gets null and still S_OK.
com::HRESULT TTovVelmoraXImpl::GetAdvise(uint32_t* aspects, uint32_t* flags, com::IUnknown** sink) {
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewFlags_;
  if (sink) {
    *sink = viewSink_.get();
    if (*sink) (*sink)->AddRef();
  }
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::GetExtent(uint32_t aspect, int32_t, gdi::SIZE* size) { return GetExtent(aspect, size); }

com::HRESULT TTovVelmoraXImpl::GetRect(uint32_t aspect, gdi::RECT* rect) {
  if (!rect) return com::E_POINTER;
  *rect = {};
  // The content is the whole extent; other aspects have no rectangle.
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *rect = {0, 0, extent_.cx, extent_.cy};
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::GetViewStatus(uint32_t* status) {
  if (!status) return com::E_POINTER;
  *status = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;  // the map fills its window
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::QueryHitPoint(uint32_t aspect, const gdi::RECT& bounds, gdi::POINT at, int32_t,
                                             uint32_t* result) {
  // A miss is not an error: the call returns S_OK and the answer is in the result, which is
  // already set to "outside" when the aspect is refused.
  if (!result) return com::E_POINTER;
  *result = HITRESULT_OUTSIDE;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *result = contains(bounds, at) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::QueryHitRect(uint32_t aspect, const gdi::RECT& bounds, const gdi::RECT& rect, int32_t,
                                            uint32_t* result) {
  if (!result) return com::E_POINTER;
  *result = HITRESULT_OUTSIDE;
  // Same contract as QueryHitPoint, but any overlap with the bounds counts as a hit; the rectangle
  // need not lie wholly inside.
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *result = intersects(bounds, rect) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::GetNaturalExtent(uint32_t aspect, uint32_t mode, gdi::SIZE* size) {
  if (!size) return com::E_POINTER;
  *size = {};
  // Only the content aspect in content mode has a natural size. It is a fixed square and does not
  // follow what SetExtent stored.
  if (aspect != DVASPECT_CONTENT || mode != DVEXTENT_CONTENT) return com::E_NOTIMPL;
  *size = {kNaturalExtentHimetric, kNaturalExtentHimetric};
  return com::S_OK;
}

// --- the window ------------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::GetWindow(QWidget** window) {
  // The widget is lent, not given: the caller must not delete it. It is null once a host has
  // destroyed the window, and that is reported as E_FAIL.
  if (!window) return com::E_POINTER;
  *window = control();
  return *window ? com::S_OK : com::E_FAIL;
}

com::HRESULT TTovVelmoraXImpl::ContextSensitiveHelp(bool) { return com::E_NOTIMPL; }

// Only a view that sits in a parent is hidden; it keeps that parent, so a later show verb can
// bring it back in place. With the view already gone this still succeeds, which lets Close call it
// at any time.
com::HRESULT TTovVelmoraXImpl::InPlaceDeactivate() {
  if (TTovVelmora* c = control(); c && c->parentWidget()) c->hide();
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::UIDeactivate() { return com::S_OK; }

// Moves and sizes the window within its parent; the clip rectangle is ignored. extent_ is left
// alone, so the extent reported to the container does not follow the window.
com::HRESULT TTovVelmoraXImpl::SetObjectRects(const gdi::RECT* pos, const gdi::RECT*) {
  if (!pos) return com::E_POINTER;
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  const int64_t w = int64_t(pos->right) - pos->left, h = int64_t(pos->bottom) - pos->top;
  // A zero width or height is accepted here, unlike in Draw; only mirrored or oversized rectangles
  // are refused. A left of 10 and a right of 110 give a width of 100.
  if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX) return com::E_INVALIDARG;
  return guard([&] { c->setGeometry(pos->left, pos->top, int(w), int(h)); });
}

com::HRESULT TTovVelmoraXImpl::ReactivateAndUndo() { return com::E_NOTIMPL; }

// Keys reach the widget directly; it has no accelerators to translate.
com::HRESULT TTovVelmoraXImpl::TranslateAccelerator(int, int) { return com::S_FALSE; }
com::HRESULT TTovVelmoraXImpl::OnFrameWindowActivate(bool) { return com::S_OK; }
com::HRESULT TTovVelmoraXImpl::OnDocWindowActivate(bool) { return com::S_OK; }
com::HRESULT TTovVelmoraXImpl::ResizeBorder(const gdi::RECT*) { return com::S_OK; }
com::HRESULT TTovVelmoraXImpl::EnableModeless(bool) { return com::S_OK; }

// --- control -------------------------------------------------------------------------

// No mnemonics and no keyboard interface to describe.
com::HRESULT TTovVelmoraXImpl::GetControlInfo() { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::OnMnemonic(int) { return com::E_NOTIMPL; }
// No ambient property changes what the control shows.
com::HRESULT TTovVelmoraXImpl::OnAmbientPropertyChange(com::DISPID) { return com::S_OK; }

// Freezes nest: after two freezes and one thaw the count is 1 and events are still frozen. A
// surplus thaw is ignored, so the count cannot drop below zero and cancel a later freeze.
com::HRESULT TTovVelmoraXImpl::FreezeEvents(bool freeze) {
  if (freeze)
    ++frozenEvents_;
  else if (frozenEvents_ > 0)
    --frozenEvents_;
  return com::S_OK;
}

// --- object ---------------------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::SetClientSite(com::IUnknown* site) {
  // The site is held by reference until it is replaced, set to null or dropped by Close.
  clientSite_ = com::ComPtr<com::IUnknown>(site);
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::GetClientSite(com::IUnknown** site) {
  if (!site) return com::E_POINTER;
  *site = clientSite_.get();
  // The caller receives its own reference and must release it. Having no site is a normal answer:
  // null with S_OK.
  if (*site) (*site)->AddRef();
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::SetHostNames(const std::string&, const std::string&) { return com::S_OK; }

// The save option is ignored, so a container that wants the settings kept must call Save itself
// beforehand.
com::HRESULT TTovVelmoraXImpl::Close(uint32_t) {
  // The container lets go of the control: out of place, no site, no sinks.
  InPlaceDeactivate();
  // Container and control hold references to each other; dropping ours breaks the cycle that would
  // keep both alive. Sinks connected through events_ and notify_ are not touched here.
  oleSinks_.clear();
  viewSink_.reset();
  clientSite_.reset();
  return com::S_OK;
}

// Monikers, data initialisation and the clipboard have no counterpart here.
com::HRESULT TTovVelmoraXImpl::SetMoniker() { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::GetMoniker() { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::InitFromData() { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::GetClipboardData() { return com::E_NOTIMPL; }

// Runs a verb on the view. The three activation verbs share one path that sets parent, place and
// visibility in that order; the container may leave out the parent or the rectangle to keep the
// present one.
com::HRESULT TTovVelmoraXImpl::DoVerb(int32_t verb, QWidget* parent, const gdi::RECT* pos) {
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_PROPERTIES:
      return com::S_OK;  // "Properties": the control has no property pages to show
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
      return guard([&] {
        // QWidget::setParent hides the widget, so it is called only for a real change of parent,
        // and visibility has to be set after it.
        if (parent && c->parentWidget() != parent) c->setParent(parent);
        // A rectangle that SetObjectRects refuses leaves the geometry as it was, and the verb
        // carries on.
        if (pos) SetObjectRects(pos, pos);
        // Without a host window to sit in, showing it would open a window of its own.
        if (c->parentWidget()) c->setVisible(visible_ != 0);
      });
    case OLEIVERB_HIDE:
      // visible_ is not changed by hiding, so the next show verb restores the state that the
      // Visible property asks for.
      return InPlaceDeactivate();
    default:
      // This is a success code: a caller testing only FAILED() will not notice that the verb was
      // unknown.
      return OLEOBJ_S_INVALIDVERB;
  }
}

com::HRESULT TTovVelmoraXImpl::EnumVerbs(std::vector<OleVerb>* verbs) {
  // The single entry has verb number 0, which DoVerb receives as OLEIVERB_PRIMARY and answers with
  // S_OK without doing anything.
  if (!verbs) return com::E_POINTER;
  // Shown on the container's menu (attributes 2).
  *verbs = {OleVerb{0, "Properties", 0, 2}};
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::Update() { return com::S_OK; }
com::HRESULT TTovVelmoraXImpl::IsUpToDate() { return com::S_OK; }

com::HRESULT TTovVelmoraXImpl::GetUserClassID(com::CLSID* clsid) { return GetClassID(clsid); }

com::HRESULT TTovVelmoraXImpl::GetUserType(uint32_t, std::string* type) {
  // The same name is returned whichever form of it the caller asks for.
  if (!type) return com::E_POINTER;
  *type = "TovVelmoraX Control";
  return com::S_OK;
}

// Only records the size for GetExtent and GetRect; the window itself is resized through
// SetObjectRects. Refusing negative sizes keeps GetRect from returning a mirrored rectangle, while
// zero is allowed.
com::HRESULT TTovVelmoraXImpl::SetExtent(uint32_t aspect, const gdi::SIZE& size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size.cx < 0 || size.cy < 0) return com::E_INVALIDARG;
  extent_ = size;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::GetExtent(uint32_t aspect, gdi::SIZE* size) {
  if (!size) return com::E_POINTER;
  *size = {};
  // Any aspect other than content is refused, but the size has been cleared by then, so the caller
  // never reads old values.
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = extent_;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::Advise(com::IUnknown* sink, uint32_t* cookie) {
  if (!cookie) return com::E_POINTER;
  *cookie = 0;
  if (!sink) return com::E_INVALIDARG;
  // Cookies are handed out in rising order and not reused after Unadvise, so an old cookie cannot
  // end someone else's connection. 0 stays reserved for "not connected", as the cleared output
  // above shows.
  if (nextOleCookie_ == 0) return OLE_E_ADVISENOTSUPPORTED;  // every cookie used once
  *cookie = nextOleCookie_++;
  oleSinks_.emplace_back(*cookie, com::ComPtr<com::IUnknown>(sink));
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::Unadvise(uint32_t cookie) {
  for (auto it = oleSinks_.begin(); it != oleSinks_.end(); ++it)
    if (it->first == cookie) {
      // The reference is moved out first so that the sink is released only on return, when the
      // list is whole again. Releasing it inside erase could let the sink call back into a
      // half-changed list.
      com::ComPtr<com::IUnknown> dying = std::move(it->second);
      oleSinks_.erase(it);
      return com::S_OK;
    }
  return OLE_E_NOCONNECTION;
}

com::HRESULT TTovVelmoraXImpl::EnumAdvise() { return com::E_NOTIMPL; }

com::HRESULT TTovVelmoraXImpl::GetMiscStatus(uint32_t, uint32_t* status) {
  // The bits do not depend on the aspect, and QuickActivate reports the same ones.
  if (!status) return com::E_POINTER;
  *status = kControlMiscStatus;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::SetColorScheme() { return com::E_NOTIMPL; }

// --- quick activation ---------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::QuickActivate(const QuickActivateContainer& container, QuickActivateControl* out) {
  if (!out) return com::E_POINTER;
  *out = {};
  // The site comes first, as the control asks (set client site first).
  SetClientSite(container.clientSite);
  // A refused connection does not fail the whole activation, as the result is not passed on; the
  // caller has to look at the cookies. A sink that was not supplied leaves its cookie as cleared
  // above.
  if (container.eventSink) events_->Advise(container.eventSink, &out->eventCookie);
  if (container.propertyNotifySink) notify_->Advise(container.propertyNotifySink, &out->propertyNotifyCookie);
  out->miscStatus = kControlMiscStatus;
  GetViewStatus(&out->viewStatus);
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::SetContentExtent(const gdi::SIZE& size) { return SetExtent(DVASPECT_CONTENT, size); }
com::HRESULT TTovVelmoraXImpl::GetContentExtent(gdi::SIZE* size) { return GetExtent(DVASPECT_CONTENT, size); }

// --- storage ------------------------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::InitNew(IStorage* storage) { return storage ? com::S_OK : com::E_POINTER; }

// Opens the stream named by kContents and leaves the reading to the stream overload of Load. Save
// uses the same name, so changing it would make existing storages unreadable.
com::HRESULT TTovVelmoraXImpl::Load(IStorage* storage) {
  if (!storage) return com::E_POINTER;
  com::ComPtr<IByteStream> s;
  com::HRESULT r = storage->OpenStream(kContents, s.put());
  if (com::FAILED(r)) return r;
  // A storage that reports success but yields no stream is treated as one without saved settings.
  if (!s) return STG_E_FILENOTFOUND;
  return Load(s.get());
}

com::HRESULT TTovVelmoraXImpl::Save(IStorage* storage, bool) {
  if (!storage) return com::E_POINTER;
  com::ComPtr<IByteStream> s;
  com::HRESULT r = storage->CreateStream(kContents, s.put());
  if (com::FAILED(r)) return r;
  if (!s) return com::E_FAIL;
  // The flag passed on is always true, so saving to a storage asks for the dirty state to be
  // cleared whatever the container passed in.
  return Save(s.get(), true);
}

com::HRESULT TTovVelmoraXImpl::SaveCompleted(IStorage*) { return com::S_OK; }
com::HRESULT TTovVelmoraXImpl::HandsOffStorage() { return com::S_OK; }

// --- data -------------------------------------------------------------------------------

com::HRESULT TTovVelmoraXImpl::GetData(const FormatEtc& format, QImage* picture) {
  if (!picture) return com::E_POINTER;
  // Compared with S_OK rather than tested with FAILED(), so that any other answer stops here and
  // reaches the caller unchanged.
  if (com::HRESULT q = QueryGetData(format); q != com::S_OK) return q;
  TTovVelmora* c = control();
  if (!c) return com::E_UNEXPECTED;
  return guard([&] {
    // Paints first, as Draw does, but has no fallback picture: an empty back buffer comes out as a
    // null image.
    c->Paint();
    *picture = c->BackBuffer().copy();
  });
}

com::HRESULT TTovVelmoraXImpl::GetDataHere(const FormatEtc&, QImage*) { return com::E_NOTIMPL; }

com::HRESULT TTovVelmoraXImpl::QueryGetData(const FormatEtc& format) {
  // The format is checked before the aspect, so a request wrong in both gets DV_E_FORMATETC.
  if (format.format != kFormatPicture) return DV_E_FORMATETC;
  if (format.aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  return com::S_OK;
}

com::HRESULT TTovVelmoraXImpl::GetCanonicalFormatEtc(const FormatEtc&, FormatEtc*) { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::SetData(const FormatEtc&, const QImage&) { return com::E_NOTIMPL; }

com::HRESULT TTovVelmoraXImpl::EnumFormatEtc(std::vector<FormatEtc>* formats) {
  // The one entry offered is a default-built FormatEtc, so its defaults have to stay in step with
  // what QueryGetData accepts.
  if (!formats) return com::E_POINTER;
  *formats = {FormatEtc{}};
  return com::S_OK;
}

// Nobody is told of data changes: the picture is made on request.
com::HRESULT TTovVelmoraXImpl::DAdvise(const FormatEtc&, com::IUnknown*, uint32_t* cookie) {
  if (cookie) *cookie = 0;
  return OLE_E_ADVISENOTSUPPORTED;
}
// DAdvise grants no connections, so there is none to end or list.
com::HRESULT TTovVelmoraXImpl::DUnadvise(uint32_t) { return OLE_E_ADVISENOTSUPPORTED; }
com::HRESULT TTovVelmoraXImpl::EnumDAdvise() { return OLE_E_ADVISENOTSUPPORTED; }

// There are no window messages to filter.
com::HRESULT TTovVelmoraXImpl::PreMessageFilter() { return com::E_NOTIMPL; }
com::HRESULT TTovVelmoraXImpl::PostMessageFilter() { return com::E_NOTIMPL; }

}  // namespace tvrx
