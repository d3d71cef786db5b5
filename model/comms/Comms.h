#pragma once
// A communication level: lines sharing one line schema, the level's own
// attributes and a visible flag. Inserting or deleting a line re-indexes the
// links of every node in the level list.
#include <cstdint>
#include <memory>
#include <vector>

#include "model/attributes/Params.h"
#include "model/comms/Comm.h"
#include "platform/io/File.h"
#include "platform/live/LiveHandle.h"

namespace gdi {
class DC;
}
class TMapCommLevels;
class TMapPage;
class TMapView;

class TMapComms {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::CommLevel;

  TMapComms(TMapCommLevels* levels, TMapPage* page);
  // Lines go from the last without link re-indexing.
  ~TMapComms();
  TMapComms(const TMapComms&) = delete;
  TMapComms& operator=(const TMapComms&) = delete;

  TMapComm* GetItem(int index) const {
    return index < 0 || index >= GetCount() ? nullptr : lines_[size_t(index)].get();
  }
  int GetCount() const { return static_cast<int>(lines_.size()); }
  int IndexOf(const TMapComm* line) const;
  // Index of this level in its list and of the line in this level; -1 where absent.
  void GetLineAddress(const TMapComm* line, int& level, int& index) const;
  // Index of this level in its list, -1 without one.
  int LevelIndex() const;

  int Add();
  // Index 0..count; anything else changes nothing.
  void Insert(int index);
  void InsertCopy(int index, TMapComm& source, int32_t x, int32_t y);
  void Delete(int index);

  // The line operations of the same name over every line of the level.
  void RemoveLinksToLevel(int32_t level);
  void RemoveLinksToLine(int32_t level, int32_t line);
  void RemoveLinksToNode(int32_t level, int32_t line, int32_t node);
  void ShiftLevelLinks(int32_t from, int32_t delta);
  void ShiftLineLinks(int32_t level, int32_t from, int32_t delta);
  void ShiftNodeLinks(int32_t level, int32_t line, int32_t from, int32_t delta);

  void ResetSupply();
  // Null when hidden; else the first line hit in list order.
  TMapComm* HitTest(int32_t x, int32_t y) const;
  // Every line in list order (visibility is the caller's business).
  void Draw(gdi::DC& dc, int32_t offsetX, int32_t offsetY, int32_t widthPx, int32_t heightPx, float scale) const;
  void Draw(gdi::DC& dc, const TMapView& view) const;
  // The indexes of the lines whose box may meet the question, ascending; every
  // line whose box meets it is among them. The first question makes the
  // level's index; from then on every change of the list and of a box keeps it.
  void Find(const TSpatialQuery& q, std::vector<uint32_t>& indexes) const;

  // "ObjectKey", "ObjectName", "Caption" where missing.
  void CreateDefaultLineParams();
  // "LevelKey", "LevelName" where missing, then an empty value for every
  // level attribute without one.
  void CreateDefaultLevelParams();

  int64_t WriteChunk(io::File& file, int64_t offset) const;
  int64_t ReadChunk(io::File& file, int64_t offset);

  TParams& LevelSchema() { return levelSchema_; }
  TObjectParam& LevelValues() { return levelValues_; }
  const TObjectParam& LevelValues() const { return levelValues_; }
  TParams& LineSchema() { return lineSchema_; }
  TMapCommLevels* Levels() const { return levels_; }
  TMapPage* Page() const { return page_; }
  bool Destroying() const { return destroying_; }
  uint32_t Handle() const { return live_.handle(); }

  uint8_t Visible = 1;
  // Placing a node links it to coincident nodes; not stored.
  uint8_t AutoConnect = 1;

 private:
  friend class TMapComm;
  TMapCommPtr Make();
  void Take(int index, TMapCommPtr line);
  void LineMoved(TMapComm& line);

  TMapCommLevels* levels_;
  TMapPage* page_;
  std::vector<TMapCommPtr> lines_;
  TParams levelSchema_;
  TObjectParam levelValues_{&levelSchema_};
  TParams lineSchema_;
  bool destroying_ = false;
  mutable TSpatialIndex index_;
  live::LiveHandle live_{kLiveKind, this};
};
