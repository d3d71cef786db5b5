#pragma once
// Two components that put this library's editors on an application's own
// forms: TMapLayerInspector wraps an editable layers editor, and
// TMapPropertyInspector a property editor. Each owns its editor (window
// included) from construction to destruction. Their published properties are
// listed by name in one table per class, so a stored form can set them.
//
//   TMapLayerInspector layers(form);
//   layers.set_OnMapVisibleChange([&](void*) { map.Paint(); });
//   layers.set_MapPage(page);
//   layers.set_Visible(true);
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/EditorForm.h"

class QWidget;
class TMapComm;
class TMapLayersEdit;
class TMapObjEdit;
class TMapObject;

// A published bool property: a false default is not written to a stored form.
template <class C>
struct TPublishedBool {
  const char* name;
  bool (C::*get)() const;
  void (C::*set)(bool);
  bool defaultValue;
};

// Sets a published property by name; false when the class has none of that name.
template <class C>
bool SetPublished(C& component, const std::string& name, bool value) {
  for (const auto& p : C::Published())
    if (name == p.name) {
      (component.*p.set)(value);
      return true;
    }
  return false;
}

// The properties a stored form keeps: those that differ from their default.
template <class C>
std::map<std::string, bool> StoredProperties(const C& component) {
  std::map<std::string, bool> out;
  for (const auto& p : C::Published()) {
    const bool v = (component.*p.get)();
    if (v != p.defaultValue) out[p.name] = v;
  }
  return out;
}

class TMapLayerInspector : public QObject {
 public:
  explicit TMapLayerInspector(QObject* owner = nullptr);
  ~TMapLayerInspector() override;

  static const std::vector<TPublishedBool<TMapLayerInspector>>& Published();

  bool get_ReadOnly() const;
  void set_ReadOnly(bool readOnly);
  const TNotifyEvent& get_OnMapVisibleChange() const;
  void set_OnMapVisibleChange(TNotifyEvent event);
  const TNotifyEvent& get_OnCommsVisibleChange() const;
  void set_OnCommsVisibleChange(TNotifyEvent event);
  const TNotifyEvent& get_OnEditChange() const;
  void set_OnEditChange(TNotifyEvent event);

  bool get_Visible() const;
  void set_Visible(bool visible);
  // Moves the editor's window; the width and height are not the caller's to set.
  void SetBounds(int left, int top, int width, int height);
  // The editor's refresh; call again after changes made elsewhere.
  void set_MapPage(void* page);

  TMapLayersEdit& Editor() { return *editor_; }

 private:
  std::unique_ptr<TMapLayersEdit> editor_;
};

class TMapPropertyInspector : public QObject {
 public:
  explicit TMapPropertyInspector(QObject* owner = nullptr);
  ~TMapPropertyInspector() override;

  static const std::vector<TPublishedBool<TMapPropertyInspector>>& Published();

  bool get_Visible() const;
  void set_Visible(bool visible);
  const TNotifyEvent& get_OnVisibleChange() const;
  void set_OnVisibleChange(TNotifyEvent event);
  const TNotifyEvent& get_OnPropertyChange() const;
  void set_OnPropertyChange(TNotifyEvent event);

  bool get_ReadOnly() const;
  void set_ReadOnly(bool readOnly);
  void SetBounds(int left, int top, int width, int height);
  void Show();
  void Hide();
  void set_MapObject(TMapObject* object);
  void set_MapComm(TMapComm* line);
  // A fresh editor inside `parent` (top-level for null): empty, editable,
  // hidden and without events; the caller sets them again.
  void set_Parent(QWidget* parent);

  TMapObjEdit& Editor() { return *editor_; }

 private:
  std::unique_ptr<TMapObjEdit> editor_;
};

// The component palette: the classes a form designer offers, by page.
struct TPaletteEntry {
  std::string page;
  std::string className;
  std::function<std::unique_ptr<QObject>(QObject* owner)> make;
};
const std::vector<TPaletteEntry>& ComponentPalette();
// Puts both inspectors, in this order, on the page "TovVelmora"; once only.
void Register();
