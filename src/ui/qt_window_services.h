// The window services of the Qt window: the canvas that the UI thread and
// the workers draw the panel on, control texts and browser refills carried
// to the UI thread, the save dialog and error boxes shown by the UI thread
// while only the asking worker waits, and the audio device's notices handed
// to the window procedure.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/window_services.h"
#include "ui/panel_canvas.h"
#include "ui/pending_answers.h"
#include "ui/ui_mailbox.h"

class QMessageBox;

namespace vz {

class MainWindow;

class QtWindowServices : public WindowServices {
 public:
  // Made on the UI thread, after the application object.
  QtWindowServices();

  // The window the services serve; null detaches them.
  void Attach(MainWindow* window);
  // The window is closing: pending answers are cancelled, dialogs and boxes
  // opened for workers close, and later calls from workers are dropped
  // (reports go to standard error).
  void Shutdown();

  PanelCanvas& Canvas() { return canvas_; }
  void SetInfoPanel(const PanelRect& rect);

  // The report handler: an error box titled `title`, owned by the window,
  // blocking only the calling thread. The UI thread's own reports do not
  // block: their box opens once its event loop is back at rest.
  void Report(const std::string& title, const std::string& text);

  void SetControlText(ControlId id, const std::string& text) override;
  PanelRect InfoPanel() const override;
  RGB SystemColorOf(SystemColor color) const override;
  void DrawPanelText(int x, int y, const std::string& text) override;
  int PanelTextWidth(const std::string& text) const override;
  void FillPanel(int left, int top, int right, int bottom, RGB color) override;
  void DrawPanelLine(int x0, int y0, int x1, int y1, RGB color) override;
  void InvalidatePanel() override;
  void RefillBrowser() override;
  std::int16_t SaveDialog(const std::string& title, std::string* path) override;
  void PostDeviceDone(std::uint32_t generation) override;

 private:
  // Draws on the canvas on the UI thread and shows the part changed.
  void Draw(std::function<QRect(PanelCanvas&)> draw);
  QMessageBox* ErrorBox(const std::string& title, const std::string& text);
  void ShowBoxAtRest(const std::string& title, const std::string& text);
  void AskOnUiThread(const std::shared_ptr<Answer>& answer, const std::string& title,
                     const std::string& text, bool saveDialog);

  UiMailbox mailbox_;
  PanelCanvas canvas_;
  PendingAnswers answers_;
  QPointer<MainWindow> window_;    // read on the UI thread only
  std::set<std::string> boxesUp_;  // the UI thread's reports shown or on their way
  mutable std::mutex panelMutex_;
  PanelRect panel_;
};

}  // namespace vz
