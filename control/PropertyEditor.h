#pragma once
// The property editor: one map object or one communication line as two lists
// of text rows, its attribute values ("Параметры") and its drawing properties
// ("Свойства"). Enter in either list writes every row back, unless read-only,
// and raises OnPropertyChange. The rows show the values of the last
// set_MapObject / set_MapComm; a write-back puts all of them back.
//
//   TMapObjEdit edit(nullptr);
//   edit.OnPropertyChange = [&](void*) { map.Paint(); };
//   edit.set_MapObject(object);
//   edit.Show();
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "control/EditorForm.h"

class TMapComm;
class TMapObject;
class TObjectParam;

class TMapObjEdit {
 public:
  // Top-level without a parent; borderless inside one.
  explicit TMapObjEdit(QWidget* parent = nullptr);
  ~TMapObjEdit();
  TMapObjEdit(const TMapObjEdit&) = delete;
  TMapObjEdit& operator=(const TMapObjEdit&) = delete;

  void Show();
  void Hide();
  bool get_Visible() const;
  void set_Visible(bool visible);
  void SetBounds(int left, int top, int width, int height);

  // Null empties both lists.
  void set_MapObject(TMapObject* object);
  void set_MapComm(TMapComm* line);
  // What is shown; null when nothing, or when it has gone since.
  TMapObject* MapObject() const;
  TMapComm* MapComm() const;

  // The write-back Enter runs: every row into the object or line.
  void WriteBack();

  bool ReadOnly = false;
  TNotifyEvent OnPropertyChange;  // null sender
  TNotifyEvent OnVisibleChange;   // null sender, on every show and hide

  QWidget* Window() const { return form_.get(); }
  QTabWidget* Tabs() const { return tabs_; }
  QTableWidget* ParamList() const { return params_; }
  QTableWidget* PropertyList() const { return props_; }
  // The pick list of a property row; empty for a plain row.
  std::vector<std::string> PickList(int row) const;
  bool PickListTypeable(int row) const;

 private:
  struct Row {
    std::vector<std::string> pick;  // empty: a plain row
    bool typeable = true;
  };

  QTableWidget* MakeList(QWidget* tab, const char* keyTitle, bool properties);
  void Clear();
  void FitColumns();
  void FillParams(const TObjectParam& values);
  void AddProperty(const char* keyUtf8, const std::string& value, Row row);
  void AddProperty(const char* keyUtf8, const std::string& value) { AddProperty(keyUtf8, value, Row{{}, true}); }
  std::string Cell(QTableWidget* list, int row) const;
  void SetCell(QTableWidget* list, int row, const std::string& text);
  // False (after the conversion error is shown) when the cell is no number.
  bool Number(int row, int32_t& out) const;
  void WriteParams(TObjectParam& values) const;
  bool WriteObject(TMapObject& object);
  bool WriteComm(TMapComm& line);
  int PickPosition(int row) const;

  TEditorForm form_;
  QPointer<QTabWidget> tabs_;
  QPointer<QTableWidget> params_;
  QPointer<QTableWidget> props_;
  std::vector<Row> rows_;  // one per property row
  uint32_t object_ = 0;    // live handles; at most one is set
  uint32_t comm_ = 0;
};
