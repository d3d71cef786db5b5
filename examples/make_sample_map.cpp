// Builds the bundled sample town map: make_sample_map <out.vtd>.
// A small town centre: blocks, a river, a park, streets, a railway, buildings
// with captions, trees, an electricity network fed from a substation, and a
// script part with a menu, functions and a form.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "model/comms/Comm.h"
#include "model/comms/CommLevels.h"
#include "model/comms/Comms.h"
#include "model/file/Document.h"
#include "model/geo/Geo.h"
#include "model/marks/Marks.h"
#include "model/objects/MapObjects.h"
#include "model/pages/Page.h"
#include "model/pages/Pages.h"
#include "model/script/Form.h"
#include "model/script/Forms.h"
#include "model/script/Function.h"
#include "model/script/Functions.h"
#include "model/script/Menu.h"
#include "model/script/MenuItem.h"
#include "model/script/Menus.h"
#include "model/script/ScriptData.h"
#include "platform/gdi/Types.h"
#include "platform/text/Cp1251.h"

namespace {

using gdi::RGB;
using Pt = std::pair<int32_t, int32_t>;

// The town lies at 54°56'N 20°09'E; everything below is laid out in metres
// from its north-west corner and shifted there.
int32_t gOriginX = 0, gOriginY = 0;

// Texts are written in UTF-8 here and stored as the engine stores them.
std::string T(const char* utf8) { return text::Utf8ToCp1251(utf8); }

// AddLayer hands back the index that GetLayer takes, and the name goes into layer value 1. The
// order of the calls matters later: a click is tested from the last layer to the first, so a house
// is found before the block beneath it.
TMapObjects* NewLayer(TMapPage& page, const char* name) {
  TMapObjects* layer = page.GetLayer(page.AddLayer());
  layer->LayerValues().SetValue(1, T(name));
  return layer;
}

// Points come in town metres and get the origin added here, so main must set gOriginX and gOriginY
// first. The outline is stored as given, with no closing point added; areas and streets both pass
// through here, areas with width 0. A null name leaves value 1 unset.
TMapObject* Poly(TMapObjects& layer, std::initializer_list<Pt> pts, uint32_t color, uint8_t width,
                 const char* name = nullptr) {
  TMapObject* o = layer.GetItem(layer.Add(objkind::Polyline));
  for (const Pt& p : pts) o->AddPoint(gOriginX + p.first, gOriginY + p.second);
  o->SetColor(color);
  o->LineWidth() = width;
  // Value 1 is the slot that the script function FindBuilding compares, so this text is the key
  // for a search.
  if (name) o->Values().SetValue(1, T(name));
  return o;
}

// The shown text goes into value 2, apart from the name in value 1, so a caption may be shortened
// without affecting searches by name. Calling it again on the same object replaces the earlier
// caption.
void Caption(TMapObject* o, const char* text, int32_t dx, int32_t dy, int32_t size, int32_t orient = 0,
             uint32_t color = 0) {
  o->Values().SetValue(2, T(text));
  o->CaptionX = dx;
  o->CaptionY = dy;
  o->CaptionSize = size;
  o->CaptionOrient = orient;
  o->SetCaptionColor(color);
}

// Corners run round the rectangle from (x, y), and the first is not repeated. Without a caption
// the object still gets its name, as the town blocks do.
void Rect(TMapObjects& layer, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, const char* name,
          const char* caption = nullptr) {
  TMapObject* o = Poly(layer, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, color, 0, name);
  // Ten is half the caption size of 20, which centres the text over the height: a house 90 high
  // gets offset 35, so the text takes 35 to 55 around the middle at 45.
  if (caption) Caption(o, caption, 4, h / 2 - 10, 20);
}

// Mark library: the symbols of the network.
void BuildMarkLibrary(TMapMarks& marks) {
  // Marks are referred to by position, in the order added here: 0 substation, 1 transformer, 2
  // lamp, 3 switch closed, 4 switch open. BuildNetwork uses these numbers, so a new mark belongs
  // at the end.
  TMapMark* substation = marks.GetItem(marks.Add());
  substation->AddFigure(ftRectangle, 0, 0, 40, 30, 0, 0, 0, 0, RGB(0, 0, 0), RGB(255, 220, 0), 2);
  substation->AddFigure(ftLine, 8, 15, 32, 15, 0, 0, 0, 0, RGB(200, 0, 0), -1, 3);
  substation->AddFigure(ftTriangle, 20, 4, 26, 15, 14, 15, 0, 0, RGB(200, 0, 0), RGB(200, 0, 0), 1);
  substation->Values().SetValue(1, T("Подстанция"));

  TMapMark* transformer = marks.GetItem(marks.Add());
  // The two circles are 20 wide and start 10 apart, so they overlap from x 10 to 20 and the symbol
  // measures 30 by 20.
  transformer->AddFigure(ftEllipce, 0, 0, 20, 20, 0, 0, 0, 0, RGB(0, 0, 160), RGB(255, 255, 255), 2);
  transformer->AddFigure(ftEllipce, 10, 0, 30, 20, 0, 0, 0, 0, RGB(0, 0, 160), -1, 2);
  transformer->Values().SetValue(1, T("Трансформатор"));

  TMapMark* lamp = marks.GetItem(marks.Add());
  lamp->AddFigure(ftEllipce, 0, 0, 10, 10, 0, 0, 0, 0, RGB(120, 120, 0), RGB(255, 255, 120), 1);
  lamp->Values().SetValue(1, T("Фонарь"));

  // A switch shown open and closed: the states of a line pick one of these.
  TMapMark* closed = marks.GetItem(marks.Add());
  // Both switch marks are the same 16 by 16 square and differ only in the second colour, so
  // changing the state of a line does not change the size of its symbol.
  closed->AddFigure(ftRectangle, 0, 0, 16, 16, 0, 0, 0, 0, RGB(0, 0, 0), RGB(0, 160, 0), 1);
  closed->Values().SetValue(1, T("Включено"));
  TMapMark* open = marks.GetItem(marks.Add());
  open->AddFigure(ftRectangle, 0, 0, 16, 16, 0, 0, 0, 0, RGB(0, 0, 0), RGB(220, 0, 0), 1);
  open->Values().SetValue(1, T("Отключено"));
}

// Object library: a fill pattern, a tree, and the sleeper mark of the railway.
void BuildObjectLibrary(TMapObjects& lib) {
  // Library positions are used as plain numbers in BuildTown: 0 this pattern for the park, 1 the
  // tree, 2 the railway. Inserting an entry before these would shift them.
  TMapObject* hatch = lib.GetItem(lib.Add(objkind::Bitmap));
  hatch->SetBitmapSize(8, 8);
  // Each row sets two pixels four apart, and the remainder wraps the second one: row 6 sets 6 and
  // (6 + 4) % 8 = 2. The diagonals therefore continue across the edges when the 8 by 8 tile
  // repeats.
  for (int i = 0; i < 8; ++i) {
    hatch->SetPixel(i, i, true);
    hatch->SetPixel((i + 4) % 8, i, true);
  }
  hatch->Values().SetValue(1, T("Штриховка парка"));

  TMapObject* tree = lib.GetItem(lib.Add(objkind::Marks));
  // The tree carries two marks of its own, 0 this leafy one and 1 the pine. A placed tree picks
  // between them with the top byte of its colour value.
  TMapMark* crown = tree->OwnMarks()->GetItem(tree->OwnMarks()->Add());
  crown->AddFigure(ftLine, 12, 14, 12, 26, 0, 0, 0, 0, RGB(110, 70, 20), -1, 3);
  crown->AddFigure(ftEllipce, 2, 0, 22, 18, 0, 0, 0, 0, RGB(0, 90, 0), RGB(40, 150, 40), 1);
  TMapMark* pine = tree->OwnMarks()->GetItem(tree->OwnMarks()->Add());
  pine->AddFigure(ftTriangle, 12, 0, 22, 22, 2, 22, 0, 0, RGB(0, 70, 0), RGB(20, 110, 50), 1);
  tree->SetColor(0x00000000);  // mark 0
  tree->Values().SetValue(1, T("Дерево"));

  TMapObject* rail = lib.GetItem(lib.Add(objkind::Marks));
  TMapMark* sleeper = rail->OwnMarks()->GetItem(rail->OwnMarks()->Add());
  // The cross lines lie 8 apart and 4 from either end of the centre line, which is 16 long, so
  // copies set end to end keep an even spacing of 8.
  sleeper->AddFigure(ftLine, 0, 4, 20, 4, 0, 0, 0, 0, RGB(60, 60, 60), -1, 2);
  sleeper->AddFigure(ftLine, 0, 12, 20, 12, 0, 0, 0, 0, RGB(60, 60, 60), -1, 2);
  sleeper->AddFigure(ftLine, 10, 0, 10, 16, 0, 0, 0, 0, RGB(60, 60, 60), -1, 3);
  rail->SetColor(0x00000000);
  rail->Values().SetValue(1, T("Железная дорога"));
}

// Needs the origin to be set, and relies on the positions of the object library. Layers go from
// the ground up to the trees, and y grows towards the south.
void BuildTown(TMapPage& page) {
  page.Values().SetValue(1, T("Центр города"));

  TMapObjects* ground = NewLayer(page, "Кварталы");
  // The ring follows the upper bank eastwards and returns along the lower bank, which keeps the
  // outline from crossing itself. At x 0 the river reaches from 560 to 680, 120 metres.
  Poly(*ground, {{0, 560}, {400, 500}, {800, 540}, {1200, 480}, {1600, 520}, {1600, 640}, {1200, 600},
                 {800, 660}, {400, 620}, {0, 680}},
       RGB(120, 170, 230), 0, "Река Светлая");
  // Item 0 is the river, because it was the first object added to this new layer. Anything put
  // before it would take the caption instead.
  Caption(ground->GetItem(0), "р. Светлая", 620, 70, 28, 0, RGB(20, 60, 140));
  TMapObject* park = Poly(*ground, {{80, 80}, {440, 80}, {440, 400}, {80, 400}}, RGB(150, 200, 120), 0, "Парк");
  park->MarkIndex = 0;  // the hatch pattern of the library
  park->ColorA = RGB(90, 150, 70);
  Caption(park, "Городской парк", 110, 20, 26, 0, RGB(0, 70, 0));
  // The blocks leave gaps of 60 metres for the streets of the next layer. Block 1 ends at 500 +
  // 340 = 840 and block 3 starts at 900, so the lane between them runs at x 870; likewise 1230
  // lies midway between 1200 and 1260.
  Rect(*ground, 500, 80, 340, 150, RGB(215, 205, 190), "Квартал 1");
  Rect(*ground, 500, 270, 340, 130, RGB(215, 205, 190), "Квартал 2");
  Rect(*ground, 900, 80, 300, 320, RGB(215, 205, 190), "Квартал 3");
  Rect(*ground, 1260, 80, 300, 320, RGB(215, 205, 190), "Квартал 4");
  Rect(*ground, 160, 760, 600, 260, RGB(215, 205, 190), "Квартал 5");
  Rect(*ground, 840, 760, 700, 260, RGB(215, 205, 190), "Квартал 6");

  TMapObjects* roads = NewLayer(page, "Улицы");
  TMapObject* lenina = Poly(*roads, {{0, 460}, {1600, 440}}, RGB(250, 250, 250), 18, "Улица Ленина");
  Caption(lenina, "ул. Ленина", 1000, -6, 20);
  TMapObject* sadovaya = Poly(*roads, {{470, 0}, {470, 1100}}, RGB(250, 250, 250), 14, "Садовая улица");
  // The only caption here with an orientation other than 0, since this street runs north to south.
  Caption(sadovaya, "Садовая ул.", 16, 120, 20, 900);
  Poly(*roads, {{870, 40}, {870, 450}}, RGB(250, 250, 250), 12, "Школьный переулок");
  Poly(*roads, {{1230, 40}, {1230, 450}}, RGB(250, 250, 250), 12, "Почтовый переулок");
  Poly(*roads, {{560, 700}, {1000, 690}, {1000, 1100}}, RGB(250, 250, 250), 12, "Мостовая улица");
  // The ends must lie beyond both banks. Near x 560 the river spans roughly y 516 to 636, and the
  // bridge runs from 480 to 720.
  TMapObject* bridge = Poly(*roads, {{555, 480}, {565, 720}}, RGB(160, 160, 160), 20, "Мост");
  bridge->Selected = 0;
  TMapObject* rail = Poly(*roads, {{0, 1060}, {800, 1050}, {1600, 1070}}, RGB(80, 80, 80), 16, "Железная дорога");
  rail->MarkIndex = 2;  // drawn as sleepers

  TMapObjects* houses = NewLayer(page, "Здания");
  // The names given here are matched exactly by kBuildings and by the script functions FindSchool
  // and FindHospital. Renaming a house in this layer alone makes its search report that nothing
  // was found and drops its row from the buildings page.
  Rect(*houses, 520, 100, 140, 90, RGB(190, 110, 90), "Администрация", "Администрация");
  Rect(*houses, 680, 100, 140, 90, RGB(200, 150, 110), "Почта", "Почта");
  Rect(*houses, 920, 100, 260, 120, RGB(230, 190, 120), "Школа №1", "Школа №1");
  Rect(*houses, 920, 250, 120, 120, RGB(200, 150, 110), "Дом 12", "Дом 12");
  Rect(*houses, 1060, 250, 120, 120, RGB(200, 150, 110), "Дом 14", "Дом 14");
  Rect(*houses, 1280, 100, 260, 140, RGB(170, 170, 200), "Больница", "Больница");
  Rect(*houses, 1280, 270, 260, 110, RGB(200, 150, 110), "Магазин", "Магазин");
  Rect(*houses, 520, 290, 300, 90, RGB(200, 150, 110), "Дом культуры", "Дом культуры");
  Rect(*houses, 200, 790, 220, 120, RGB(200, 150, 110), "Вокзал", "Вокзал");
  // Name and caption differ only for this house. Its rectangle covers x 880 to 1060 and y 790 to
  // 900, so the source symbol that BuildNetwork places at (950, 820) falls inside it.
  Rect(*houses, 880, 790, 180, 110, RGB(150, 150, 150), "Подстанция", "ПС 110/10");

  TMapObjects* green = NewLayer(page, "Зелень");
  const Pt trees[] = {{110, 130}, {170, 200}, {250, 140}, {330, 230}, {140, 300},
                      {380, 320}, {260, 340}, {600, 880}, {660, 940}, {1300, 900}};
  int i = 0;
  for (const Pt& p : trees) {
    // A reference holds a position in X and Y instead of points and takes its drawing from library
    // entry 1, so the origin has to be added here and not through Poly.
    TMapObject* t = green->GetItem(green->Add(objkind::Reference));
    t->X = gOriginX + p.first;
    t->Y = gOriginY + p.second;
    t->SetMarkIndex(1);
    // The top byte 1 selects the second mark of the tree, the pine. The counter makes that trees
    // 0, 3, 6 and 9, four of the ten.
    t->SetColor((i++ % 3 == 0) ? 0x01000000 : 0x00000000);  // some pines
  }
}

void BuildNetwork(TMapPage& page, TMapMarks& marks) {
  (void)marks;
  TMapCommLevels* levels = page.CommLevels();
  // This is the first level, and SetFeeder2 in the script reaches it as Layer(0). The items added
  // to it below are numbered in order of creation, and the links rely on those numbers.
  TMapComms* grid = levels->GetItem(levels->Add());
  grid->LevelValues().SetValue(1, T("Электросеть 10 кВ"));

  // The substation is the source; its feeders run to the transformers.
  auto line = [&](std::initializer_list<Pt> pts, uint32_t color, uint8_t width, const char* name) {
    TMapComm* l = grid->GetItem(grid->Add());
    for (const Pt& p : pts) l->AddNode(gOriginX + p.first, gOriginY + p.second);
    l->Color = color;
    l->SetWidth(width);
    l->Values().SetValue(1, T(name));
    return l;
  };
  // A symbol is a line with a single node, so it can join the network like a feeder; its links use
  // node 0.
  auto symbol = [&](int mark, Pt at, const char* name) {
    TMapComm* s = grid->GetItem(grid->Add());
    s->AddNode(gOriginX + at.first, gOriginY + at.second);
    s->SetMarkIndex(mark);
    s->Values().SetValue(1, T(name));
    return s;
  };

  TMapComm* feed = symbol(0, {950, 820}, "ПС 110/10 «Центральная»");
  // The source flag sits on the only node of item 0, the point from which the links below lead
  // supply outwards.
  feed->GetNode(0)->AddFlags(commflag::Source);
  // Both feeders start at (970, 835), which is 20 and 15 from the substation's node, half of its
  // 40 by 30 frame. Each has four nodes, so node 3 is the far end that meets a transformer.
  line({{970, 835}, {970, 620}, {1230, 610}, {1230, 470}}, RGB(200, 0, 0), 4, "Фидер 1");
  TMapComm* feeder2 = line({{970, 835}, {760, 700}, {600, 560}, {600, 470}}, RGB(200, 0, 0), 4, "Фидер 2");
  // Two saved states of feeder 2 for the script menu, each shown by its
  // switch symbol: 0 switched on (as drawn), 1 switched off (no node passes
  // supply on).
  feeder2->SetMarkIndex(3);
  // The first save becomes state 0 and the second state 1, the numbers that Feeder2On and
  // Feeder2Off pass. Mark and flags must be set before each save, because it records the line as
  // it stands then.
  feeder2->States().Save(true);
  feeder2->SetMarkIndex(4);
  for (int n = 0; n < feeder2->GetNodeCount(); ++n) feeder2->GetNode(n)->ClearFlags(commflag::Passes);
  feeder2->States().Save(true);
  // Goes back to the switched-on state. Without this the line would stay as last edited, with mark
  // 4 and no node passing supply.
  feeder2->SetStatus(0);
  // The transformers become items 3 and 4, the street line below is item 5, and the four lamps are
  // items 6 to 9.
  symbol(1, {1215, 455}, "ТП-1");
  symbol(1, {585, 455}, "ТП-2");
  TMapComm* street = line({{600, 470}, {600, 420}, {900, 420}, {1230, 420}}, RGB(230, 120, 0), 2, "Освещение ул. Ленина");
  (void)street;
  for (int x : {680, 780, 1000, 1120}) symbol(2, {x, 410}, "Фонарь");
  // Supply runs from the substation over both feeders to the transformers,
  // and from the second one to the street lights (links within the level).
  auto link = [&](int fromLine, int fromNode, int toLine, int toNode) {
    // Lines are named by position in the level and nodes by position in the line. The calls below
    // therefore depend on the order of creation above, and an item inserted there shifts the
    // numbers after it.
    grid->GetItem(fromLine)->GetNode(fromNode)->AddLink(0, toLine, toNode, linktype::Joins);
  };
  link(0, 0, 1, 0);
  link(0, 0, 2, 0);
  link(1, 3, 3, 0);
  link(2, 3, 4, 0);
  link(4, 0, 5, 0);
  // Lamps hang on the nodes of the street line: those at x 680 and 780 on node 1 at x 600, the one
  // at 1000 on node 2 at x 900, and the one at 1120 on node 3 at x 1230.
  link(5, 1, 6, 0);
  link(5, 1, 7, 0);
  link(5, 2, 8, 0);
  link(5, 3, 9, 0);
  // Comes last because the model is worked out from the links and flags set above. The script
  // calls it again after changing a state.
  levels->BuildModel();
}

// One script function; bodies are written with "\n" and stored with CR LF.
void Function(TMapScriptData& script, const char* name, const char* params, const char* body) {
  // Name and parameters are stored without conversion, so they must be plain ASCII; only the body
  // passes through T.
  TMapFunction* f = script.functions->GetItem(script.functions->Add(name));
  f->parameters = params;
  std::string text = T(body), stored;
  // A CR goes in front of each LF, then line ends at the tail are dropped: "a\nb\n" is stored as
  // a, CR, LF, b. A body that already held CR LF would get a second CR, so callers write "\n"
  // alone.
  for (char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r')) stored.pop_back();
  f->body = stored;
}

// Only the caption is converted. The function is tied to the item by its name as text, so the menu
// can be built before the functions, but nothing here checks that the name exists.
TMapMenuItem* Item(TMapMenuItem* parent, const char* caption, const char* function) {
  TMapMenuItem* item = parent->GetItem(parent->Add(T(caption)));
  item->Function = function;
  return item;
}

// The bytes of a text as pairs of hexadecimal digits, as a form description
// carries item lists.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: Cyrillic bytes in this code page are above 127 and could give a
  // negative index as plain char. The high digit comes first, so CR LF becomes 0D0A.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One list feeds both the combo box of the search form and the names array of ShowBuildings. Each
// entry must equal the name of a house in BuildTown, and the order decides which entry the form
// preselects.
const char* const kBuildings[] = {"Администрация", "Почта", "Школа №1", "Больница",
                                  "Магазин", "Дом культуры", "Вокзал"};

// One form of each kind: the note (text), the buildings (HTML, written by the
// script with a picture from the blob store) and the search (designed).
void BuildForms(TMapScriptData& script) {
  // Its Code is left unset here, because ShowBuildings writes the page each time before showing
  // it. The script finds forms by the title passed to Add, not by Caption.
  TMapForm* html = script.forms->GetItem(script.forms->Add(T("Здания"), 1));
  html->Caption = T("Здания центра");
  html->Width = 460;
  html->Height = 420;

  std::string items;
  // Converted first and turned into digits afterwards, so the digits stand for the stored bytes.
  // As hexadecimal, the line breaks between entries cannot disturb the quoted attribute.
  for (const char* b : kBuildings) items += T(b) + "\r\n";
  TMapForm* search = script.forms->GetItem(script.forms->Add(T("Поиск"), 2));
  search->Caption = T("Поиск здания");
  search->Width = 372;
  search->Height = 196;
  // The scripts look up the controls by the names Buildings, Panels and Scale, and each onClick
  // names a function added further down, so both sides must change together. ItemIndex 2
  // preselects the school, the third entry of kBuildings counting from 0.
  search->Code = T("FORM Search\r\n{\r\n"
                   "TZDLABEL(Name=\"Hint\" Left=\"12\" Top=\"12\" Width=\"340\" Height=\"17\""
                   " Caption=\"Выберите здание и нажмите «Показать»:\")\r\n"
                   "TZDCOMBOBOX(Name=\"Buildings\" Left=\"12\" Top=\"36\" Width=\"228\" Height=\"25\" Items=\"") +
                 Hex(items) +
                 T("\" ItemIndex=\"2\")\r\n"
                   "TZDBUTTON(Name=\"Find\" Left=\"252\" Top=\"35\" Width=\"100\" Height=\"27\""
                   " Caption=\"Показать\" onClick=\"Search_Find\")\r\n"
                   "TZDGROUPBOX(Name=\"Map\" Left=\"12\" Top=\"72\" Width=\"340\" Height=\"68\" Caption=\"Карта\")\r\n{\r\n"
                   "  TZDCHECKBOX(Name=\"Panels\" Left=\"10\" Top=\"20\" Width=\"200\" Height=\"20\""
                   " Caption=\"Панели координат\" Checked=\"true\" onClick=\"Search_Panels\")\r\n"
                   "  TZDCHECKBOX(Name=\"Scale\" Left=\"10\" Top=\"42\" Width=\"200\" Height=\"20\""
                   " Caption=\"Масштабная линейка\" Checked=\"true\" onClick=\"Search_Scale\")\r\n"
                   "}\r\n"
                   "TZDBUTTON(Name=\"Done\" Left=\"252\" Top=\"152\" Width=\"100\" Height=\"27\""
                   " Caption=\"Закрыть\" onClick=\"Search_Close\")\r\n"
                   "}\r\n");

  Function(script, "ShowNote", "", "window.Forms.Form(\"Справка\").Show(4);");
  std::string list = "var names = [";
  // The separator is left out only straight after the bracket, giving ["A", "B"]. Names go in
  // unescaped, here and within single quotes in the page's links, so they must hold no quotes or
  // backslashes. The text stays in UTF-8 until Function converts the whole body.
  for (const char* b : kBuildings) list += std::string(list.back() == '[' ? "" : ", ") + "\"" + b + "\"";
  list += "];\n";
  // When run, it makes the picture first, since the page needs its address, then writes a row for
  // each building it finds and skips the others. The joined string is a temporary that lives until
  // the call returns, long enough for Function to copy it.
  Function(script, "ShowBuildings", "",
           ("// The buildings as an HTML page; the school's picture is drawn from the\n"
            "// map into the blob store, and each link shows its building on the map.\n" +
            list +
            "var blobs = window.Blobs;\n"
            "var picture = \"\";\n"
            "var school = FindBuilding(\"Школа №1\");\n"
            "if (school != null) picture = blobs.Items(blobs.Add()).AddImageFromMap(school, 0xFFFFFF);\n"
            "var html = \"<html><body><h3>Здания центра</h3>\";\n"
            "if (picture != \"\") html += \"<p><img src=\\\"\" + picture + \"\\\"><br>Школа №1</p>\";\n"
            "html += \"<table border=\\\"1\\\" cellspacing=\\\"0\\\" cellpadding=\\\"4\\\">\";\n"
            "html += \"<tr><th>Здание</th><th>X</th><th>Y</th><th></th></tr>\";\n"
            "for (var i = 0; i < names.length; i++) {\n"
            "  var o = FindBuilding(names[i]);\n"
            "  if (o == null) continue;\n"
            "  html += \"<tr><td>\" + names[i] + \"</td><td>\" + o.X + \"</td><td>\" + o.Y + \"</td>\";\n"
            "  html += \"<td><a href=\\\"about:blankShowBuilding('\" + names[i] + \"')\\\">на карте</a></td></tr>\";\n"
            "}\n"
            "html += \"</table></body></html>\";\n"
            "var form = window.Forms.Form(\"Здания\");\n"
            "form.Code = html;\n"
            "form.Show(4);")
               .c_str());
  // The form text ticks both boxes; this sets them to what the window really shows, which may have
  // changed since.
  Function(script, "ShowSearch", "",
           "var form = window.Forms.Form(\"Поиск\");\n"
           "form.Show(4);\n"
           "form.Objects(\"Panels\").Checked = window.NavigatorBox;\n"
           "form.Objects(\"Scale\").Checked = window.ScaleBox;");
  // The handlers of the search form take the form and the control as parameters. A negative index
  // means that no building is chosen, and then nothing happens.
  Function(script, "Search_Find", "Form, Control",
           "var list = Form.Objects(\"Buildings\");\n"
           "if (list.ItemIndex >= 0) ShowBuilding(list.Items.String(list.ItemIndex));");
  // The reverse of ShowSearch: the box writes its new state back to the window.
  Function(script, "Search_Panels", "Form, Control", "window.NavigatorBox = Control.Checked;");
  Function(script, "Search_Scale", "Form, Control", "window.ScaleBox = Control.Checked;");
  Function(script, "Search_Close", "Form, Control", "Form.Hide();");
}

void BuildScript(TMapScriptData& script) {
  TMapMenu* menu = script.menus->GetItem(script.menus->Add());
  menu->name = "Main";
  TMapMenuItem* map = menu->GetItem(menu->Add(T("&Карта")));
  Item(map, "Найти школу", "FindSchool");
  Item(map, "Найти больницу", "FindHospital");
  TMapMenuItem* grid = menu->GetItem(menu->Add(T("&Сеть")));
  // The captions map to states through two small functions: off calls SetFeeder2(1), on calls
  // SetFeeder2(0).
  Item(grid, "Отключить фидер 2", "Feeder2Off");
  Item(grid, "Включить фидер 2", "Feeder2On");
  TMapMenuItem* help = menu->GetItem(menu->Add(T("&Справка")));
  Item(help, "О карте", "About");
  TMapMenuItem* forms = menu->GetItem(menu->Add(T("&Формы")));
  Item(forms, "Справка (текст)", "ShowNote");
  Item(forms, "Здания (HTML)", "ShowBuildings");
  Item(forms, "Поиск здания", "ShowSearch");

  script.functions->language = 0;  // JScript
  Function(script, "Main", "",
           "// Runs when the map opens: both coordinate panels and the scale bar.\n"
           "window.NavigatorBox = true;\n"
           "window.ScaleBox = true;");
  Function(script, "CurrentPage", "",
           "var pages = Document.Pages;\n"
           "return pages.Page(pages.CurrentPage);");
  // Layers are searched from the first, so a block or street with the same name would be returned
  // ahead of a house. Callers must handle null.
  Function(script, "FindBuilding", "Name",
           "// The first object of the current page whose name (value 1) is Name.\n"
           "var map = CurrentPage().Map;\n"
           "for (var i = 0; i < map.Count; i++) {\n"
           "  var layer = map.Layer(i);\n"
           "  for (var j = 0; j < layer.Count; j++) {\n"
           "    var o = layer.MapObject(j);\n"
           "    if (o.Params.Value(1) == Name) return o;\n"
           "  }\n"
           "}\n"
           "return null;");
  // A missing name ends with a message before o is read. Otherwise the view coordinate is set 150
  // left of and 100 above the object, so one at (1000, 500) gives (850, 400). The paint precedes
  // the message, so that the map has already moved when it appears.
  Function(script, "ShowBuilding", "Name",
           "var o = FindBuilding(Name);\n"
           "if (o == null) {\n"
           "  window.alert(\"Не найдено: \" + Name);\n"
           "  return;\n"
           "}\n"
           "var page = CurrentPage();\n"
           "page.SetViewCoord(o.X - 150, o.Y - 100);\n"
           "window.Paint();\n"
           "window.alert(Name + \": \" + o.X + \", \" + o.Y);");
  Function(script, "FindSchool", "", "ShowBuilding(\"Школа №1\");");
  Function(script, "FindHospital", "", "ShowBuilding(\"Больница\");");
  // The line is found by the name given in BuildNetwork, and the loop goes on after a match, so
  // each line of that name is switched. Supply is worked out again before the paint, which would
  // otherwise show the old state downstream.
  Function(script, "SetFeeder2", "State",
           "// Switches feeder 2 to a saved state, then propagates supply again.\n"
           "var comms = CurrentPage().Communications;\n"
           "var level = comms.Layer(0);\n"
           "for (var i = 0; i < level.Count; i++) {\n"
           "  var line = level.CommObject(i);\n"
           "  if (line.Params.Value(1) == \"Фидер 2\") line.State.CurrentState = State;\n"
           "}\n"
           "comms.BuildModel();\n"
           "window.Paint();");
  Function(script, "Feeder2Off", "", "SetFeeder2(1);");
  Function(script, "Feeder2On", "", "SetFeeder2(0);");
  Function(script, "About", "",
           "window.alert(\"Учебная карта центра города: кварталы, улицы, здания и электросеть 10 кВ.\");");
  // The loop counts positions, but name and value are asked for by the ID found at that position.
  // The doubled backslashes put an escape sequence into the script text and not a real line break,
  // so Function leaves it alone.
  Function(script, "MapObject_Select", "MapObject, EventsInfo",
           "// Every attribute of the clicked object.\n"
           "var p = MapObject.Params;\n"
           "var text = \"\";\n"
           "for (var i = 0; i < p.Count; i++) {\n"
           "  var id = p.ID(i);\n"
           "  text += p.Name(id) + \": \" + p.Value(id) + \"\\r\\n\";\n"
           "}\n"
           "window.alert(text);");

  // The text form: its Code is the note itself. The title must stay the one ShowNote asks for.
  TMapForm* form = script.forms->GetItem(script.forms->Add(T("Справка"), 0));
  form->Caption = T("О карте");
  form->Code = T("Учебная карта центра города: кварталы, улицы, здания и электросеть 10 кВ.");
  form->Width = 360;
  form->Height = 120;
  BuildForms(script);
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage ends with code 2 and a failed save with 1, so a calling build step can tell them
  // apart.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_map <out.vtd>\n");
    return 2;
  }
  TMapDocument doc;
  doc.Values().SetValue(1, T("Светлогорск, центр"));
  doc.Values().SetValue(2, T("Отдел городского хозяйства"));
  doc.Values().SetValue(3, "2000");
  BuildMarkLibrary(doc.MarkLibrary());
  BuildObjectLibrary(doc.ObjectLibrary());
  doc.Pages().AddWithSphere(6371032, 100);  // map units are metres
  TMapPage& page = *doc.Pages().GetItem(0);
  // North goes in as a negative latitude, so y grows southwards, as the layout expects. 54.94 and
  // 20.15 degrees are about 54°56' and 20°09'.
  const GeoPoint origin = page.GeoToMap(-54.94f, 20.15f);
  // Must be set before BuildTown and BuildNetwork, which add the origin as they store each point;
  // a later change would not move what is already placed.
  gOriginX = origin.x;
  gOriginY = origin.y;
  BuildTown(page);
  BuildNetwork(page, doc.MarkLibrary());
  BuildScript(doc.ScriptData());
  if (doc.SaveToFile(argv[1]) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
