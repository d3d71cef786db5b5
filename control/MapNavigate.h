#pragma once
// The coordinate panel: one geographic coordinate as degrees, minutes and
// seconds. A longitude panel (type 1, " X=") or a latitude panel (type 2,
// " Y="). Linked to a map view it shows the view's top-left corner and moves
// the view when the user types; unlinked it only raises OnNavigateChange.
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class TCSpinEdit;
class TTovVelmora;

class TMapNavigate : public QFrame {
 public:
  using NavigateChangeEvent = std::function<void(TMapNavigate* sender)>;

  explicit TMapNavigate(QWidget* parent = nullptr);
  ~TMapNavigate() override;
  TMapNavigate(const TMapNavigate&) = delete;
  TMapNavigate& operator=(const TMapNavigate&) = delete;

  int get_NavigatorTyp() const { return navigatorTyp_; }
  // 1 or 2; any other value changes nothing.
  void set_Typ(int typ);
  NavigateChangeEvent OnNavigateChange;
  // The panel's own flag: true unless it was hidden itself, whatever its
  // parent shows.
  bool get_Visible() const {
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden));
  }
  void set_Visible(bool visible) { setVisible(visible); }

  // The linked map's view corner; nothing when unlinked or without a current page.
  void ShowCoord();
  void GetCoord(int& degrees, int& minutes, int& seconds) const;
  // Raises no event.
  void SetCoord(int degrees, int minutes, int seconds);
  void OfsChange();

  // Set by the map view's XNavigator and YNavigator.
  void SetMap(TTovVelmora* map);
  TTovVelmora* Map() const;

  QLabel* Label() const { return label_; }
  TCSpinEdit* Degrees() const { return degrees_; }
  TCSpinEdit* Minutes() const { return minutes_; }
  TCSpinEdit* Seconds() const { return seconds_; }

 private:
  QLabel* label_;
  TCSpinEdit* degrees_;
  TCSpinEdit* minutes_;
  TCSpinEdit* seconds_;
  QPointer<TTovVelmora> map_;
  int navigatorTyp_ = 1;
  bool eventsEnabled_ = true;
};
