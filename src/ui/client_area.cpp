// The client area.
#include "ui/client_area.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include "ui/main_window.h"
#include "ui/main_window_proc.h"
#include "ui/panel_canvas.h"

namespace vz {
namespace {

// The local files a drag carries, in order.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  // Empty when the drag carries no data or no URLs; URLs that are not local files are skipped, so
  // a drag of only remote links gives none.
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

}  // namespace

ClientArea::ClientArea(MainWindow* window, PanelCanvas* canvas)
    : QWidget(window), window_(window), canvas_(canvas) {
  // Qt does not erase the area before paintEvent, so PaintOn must cover every pixel of the
  // rectangle it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAcceptDrops(true);
}

void ClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  canvas_->PaintOn(painter, event->rect());
}

void ClientArea::resizeEvent(QResizeEvent*) {
  window_->ClientResized();
}

void ClientArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) window_->PaletteChanged();
  QWidget::changeEvent(event);
}

void ClientArea::dragEnterEvent(QDragEnterEvent* event) {
  if (window_->AcceptsDrops() && !LocalFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void ClientArea::dragMoveEvent(QDragMoveEvent* event) {
  // Qt delivers moves only after dragEnterEvent accepted, so the local files need not be checked
  // again here.
  if (window_->AcceptsDrops()) event->acceptProposedAction();
}

void ClientArea::dropEvent(QDropEvent* event) {
  if (!window_->AcceptsDrops()) return;
  DropFiles drop;
  drop.names = LocalFiles(event->mimeData());
  if (drop.names.empty()) return;
  // The drop point is in this area's own coordinates.
  const QPoint point = event->position().toPoint();
  drop.x = point.x();
  drop.y = point.y();
  event->acceptProposedAction();
  // `drop` lives on this stack frame, so the pointer in wParam is valid only until kuvWndProc
  // returns.
  kuvWndProc(*window_, WM_DROPFILES, reinterpret_cast<WParam>(&drop), 0);
}

}  // namespace vz
