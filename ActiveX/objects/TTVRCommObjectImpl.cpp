/*
 * Holds the line wrapper's dispatch table and its drawing method. Draw turns a numeric
 * device-context handle into a gdi::DC and lets the model line paint itself there, with the view
 * origin chosen from the line's bounds so that the caller's X and Y set where the picture lands.
 */
#include "ActiveX/objects/TTVRCommObjectImpl.h"

#include "platform/gdi/DC.h"

namespace tvrx {

using C = TTVRCommObjectImpl;

const com::DispatchTable<C>& C::table() {
  // Ids do not follow the listing: State is 16 and comes before HSize, which is 15. Take a
  // member's DISPID from here instead of counting interface methods.
  static const auto t = newTable()
                            .method(1, "_initialize_", &C::_initialize_, {"CommObject"})
                            .get(2, "NodesCount", &C::get_NodesCount)
                            .get(3, "Node", &C::get_Node, {"Index"})
                            .get(4, "Color", &C::get_Color)
                            .put(4, "Color", &C::put_Color)
                            .get(5, "Width", &C::get_Width)
                            .put(5, "Width", &C::put_Width)
                            .get(6, "MarkIndex", &C::get_MarkIndex)
                            .put(6, "MarkIndex", &C::put_MarkIndex)
                            .get(7, "FillMarkIndex", &C::get_FillMarkIndex)
                            .put(7, "FillMarkIndex", &C::put_FillMarkIndex)
                            .get(8, "Params", &C::get_Params)
                            .method(9, "AddNode", &C::AddNode, {"X", "Y", "Index"})
                            .method(10, "InsertNode", &C::InsertNode, {"Index", "X", "Y"})
                            .method(11, "DeleteNode", &C::DeleteNode, {"Index"})
                            .method(12, "SetStatus", &C::SetStatus, {"Index"})
                            .method(13, "Draw", &C::Draw, {"hdc", "X", "Y", "Scale"})
                            .get(14, "_handle__", &C::get__handle__)
                            .get(16, "State", &C::get_State)
                            .get(15, "HSize", &C::get_HSize)
                            .get(17, "VSize", &C::get_VSize)
                            .get(18, "TextID", &C::get_TextID);
  return t;
}

com::HRESULT C::Draw(int32_t hdc, int32_t X, int32_t Y, float Scale) {
  return change([&](TMapComm& c) {
    // An unknown context number or an unusable scale draws nothing. The scale is tested before
    // drawOrigin receives it.
    gdi::DC* dc = resolveDC(hdc);
    if (!dc || !drawableScale(Scale)) return;
    // The view origin that puts the bounds' corner at (X, Y); a window that
    // never culls at its right or bottom edge.
    constexpr int32_t kWindow = 0x0FFFFFFF;
    // kWindow is 268435455, about an eighth of the int32_t maximum, which leaves headroom when a
    // coordinate is added to it.
    c.Draw(*dc, drawOrigin(c.Bounds().X, X, Scale), drawOrigin(c.Bounds().Y, Y, Scale), kWindow, kWindow, Scale);
  });
}

}  // namespace tvrx
