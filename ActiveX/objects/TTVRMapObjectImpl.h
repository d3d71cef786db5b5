/*
 * Exposes one map object to COM clients as properties and a few actions. Getters mostly run a
 * lambda through read, setters and actions run one through change, and the marks and attribute
 * values are handed out as separate objects. Point and line-width calls apply to polylines alone:
 * on another kind the queries give a fixed fallback and the edits do nothing. Some setters store
 * straight into a field while others go through a function of the object; keep that split, since a
 * direct store would bypass the function.
 */
#pragma once
// One map object: kind, box, colours, caption settings, points, library
// reference, own marks and drawing onto a device context.
#include "ActiveX/objects/TVRCommonImpl.h"
#include "ActiveX/server/Guids.h"
#include "model/objects/MapObject.h"

namespace tvrx {

// Compiled clients call by position in this list, so reordering or removing a method breaks them
// even when the names stay.
struct ITVRMapObject : com::IDispatch {
  static constexpr com::IID kIID = guids::IID_ITVRMapObject;
  virtual com::HRESULT _initialize_(int32_t MapObject) = 0;
  virtual com::HRESULT get_Type(int32_t* Value) = 0;
  virtual com::HRESULT get_X(int32_t* Value) = 0;
  virtual com::HRESULT get_Y(int32_t* Value) = 0;
  virtual com::HRESULT get_Width(int32_t* Value) = 0;
  virtual com::HRESULT get_Height(int32_t* Value) = 0;
  virtual com::HRESULT get_Color(int32_t* Value) = 0;
  virtual com::HRESULT put_Color(int32_t Value) = 0;
  virtual com::HRESULT get_ColorA(int32_t* Value) = 0;
  virtual com::HRESULT put_ColorA(int32_t Value) = 0;
  virtual com::HRESULT get_CaptionX(int32_t* Value) = 0;
  virtual com::HRESULT put_CaptionX(int32_t Value) = 0;
  virtual com::HRESULT get_CaptionY(int32_t* Value) = 0;
  virtual com::HRESULT put_CaptionY(int32_t Value) = 0;
  virtual com::HRESULT get_CaptionColor(int32_t* Value) = 0;
  virtual com::HRESULT put_CaptionColor(int32_t Value) = 0;
  virtual com::HRESULT get_CaptionOrient(int32_t* Value) = 0;
  virtual com::HRESULT put_CaptionOrient(int32_t Value) = 0;
  virtual com::HRESULT get_CaptionSize(int32_t* Value) = 0;
  virtual com::HRESULT put_CaptionSize(int32_t Value) = 0;
  virtual com::HRESULT get_Params(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_TopsCount(int32_t* Value) = 0;
  virtual com::HRESULT AddTop(int32_t X, int32_t Y, int32_t* Index) = 0;
  virtual com::HRESULT InsertTop(int32_t Index, int32_t X, int32_t Y) = 0;
  virtual com::HRESULT SetTopCoord(int32_t Index, int32_t X, int32_t Y) = 0;
  // X and Y are overwritten on return, whatever they held; being references, they need no null
  // check, unlike the pointer results.
  virtual com::HRESULT GetTopCoord(int32_t Index, com::Variant& X, com::Variant& Y) = 0;
  virtual com::HRESULT get_MarkIndex(int32_t* Value) = 0;
  virtual com::HRESULT put_MarkIndex(int32_t Value) = 0;
  virtual com::HRESULT get_PictList(com::ComPtr<com::IDispatch>* Value) = 0;
  virtual com::HRESULT get_PictIndex(int32_t* Value) = 0;
  virtual com::HRESULT put_PictIndex(int32_t Value) = 0;
  virtual com::HRESULT Move(int32_t OffsetX, int32_t OffsetY) = 0;
  // hdc: a number handed out by DCHandle.
  virtual com::HRESULT Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) = 0;
  virtual com::HRESULT get_LineWidth(int32_t* Value) = 0;
  virtual com::HRESULT put_LineWidth(int32_t Value) = 0;
  virtual com::HRESULT get_TextID(std::string* Value) = 0;
};

// The class has no data members of its own and caches no value, so a getter shows the state of the
// TMapObject at the time of the call.
class TTVRMapObjectImpl final : public ModelWrapper<TTVRMapObjectImpl, ITVRMapObject, TMapObject> {
 public:
  static constexpr com::CLSID kCLSID = guids::CLSID_TVRMapObject;
  using ModelWrapper::ModelWrapper;
  static const com::DispatchTable<TTVRMapObjectImpl>& table();

  using O = TMapObject;
  com::HRESULT get_Type(int32_t* v) override { return read(v, [](O& o) { return o.Kind(); }); }
  com::HRESULT get_X(int32_t* v) override { return read(v, [](O& o) { return int32_t(o.X); }); }
  com::HRESULT get_Y(int32_t* v) override { return read(v, [](O& o) { return int32_t(o.Y); }); }
  com::HRESULT get_Width(int32_t* v) override { return read(v, [](O& o) { return int32_t(o.Width); }); }
  com::HRESULT get_Height(int32_t* v) override { return read(v, [](O& o) { return int32_t(o.Height); }); }
  com::HRESULT get_Color(int32_t* v) override {
    // The bits are kept and only the sign view changes: 0xFF000000 comes out as -16777216, and
    // passing that number to put_Color gives the same word back.
    return read(v, [](O& o) { return static_cast<int32_t>(o.GetColor()); });
  }
  com::HRESULT put_Color(int32_t v) override {
    // The whole word is passed on, including the top byte that put_PictIndex uses; 0x00112233
    // therefore also carries a shown mark of 0.
    return change([&](O& o) { o.SetColor(static_cast<uint32_t>(v)); });
  }
  com::HRESULT get_ColorA(int32_t* v) override {
    return read(v, [](O& o) { return static_cast<int32_t>(o.ColorA); });
  }
  com::HRESULT put_ColorA(int32_t v) override {
    // Stored directly, unlike Color, so nothing in SetColor runs for it.
    return change([&](O& o) { o.ColorA = static_cast<uint32_t>(v); });
  }
  com::HRESULT get_CaptionX(int32_t* v) override { return read(v, [](O& o) { return o.CaptionX; }); }
  com::HRESULT put_CaptionX(int32_t v) override { return change([&](O& o) { o.CaptionX = v; }); }
  com::HRESULT get_CaptionY(int32_t* v) override { return read(v, [](O& o) { return o.CaptionY; }); }
  com::HRESULT put_CaptionY(int32_t v) override { return change([&](O& o) { o.CaptionY = v; }); }
  com::HRESULT get_CaptionColor(int32_t* v) override {
    return read(v, [](O& o) { return static_cast<int32_t>(o.GetCaptionColor()); });
  }
  com::HRESULT put_CaptionColor(int32_t v) override {
    return change([&](O& o) { o.SetCaptionColor(static_cast<uint32_t>(v)); });
  }
  com::HRESULT get_CaptionOrient(int32_t* v) override { return read(v, [](O& o) { return o.CaptionOrient; }); }
  com::HRESULT put_CaptionOrient(int32_t v) override { return change([&](O& o) { o.CaptionOrient = v; }); }
  com::HRESULT get_CaptionSize(int32_t* v) override { return read(v, [](O& o) { return o.CaptionSize; }); }
  com::HRESULT put_CaptionSize(int32_t v) override { return change([&](O& o) { o.CaptionSize = v; }); }
  com::HRESULT get_Params(com::ComPtr<com::IDispatch>* v) override {
    // The values have their own handle, so the returned object addresses them and not the map
    // object.
    return child(guids::CLSID_TVRObjectParam, v, [](O& o) { return o.Values().Handle(); });
  }
  com::HRESULT get_TopsCount(int32_t* v) override {
    // Other kinds report 0 points, so a loop over the count skips them without asking for Type.
    return read(v, [](O& o) { return o.Kind() == objkind::Polyline ? o.GetPointCount() : 0; });
  }
  com::HRESULT AddTop(int32_t X, int32_t Y, int32_t* Index) override;
  com::HRESULT InsertTop(int32_t Index, int32_t X, int32_t Y) override {
    return change([&](O& o) {
      // The kind is tested first, so GetPointCount is not called on an object that is no polyline.
      if (o.Kind() == objkind::Polyline && insertable(Index, o.GetPointCount())) o.InsertPoint(Index, X, Y);
    });
  }
  com::HRESULT SetTopCoord(int32_t Index, int32_t X, int32_t Y) override {
    return change([&](O& o) {
      // Changes an existing point; inRange is used instead of insertable because the position must
      // already hold one.
      if (o.Kind() == objkind::Polyline && inRange(Index, o.GetPointCount())) o.SetPoint(Index, X, Y);
    });
  }
  com::HRESULT GetTopCoord(int32_t Index, com::Variant& X, com::Variant& Y) override;
  com::HRESULT get_MarkIndex(int32_t* v) override { return read(v, [](O& o) { return o.MarkIndex; }); }
  // The index is read from the field but set through SetMarkIndex; assigning the field here would
  // bypass that function.
  com::HRESULT put_MarkIndex(int32_t v) override { return change([&](O& o) { o.SetMarkIndex(v); }); }
  com::HRESULT get_PictList(com::ComPtr<com::IDispatch>* v) override;
  com::HRESULT get_PictIndex(int32_t* v) override;
  com::HRESULT put_PictIndex(int32_t v) override;
  com::HRESULT Move(int32_t OffsetX, int32_t OffsetY) override {
    return change([&](O& o) { o.Move(OffsetX, OffsetY); });
  }
  com::HRESULT Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) override;
  com::HRESULT get_LineWidth(int32_t* v) override {
    // put_LineWidth stores only 0 to 255, so the -1 for other kinds cannot be mistaken for a width
    // set there.
    return read(v, [](O& o) { return o.Kind() == objkind::Polyline ? int32_t(o.LineWidth()) : -1; });
  }
  com::HRESULT put_LineWidth(int32_t v) override {
    return change([&](O& o) {
      // LineWidth() yields a reference, so this writes into the object. Only the low byte is kept:
      // 300 becomes 44 and -1 becomes 255.
      if (o.Kind() == objkind::Polyline) o.LineWidth() = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF);
    });
  }
  com::HRESULT get_TextID(std::string* v) override { return read(v, [](O& o) { return o.GetTextID(); }); }
};

}  // namespace tvrx
