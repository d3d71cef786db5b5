/*
 * Each builder appends through Add and looks the new item up by the index Add returns, then sets
 * it in place. AddMarkSet puts AddRectMark's marks into the object's own set, and
 * FillOneOfEachKind uses it for the last kind.
 */
#include "tests/support/MapFixtures.h"

TMapMark* AddRectMark(TMapMarks& marks, int32_t w, int32_t h, int32_t fill) {
  TMapMark* m = marks.GetItem(marks.Add());
  m->AddFigure(ftRectangle, 0, 0, w, h, 0, 0, 0, 0, 0, fill, 1);
  m->Values().SetValue(1, "rect");  // named, so a read does not name it
  return m;
}

// With no sizes the object is still added, holding no marks of its own.
TMapObject* AddMarkSet(TMapObjects& layer, const std::vector<std::pair<int32_t, int32_t>>& sizes) {
  TMapObject* o = layer.GetItem(layer.Add(3));
  for (const auto& [w, h] : sizes) AddRectMark(*o->OwnMarks(), w, h);
  return o;
}

// Kinds go in as 0, 1, 2, 3, so in an empty layer an object's index equals its kind.
void FillOneOfEachKind(TMapObjects& layer) {
  TMapObject* bitmap = layer.GetItem(layer.Add(0));
  bitmap->X = 10;
  bitmap->Y = -20;
  // 33 is no multiple of 8, and the two bits set are opposite corners.
  bitmap->SetBitmapSize(33, 3);
  bitmap->SetPixel(0, 0, true);
  bitmap->SetPixel(32, 2, true);
  bitmap->SetColor(0x00112233);
  bitmap->CaptionX = 1;
  bitmap->CaptionY = 2;
  bitmap->CaptionOrient = 900;
  bitmap->CaptionSize = 20;
  bitmap->FixedSize = 1;
  bitmap->SetCaptionColor(0x00445566);
  bitmap->Values().SetValue(2, "bitmap");

  TMapObject* line = layer.GetItem(layer.Add(1));
  line->AddPoint(5, 6);
  line->AddPoint(-7, 80);
  line->AddPoint(30, 40);
  line->SetColor(0x00ABCDEF);
  line->ColorA = 0x01020304;
  line->SetMarkIndex(3);
  line->LineWidth() = 9;
  line->CaptionSize = 12;
  line->Values().SetValue(0, "key");

  TMapObject* ref = layer.GetItem(layer.Add(2));
  ref->X = 300;
  ref->Y = 400;
  ref->SetMarkIndex(0);
  ref->SetColor(0x7F0000FF);
  ref->CaptionOrient = -450;

  TMapObject* marks = AddMarkSet(layer, {{10, 10}, {30, 20}});
  marks->X = -1;
  marks->Y = -2;
  marks->SetColor(0x01000000);
  marks->Values().SetValue(1, "name");
}
