#pragma once
// A page: one map sheet of the document. Its layers are drawn first to last,
// then its communication levels; it knows the window it paints into, the view
// onto the map (scale and the map point at the window's top-left corner), its
// background, its attributes and the sphere its coordinates lie on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/attributes/Params.h"
#include "model/draw/MapView.h"
#include "model/geo/Geo.h"
#include "model/pages/BMP.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

class TMapCommLevels;
class TMapDocument;
class TMapObjects;

// The window a page paints into. The control implements it over its back
// buffer; pages hold it weakly, so a window that is gone draws nothing.
class TPageWindow {
 public:
  virtual ~TPageWindow() = default;
  // A device context on the window's surface for one paint.
  virtual gdi::DC GetDC() = 0;
};

class TMapPage {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Page;

  explicit TMapPage(TMapDocument* document);
  TMapPage(TMapDocument* document, int32_t radius, int32_t unitFactor);
  ~TMapPage();
  TMapPage(const TMapPage&) = delete;
  TMapPage& operator=(const TMapPage&) = delete;

  TMapDocument* Document() const { return document_; }

  // Layers, drawn from the first to the last.
  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  TMapObjects* GetLayer(int index) const;
  int IndexOfLayer(const TMapObjects* layer) const;
  // Appends without refreshing the layers editor.
  int AddLayer();
  // Index 0..count, else std::out_of_range and nothing changes.
  void InsertLayer(int index);
  void DeleteLayer(int index);
  // Swap with the next (down) or previous (up) layer; the layer's new index, or
  // the index unchanged when there is nothing to swap with.
  int MoveLayerDown(int index);
  int MoveLayerUp(int index);

  // The layers editor's current layer; the reader sets it to each layer it adds.
  int32_t CurrentLayer = -1;

  // Null only while the page is being destroyed.
  TMapCommLevels* CommLevels() const { return levels_.get(); }
  // Layers call this before they change their object list.
  void RemapObjectBindings(int layer, int oldIndex, int newIndex, int from, int to, int delta);
  // Every node bound to object 0..count-1 of the layer is bound to nothing.
  void UnbindObjects(int layer, int count);

  void SetBackColor(gdi::COLORREF color) { background_.lbColor = color; }
  gdi::COLORREF GetBackColor() const { return background_.lbColor; }
  const gdi::LOGBRUSH& Background() const { return background_; }

  // View. The scale is in percent (100: one map unit per pixel).
  void SetWindow(std::weak_ptr<TPageWindow> window, int32_t top, int32_t left, int32_t width, int32_t height);
  void SetScale(int32_t scale);
  int32_t GetScale() const { return scale_; }
  // Wraps the point around the sphere first.
  void SetOffset(int32_t x, int32_t y);
  void GetOffset(int32_t& x, int32_t& y) const {
    x = offsetX_;
    y = offsetY_;
  }
  int32_t OffsetX() const { return offsetX_; }
  int32_t OffsetY() const { return offsetY_; }
  // The window and the view onto the map as one geometry.
  TMapView View() const { return TMapView(offsetX_, offsetY_, width_, height_, scale_); }
  int32_t ViewWidth() const { return viewWidth_; }
  int32_t ViewHeight() const { return viewHeight_; }
  int32_t Top() const { return top_; }
  int32_t Left() const { return left_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Box of every object and line; without content it holds the origin.
  void GetContentBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

  // Paints into the window in one block transfer; nothing without a window.
  void Draw();
  // Background, visible layers (recording what each drew), levels and the
  // selection frame, for the view with top-left map point (ox, oy).
  void DrawContent(gdi::DC& dc, int32_t ox, int32_t oy, int32_t width, int32_t height);

  // "PageKey", "PageName", "Adjustment X", "Adjustment Y" where missing.
  void CreateDefaultParams();
  TParams& Schema() { return schema_; }
  TObjectParam& Values() { return values_; }
  const TObjectParam& Values() const { return values_; }
  TBMP& Picture() { return picture_; }

  // Geography (the sphere also keeps the adjustments).
  TGeoSphere& Sphere() { return sphere_; }
  const TGeoSphere& Sphere() const { return sphere_; }
  int32_t GetRadius() const { return sphere_.Radius(); }
  int32_t GetUnitFactor() const { return sphere_.UnitFactor(); }
  int32_t GetHalfTurn() const { return sphere_.HalfTurn(); }
  GeoDMS MapToLatitudeDMS(int32_t y) const { return sphere_.MapToLatitudeDMS(y); }
  GeoDMS MapToLongitudeDMS(int32_t x, int32_t y) const { return sphere_.MapToLongitudeDMS(x, y); }
  GeoPoint DMSToMap(int32_t lonD, int32_t lonM, int32_t lonS, int32_t latD, int32_t latM, int32_t latS) const {
    return sphere_.DMSToMap(lonD, lonM, lonS, latD, latM, latS);
  }
  GeoPoint GeoToMap(float lat, float lon) const { return sphere_.GeoToMap(lat, lon); }
  void MapToGeo(int32_t x, int32_t y, float& lat, float& lon) const { sphere_.MapToGeo(x, y, lat, lon); }
  std::string FormatLatitude(int32_t y) const { return sphere_.FormatLatitude(y); }
  std::string FormatLongitude(int32_t x, int32_t y) const { return sphere_.FormatLongitude(x, y); }
  std::string FormatMetric(int32_t v) const { return sphere_.FormatMetric(v); }

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  uint32_t Handle() const { return live_.handle(); }

  // Plain fields that nothing in the model changes after construction.
  int32_t SelX1 = 0, SelY1 = 0, SelX2 = 0, SelY2 = 0;  // selection frame, map units
  uint8_t NoGrips = 0;
  int32_t GridStep = 100;  // map units; 0 or below draws no grid
  // Low byte: labels on; second byte: 0x0100 degrees, 0x0000 kilometres and metres.
  uint32_t GridFlags = 0x0102;

 private:
  void Build();
  std::unique_ptr<TMapObjects> MakeLayer();
  void DrawSelection(gdi::DC& dc, const TMapView& view);
  void DrawGrid(gdi::DC& dc);
  void DrawCompass(gdi::DC& dc);

  TMapDocument* document_;
  std::vector<std::unique_ptr<TMapObjects>> layers_;
  std::unique_ptr<TMapCommLevels> levels_;
  gdi::LOGBRUSH background_{gdi::BS_SOLID, 0x7F7F7F, 0};
  std::weak_ptr<TPageWindow> window_;
  int32_t top_ = 0, left_ = 0, width_ = 0, height_ = 0;
  int32_t offsetX_ = 0, offsetY_ = 0;
  int32_t viewWidth_ = 0, viewHeight_ = 0;
  int32_t scale_ = 100;
  TBMP picture_;
  // The memory bitmap of the last paint, kept for the next one of the same size.
  gdi::Bitmap buffer_;
  TParams schema_;
  TObjectParam values_{&schema_};
  TGeoSphere sphere_;
  live::LiveHandle live_{kLiveKind, this};
};
