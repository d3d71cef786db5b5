/*
 * Keeps a page's layer list, view and content box in step. Communication levels refer to layers by
 * index, so inserting, deleting or swapping layers first has the levels renumber their bindings,
 * then changes the list, then refills the layers editor. Appending shifts no index and leaves the
 * editor alone. Window size, scale and visible extent form a chain: SetWindow stores the size and
 * ends in SetScale, which derives the extent in map units.
 */
#include "model/pages/Page.h"
#include "platform/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/attributes/DefaultParams.h"
#include "model/comms/CommLevels.h"
#include "model/file/Document.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/EditorHook.h"

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

TMapPage::TMapPage(TMapDocument* document)
    : TMapPage(document, TGeoSphere::kDefaultRadius, TGeoSphere::kDefaultUnitFactor) {}

TMapPage::TMapPage(TMapDocument* document, int32_t radius, int32_t unitFactor)
    : document_(document), sphere_(radius, unitFactor) {
  // The levels get the document's mark library, or null for a page made without a document.
  levels_ = std::make_unique<TMapCommLevels>(document ? &document->MarkLibrary() : nullptr, this);
  CreateDefaultParams();
  SetConstructionValues(values_, ParamOwner::Page);
}

TMapPage::~TMapPage() {
  // An editor must not keep showing a page that is going away.
  ForgetInLayersEditor(this);
  levels_.reset();
  // No levels are left to fix up, and layers taken off the list first skip
  // their own binding fix-ups.
  while (!layers_.empty()) {
    std::unique_ptr<TMapObjects> gone = std::move(layers_.back());
    layers_.pop_back();
  }
}

TMapObjects* TMapPage::GetLayer(int index) const {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[size_t(index)].get();
}

int TMapPage::IndexOfLayer(const TMapObjects* layer) const {
  for (size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == layer) return int(i);
  return -1;
}

std::unique_ptr<TMapObjects> TMapPage::MakeLayer() { return std::make_unique<TMapObjects>(document_, this); }

int TMapPage::AddLayer() {
  layers_.push_back(MakeLayer());
  return GetLayerCount() - 1;
}

void TMapPage::InsertLayer(int index) {
  const int n = GetLayerCount();
  // Checked before the bindings move, so a refused insert leaves them alone.
  if (index < 0 || index > n) throw std::out_of_range("layer index");
  // Built before the bindings move, so a constructor that throws leaves bindings and list as they
  // were.
  auto layer = MakeLayer();
  // Layers from index to the end move up one: inserting at 1 among three layers turns bindings to
  // 1 and 2 into 2 and 3. At index n the range n..n-1 is empty and nothing shifts.
  if (levels_) levels_->RemapLayerBindings(-1, -1, index, n - 1, +1);
  layers_.insert(layers_.begin() + index, std::move(layer));
  RefreshLayersEditor();
}

void TMapPage::DeleteLayer(int index) {
  const int n = GetLayerCount();
  if (index >= 0 && index < n) {
    // Bindings to the deleted layer become -1 and those above it drop by one. This has to happen
    // while the old numbering still holds.
    if (levels_) levels_->RemapLayerBindings(index, -1, index + 1, n - 1, -1);
    // Off the list before it goes, so its objects leave the bindings as they are now.
    std::unique_ptr<TMapObjects> gone = std::move(layers_[size_t(index)]);
    layers_.erase(layers_.begin() + index);
    gone.reset();
  }
  RefreshLayersEditor();
}

int TMapPage::MoveLayerDown(int index) {
  const int n = GetLayerCount();
  if (index < 0 || index > n - 2) return index;
  const int j = index + 1;
  // Both halves of the swap go in one call: for index 1, bindings to 1 become 2 while those to 2
  // become 1. Two separate passes would merge the two groups.
  if (levels_) levels_->RemapLayerBindings(index, j, j, j, -1);
  std::swap(layers_[size_t(index)], layers_[size_t(j)]);
  RefreshLayersEditor();
  return j;
}

int TMapPage::MoveLayerUp(int index) {
  const int n = GetLayerCount();
  if (index < 1 || index > n - 1) return index;
  const int j = index - 1;
  if (levels_) levels_->RemapLayerBindings(index, j, j, j, +1);
  std::swap(layers_[size_t(index)], layers_[size_t(j)]);
  RefreshLayersEditor();
  return j;
}

void TMapPage::RemapObjectBindings(int layer, int oldIndex, int newIndex, int from, int to, int delta) {
  if (levels_) levels_->RemapObjectBindings(layer, oldIndex, newIndex, from, to, delta);
}

// The null test matters while the page is destroyed, as the levels go before the layers do.
void TMapPage::UnbindObjects(int layer, int count) {
  if (levels_) levels_->UnbindObjects(layer, count);
}

void TMapPage::SetWindow(std::weak_ptr<TPageWindow> window, int32_t top, int32_t left, int32_t width,
                         int32_t height) {
  window_ = std::move(window);
  top_ = top;
  left_ = left;
  width_ = width;
  height_ = height;
  // The visible extent depends on the window size, so it is worked out again at the unchanged
  // scale.
  SetScale(scale_);
}

void TMapPage::SetScale(int32_t scale) {
  // Only zero is replaced by 100; a negative scale is kept, and the drawing code tests for it.
  scale_ = scale == 0 ? 100 : scale;
  const TMapView view = View();
  viewWidth_ = Saturate32(view.MapUnits(width_));
  viewHeight_ = Saturate32(view.MapUnits(height_));
}

void TMapPage::SetOffset(int32_t x, int32_t y) {
  // Each coordinate is corrected by at most one turn, not by a full modulo. With h = 1000, y = 600
  // becomes -400 and y = -500 becomes 500, so the lower bound maps to the upper one. Latitude
  // comes first because the row width used for x depends on it: at y = 0 the row gives d = 1000,
  // and x = 1200 becomes -800.
  const int64_t h = sphere_.HalfTurn();
  int64_t wy = y;
  if (wy > h / 2)
    wy -= h;
  else if (wy <= (-h) / 2)
    wy += h;
  // Half the width of the sphere's row at that latitude.
  const int64_t d = TruncToInt(std::cos(double(wy) * kPi / double(h)) * double(h));
  int64_t wx = x;
  if (wx > d)
    wx -= 2 * d;
  else if (wx <= -d)
    wx += 2 * d;
  offsetX_ = Saturate32(wx);
  offsetY_ = Saturate32(wy);
}

void TMapPage::GetContentBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
  // The first object found seeds the box, so the origin does not stretch it. Sums are 64-bit
  // because a position plus a size can exceed 32 bits.
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (const auto& layer : layers_) {
    if (layer->GetCount() == 0) continue;
    const TMapObject* o = layer->GetItem(0);
    left = o->X;
    top = o->Y;
    right = int64_t(o->X) + o->Width;
    bottom = int64_t(o->Y) + o->Height;
    break;
  }
  // Widens the box to take in another one: starting from x 10, width 20, a box at x -5, width 8
  // gives left -5 and right 30, so width 35.
  auto take = [&](int64_t bx, int64_t by, int64_t bw, int64_t bh) {
    left = std::min(left, bx);
    top = std::min(top, by);
    right = std::max(right, bx + bw);
    bottom = std::max(bottom, by + bh);
  };
  for (const auto& layer : layers_)
    for (int i = 0; i < layer->GetCount(); ++i) {
      const TMapObject* o = layer->GetItem(i);
      take(o->X, o->Y, o->Width, o->Height);
    }
  if (levels_)
    for (int l = 0; l < levels_->GetCount(); ++l) {
      const TMapComms* level = levels_->GetItem(l);
      for (int i = 0; i < level->GetCount(); ++i) {
        const TMapCommBounds& b = level->GetItem(i)->Bounds();
        take(b.X, b.Y, b.Width, b.Height);
      }
    }
  x = Saturate32(left);
  y = Saturate32(top);
  width = Saturate32(right - left);
  height = Saturate32(bottom - top);
}

void TMapPage::CreateDefaultParams() {
  AddDefaultParams(schema_, ParamOwner::Page);
  // Values are filled after the schema has its default entries. ReadChunk calls this again once it
  // has read both, so a section lacking these entries still gets them.
  values_.FillMissing();
}
