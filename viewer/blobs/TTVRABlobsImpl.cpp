/*
 * Script access to the viewer's blob store: a collection object adds, clears and looks up blobs,
 * and a blob object fills one blob from a file or from a drawn map object. Neither holds a pointer
 * to the store or blob; they keep a store number and a serial and resolve them on each use. A blob
 * object has to be bound by _initialize_ before its other methods have an effect. Missing stores,
 * unreadable files and unsuitable objects are not errors to a script: the call returns S_OK with
 * an empty or -1 result.
 */
#include "viewer/blobs/TTVRABlobsImpl.h"

#include <QColor>
#include <QImage>

#include "ActiveX/objects/TTVRCommObjectImpl.h"
#include "ActiveX/objects/TTVRMapObjectImpl.h"
#include "ActiveX/objects/TTVRMarkImpl.h"
#include "ActiveX/objects/TVRCommonImpl.h"
#include "platform/db/Charset.h"
#include "platform/gdi/Raster.h"
#include "viewer/blobs/Bmp.h"
#include "viewer/blobs/FileBytes.h"
#include "viewer/blobs/ViewerStore.h"

namespace velmora {

const com::DispatchTable<TTVRABlobsImpl>& TTVRABlobsImpl::table() {
  using T = TTVRABlobsImpl;
  static const auto t = newTable()
                            .method(2, "Clear", &T::Clear)
                            .method(3, "Add", &T::Add, {"Index"})
                            .method(1, "_initialize_", &T::_initialize_, {"Blobs"})
                            .get(4, "Items", &T::get_Items, {"Index"});
  return t;
}

com::HRESULT TTVRABlobsImpl::Clear() {
  if (TBlobStore* s = ViewerBlobStore()) s->Clear();
  return com::S_OK;
}

// Without a store the index is -1 and the call still succeeds, so callers must test the index, not
// the HRESULT.
com::HRESULT TTVRABlobsImpl::Add(int32_t* Index) {
  if (!Index) return com::E_POINTER;
  TBlobStore* s = ViewerBlobStore();
  *Index = s ? s->AddBlob() : -1;
  return com::S_OK;
}

// The first number that resolves to a store is kept and later calls change nothing; one that does
// not resolve is ignored and leaves the object open to another try.
com::HRESULT TTVRABlobsImpl::_initialize_(int32_t Blobs) {
  if (store_ == 0 && Blobs != 0 && ResolveBlobStore(Blobs)) store_ = Blobs;
  return com::S_OK;
}

// Each read makes a new blob object bound to the serial of the blob at that index, so two reads of
// one index give two objects for the same blob. A bad index leaves the value null.
com::HRESULT TTVRABlobsImpl::get_Items(int32_t Index, com::ComPtr<com::IDispatch>* Value) {
  if (!Value) return com::E_POINTER;
  Value->reset();
  TBlobStore* s = ResolveBlobStore(store_);
  if (!s) return com::S_OK;
  return guard([&]() -> com::HRESULT {
    BlobRef ref = s->Ref(Index);
    if (!ref) return com::S_OK;
    com::ComPtr<ITVRABlob> blob;
    com::HRESULT r = com::createObject<TTVRABlobImpl>(nullptr, ITVRABlob::kIID, blob.putVoid());
    if (com::FAILED(r)) return r;
    // The serial travels as the 32-bit `long` of _initialize_.
    blob->_initialize_(static_cast<int32_t>(static_cast<uint32_t>(ref.serial)));
    return blob->QueryInterface(com::IID_IDispatch, Value->putVoid());
  });
}

const com::DispatchTable<TTVRABlobImpl>& TTVRABlobImpl::table() {
  using T = TTVRABlobImpl;
  static const auto t = newTable()
                            .method(2, "Clear", &T::Clear)
                            .method(3, "AddImageFromMap", &T::AddImageFromMap, {"Object", "FonColor", "Addres"})
                            .method(4, "AddFromFile", &T::AddFromFile, {"FileName", "Addres"})
                            .method(1, "_initialize_", &T::_initialize_, {"Blob"});
  return t;
}

// Binds once, and only to a serial that is live in the viewer's store now; the store's number is
// kept beside it for later lookups.
com::HRESULT TTVRABlobImpl::_initialize_(int32_t Blob) {
  if (blob_ || Blob == 0) return com::S_OK;
  TBlobStore* s = ViewerBlobStore();
  if (!s) return com::S_OK;
  // Going through uint32_t prevents sign extension: serial 3000000000 arrives as -1294967296 and
  // becomes 3000000000 again.
  const uint64_t serial = static_cast<uint32_t>(Blob);
  bool live = s->With([&](TMapBlobCollection* c) { return c && c->FindBySerial(serial) != nullptr; });
  if (!live) return com::S_OK;
  blob_ = BlobRef{serial};
  storeNumber_ = ViewerBlobStoreNumber();
  return com::S_OK;
}

// Null for an unbound object, which makes the other methods do nothing.
TBlobStore* TTVRABlobImpl::store() const { return blob_ ? ResolveBlobStore(storeNumber_) : nullptr; }

com::HRESULT TTVRABlobImpl::Clear() {
  if (TBlobStore* s = store()) s->ClearBlob(blob_);
  return com::S_OK;
}

com::HRESULT TTVRABlobImpl::AddFromFile(const com::Bstr& FileName, com::Bstr* Addres) {
  if (!Addres) return com::E_POINTER;
  Addres->clear();
  TBlobStore* s = store();
  if (!s) return com::S_OK;
  return guard([&] {
    // File names of this system are UTF-8.
    std::optional<std::string> bytes = ReadBlobFile(db::Utf16ToUtf8(FileName));
    // The address was cleared above, so a file that cannot be read whole leaves it empty.
    if (!bytes) return;
    *Addres = text::Cp1251ToUtf16(s->AddItem(blob_, bytes->data(), bytes->size()));
  });
}

namespace {

// The picture's size and a way to draw it, by the first interface the object has.
struct Drawable {
  com::ComPtr<tvrx::ITVRMapObject> mapObject;
  com::ComPtr<tvrx::ITVRCommObject> commObject;
  com::ComPtr<tvrx::ITVRMark> mark;
  int64_t width = 0;
  int64_t height = 0;

  // Tries the interfaces in a fixed order and keeps the first that answers, which draw then uses.
  // Sizes start at 0, so a mark's size that does not convert counts as 0.
  bool find(com::IDispatch* object) {
    int32_t w = 0, h = 0;
    if (com::SUCCEEDED(object->QueryInterface(tvrx::ITVRMapObject::kIID, mapObject.putVoid())) && mapObject) {
      mapObject->get_Width(&w);
      mapObject->get_Height(&h);
    } else if (com::SUCCEEDED(object->QueryInterface(tvrx::ITVRCommObject::kIID, commObject.putVoid())) && commObject) {
      commObject->get_HSize(&w);
      commObject->get_VSize(&h);
    } else if (com::SUCCEEDED(object->QueryInterface(tvrx::ITVRMark::kIID, mark.putVoid())) && mark) {
      com::Variant vw, vh;
      mark->GetSize(vw, vh);
      // GetSize returns variants, which may be references and need not hold integers, hence the
      // deref and the conversion.
      com::Variant iw, ih;
      if (com::SUCCEEDED(vw.deref().changeType(com::VT_I4, iw))) w = iw.i4Val();
      if (com::SUCCEEDED(vh.deref().changeType(com::VT_I4, ih))) h = ih.i4Val();
    } else {
      return false;
    }
    // The reported size is the last coordinate, so 99 gives 100 pixels. Widening comes before the
    // addition so that 2147483647 does not overflow but goes on to be refused by the size check.
    width = int64_t(w) + 1;
    height = int64_t(h) + 1;
    return true;
  }

  void draw(int32_t hdc) {
    if (mapObject) mapObject->Draw(hdc, 0, 0, 100.0f);
    else if (commObject) commObject->Draw(hdc, 0, 0, 100.0f);
    else if (mark) mark->Draw(hdc, 0, 0, 100.0f);
  }
};

}  // namespace

// Measures the object, paints the background, lets the object draw itself over it and stores the
// result as a BMP. The address stays empty when a step before storing refuses.
com::HRESULT TTVRABlobImpl::AddImageFromMap(com::IDispatch* Object, int32_t FonColor, com::Bstr* Addres) {
  if (!Addres) return com::E_POINTER;
  Addres->clear();
  TBlobStore* s = store();
  if (!s || !Object) return com::S_OK;
  Drawable d;
  if (!d.find(Object)) return com::S_OK;
  // Must precede the QImage, as the sizes come from the object and are narrowed to int there.
  if (!PictureSizeAllowed(d.width, d.height)) return com::S_OK;
  return guard([&] {
    QImage image(static_cast<int>(d.width), static_cast<int>(d.height), QImage::Format_RGB32);
    if (image.isNull()) return;
    // Keeps the three colour bytes of the COLORREF, red lowest: 255 is red, and -1 becomes white.
    const gdi::COLORREF fon = static_cast<gdi::COLORREF>(FonColor) & 0xFFFFFF;
    image.fill(QColor(gdi::GetRValue(fon), gdi::GetGValue(fon), gdi::GetBValue(fon)));
    {
      // The inner block ends the handle, the selections and the device context, in that order,
      // before the image is read for encoding.
      gdi::DC dc = gdi::CreateRasterDC(image);
      gdi::Pen pen = gdi::Pen::Solid(1, fon);
      gdi::Brush brush = gdi::Brush::Solid(fon);
      gdi::Selected<gdi::Pen> usePen(dc, pen);
      gdi::Selected<gdi::Brush> useBrush(dc, brush);
      // The pen and brush remain selected afterwards, so the object starts drawing with the
      // background colour in both.
      dc.Rectangle(0, 0, static_cast<int>(d.width), static_cast<int>(d.height));
      tvrx::DCHandle handle(dc);
      d.draw(handle.value());
    }
    std::string bmp = EncodeBmp24(image);
    *Addres = text::Cp1251ToUtf16(s->AddItem(blob_, bmp.data(), bmp.size()));
  });
}

// An entry in the module's creator table. Exceptions must not cross a COM call, so whatever is
// thrown becomes E_OUTOFMEMORY.
com::HRESULT CreateBlobs(com::IUnknown* outer, const com::IID& iid, void** out) {
  try {
    return com::createObject<TTVRABlobsImpl>(outer, iid, out);
  } catch (...) {
    return com::E_OUTOFMEMORY;
  }
}

// A blob made this way is unbound: until _initialize_ gets a live serial, Clear does nothing and
// the two add methods return an empty address.
com::HRESULT CreateBlob(com::IUnknown* outer, const com::IID& iid, void** out) {
  try {
    return com::createObject<TTVRABlobImpl>(outer, iid, out);
  } catch (...) {
    return com::E_OUTOFMEMORY;
  }
}

}  // namespace velmora
