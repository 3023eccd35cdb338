// The main window's client area: shows the canvas under the child controls
// and turns resizes, palette changes and file drops into the window's
// messages.
#pragma once

#include <QWidget>

namespace vz {

class MainWindow;
class PanelCanvas;

class ClientArea : public QWidget {
 public:
  ClientArea(MainWindow* window, PanelCanvas* canvas);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  MainWindow* window_;
  PanelCanvas* canvas_;
};

}  // namespace vz
