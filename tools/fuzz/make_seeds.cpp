// Writes small valid sections as seeds for the harnesses: make_seeds <folder>.
#include <string>

#include "model/file/Document.h"
#include "model/marks/Mark.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/script/Forms.h"
#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/Menu.h"
#include "model/script/MenuItem.h"
#include "model/script/Menus.h"
#include "model/script/ScriptData.h"
#include "platform/io/File.h"

namespace {

// Works for a type with a const WriteChunk taking a file and an offset. The section is built in
// memory from offset 0, and its finished bytes are then saved in one call.
template <class T>
void Save(const std::string& path, const T& section) {
  io::File f;
  section.WriteChunk(f, 0);
  io::SaveAtomic(path, f.Bytes());
}

// Shared by the layer's own marks and the separate mark list, so both seeds carry the same two
// marks: one with two figures and a text value, one with a single sector.
void FillMarks(TMapMarks& marks) {
  TMapMark* m = marks.GetItem(marks.Add());
  m->AddFigure(ftLine, 0, 0, 10, 0, 0, 0, 0, 0, 0xFF, -1, 1);
  m->AddFigure(ftTriangle, 0, 0, 10, 0, 5, 5, 0, 0, 0, 0xFF00, 0);
  m->Values().SetValue(2, "cap");
  marks.GetItem(marks.Add())->AddFigure(ftSector, 0, 0, 8, 8, 8, 4, 0, 4, 0, -1, 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string dir = argv[1];
  TMapDocument doc;
  TMapPage page(&doc);
  TMapObjects* layer = page.GetLayer(page.AddLayer());
  // Add returns the new index, which GetItem turns into the object. The arguments 0 to 3 give four
  // objects, each filled with different data: pixels, points, a mark index and marks of its own.
  // Each object pointer is used only until the next Add.
  TMapObject* bmp = layer->GetItem(layer->Add(0));
  bmp->SetBitmapSize(40, 3);
  // Column 33 of a 40-wide bitmap lies past the first 32 columns, and row 1 is the second of
  // three, so the set pixel is away from the start of the data.
  bmp->SetPixel(33, 1, true);
  TMapObject* line = layer->GetItem(layer->Add(1));
  line->AddPoint(0, 0);
  line->AddPoint(50, 20);
  line->LineWidth() = 3;
  line->Values().SetValue(2, "caption");
  TMapObject* ref = layer->GetItem(layer->Add(2));
  ref->SetMarkIndex(0);
  TMapObject* marks = layer->GetItem(layer->Add(3));
  FillMarks(*marks->OwnMarks());
  marks->SetColor(0x01000000);
  Save(dir + "/layer", *layer);

  TMapMarks list;
  FillMarks(list);
  Save(dir + "/marks", list);
  Save(dir + "/params", layer->ObjectSchema());

  TMapScriptData script;
  TMapMenu* menu = script.menus->GetItem(script.menus->Add());
  TMapMenuItem* item = menu->GetItem(menu->Add("File"));
  item->Add("Open");
  TMapFunction* fn = script.functions->GetItem(script.functions->Add("Main"));
  fn->body = "var a = 1;";
  script.forms->Add("Form1", 2);
  Save(dir + "/script", script);

  // A VBScript text with most statements, as the viewer would add it.
  const std::string vbs =
      "Dim g\r\nFunction Main()\r\n \r\nOn Error Resume Next\r\nDim a(3): ReDim Preserve a(5)\r\n"
      "For i = 0 To 5 Step 2: a(i) = i * 1.5 & \"x\": Next\r\nFor Each v In a: g = g & v: Next\r\n"
      "Do While Len(g) < 40: g = g + \"y\": Loop\r\nSelect Case Left(g, 1)\r\nCase \"0\", \"1\": g = Mid(g, 2)\r\n"
      "Case Else: g = UCase(g)\r\nEnd Select\r\nIf IsNumeric(g) Then Main = CLng(g) Else Main = Split(g, \"x\")(1)\r\n"
      "With Err: .Clear: End With\r\nEnd Function\r\n";
  // This seed is plain text, not a section, so it bypasses Save and its bytes are written just as
  // the script harness reads them.
  io::SaveAtomic(dir + "/vbscript", std::vector<uint8_t>(vbs.begin(), vbs.end()));
  return 0;
}
