// The Qt window's services.
#include "ui/qt_window_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdio>

#include "ui/browser.h"
#include "ui/common_dialogs.h"
#include "ui/main_window.h"
#include "ui/main_window_proc.h"

namespace vz {
namespace {

// Small enough that the panel's three lines, 13 pixels apart, and its time
// line do not overlap.
constexpr int kPanelFontPixels = 11;

QFont PanelFont() {
  QFont font = QApplication::font();
  font.setPixelSize(kPanelFontPixels);
  return font;
}

QColor ToQColor(RGB color) {
  return QColor(color.red, color.green, color.blue);
}

RGB ToRGB(QColor color) {
  return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
          static_cast<std::uint8_t>(color.blue())};
}

// Long paths have no spaces to wrap at: let them wrap after each '/'.
QString Wrappable(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace('/', QStringLiteral("/\u200B"));
  return shown;
}

}  // namespace

QMessageBox* QtWindowServices::ErrorBox(const std::string& title, const std::string& text) {
  auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(title), Wrappable(text),
                              QMessageBox::Ok, window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

QtWindowServices::QtWindowServices() : canvas_(PanelFont()) {}

void QtWindowServices::Attach(MainWindow* window) {
  window_ = window;
}

void QtWindowServices::Shutdown() {
  answers_.Close();
  mailbox_.Close();
  if (!window_) return;
  for (QDialog* dialog : window_->findChildren<QDialog*>()) dialog->reject();
}

void QtWindowServices::SetInfoPanel(const PanelRect& rect) {
  std::lock_guard lock(panelMutex_);
  panel_ = rect;
}

PanelRect QtWindowServices::InfoPanel() const {
  std::lock_guard lock(panelMutex_);
  return panel_;
}

RGB QtWindowServices::SystemColorOf(SystemColor color) const {
  return ToRGB(color == SystemColor::kWindowText ? canvas_.WindowText() : canvas_.ButtonFace());
}

// The workers' drawing is carried out by the UI thread, in the order each
// worker drew (see panel_canvas.h for why).
void QtWindowServices::Draw(std::function<QRect(PanelCanvas&)> draw) {
  mailbox_.Post([this, draw = std::move(draw)] {
    const QRect changed = draw(canvas_);
    if (window_ && !changed.isEmpty()) window_->ShowCanvas(changed);
  });
}

void QtWindowServices::DrawPanelText(int x, int y, const std::string& text) {
  // A text that starts in the panel stays inside its frame: a long name
  // would otherwise cover the frame and run on under the sliders.
  const PanelRect panel = InfoPanel();
  const QRect inside(QPoint(panel.left + 1, panel.top + 1),
                     QPoint(panel.right - 1, panel.bottom - 1));
  const QRect within = inside.contains(x, y) ? inside : QRect();
  Draw([x, y, text, within](PanelCanvas& canvas) {
    return canvas.DrawText(x, y, QString::fromStdString(text), within);
  });
}

int QtWindowServices::PanelTextWidth(const std::string& text) const {
  return canvas_.TextWidth(text);
}

void QtWindowServices::FillPanel(int left, int top, int right, int bottom, RGB color) {
  Draw([=](PanelCanvas& canvas) {
    return canvas.Fill(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), ToQColor(color));
  });
}

void QtWindowServices::DrawPanelLine(int x0, int y0, int x1, int y1, RGB color) {
  Draw([=](PanelCanvas& canvas) {
    return canvas.Line(QPoint(x0, y0), QPoint(x1, y1), ToQColor(color));
  });
}

void QtWindowServices::SetControlText(ControlId id, const std::string& text) {
  mailbox_.Post([this, id, text] {
    if (window_) window_->SetFieldText(id, text);
  });
}

void QtWindowServices::InvalidatePanel() {
  const PanelRect panel = InfoPanel();
  const QRect rect(QPoint(panel.left, panel.top), QPoint(panel.right, panel.bottom));
  mailbox_.Post([this, rect] {
    if (window_) window_->Invalidate(rect);
  });
}

void QtWindowServices::RefillBrowser() {
  mailbox_.Post([this] {
    if (window_) FillBrowse(*window_);
  });
}

void QtWindowServices::PostDeviceDone(std::uint32_t generation) {
  mailbox_.Post([this, generation] {
    if (window_) kuvWndProc(*window_, MM_WOM_DONE, generation, 0);
  });
}

std::int16_t QtWindowServices::SaveDialog(const std::string& title, std::string* path) {
  if (mailbox_.OnUiThread()) return CMUFileSave(window_, title, path);
  const auto answer = answers_.Open();
  if (!answer) return -1;
  mailbox_.Post(
      [this, answer, title, offered = *path] { AskOnUiThread(answer, title, offered, true); });
  const Answer given = answers_.Wait(answer);
  if (given.code == 0) *path = given.text;
  return given.code;
}

void QtWindowServices::Report(const std::string& title, const std::string& text) {
  if (mailbox_.OnUiThread()) {
    ShowBoxAtRest(title, text);
    return;
  }
  const auto answer = answers_.Open();
  if (answer) {
    mailbox_.Post([this, answer, title, text] { AskOnUiThread(answer, title, text, false); });
    if (answers_.Wait(answer).code == 0) return;
  }
  // The window closed before the box was dismissed: the report still reaches
  // the user.
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

// A report of the UI thread's own may be raised inside Qt's handling of a
// resize, a layout or a paint, where the nested event loop of a modal box
// pulls the widgets being laid out from under Qt. So the box opens once the
// event loop is back at rest, and a report already showing or on its way is
// not shown twice (a refill on every step of a resize says the same).
void QtWindowServices::ShowBoxAtRest(const std::string& title, const std::string& text) {
  const std::string key = title + '\n' + text;
  if (!window_) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return;
  }
  if (!boxesUp_.insert(key).second) return;
  QMetaObject::invokeMethod(
      window_,
      [this, title, text, key] {
        QMessageBox* box = ErrorBox(title, text);
        QObject::connect(box, &QDialog::finished, box, [this, key] { boxesUp_.erase(key); });
        box->open();
      },
      Qt::QueuedConnection);
}

// Shown without blocking the UI thread: the answer is given when the dialog
// or box finishes, or as cancelled when the window closes first.
void QtWindowServices::AskOnUiThread(const std::shared_ptr<Answer>& answer,
                                     const std::string& title, const std::string& text,
                                     bool saveDialog) {
  if (answers_.IsGiven(answer)) return;
  if (saveDialog) {
    QFileDialog* dialog = MakeSaveDialog(window_, title, text);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [this, answer, dialog](int result) {
      std::string chosen;
      const std::int16_t code = SaveDialogOutcome(*dialog, result, &chosen);
      answers_.Give(answer, code, chosen);
    });
    dialog->show();
    return;
  }
  QMessageBox* box = ErrorBox(title, text);
  box->setWindowModality(Qt::NonModal);
  QObject::connect(box, &QDialog::finished, box, [this, answer] { answers_.Give(answer, 0, ""); });
  box->show();
}

}  // namespace vz
