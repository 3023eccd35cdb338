// The browser's controls.
#include "ui/browser_widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <algorithm>

#include "ui/browser.h"
#include "ui/main_window_proc.h"

namespace vz {
namespace {

// Between one column's widest name and the next column.
constexpr int kColumnGap = 12;
// Above and below a name, as a list row has by default.
constexpr int kRowPadding = 2;

bool IsEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

BrowseListWidget::BrowseListWidget(WindowHost* host, QWidget* parent)
    : QListWidget(parent), host_(host) {
  // Several columns, filled top to bottom and scrolled sideways.
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setTextElideMode(Qt::ElideNone);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

void BrowseListWidget::SetEntries(const std::vector<std::string>& entries) {
  clear();
  QStringList names;
  names.reserve(static_cast<qsizetype>(entries.size()));
  int widest = 0;
  const QFontMetrics metrics(font());
  for (const std::string& entry : entries) {
    names.push_back(QString::fromStdString(entry));
    widest = std::max(widest, metrics.horizontalAdvance(names.back()));
  }
  // Every cell as wide as the widest name and the margins the style draws
  // around an item's text; one grid for all keeps the columns aligned.
  const int margins =
      2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + kColumnGap;
  setGridSize(QSize(widest + margins, metrics.height() + kRowPadding));
  addItems(names);
}

void BrowseListWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    BrowseProc(*host_, WM_LBUTTONDOWN, (event->buttons() & Qt::RightButton) ? MK_RBUTTON : 0);
  }
  QListWidget::mousePressEvent(event);
}

void BrowseListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  // After the list has finished with the click: opening a folder refills it.
  if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint())) {
    kuvWndProc(*host_, WM_COMMAND, MakeWParam(kBrowseList, LBN_DBLCLK), 0);
  }
}

void BrowseListWidget::keyPressEvent(QKeyEvent* event) {
  QListWidget::keyPressEvent(event);
  if (IsEnter(event)) BrowseProc(*host_, WM_KEYDOWN, VK_RETURN);
}

PathFieldWidget::PathFieldWidget(WindowHost* host, int id, QWidget* parent)
    : QLineEdit(parent), host_(host), id_(id) {
  setFrame(false);
  // Files dropped here belong to the window, which queues them.
  setAcceptDrops(false);
}

void PathFieldWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && PathFieldProc(*host_, id_, WM_LBUTTONDOWN, 0)) return;
  QLineEdit::mousePressEvent(event);
}

void PathFieldWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PathFieldProc(*host_, id_, WM_LBUTTONDBLCLK, 0);
  QLineEdit::mouseDoubleClickEvent(event);
}

void PathFieldWidget::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(event) && PathFieldProc(*host_, id_, WM_KEYDOWN, VK_RETURN)) return;
  QLineEdit::keyPressEvent(event);
}

}  // namespace vz
