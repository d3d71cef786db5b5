// The object map: the 19 classes of the library in registration order, each
// with its identity (CLSID, ProgID, interface) and how to make and describe it.
#include "ActiveX/control/TVREventsInfo.h"
#include "ActiveX/control/TovVelmoraXImpl.h"
#include "ActiveX/server/Guids.h"
#include "ActiveX/server/Module.h"
#include "ActiveX/server/TVRObjectModelImpl.h"

namespace tvrx {
namespace {

using namespace guids;

// A null IID in the source slot marks a class that fires no events, and such a row leaves the
// source name null too. The type library copies the value as it is into the coclass's
// sourceInterface.
constexpr com::IID kNone{};

// Rows are filled by position, so the values must follow the field order of ObjectEntry. The four
// names and texts in a row share one type, as do the two IIDs after them, so a swapped pair still
// compiles. Row order matters as well: registration walks from the top and stops at the first
// failure, the type library lists its coclasses in this order, and the module keeps its cached
// class objects by row index. Each CLSID must appear once, because lookup stops at the first
// match.
const ObjectEntry kMap[] = {
    {CLSID_TovVelmoraX, "TovVelmoraX", "TVRX.TovVelmoraX", "TovVelmoraX Control", "ITovVelmoraX", IID_ITovVelmoraX,
     DIID_ITovVelmoraXEvents, "ITovVelmoraXEvents", true, &TTovVelmoraXImpl::create,
     &TTovVelmoraXImpl::describeInterface},
    {CLSID_TVRDocument, "TVRDocument", "TVRX.TVRDocument", "TVRDocument Object", "ITVRDocument", IID_ITVRDocument,
     DIID_ITVRDocumentEvents, "ITVRDocumentEvents", false, &createInstance<TTVRDocumentImpl>, &describe<TTVRDocumentImpl>},
    {CLSID_TVRParams, "TVRParams", "TVRX.TVRParams", "TVRParams Object", "ITVRParams", IID_ITVRParams, kNone, nullptr,
     false, &createInstance<TTVRParamsImpl>, &describe<TTVRParamsImpl>},
    {CLSID_TVRParam, "TVRParam", "TVRX.TVRParam", "TVRParam Object", "ITVRParam", IID_ITVRParam, kNone, nullptr, false,
     &createInstance<TTVRParamImpl>, &describe<TTVRParamImpl>},
    {CLSID_TVRPages, "TVRPages", "TVRX.TVRPages", "TVRPages Object", "ITVRPages", IID_ITVRPages, kNone, nullptr, false,
     &createInstance<TTVRPagesImpl>, &describe<TTVRPagesImpl>},
    {CLSID_TVRPage, "TVRPage", "TVRX.TVRPage", "TVRPage Object", "ITVRPage", IID_ITVRPage, kNone, nullptr, false,
     &createInstance<TTVRPageImpl>, &describe<TTVRPageImpl>},
    {CLSID_TVRMapLayers, "TVRMapLayers", "TVRX.TVRMapLayers", "TVRMapLayers Object", "ITVRMapLayers",
     IID_ITVRMapLayers, kNone, nullptr, false, &createInstance<TTVRMapLayersImpl>, &describe<TTVRMapLayersImpl>},
    {CLSID_TVRCommLayers, "TVRCommLayers", "TVRX.TVRCommLayers", "TVRCommLayers Object", "ITVRCommLayers",
     IID_ITVRCommLayers, kNone, nullptr, false, &createInstance<TTVRCommLayersImpl>, &describe<TTVRCommLayersImpl>},
    {CLSID_TVRMapLayer, "TVRMapLayer", "TVRX.TVRMapLayer", "TVRMapLayer Object", "ITVRMapLayer", IID_ITVRMapLayer,
     kNone, nullptr, false, &createInstance<TTVRMapLayerImpl>, &describe<TTVRMapLayerImpl>},
    {CLSID_TVRCommLayer, "TVRCommLayer", "TVRX.TVRCommLayer", "TVRCommLayer Object", "ITVRCommLayer",
     IID_ITVRCommLayer, kNone, nullptr, false, &createInstance<TTVRCommLayerImpl>, &describe<TTVRCommLayerImpl>},
    {CLSID_TVRCommObject, "TVRCommObject", "TVRX.TVRCommObject", "TVRCommObject Object", "ITVRCommObject",
     IID_ITVRCommObject, kNone, nullptr, false, &createInstance<TTVRCommObjectImpl>, &describe<TTVRCommObjectImpl>},
    {CLSID_TVRMapObject, "TVRMapObject", "TVRX.TVRMapObject", "TVRMapObject Object", "ITVRMapObject",
     IID_ITVRMapObject, kNone, nullptr, false, &createInstance<TTVRMapObjectImpl>, &describe<TTVRMapObjectImpl>},
    {CLSID_TVRCommNode, "TVRCommNode", "TVRX.TVRCommNode", "TVRCommNode Object", "ITVRCommNode", IID_ITVRCommNode,
     kNone, nullptr, false, &createInstance<TTVRCommNodeImpl>, &describe<TTVRCommNodeImpl>},
    {CLSID_TVRMarks, "TVRMarks", "TVRX.TVRMarks", "TVRMarks Object", "ITVRMarks", IID_ITVRMarks, kNone, nullptr, false,
     &createInstance<TTVRMarksImpl>, &describe<TTVRMarksImpl>},
    {CLSID_TVRMark, "TVRMark", "TVRX.TVRMark", "TVRMark Object", "ITVRMark", IID_ITVRMark, kNone, nullptr, false,
     &createInstance<TTVRMarkImpl>, &describe<TTVRMarkImpl>},
    {CLSID_TVRFigure, "TVRFigure", "TVRX.TVRFigure", "TVRFigure Object", "ITVRFigure", IID_ITVRFigure, kNone, nullptr,
     false, &createInstance<TTVRFigureImpl>, &describe<TTVRFigureImpl>},
    {CLSID_TVRObjectParam, "TVRObjectParam", "TVRX.TVRObjectParam", "TVRObjectParam Object", "ITVRObjectParam",
     IID_ITVRObjectParam, kNone, nullptr, false, &createInstance<TTVRObjectParamImpl>, &describe<TTVRObjectParamImpl>},
    {CLSID_TVRCommState, "TVRCommState", "TVRX.TVRCommState", "CommStatus Object", "ITVRCommState", IID_ITVRCommState,
     kNone, nullptr, false, &createInstance<TTVRCommStateImpl>, &describe<TTVRCommStateImpl>},
    {CLSID_TVREventsInfo, "TVREventsInfo", "TVRX.TVREventsInfo", "TVREventsInfo Object", "ITVREventsInfo",
     IID_ITVREventsInfo, kNone, nullptr, false, &createInstance<TVREventsInfo>, &describe<TVREventsInfo>},
};

}  // namespace

// The span takes its length from the array, so a new row reaches registration and the type library
// without a count to update. It views static storage and copies nothing.
std::span<const ObjectEntry> objectMap() { return kMap; }

// Linear search by CLSID. The result points into the static table, so it stays valid for the life
// of the library and must not be freed.
const ObjectEntry* findEntry(const com::CLSID& clsid) {
  for (const ObjectEntry& e : kMap)
    if (e.clsid == clsid) return &e;
  // An unknown CLSID gives null, which callers must test before reading a field; progIdOf and
  // ServerModule::interfaceNameOf turn it into an empty string.
  return nullptr;
}

// Never returns null, so raiseError can pass the result straight on as the error source. For
// example, CLSID_TVRPage gives "TVRX.TVRPage", and a CLSID outside the map gives "".
const char* progIdOf(const com::CLSID& clsid) {
  const ObjectEntry* e = findEntry(clsid);
  return e ? e->progId : "";
}

}  // namespace tvrx
