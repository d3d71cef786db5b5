/*
 * Connects the document wrapper to TMapDocument. Loading and saving run inside the inherited
 * change helper, and Open also resets the view offset of the pages. The getters give out the
 * document's parts as COM objects built on live handles, except the script data, which leaves as a
 * bare handle number. The two display switches act on static state of TMapDocument and not on the
 * wrapped document.
 */
#include "ActiveX/objects/TTVRDocumentImpl.h"

#include "model/comms/CommLevels.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Pages.h"
#include "model/script/ScriptData.h"

namespace tvrx {

using D = TTVRDocumentImpl;

const com::DispatchTable<D>& D::table() {
  // Compas and ContrastObjects have put entries alone, so a script can set these switches but not
  // read them back.
  static const auto t = newTable()
                            .method(1, "_initialize_", &D::_initialize_, {"MapDocument"})
                            .put(2, "Compas", &D::put_Compas)
                            .put(3, "ContrastObjects", &D::put_ContrastObjects)
                            .method(4, "Open", &D::Open, {"FileName"})
                            .method(5, "Save", &D::Save, {"FileName"})
                            .get(6, "Params", &D::get_Params)
                            .get(7, "CommMarks", &D::get_CommMarks)
                            .get(8, "MapMarks", &D::get_MapMarks)
                            .get(9, "CommCollections", &D::get_CommCollections)
                            .get(10, "Pages", &D::get_Pages)
                            .get(11, "ScriptData", &D::get_ScriptData);
  return t;
}

// The switches are module-wide; a document is needed only to reach them.
com::HRESULT D::put_Compas(com::VariantBool v) {
  // flagIn yields a number rather than a bool, hence the comparison with 0. The lambda ignores its
  // document because SetCompass is static.
  return change([&](TMapDocument&) { TMapDocument::SetCompass(flagIn(v) != 0); });
}
com::HRESULT D::put_ContrastObjects(com::VariantBool v) {
  return change([&](TMapDocument&) { TMapDocument::SetContrastObjects(flagIn(v) != 0); });
}

com::HRESULT D::Open(std::string FileName) {
  return change([&](TMapDocument& doc) {
    // A failed load has shown its message and left the document as it was.
    doc.LoadFromFile(FileName);
    TMapPages& pages = doc.Pages();
    for (int i = 0; i < pages.GetCount(); ++i) {
      TMapPage* page = pages.GetItem(i);
      // An empty slot is skipped so that it does not stop the remaining pages from being
      // positioned.
      if (!page) continue;
      int32_t x = 0, y = 0, w = 0, h = 0;
      page->GetContentBounds(x, y, w, h);
      // Moves the view to the corner of the content: if it starts at (120, 80), the offset becomes
      // (120, 80). The width and height are fetched because GetContentBounds returns them too, and
      // are not used.
      page->SetOffset(x, y);
    }
  });
}

com::HRESULT D::Save(std::string FileName) {
  return change([&](TMapDocument& doc) { doc.SaveToFile(FileName); });
}

com::HRESULT D::get_Params(com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRParams, v, [](TMapDocument& d) { return d.Schema().Handle(); });
}
com::HRESULT D::get_CommMarks(com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRMarks, v, [](TMapDocument& d) { return d.MarkLibrary().Handle(); });
}
com::HRESULT D::get_MapMarks(com::ComPtr<com::IDispatch>* v) {
  // The object library is wrapped as a map layer, so scripts handle it with the layer interface
  // instead of a separate library type.
  return child(guids::CLSID_TVRMapLayer, v, [](TMapDocument& d) { return d.ObjectLibrary().Handle(); });
}
com::HRESULT D::get_CommCollections(com::ComPtr<com::IDispatch>* v) {
  // Served by TTVRCommLayersImpl, so the library's levels are edited with the calls described
  // there.
  return child(guids::CLSID_TVRCommLayers, v, [](TMapDocument& d) { return d.CommLibrary().Handle(); });
}
com::HRESULT D::get_Pages(com::ComPtr<com::IDispatch>* v) {
  return child(guids::CLSID_TVRPages, v, [](TMapDocument& d) { return d.Pages().Handle(); });
}
com::HRESULT D::get_ScriptData(int32_t* v) {
  // A number, not an object: the caller has to resolve it each time it needs the data, and so
  // notices when the data is gone.
  return read(v, [](TMapDocument& d) { return static_cast<int32_t>(d.ScriptData().Handle()); });
}

}  // namespace tvrx
