#pragma once
// A map layer: objects bottom first, the object schema they share, and the
// layer's own attributes. The document's object library is the same class,
// made without document and page.
#include <memory>
#include <vector>

#include "model/attributes/Params.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObject.h"
#include "platform/base/SlotPool.h"

class TMapObjects {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Layer;

  TMapObjects(TMapDocument* document, TMapPage* page);
  ~TMapObjects();
  TMapObjects(const TMapObjects&) = delete;
  TMapObjects& operator=(const TMapObjects&) = delete;

  TMapObject* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(objects_.size()); }
  // A kind-0 object without library.
  int AddBitmapObject();
  // Kind 0..3; -1 for any other kind, and nothing is added.
  int Add(int kind);
  // Index 0..count and kind 0..3, else nothing; returns the index or -1.
  int Insert(int index, int kind);
  void Delete(int index);
  int IndexOf(const TMapObject* object) const;
  // The topmost object hit, -1 when none. The visible flag is the caller's business.
  int HitTest(int32_t x, int32_t y) const;
  // The indexes of the objects whose box may meet the question, ascending; every
  // object whose box meets it is among them. The first question makes the
  // layer's index; from then on every change of the list and of a box keeps it.
  void Find(const TSpatialQuery& q, std::vector<uint32_t>& indexes) const;
  // The objects the view shows, bottom first, recorded in DrawnObjects.
  void Draw(gdi::DC& dc, const TMapView& view);

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  void CreateDefaultObjectParams();
  void CreateDefaultLayerParams();

  // The objects the last paint of the page drew; never holds a deleted object.
  std::vector<TMapObject*>& DrawnObjects() { return drawn_; }
  const std::vector<TMapObject*>& DrawnObjects() const { return drawn_; }

  TParams& ObjectSchema() { return objectSchema_; }
  TParams& LayerSchema() { return layerSchema_; }
  TObjectParam& LayerValues() { return layerValues_; }
  const TObjectParam& LayerValues() const { return layerValues_; }
  TMapDocument* Document() const { return document_; }
  TMapPage* Page() const { return page_; }
  uint32_t Handle() const { return live_.handle(); }

  uint8_t Visible = 1;

 private:
  friend class TMapObject;
  // A new object in a slot of the layer's pool, with the document's library when
  // `library`, its values made when `fill` (else it is made for a read).
  TMapObject* Make(int kind, bool library, bool fill);
  void Destroy(TMapObject* object);
  int Take(int index, TMapObject* object);
  void Remove(int index);
  void Remap(int oldIndex, int from, int to, int delta);
  void ObjectMoved(TMapObject& object);

  // The objects live in the pool's slots and are owned by this list: deleting one
  // gives its slot back, and the layer frees its chunks at once when it goes.
  SlotPool pool_{sizeof(TMapObject)};
  SlotPoolOf<TMapMarks> marksPool_;  // the own marks of kind-3 objects
  std::vector<TMapObject*> objects_;
  std::vector<TMapObject*> drawn_;
  TParams objectSchema_;
  TParams layerSchema_;
  TObjectParam layerValues_{&layerSchema_};
  TMapDocument* document_;
  TMapPage* page_;
  mutable TSpatialIndex index_;
  live::LiveHandle live_{kLiveKind, this};
};
