// The main window on Qt: a menu bar built from the menu table and a client
// area holding the sliders, buttons, path fields and browser list over the
// canvas. It turns Qt's events into the window procedure's messages and
// carries out what the procedure asks of it; it decides nothing itself.
#pragma once

#include <QMainWindow>
#include <QRegion>
#include <map>
#include <memory>

#include "ui/window_host.h"

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace vz {

class ClientArea;
class QtWindowServices;

inline constexpr int kWindowWidth = 300;
inline constexpr int kWindowHeight = 350;

class MainWindow : public QMainWindow, public WindowHost {
 public:
  // Builds the window and sends it WM_CREATE; `services` draws its canvas.
  explicit MainWindow(std::shared_ptr<QtWindowServices> services);
  ~MainWindow() override;

  // Centres the window on its screen and shows it.
  void ShowCentred();

  // Shows the canvas's `changed` part; repaints `region` (erased first)
  // through WM_PAINT soon after.
  void ShowCanvas(const QRect& changed);
  void Invalidate(const QRegion& region);
  // Carries out pending repaints now.
  void RepaintInvalid();

  // The client area was resized or its palette changed (from ClientArea).
  void ClientResized();
  void PaletteChanged();

  ClientArea* Area() const { return client_; }
  QScrollBar* Slider(int id) const { return sliders_[id]; }
  QPushButton* Button(int id) const;
  QLineEdit* Field(int id) const;
  QListWidget* List() const;
  QAction* MenuAction(int id) const;
  bool AcceptsDrops() const { return acceptDrops_; }

  // WindowHost.
  ClientSize Client() const override;
  void SetInfoPanel(const PanelRect& rect) override;
  void PlaceControl(int id, const ControlRect& rect) override;
  void ShowControl(int id, bool shown) override;
  void SetSliderRange(int id, int min, int max) override;
  void SetSliderPosition(int id, int position) override;
  void SetDefaultButton(int id, bool isDefault) override;
  void CheckMenuItem(int id, bool checked) override;
  void SetFieldText(int id, const std::string& text) override;
  std::string FieldText(int id) const override;
  void SetListEntries(const std::vector<std::string>& entries) override;
  std::optional<std::string> SelectedListEntry() const override;
  void MessageBox(const std::string& title, const std::string& text) override;
  std::int16_t FileOpenDialog(const std::string& prompt, std::string* ifile) override;
  void ColorDialog() override;
  void FontDialog() override;
  void AcceptDrops(bool accept) override;
  void InvalidateAll() override;
  void Destroy() override;
  void PostQuit(int code) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void BuildControls();
  QWidget* Control(int id) const;
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  std::shared_ptr<QtWindowServices> services_;
  ClientArea* client_ = nullptr;
  QScrollBar* sliders_[3] = {};
  std::map<int, QWidget*> controls_;
  std::map<int, QAction*> actions_;
  QRegion invalid_;
  bool repaintQueued_ = false;
  bool acceptDrops_ = false;
  bool created_ = false;
  bool destroyed_ = false;
};

}  // namespace vz
