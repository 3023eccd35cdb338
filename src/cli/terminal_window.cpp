// The terminal's window services.
#include "cli/terminal_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/file_queues.h"
#include "engine/wave_output.h"

namespace vz::cli {
namespace {

// The panel as text: one column per character of this width.
constexpr int kCharPixels = 6;
// 64 text columns from x 10 to 394; text drawn at y 43 is taken as the time line.
constexpr PanelRect kPanel{10, 0, 10 + 64 * kCharPixels, 60};
constexpr int kTimeRow = kPanel.bottom - 17;

}  // namespace

void TerminalWindow::SetControlText(ControlId id, const std::string& text) {
  if (id != kPlayName) return;
  std::lock_guard lock(mutex_);
  playing_ = text;
}

PanelRect TerminalWindow::InfoPanel() const {
  return kPanel;
}

RGB TerminalWindow::SystemColorOf(SystemColor color) const {
  return color == SystemColor::kButtonFace ? RGB{255, 255, 255} : RGB{0, 0, 0};
}

// Each byte counts as one 6-pixel column, so widths the library measures match the columns the
// text lands in.
int TerminalWindow::PanelTextWidth(const std::string& text) const {
  return kCharPixels * static_cast<int>(text.size());
}

void TerminalWindow::FillPanel(int, int, int, int, RGB) {
  std::lock_guard lock(mutex_);
  // A fill of any area or colour is taken as clearing the rows not yet printed.
  rows_.clear();
}

void TerminalWindow::DrawPanelText(int x, int y, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (y == kTimeRow) {
    // Rows drawn since the last print come out once, ahead of the time; the time is rewritten in
    // place only when updates are on.
    if (!panelPrinted_) PrintPanel();
    if (timeUpdates_) {
      std::fprintf(stderr, "\r  %s ", text.c_str());
      timeShown_ = true;
    }
    return;
  }
  std::string& row = rows_[y];
  // Texts start 6 pixels inside the panel.
  const auto column = static_cast<std::size_t>(std::max(0, (x - kPanel.left - 6) / kCharPixels));
  if (row.size() < column + text.size()) row.resize(column + text.size(), ' ');
  row.replace(column, text.size(), text);
  // New text makes the next time line print the rows first.
  panelPrinted_ = false;
}

void TerminalWindow::PrintPanel() {
  // A showing time line is ended first; the map prints the rows top to bottom.
  if (timeShown_) std::fputc('\n', stderr);
  timeShown_ = false;
  for (const auto& [y, row] : rows_) std::fprintf(stderr, "%s\n", row.c_str());
  rows_.clear();
  panelPrinted_ = true;
}

void TerminalWindow::EndLine() {
  std::lock_guard lock(mutex_);
  if (timeShown_) std::fputc('\n', stderr);
  timeShown_ = false;
}

void TerminalWindow::PostDeviceDone(std::uint32_t generation) {
  {
    std::lock_guard lock(mutex_);
    notices_.push_back(generation);
  }
  noticed_.notify_one();
}

void TerminalWindow::RunUntilWorkersEnd() {
  for (;;) {
    std::deque<std::uint32_t> ready;
    {
      std::unique_lock lock(mutex_);
      // Waking at least every 20 ms lets the end check run when no notice comes.
      noticed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !notices_.empty(); });
      ready.swap(notices_);
    }
    // Handed over outside the lock, so PostDeviceDone is never held up while WaveOutDone runs.
    for (const std::uint32_t generation : ready) WaveOutDone(generation);
    if (ready.empty() && WaitForWorkersToEnd(0)) break;
  }
  EndLine();
}

std::string TerminalWindow::PlayingFile() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

}  // namespace vz::cli
