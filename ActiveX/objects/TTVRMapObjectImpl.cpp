/*
 * Holds the longer calls on a map object, among them those that have a special answer for a
 * missing object, return two values at once, pack a value into a colour word or draw. Number
 * results get their fallback before the object is consulted, so a caller sees -1 or 0 when there
 * is nothing to read. Late-bound clients reach the methods by the names and ids in the table; the
 * shorter methods are defined in the class itself.
 */
#include "ActiveX/objects/TTVRMapObjectImpl.h"

#include "model/marks/Marks.h"
#include "platform/gdi/DC.h"

namespace tvrx {

using M = TTVRMapObjectImpl;
using com::Variant;

const com::DispatchTable<M>& M::table() {
  // Clients may store the ids, so existing numbers have to stay; a property's get and put share
  // one id, as Color does with 7.
  static const auto t = newTable()
                            .method(1, "_initialize_", &M::_initialize_, {"MapObject"})
                            .get(2, "Type", &M::get_Type)
                            .get(3, "X", &M::get_X)
                            .get(4, "Y", &M::get_Y)
                            .get(5, "Width", &M::get_Width)
                            .get(6, "Height", &M::get_Height)
                            .get(7, "Color", &M::get_Color)
                            .put(7, "Color", &M::put_Color)
                            .get(8, "ColorA", &M::get_ColorA)
                            .put(8, "ColorA", &M::put_ColorA)
                            .get(9, "CaptionX", &M::get_CaptionX)
                            .put(9, "CaptionX", &M::put_CaptionX)
                            .get(10, "CaptionY", &M::get_CaptionY)
                            .put(10, "CaptionY", &M::put_CaptionY)
                            .get(11, "CaptionColor", &M::get_CaptionColor)
                            .put(11, "CaptionColor", &M::put_CaptionColor)
                            .get(12, "CaptionOrient", &M::get_CaptionOrient)
                            .put(12, "CaptionOrient", &M::put_CaptionOrient)
                            .get(13, "CaptionSize", &M::get_CaptionSize)
                            .put(13, "CaptionSize", &M::put_CaptionSize)
                            .get(14, "Params", &M::get_Params)
                            .get(15, "TopsCount", &M::get_TopsCount)
                            .method(16, "AddTop", &M::AddTop, {"X", "Y", "Index"})
                            .method(17, "InsertTop", &M::InsertTop, {"Index", "X", "Y"})
                            .method(18, "SetTopCoord", &M::SetTopCoord, {"Index", "X", "Y"})
                            .method(19, "GetTopCoord", &M::GetTopCoord, {"Index", "X", "Y"})
                            .get(20, "MarkIndex", &M::get_MarkIndex)
                            .put(20, "MarkIndex", &M::put_MarkIndex)
                            .get(21, "PictList", &M::get_PictList)
                            .get(22, "PictIndex", &M::get_PictIndex)
                            .put(22, "PictIndex", &M::put_PictIndex)
                            .method(23, "Move", &M::Move, {"OffsetX", "OffsetY"})
                            .method(24, "Draw", &M::Draw, {"hdc", "X", "Y", "Scale"})
                            .get(25, "LineWidth", &M::get_LineWidth)
                            .put(25, "LineWidth", &M::put_LineWidth)
                            .get(26, "TextID", &M::get_TextID);
  return t;
}

com::HRESULT M::AddTop(int32_t X, int32_t Y, int32_t* Index) {
  if (Index) *Index = -1;
  // Answered before read is called, so a missing object gives -1 whatever read would supply; the
  // same -1 stands for an object that is not a polyline.
  if (!engine()) return Index ? com::S_OK : com::E_POINTER;
  return read(Index, [&](O& o) { return o.Kind() == objkind::Polyline ? o.AddPoint(X, Y) : -1; });
}

com::HRESULT M::GetTopCoord(int32_t Index, Variant& X, Variant& Y) {
  // The zeros are the answer for a missing object, another kind or an outside index, so (0, 0)
  // need not be a real point.
  int32_t x = 0, y = 0;
  com::HRESULT r = change([&](O& o) {
    if (o.Kind() == objkind::Polyline && inRange(Index, o.GetPointCount())) o.GetPoint(Index, x, y);
  });
  // Written whatever r is, so both variants are VT_I4 on return.
  X = Variant::i4(x);
  Y = Variant::i4(y);
  return r;
}

com::HRESULT M::get_PictList(com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRMarks, v, [](O& o) { return handleOf(o.OwnMarks()); });
}

com::HRESULT M::get_PictIndex(int32_t* v) {
  if (v) *v = -1;
  if (!engine()) return v ? com::S_OK : com::E_POINTER;
  return read(v, [](O& o) { return o.CurrentMark; });
}

// The shown mark travels in the colour word's top byte.
com::HRESULT M::put_PictIndex(int32_t v) {
  return change([&](O& o) {
    // Masking to the low 24 bits first drops the old index: with colour 0x05112233 and v = 2 the
    // word becomes 0x02112233. Only the low byte of v is kept, so 257 stores 1 and -1 stores 255.
    uint32_t w = (o.GetColor() & 0x00FFFFFFu) | ((static_cast<uint32_t>(v) & 0xFFu) << 24);
    o.SetColor(w);
  });
}

com::HRESULT M::Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) {
  return change([&](O& o) {
    gdi::DC* dc = resolveDC(hdc);
    // A number that resolves to no context, or a scale refused by drawableScale, draws nothing.
    if (!dc || !drawableScale(Scale)) return;
    constexpr int32_t kWindow = 0x0FFFFFFF;  // never culled at the right or bottom
    o.Draw(*dc, drawOrigin(o.X, X, Scale), drawOrigin(o.Y, Y, Scale), kWindow, kWindow, Scale);
  });
}

}  // namespace tvrx
