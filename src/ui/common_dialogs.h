// The four dialogs: open a sound file to play or convert, confirm or change
// a conversion's output name, choose a colour, choose a font. Each fixes
// its filters, options and default extension and turns the outcome into
// the system's codes. They run on the UI thread; the save dialog for a
// worker is made here and shown by the window services without blocking
// the UI thread.
#pragma once

#include <QFont>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace vz {

// The name filters of the open dialog, in order, first preselected.
QStringList OpenFilters();
// The name filters of the save dialog: WAVE, then KUV.
QStringList SaveFilters();

// Asks for an existing sound file. 0 when a file was chosen (in *ifile) or
// the user cancelled (*ifile left as it was); Qt's dialog has no failure
// code of its own.
std::int16_t CMUFileOpen(QWidget* hWnd, const std::string& Prompt, std::string* ifile);

// A save dialog offering `ofile` without its extension, on the filter its
// extension names (W: WAVE, K: KUV) and with that extension as default; it
// asks before replacing a file. Not shown yet.
QFileDialog* MakeSaveDialog(QWidget* hWnd, const std::string& Prompt, const std::string& ofile);
// The outcome of a save dialog that finished with `result`: 0 with the
// chosen name in *ofile, or -1 when cancelled.
std::int16_t SaveDialogOutcome(const QFileDialog& dialog, int result, std::string* ofile);
// The save dialog shown and answered at once, for the UI thread.
std::int16_t CMUFileSave(QWidget* hWnd, const std::string& Prompt, std::string* ofile);

// The colour dialog, starting from the last colour chosen; the custom
// colour slots start white at every call.
void CMUColor(QWidget* hWnd);
// The font dialog, starting from the last font chosen (the application's
// font at first); it also keeps the colour.
void CMUFont(QWidget* hWnd);

// The last colour chosen, 0x00BBGGRR, black at start; the last font.
std::uint32_t ChosenColor();
std::optional<QFont> ChosenFont();

}  // namespace vz
