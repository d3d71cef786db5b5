#pragma once
// The map document: owner of the libraries its pages refer to. Pages, attributes,
// the communication library, script data and the file join it with the document
// itself.
#include <memory>

#include "platform/live/LiveHandle.h"

class TMapObjects;
class TMapMarks;

class TMapDocument {
 public:
  static constexpr live::Kind kLiveKind = live::kinds::Document;

  TMapDocument();
  ~TMapDocument();

  // Library objects belong to no page and no document.
  TMapObjects& ObjectLibrary() { return *objectLibrary_; }
  TMapMarks& MarkLibrary() { return *markLibrary_; }

  uint32_t Handle() const { return live_.handle(); }

 private:
  std::unique_ptr<TMapObjects> objectLibrary_;
  std::unique_ptr<TMapMarks> markLibrary_;
  live::LiveHandle live_{kLiveKind, this};
};
