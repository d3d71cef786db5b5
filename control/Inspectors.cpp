/*
 * Forwards each inspector's properties, events and commands to the editor it owns, and lists both
 * inspectors in a palette. The inspectors hold no state besides the editor: flags and event
 * handlers live in it, so replacing the editor loses them. Published gives the name table that
 * SetPublished and StoredProperties walk, and Register fills the palette that ComponentPalette
 * returns.
 */
#include "control/Inspectors.h"

#include "control/LayersEdit.h"
#include "control/PropertyEditor.h"
#include "model/pages/Page.h"

TMapLayerInspector::TMapLayerInspector(QObject* owner)
    : QObject(owner), editor_(std::make_unique<TMapLayersEdit>(nullptr)) {}

// Defined here because the header only forward-declares TMapLayersEdit, and unique_ptr needs the
// complete type to delete it.
TMapLayerInspector::~TMapLayerInspector() = default;

// The table is built on the first call and then shared. A name must match exactly, and a value
// equal to the last column is left out of a stored form.
const std::vector<TPublishedBool<TMapLayerInspector>>& TMapLayerInspector::Published() {
  static const std::vector<TPublishedBool<TMapLayerInspector>> table = {
      {"ReadOnly", &TMapLayerInspector::get_ReadOnly, &TMapLayerInspector::set_ReadOnly, false},
  };
  return table;
}

bool TMapLayerInspector::get_ReadOnly() const { return editor_->get_ReadOnly(); }
void TMapLayerInspector::set_ReadOnly(bool readOnly) { editor_->set_ReadOnly(readOnly); }
const TNotifyEvent& TMapLayerInspector::get_OnMapVisibleChange() const { return editor_->OnMapVisibleChange; }
void TMapLayerInspector::set_OnMapVisibleChange(TNotifyEvent e) { editor_->OnMapVisibleChange = std::move(e); }
const TNotifyEvent& TMapLayerInspector::get_OnCommsVisibleChange() const { return editor_->OnCommsVisibleChange; }
void TMapLayerInspector::set_OnCommsVisibleChange(TNotifyEvent e) { editor_->OnCommsVisibleChange = std::move(e); }
const TNotifyEvent& TMapLayerInspector::get_OnEditChange() const { return editor_->OnEditChange; }
void TMapLayerInspector::set_OnEditChange(TNotifyEvent e) { editor_->OnEditChange = std::move(e); }
bool TMapLayerInspector::get_Visible() const { return editor_->get_Visible(); }
void TMapLayerInspector::set_Visible(bool visible) { editor_->set_Visible(visible); }
void TMapLayerInspector::SetBounds(int left, int top, int, int) { editor_->SetPosition(left, top); }
// The cast checks nothing: the caller must pass a pointer that was a TMapPage* when it became
// void*, or null.
void TMapLayerInspector::set_MapPage(void* page) { editor_->set_MapPage(static_cast<TMapPage*>(page)); }

TMapPropertyInspector::TMapPropertyInspector(QObject* owner)
    : QObject(owner), editor_(std::make_unique<TMapObjEdit>(nullptr)) {}

TMapPropertyInspector::~TMapPropertyInspector() = default;

// Only Visible is listed, so SetPublished with "ReadOnly" returns false here although set_ReadOnly
// exists.
const std::vector<TPublishedBool<TMapPropertyInspector>>& TMapPropertyInspector::Published() {
  static const std::vector<TPublishedBool<TMapPropertyInspector>> table = {
      {"Visible", &TMapPropertyInspector::get_Visible, &TMapPropertyInspector::set_Visible, false},
  };
  return table;
}

bool TMapPropertyInspector::get_Visible() const { return editor_->get_Visible(); }
void TMapPropertyInspector::set_Visible(bool visible) { editor_->set_Visible(visible); }
const TNotifyEvent& TMapPropertyInspector::get_OnVisibleChange() const { return editor_->OnVisibleChange; }
void TMapPropertyInspector::set_OnVisibleChange(TNotifyEvent e) { editor_->OnVisibleChange = std::move(e); }
const TNotifyEvent& TMapPropertyInspector::get_OnPropertyChange() const { return editor_->OnPropertyChange; }
void TMapPropertyInspector::set_OnPropertyChange(TNotifyEvent e) { editor_->OnPropertyChange = std::move(e); }
bool TMapPropertyInspector::get_ReadOnly() const { return editor_->ReadOnly; }
void TMapPropertyInspector::set_ReadOnly(bool readOnly) { editor_->ReadOnly = readOnly; }
void TMapPropertyInspector::SetBounds(int left, int top, int width, int height) {
  editor_->SetBounds(left, top, width, height);
}
void TMapPropertyInspector::Show() { editor_->Show(); }
void TMapPropertyInspector::Hide() { editor_->Hide(); }
void TMapPropertyInspector::set_MapObject(TMapObject* object) { editor_->set_MapObject(object); }
void TMapPropertyInspector::set_MapComm(TMapComm* line) { editor_->set_MapComm(line); }

void TMapPropertyInspector::set_Parent(QWidget* parent) {
  // The old editor goes first, so its hide raises nothing into the new one.
  editor_->OnVisibleChange = nullptr;
  // Without this reset the assignment below would build the new editor while the old one still
  // lived. A reference taken from Editor() before this call dangles afterwards.
  editor_.reset();
  editor_ = std::make_unique<TMapObjEdit>(parent);
}

namespace {

// A local static is built on first use, so the palette exists even when Register runs during
// static initialisation.
std::vector<TPaletteEntry>& Palette() {
  static std::vector<TPaletteEntry> palette;
  return palette;
}

}  // namespace

const std::vector<TPaletteEntry>& ComponentPalette() { return Palette(); }

// Both classes are added together, so finding the first one is enough: a second call meets
// "TMapLayerInspector" at index 0 and returns, leaving two entries.
void Register() {
  for (const TPaletteEntry& e : Palette())
    if (e.className == "TMapLayerInspector") return;
  Palette().push_back({"TovVelmora", "TMapLayerInspector",
                       [](QObject* owner) { return std::make_unique<TMapLayerInspector>(owner); }});
  Palette().push_back({"TovVelmora", "TMapPropertyInspector",
                       [](QObject* owner) { return std::make_unique<TMapPropertyInspector>(owner); }});
}
