#pragma once
// Builders for map object and layer tests: marks of known size, a small layer
// holding one object of each kind, section bytes.
#include <cstdint>
#include <vector>

#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "platform/io/File.h"

// Appends a named mark of one filled rectangle (0, 0)-(w, h); its size and extent are w x h.
TMapMark* AddRectMark(TMapMarks& marks, int32_t w, int32_t h, int32_t fill = 0x0000FF);

// A kind-3 object at the end of `layer` with one rectangle mark per size.
TMapObject* AddMarkSet(TMapObjects& layer, const std::vector<std::pair<int32_t, int32_t>>& sizes);

// Fills `layer` (made with a document) with one object of each kind, with
// values, caption fields, points, bits and own marks; the kind-2 object refers
// to library object 0.
void FillOneOfEachKind(TMapObjects& layer);

// The section the writer produces, as bytes.
template <class T>
std::vector<uint8_t> SectionBytes(const T& writer) {
  io::File f;
  writer.WriteChunk(f, 0);
  return f.Bytes();
}
