// The main window on Qt.
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/browser_widgets.h"
#include "ui/client_area.h"
#include "ui/common_dialogs.h"
#include "ui/main_layout.h"
#include "ui/main_window_proc.h"
#include "ui/menu_table.h"
#include "ui/qt_window_services.h"

namespace vz {
namespace {

// Top margin, in pixels, of the strip that holds the client area under the menu bar.
constexpr int kMenuGap = 3;

// Qt's slider actions as the scroll codes of WM_VSCROLL.
int ScrollCodeFor(int action) {
  // Any other action, including SliderNoAction, becomes SB_ENDSCROLL.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd:
      return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum:
      return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return SB_BOTTOM;
    case QAbstractSlider::SliderMove:
      return SB_THUMBTRACK;
    default:
      return SB_ENDSCROLL;
  }
}

}  // namespace

// The services are attached before anything draws. Menu and controls are built before WM_CREATE,
// because Create places and sets controls by id, and ids without a widget are silently ignored.
// resize plus layout()->activate() give client_ its real size before Create reads Client().
// created_ is set only after WM_CREATE, so resizes that arrive earlier only resize the canvas, and
// the ClientResized call here sends the first WM_SIZE.
MainWindow::MainWindow(std::shared_ptr<QtWindowServices> services)
    : services_(std::move(services)) {
  setWindowTitle("vezazi");
  setWindowIcon(QIcon(":/vezazi/vezazi.png"));
  services_->Attach(this);
  services_->Canvas().SetColors(palette().color(QPalette::WindowText),
                                palette().color(QPalette::Button));
  BuildMenu();
  BuildControls();
  resize(kWindowWidth, kWindowHeight);
  layout()->activate();
  Send(WM_CREATE, 0, 0);
  created_ = true;
  ClientResized();
}

// With the window gone nobody can answer a worker's dialog or box any more.
MainWindow::~MainWindow() {
  services_->Shutdown();
  services_->Attach(nullptr);
}

// Menus are keyed by title, so every item naming the same menu lands in one menu, created at its
// first item in table order. An item without text becomes a separator.
void MainWindow::BuildMenu() {
  std::map<std::string, QMenu*> menus;
  for (const MenuItem& item : MenuTable()) {
    QMenu*& menu = menus[item.menu];
    if (!menu) menu = menuBar()->addMenu(item.menu);
    if (!item.text) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.text);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    const int id = item.id;
    // The id becomes the low word of wParam with notification 0, which RunCommand reads as a plain
    // command; actions_ lets CheckMenuItem find the action again.
    connect(action, &QAction::triggered, this, [this, id] { Send(WM_COMMAND, id, 0); });
    actions_[id] = action;
  }
}

// Sliders take ids 0 to 2 in both sliders_ and controls_; the buttons, list and fields take their
// own ids, so one map serves PlaceControl and ShowControl for all of them.
void MainWindow::BuildControls() {
  // A strip between the menu bar and the client area, so that the panel's
  // top edge, at the client area's first row, is not lost against the menu.
  auto* below = new QWidget(this);
  auto* strip = new QVBoxLayout(below);
  strip->setContentsMargins(0, kMenuGap, 0, 0);
  client_ = new ClientArea(this, &services_->Canvas());
  client_->setMinimumSize(kMinClientWidth, kMinClientHeight);
  strip->addWidget(client_);
  setCentralWidget(below);
  for (int id = 0; id < 3; ++id) {
    auto* bar = new QScrollBar(Qt::Vertical, client_);
    // The window procedure decides every step: Qt's own page step only
    // sizes the thumb, which stays small as a classic scroll box.
    bar->setPageStep(0);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, id](int action) {
      // Qt has already moved sliderPosition by the action when actionTriggered fires, so the high
      // word carries the new thumb position. The low word holds the scroll code and lParam the
      // slider id, as kuvWndProc unpacks them.
      Send(WM_VSCROLL, MakeWParam(ScrollCodeFor(action), bar->sliderPosition()), id);
    });
    sliders_[id] = bar;
    controls_[id] = bar;
  }
  for (const auto& [id, caption] :
       {std::pair{kPlayButton, "Play"}, std::pair{kConvertButton, "Convert"},
        std::pair{kMonitorButton, "Monitor"}}) {
    auto* button = new QPushButton(caption, client_);
    const int command = id;
    // A button sends WM_COMMAND with its own id, just as a menu item does.
    connect(button, &QPushButton::clicked, this, [this, command] { Send(WM_COMMAND, command, 0); });
    controls_[id] = button;
  }
  controls_[kBrowseList] = new BrowseListWidget(this, client_);
  for (int id : {kBrowsePath, static_cast<int>(kPlayName), static_cast<int>(kInName),
                 static_cast<int>(kOutName)}) {
    controls_[id] = new PathFieldWidget(this, id, client_);
  }
}

// Centres the fixed window size, not the measured frame, offset by the screen's origin so that a
// screen not at (0,0) works; on a 1920x1080 screen at the origin the window goes to (810, 365).
void MainWindow::ShowCentred() {
  const QRect screen = this->screen()->geometry();
  move(screen.x() + (screen.width() - kWindowWidth) / 2,
       screen.y() + (screen.height() - kWindowHeight) / 2);
  show();
}

// Every message goes straight to kuvWndProc with this window as host and is handled before Send
// returns.
void MainWindow::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  kuvWndProc(*this, message, wParam, lParam);
}

// nullptr for an id without a control, which makes PlaceControl, ShowControl and the typed lookups
// below do nothing for such ids.
QWidget* MainWindow::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// qobject_cast gives nullptr when the control is of another type, so Button(kBrowsePath) is null;
// SetFieldText relies on this.
QPushButton* MainWindow::Button(int id) const {
  return qobject_cast<QPushButton*>(Control(id));
}
QLineEdit* MainWindow::Field(int id) const {
  return qobject_cast<QLineEdit*>(Control(id));
}
QListWidget* MainWindow::List() const {
  return qobject_cast<QListWidget*>(Control(kBrowseList));
}

QAction* MainWindow::MenuAction(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::ClientResized() {
  // The canvas follows the client area's size and pixel ratio even before WM_CREATE.
  services_->Canvas().Resize(client_->size(), client_->devicePixelRatioF());
  if (!created_) return;  // WM_CREATE lays out what exists by then
  const ClientSize size = Client();
  // Width goes in the low word and height in the high word, as WM_SIZE unpacks them.
  Send(WM_SIZE, 0, MakeLParam(size.width, size.height));
  Invalidate(client_->rect());
}

void MainWindow::PaletteChanged() {
  services_->Canvas().SetColors(client_->palette().color(QPalette::WindowText),
                                client_->palette().color(QPalette::Button));
  Send(WM_SYSCOLORCHANGE, 0, 0);
}

void MainWindow::ShowCanvas(const QRect& changed) {
  client_->update(changed);
}

// Regions accumulate and at most one repaint is queued at a time, so many invalidations in one
// event-loop pass become a single WM_PAINT over their union.
void MainWindow::Invalidate(const QRegion& region) {
  invalid_ += region;
  if (repaintQueued_) return;
  repaintQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { RepaintInvalid(); }, Qt::QueuedConnection);
}

void MainWindow::RepaintInvalid() {
  // The flag is cleared first so that an Invalidate made during WM_PAINT queues another pass;
  // exchange empties invalid_ in the same step.
  repaintQueued_ = false;
  const QRegion region = std::exchange(invalid_, QRegion());
  // After Destroy a queued repaint paints nothing.
  if (region.isEmpty() || destroyed_) return;
  PanelCanvas& canvas = services_->Canvas();
  // WM_PAINT draws into the canvas between BeginPaint and EndPaint, and update then shows the
  // painted region on screen.
  canvas.BeginPaint(region);
  Send(WM_PAINT, 0, 0);
  canvas.EndPaint();
  client_->update(region);
}

ClientSize MainWindow::Client() const {
  return {client_->width(), client_->height()};
}

void MainWindow::SetInfoPanel(const PanelRect& rect) {
  services_->SetInfoPanel(rect);
}

void MainWindow::PlaceControl(int id, const ControlRect& rect) {
  if (QWidget* control = Control(id)) control->setGeometry(rect.x, rect.y, rect.width, rect.height);
}

void MainWindow::ShowControl(int id, bool shown) {
  if (QWidget* control = Control(id)) control->setVisible(shown);
}

// Indexes sliders_ without a check, so id must be 0, 1 or 2.
void MainWindow::SetSliderRange(int id, int min, int max) {
  sliders_[id]->setRange(min, max);
}

void MainWindow::SetSliderPosition(int id, int position) {
  sliders_[id]->setValue(position);
}

void MainWindow::SetDefaultButton(int id, bool isDefault) {
  if (QPushButton* button = Button(id)) button->setDefault(isDefault);
}

void MainWindow::CheckMenuItem(int id, bool checked) {
  if (QAction* action = MenuAction(id)) action->setChecked(checked);
}

// The id may name a button, whose caption changes, or a line edit, whose text changes; any other
// id changes nothing.
void MainWindow::SetFieldText(int id, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  if (QPushButton* button = Button(id)) button->setText(shown);
  if (QLineEdit* field = Field(id)) field->setText(shown);
}

std::string MainWindow::FieldText(int id) const {
  const QLineEdit* field = Field(id);
  // An empty string for ids that are not line edits.
  return field ? field->text().toStdString() : std::string();
}

void MainWindow::SetListEntries(const std::vector<std::string>& entries) {
  // The cast relies on BuildControls having made kBrowseList a BrowseListWidget.
  static_cast<BrowseListWidget*>(Control(kBrowseList))->SetEntries(entries);
}

std::optional<std::string> MainWindow::SelectedListEntry() const {
  const QListWidgetItem* item = List()->currentItem();
  // A list can have a current item that is not selected, and that counts as no selection.
  if (!item || !item->isSelected()) return std::nullopt;
  return item->text().toStdString();
}

void MainWindow::MessageBox(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Ok, this);
  // exec is modal: it runs a nested event loop until the box is dismissed.
  box.exec();
}

std::int16_t MainWindow::FileOpenDialog(const std::string& prompt, std::string* ifile) {
  return CMUFileOpen(this, prompt, ifile);
}

void MainWindow::ColorDialog() {
  CMUColor(this);
}
void MainWindow::FontDialog() {
  CMUFont(this);
}

void MainWindow::AcceptDrops(bool accept) {
  // Only stores the choice, which the drop handling reads back through AcceptsDrops.
  acceptDrops_ = accept;
}

void MainWindow::InvalidateAll() {
  Invalidate(client_->rect());
}

void MainWindow::Destroy() {
  // The guard makes repeated calls do nothing. WM_DESTROY posts the quit and the window is only
  // hidden; the object itself lives until its owner destroys it.
  if (destroyed_) return;
  destroyed_ = true;
  Send(WM_DESTROY, 0, 0);
  services_->Shutdown();
  hide();
}

void MainWindow::PostQuit(int code) {
  // Makes the running QApplication::exec return `code`.
  QCoreApplication::exit(code);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A close before Destroy runs Close through WM_CLOSE, which raises the stop flags and calls
  // Destroy; once destroyed, a later close is just accepted.
  if (!destroyed_) Send(WM_CLOSE, 0, 0);
  event->accept();
}

}  // namespace vz
