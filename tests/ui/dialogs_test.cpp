// The common dialogs, opened by the code and answered by the test; the save
// dialog and error boxes asked for by a worker thread.
#include "ui/common_dialogs.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "modal_answer.h"
#include "platform/report.h"
#include "recording_host.h"
#include "support/sound_files.h"
#include "ui/main_window.h"
#include "ui/qt_window_services.h"
#include "window_fixture.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

class DialogsTest : public test::WindowFixture {
 protected:
  // Asks for a save name on a worker thread, as the conversion does.
  std::int16_t SaveOnWorker(std::string* path) {
    // done is atomic because the worker sets it while the test thread polls it, whereas code is a
    // plain variable that is read only after join, which orders the worker's write before the
    // read.
    std::atomic<bool> done = false;
    std::int16_t code = 0;
    // The test thread waits in SpinUntil for done before it joins. A bare join here would block
    // this thread for the whole time the worker waits on the dialog.
    std::thread worker([&] {
      code = services_->SaveDialog("Save as:", path);
      done = true;
    });
    // If SpinUntil gives up, the failure is recorded and join still waits for the worker before
    // code is returned.
    EXPECT_TRUE(test::SpinUntil([&] { return done.load(); }));
    worker.join();
    return code;
  }
};

TEST_F(DialogsTest, TheOpenDialogOffersSoundFilesFromTheCurrentFolder) {
  // The file must exist because the dialog is expected in ExistingFile mode, where selectFile only
  // yields a usable name for a real file.
  std::ofstream(root_ / "song.wav") << "x";
  QStringList filters;
  QString title, selectedFilter, folder;
  // The handler only copies what the dialog shows into locals. The comparisons run after
  // CMUFileOpen returns.
  test::AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    selectedFilter = dialog->selectedNameFilter();
    folder = dialog->directory().absolutePath();
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectFile(QString::fromStdString((root_ / "song.wav").string()));
    // accept is protected in QFileDialog; calling it through QDialog, where it is public, still
    // dispatches to the file dialog's override.
    static_cast<QDialog*>(dialog)->accept();
  });
  std::string ifile;
  // CMUFileOpen returns 0 whether the dialog is accepted or rejected; the chosen path comes back
  // through ifile.
  EXPECT_EQ(CMUFileOpen(window_.get(), "Play", &ifile), 0);
  EXPECT_EQ(ifile, (root_ / "song.wav").string());
  EXPECT_EQ(title, "Play");
  EXPECT_EQ(OpenFilters(),
            (QStringList{"Audio Files (*.wav *.kuv *.aic *.aif *.aiff)", " All Files (*)",
                         "WAVE (*.wav)", "AIFF (*.aif *.aic *.aiff)", "KUV (*.kuv)"}));
  // Qt trims the leading space of " All Files" when it shows the filter.
  EXPECT_EQ(filters, (QStringList{"Audio Files (*.wav *.kuv *.aic *.aif *.aiff)", "All Files (*)",
                                  "WAVE (*.wav)", "AIFF (*.aif *.aic *.aiff)", "KUV (*.kuv)"}));
  // The first filter, which covers every audio extension, is preselected.
  EXPECT_EQ(selectedFilter, filters.front());
  EXPECT_EQ(folder.toStdString(), root_.string());

  // On a rejected dialog the call still returns 0 and leaves ifile empty, so an empty name is how
  // a cancel shows.
  test::AnswerWhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  ifile.clear();
  EXPECT_EQ(CMUFileOpen(window_.get(), "Convert", &ifile), 0);
  EXPECT_TRUE(ifile.empty());
}

// The filter is chosen by extension regardless of case ("song.WAV" selects "WAVE (*.wav)"), while
// the default suffix keeps the offered case ("WAV").
TEST_F(DialogsTest, TheSaveDialogProposesTheNameByItsExtension) {
  const struct {
    const char* offered;
    const char* filter;
    const char* suffix;
  } cases[] = {{"song.kuv", "KUV (*.kuv)", "kuv"}, {"song.WAV", "WAVE (*.wav)", "WAV"}};
  for (const auto& c : cases) {
    QString filter, suffix, name, title;
    bool modal = true;
    test::AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      filter = dialog->selectedNameFilter();
      suffix = dialog->defaultSuffix();
      // "fileNameEdit" is the name field of Qt's own file dialog; it shows the offered name
      // without its extension.
      name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      modal = dialog->isModal();
      dialog->reject();
    });
    std::string path = (root_ / c.offered).string();
    // Rejecting gives -1 and leaves the offered path unchanged.
    EXPECT_EQ(SaveOnWorker(&path), -1) << c.offered;
    EXPECT_EQ(path, (root_ / c.offered).string());
    EXPECT_EQ(title, "Save as:");
    EXPECT_EQ(filter, c.filter);
    EXPECT_EQ(suffix, c.suffix);
    EXPECT_EQ(name, "song");
    EXPECT_FALSE(modal);  // the window stays usable while a worker asks
  }
}

TEST_F(DialogsTest, ConfirmingAnExistingNameFirstAsksToReplaceIt) {
  // An existing song.kuv makes accepting the proposal raise a replace question before the name is
  // returned.
  std::ofstream(root_ / "song.kuv") << "x";
  QString question;
  test::AnswerWhenShown<QFileDialog>(
      [](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  // This second handler answers the box that follows the file dialog; Yes lets the save go on, so
  // the result is 0.
  test::AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
    question = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  std::string path = (root_ / "song.kuv").string();
  EXPECT_EQ(SaveOnWorker(&path), 0);
  EXPECT_EQ(path, (root_ / "song.kuv").string());
  EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
}

TEST_F(DialogsTest, ATypedNameWithoutExtensionGetsTheDefaultOne) {
  test::AnswerWhenShown<QFileDialog>([](QFileDialog* dialog) {
    // A typed "other" without an extension gets the default suffix from the proposal and stays in
    // the same folder: other.kuv.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("other");
    static_cast<QDialog*>(dialog)->accept();
  });
  std::string path = (root_ / "song.kuv").string();
  EXPECT_EQ(SaveOnWorker(&path), 0);
  EXPECT_EQ(path, (root_ / "other.kuv").string());
}

TEST_F(DialogsTest, AProposalInAFolderNotYetMadeKeepsThatFolder) {
  // The output folder is made when the first output is written, after the
  // user confirmed the name.
  QString name;
  test::AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
    name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
    static_cast<QDialog*>(dialog)->accept();
  });
  // The proposal lies in out/, which does not exist yet. The name field shows "out/song" relative
  // to root_, and accepting returns the path as offered.
  std::string path = (root_ / "out" / "song.kuv").string();
  EXPECT_EQ(SaveOnWorker(&path), 0);
  EXPECT_EQ(path, (root_ / "out" / "song.kuv").string());
  EXPECT_EQ(name, "out/song");
}

TEST_F(DialogsTest, ClosingTheWindowCancelsAnOpenSaveDialog) {
  // The handler closes the main window instead of answering; the open dialog then ends as
  // cancelled with -1 and the path untouched.
  test::AnswerWhenShown<QFileDialog>([this](QFileDialog*) { window_->close(); });
  std::string path = (root_ / "song.kuv").string();
  EXPECT_EQ(SaveOnWorker(&path), -1);
  EXPECT_EQ(path, (root_ / "song.kuv").string());
}

TEST_F(DialogsTest, AWorkersErrorBoxBlocksOnlyTheWorker) {
  QString title, text;
  bool modal = true;
  // Report on the worker returns only after this handler accepts the box; the box is not modal, so
  // only the asking worker waits.
  test::AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    modal = box->isModal();
    box->accept();
  });
  std::atomic<bool> done = false;
  std::thread worker([&] {
    services_->Report("Oops", "Sorry, error # -43 occurred.\nFile not found");
    done = true;
  });
  EXPECT_TRUE(test::SpinUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(title, "Oops");
  EXPECT_EQ(text, "Sorry, error # -43 occurred.\nFile not found");
  EXPECT_FALSE(modal);
}

TEST_F(DialogsTest, TheColorDialogStartsFromTheLastColour) {
  QColor initial;
  QColor custom;
  test::AnswerWhenShown<QColorDialog>([&](QColorDialog* dialog) {
    initial = dialog->currentColor();
    custom = QColorDialog::customColor(3);
    dialog->setCurrentColor(QColor(1, 2, 3));
    static_cast<QDialog*>(dialog)->accept();
  });
  // ChosenColor packs red in the low byte, so QColor(1, 2, 3) is stored as 0x030201, and before is
  // unpacked the same way on the next line.
  const std::uint32_t before = ChosenColor();
  CMUColor(window_.get());
  EXPECT_EQ(initial, QColor(before & 0xFF, (before >> 8) & 0xFF, (before >> 16) & 0xFF));
  // Custom colour slot 3 is expected to be white.
  EXPECT_EQ(custom, QColor(Qt::white));
  EXPECT_EQ(ChosenColor(), 0x030201u);
  // A second opening starts from the accepted (1, 2, 3), and rejecting it leaves ChosenColor
  // unchanged.
  test::AnswerWhenShown<QColorDialog>([&](QColorDialog* dialog) {
    initial = dialog->currentColor();
    dialog->reject();
  });
  CMUColor(window_.get());
  EXPECT_EQ(initial, QColor(1, 2, 3));
  EXPECT_EQ(ChosenColor(), 0x030201u);
}

TEST_F(DialogsTest, TheFontDialogStartsFromTheLastFont) {
  QFont first, second;
  // A face the dialog lists by name (the application font may be an alias).
  const QFont chosen(QFontInfo(QApplication::font()).family(), 15, QFont::Bold);
  test::AnswerWhenShown<QFontDialog>([&](QFontDialog* dialog) {
    first = dialog->currentFont();
    dialog->setCurrentFont(chosen);
    static_cast<QDialog*>(dialog)->accept();
  });
  // ChosenFont is null until a font has been chosen, so the dialog's first font is only checked
  // against the application font when none was chosen before.
  const bool fresh = !ChosenFont();
  CMUFont(window_.get());
  if (fresh) {
    EXPECT_EQ(first.family(), QApplication::font().family());
  }
  ASSERT_TRUE(ChosenFont());
  EXPECT_TRUE(ChosenFont()->bold());
  EXPECT_EQ(ChosenFont()->pointSize(), 15);
  // The second opening starts from the accepted bold 15-point font, and rejecting it keeps that
  // font.
  test::AnswerWhenShown<QFontDialog>([&](QFontDialog* dialog) {
    second = dialog->currentFont();
    dialog->reject();
  });
  CMUFont(window_.get());
  EXPECT_TRUE(second.bold());
  EXPECT_EQ(second.pointSize(), 15);
}

}  // namespace
}  // namespace vz
