// The common dialogs on Qt's dialogs.
#include "ui/common_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <cctype>

namespace vz {
namespace {

std::uint32_t crColor = 0;
std::optional<QFont> hfFont;  // set once a font has been chosen

constexpr int kCustomColorSlots = 16;

}  // namespace

// Qt separates patterns by spaces, and "*.*" matches every file only where
// names always have a dot; here it would hide names without one, so All
// Files uses "*". AIFF files here are as often named *.aiff as *.aif, and
// the browser lists both.
QStringList OpenFilters() {
  return {"Audio Files (*.wav *.kuv *.aic *.aif *.aiff)", " All Files (*)", "WAVE (*.wav)",
          "AIFF (*.aif *.aic *.aiff)", "KUV (*.kuv)"};
}

QStringList SaveFilters() {
  return {"WAVE (*.wav)", "KUV (*.kuv)"};
}

std::int16_t CMUFileOpen(QWidget* hWnd, const std::string& Prompt, std::string* ifile) {
  QFileDialog dialog(hWnd, QString::fromStdString(Prompt), QDir::currentPath());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(OpenFilters());
  dialog.selectNameFilter(OpenFilters().front());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    *ifile = dialog.selectedFiles().front().toStdString();
  }
  return 0;
}

QFileDialog* MakeSaveDialog(QWidget* hWnd, const std::string& Prompt, const std::string& ofile) {
  const QString offered = QString::fromStdString(ofile);
  const QFileInfo info(offered);
  // The extension follows the last dot of the file's own name, never one in
  // a folder's name.
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf('.');
  const QString base = dot < 0 ? name : name.left(dot);
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1, 3);

  // The output folder is made when the first output is written, so it may
  // not exist yet: the dialog shows the nearest folder that does and keeps
  // the rest in the proposed name.
  QString shown = info.path(), missing;
  while (!QFileInfo(shown).isDir() && QFileInfo(shown).path() != shown) {
    missing.prepend(QFileInfo(shown).fileName() + '/');
    shown = QFileInfo(shown).path();
  }

  auto* dialog = new QFileDialog(hWnd, QString::fromStdString(Prompt), shown);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(SaveFilters());
  const QChar kind = extension.isEmpty() ? QChar() : extension.front().toUpper();
  if (kind == 'W') dialog->selectNameFilter(SaveFilters()[0]);
  if (kind == 'K') dialog->selectNameFilter(SaveFilters()[1]);
  dialog->setDefaultSuffix(extension);
  dialog->selectFile(missing + base);
  return dialog;
}

std::int16_t SaveDialogOutcome(const QFileDialog& dialog, int result, std::string* ofile) {
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return -1;
  *ofile = dialog.selectedFiles().front().toStdString();
  return 0;
}

std::int16_t CMUFileSave(QWidget* hWnd, const std::string& Prompt, std::string* ofile) {
  QFileDialog* dialog = MakeSaveDialog(hWnd, Prompt, *ofile);
  const int result = dialog->exec();
  const std::int16_t outcome = SaveDialogOutcome(*dialog, result, ofile);
  delete dialog;
  return outcome;
}

void CMUColor(QWidget* hWnd) {
  for (int slot = 0; slot < kCustomColorSlots; ++slot)
    QColorDialog::setCustomColor(slot, Qt::white);
  const QColor initial(crColor & 0xFF, (crColor >> 8) & 0xFF, (crColor >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(initial, hWnd);
  if (!chosen.isValid()) return;
  crColor = static_cast<std::uint32_t>(chosen.red()) |
            static_cast<std::uint32_t>(chosen.green()) << 8 |
            static_cast<std::uint32_t>(chosen.blue()) << 16;
}

void CMUFont(QWidget* hWnd) {
  bool confirmed = false;
  const QFont chosen =
      QFontDialog::getFont(&confirmed, hfFont.value_or(QApplication::font()), hWnd);
  if (confirmed) hfFont = chosen;
}

std::uint32_t ChosenColor() {
  return crColor;
}
std::optional<QFont> ChosenFont() {
  return hfFont;
}

}  // namespace vz
