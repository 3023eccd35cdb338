// The window seam for a terminal: the panel's lines go to standard error
// (the time line rewritten in place on a terminal), the device's notices
// wait for the main thread's message loop, and reports name the file the
// worker was playing.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/window_services.h"

namespace vz::cli {

class TerminalWindow : public WindowServices {
 public:
  explicit TerminalWindow(bool timeUpdates) : timeUpdates_(timeUpdates) {}

  void SetControlText(ControlId id, const std::string& text) override;
  PanelRect InfoPanel() const override;
  RGB SystemColorOf(SystemColor color) const override;
  void DrawPanelText(int x, int y, const std::string& text) override;
  int PanelTextWidth(const std::string& text) const override;
  void FillPanel(int left, int top, int right, int bottom, RGB color) override;
  void DrawPanelLine(int, int, int, int, RGB) override {}
  void InvalidatePanel() override {}
  void RefillBrowser() override {}
  // A terminal has no dialog: the name offered stands.
  std::int16_t SaveDialog(const std::string&, std::string*) override { return 0; }
  void PostDeviceDone(std::uint32_t generation) override;

  // The message loop: hands the device's notices to the wave output ring
  // until both workers have ended.
  void RunUntilWorkersEnd();

  // The file the playback worker shows, for reports.
  std::string PlayingFile() const;
  // Ends the time line, so a report starts on a line of its own.
  void EndLine();

 private:
  void PrintPanel();

  const bool timeUpdates_;
  mutable std::mutex mutex_;
  std::condition_variable noticed_;
  std::deque<std::uint32_t> notices_;
  std::string playing_;
  std::map<int, std::string> rows_;  // panel rows by y, as text columns
  bool panelPrinted_ = true;
  bool timeShown_ = false;
};

}  // namespace vz::cli
