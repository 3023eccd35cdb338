// A window double for engine tests: records what the engine draws, the
// texts it sets and the device notices it posts, and answers the save
// dialog as the test says. Thread-safe, as the real window is.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window_services.h"

namespace vz::test {

class RecordingWindow : public WindowServices {
 public:
  void SetControlText(ControlId id, const std::string& text) override;
  PanelRect InfoPanel() const override;
  RGB SystemColorOf(SystemColor color) const override;
  void DrawPanelText(int x, int y, const std::string& text) override;
  int PanelTextWidth(const std::string& text) const override { return 6 * int(text.size()); }
  void FillPanel(int left, int top, int right, int bottom, RGB color) override;
  void DrawPanelLine(int x0, int y0, int x1, int y1, RGB color) override;
  void InvalidatePanel() override;
  void RefillBrowser() override;
  std::int16_t SaveDialog(const std::string& title, std::string* path) override;
  void PostDeviceDone(std::uint32_t generation) override;

  // The save dialog's answer: the code, and for 0 the path chosen (empty:
  // the one offered). Offers are recorded.
  void AnswerSaveDialog(std::int16_t code, const std::string& path = "");
  // Or a function that answers on the worker's thread, as a user would
  // after doing other things meanwhile.
  using SaveAnswer = std::function<std::int16_t(std::string* path)>;
  void AnswerSaveDialogWith(SaveAnswer answer);

  // Waits (bounded) until a control has been given this text.
  bool WaitForText(ControlId id, const std::string& text);
  // Called with every text a control is given, on the thread that gives
  // it, as a user acting at that moment would.
  using TextWatcher = std::function<void(ControlId id, const std::string& text)>;
  void WatchTexts(TextWatcher watcher);

  // The panel's rectangle; {10, 0, 200, 60} unless set.
  void SetInfoPanel(PanelRect rect);

  // Every text a control was given, in order.
  std::vector<std::string> Texts(ControlId id) const;
  std::string Text(ControlId id) const;
  // "x,y:text" for every text drawn on the panel, in order.
  std::vector<std::string> Drawn() const;
  void ClearDrawn();
  std::vector<std::string> Offers() const;
  int Refills() const;
  int Invalidations() const;

  // From now on, notices go to WaveOutDone as they are posted, as a window
  // that is never busy would deliver them.
  void DeliverNoticesAtOnce();

  // Device notices waiting for the test to deliver them.
  std::size_t PendingNotices() const;
  // Hands the oldest `count` notices (all when negative) to WaveOutDone, as
  // the window's handler would; returns how many it delivered.
  int DeliverNotices(int count = -1);

 private:
  mutable std::mutex mutex_;
  std::map<int, std::vector<std::string>> texts_;
  std::vector<std::string> drawn_;
  std::vector<std::string> offers_;
  std::int16_t answerCode_ = 0;
  std::string answerPath_;
  SaveAnswer answer_;
  TextWatcher watcher_;
  PanelRect panel_{10, 0, 200, 60};
  std::condition_variable changed_;
  int refills_ = 0, invalidations_ = 0;
  std::deque<std::uint32_t> notices_;
  bool atOnce_ = false;
};

}  // namespace vz::test
