#include "model/objects/MapObjects.h"

#include <algorithm>

#include "model/attributes/DefaultParams.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "model/marks/Marks.h"
#include "model/pages/Page.h"

TMapObjects::TMapObjects(TMapDocument* document, TMapPage* page) : document_(document), page_(page) {
  CreateDefaultObjectParams();
  CreateDefaultLayerParams();
  SetConstructionValues(layerValues_, ParamOwner::Layer);
}

TMapObjects::~TMapObjects() {
  // Fix the bindings up only while the page still lists this layer: a page that
  // goes away drops its levels and layers first. Deleting the objects one by one
  // from the first would unbind every node bound to one of them, and nothing else.
  const int layer = page_ ? page_->IndexOfLayer(this) : -1;
  if (layer >= 0 && !objects_.empty()) page_->UnbindObjects(layer, GetCount());
  drawn_.clear();
  // From the first, in one pass; the pool frees the slots after.
  for (TMapObject* o : objects_) o->~TMapObject();
  objects_.clear();
}

TMapObject* TMapObjects::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return objects_[size_t(index)];
}

TMapObject* TMapObjects::Make(int kind, bool library, bool fill) {
  void* slot = pool_.Take();
  TMapObject* o = nullptr;
  try {
    o = new (slot) TMapObject(page_, &objectSchema_, kind, library ? document_ : nullptr, !fill, &marksPool_);
    if (fill) o->FillMissingParams();
  } catch (...) {
    if (o) o->~TMapObject();
    pool_.Give(slot);
    throw;
  }
  return o;
}

void TMapObjects::Destroy(TMapObject* object) {
  object->~TMapObject();
  pool_.Give(object);
}

int TMapObjects::Take(int index, TMapObject* o) {
  try {
    objects_.insert(objects_.begin() + index, o);
  } catch (...) {
    Destroy(o);
    throw;
  }
  o->layer_ = this;
  if (index_.Kept()) o->indexSlot_ = index_.Insert(size_t(index), o->Box());
  return index;
}

int TMapObjects::AddBitmapObject() { return Take(GetCount(), Make(objkind::Bitmap, false, true)); }

int TMapObjects::Add(int kind) {
  if (!objkind::Valid(kind)) return -1;
  return Take(GetCount(), Make(kind, true, true));
}

void TMapObjects::Remap(int oldIndex, int from, int to, int delta) {
  if (!page_) return;
  int layer = page_->IndexOfLayer(this);
  if (layer < 0) return;
  page_->RemapObjectBindings(layer, oldIndex, -1, from, to, delta);
}

int TMapObjects::Insert(int index, int kind) {
  if (index < 0 || index > GetCount() || !objkind::Valid(kind)) return -1;
  Remap(-1, index, GetCount() - 1, +1);
  return Take(index, Make(kind, true, true));
}

void TMapObjects::Remove(int index) {
  TMapObject* gone = objects_[size_t(index)];
  drawn_.erase(std::remove(drawn_.begin(), drawn_.end(), gone), drawn_.end());
  if (index_.Kept()) index_.Erase(size_t(index));
  gone->layer_ = nullptr;
  objects_.erase(objects_.begin() + index);
  Destroy(gone);
}

void TMapObjects::Delete(int index) {
  if (index < 0 || index >= GetCount()) return;
  Remap(index, index + 1, GetCount() - 1, -1);
  Remove(index);
}

int TMapObjects::IndexOf(const TMapObject* object) const {
  for (size_t i = 0; i < objects_.size(); ++i)
    if (objects_[i] == object) return int(i);
  return -1;
}

void TMapObjects::ObjectMoved(TMapObject& object) {
  if (index_.Kept() && object.indexSlot_ != TSpatialIndex::kNoSlot) index_.Move(object.indexSlot_, object.Box());
}

void TMapObject::BoxChanged() {
  if (layer_) layer_->ObjectMoved(*this);
}

void TMapObjects::Find(const TSpatialQuery& q, std::vector<uint32_t>& indexes) const {
  if (!index_.Kept()) index_.BuildFrom(objects_);
  index_.Query(q, indexes);
}

int TMapObjects::HitTest(int32_t x, int32_t y) const {
  // Only an object whose box holds the point can be hit.
  std::vector<uint32_t> near;
  Find({x, y, x, y}, near);
  for (size_t k = near.size(); k-- > 0;) {
    const int i = int(near[k]);
    if (objects_[size_t(i)]->HitTest(x, y)) return i;
  }
  return -1;
}

void TMapObjects::CreateDefaultObjectParams() { AddDefaultParams(objectSchema_, ParamOwner::MapObject); }

void TMapObjects::CreateDefaultLayerParams() {
  AddDefaultParams(layerSchema_, ParamOwner::Layer);
  layerValues_.FillMissing();
}

int64_t TMapObjects::WriteChunk(io::File& file, int64_t offset) const {
  return GuardChunk([&] {
    ChunkWriter w(file, offset, tags::MapObjects);
    // Any non-zero flag is written as 1, the only value a reader takes as visible.
    w.U32(Visible ? 1u : 0u);
    w.Child(objectSchema_.WriteChunk(file, w.ChildOffset()));
    w.Child(layerSchema_.WriteChunk(file, w.ChildOffset()));
    w.Child(layerValues_.WriteChunk(file, w.ChildOffset()));
    for (const auto& o : objects_) w.Child(o->WriteChunk(file, w.ChildOffset()));
    return w.Finish();
  });
}

int64_t TMapObjects::ReadChunk(io::File& file, int64_t offset) {
  return GuardChunk([&] {
    // Made again at the next question, from what is read.
    index_.Drop();
    while (!objects_.empty()) Delete(GetCount() - 1);
    drawn_.clear();
    ChunkReader r(file, offset);
    if (r.HeadOk() && r.Tag() == tags::MapObjects) {
      Visible = r.U32() == 1 ? 1 : 0;
      uint64_t at = r.Pos();
      bool ok = r.Advance(at, objectSchema_.ReadChunk(file, int64_t(at)));
      CreateDefaultObjectParams();
      if (ok) ok = r.Advance(at, layerSchema_.ReadChunk(file, int64_t(at)));
      if (ok) ok = r.Advance(at, layerValues_.ReadChunk(file, int64_t(at)));
      CreateDefaultLayerParams();
      auto isObject = [](uint32_t t) {
        return tags::ClassOf(t) == tags::MapObjectClass && (t & 0xFFFF) >= 1 && (t & 0xFFFF) <= 4;
      };
      while (ok && at < r.End() && r.TakesChild(at, isObject)) {
        uint32_t tag = r.PeekU32(at);
        // Only a map object tag chooses the kind; anything else is an empty bitmap object.
        // The values are made after the read, which replaces them anyway.
        int index;
        switch (tags::ClassOf(tag) == tags::MapObjectClass ? tag & 0xFFFF : 0) {
          case 2: index = Take(GetCount(), Make(objkind::Polyline, true, false)); break;
          case 3: index = Take(GetCount(), Make(objkind::Reference, true, false)); break;
          case 4: index = Take(GetCount(), Make(objkind::Marks, true, false)); break;
          default: index = Take(GetCount(), Make(objkind::Bitmap, false, false)); break;
        }
        TMapObject& o = *objects_[size_t(index)];
        const int64_t next = o.ReadBody(file, int64_t(at), false);
        o.FillMissingParams();
        // Own marks were made with an empty schema for the read.
        if (TMapMarks* own = o.OwnMarks()) own->CreateDefaultParams();
        if (!r.Advance(at, next)) break;
      }
    }
    return r.Finish();
  });
}
