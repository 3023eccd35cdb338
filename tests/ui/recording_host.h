// A window for driving kuvWndProc with no window at all: it records what
// the procedure asks of it and answers the open dialog as the test says.
// Destroy sends WM_DESTROY back, as destroying a window does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/run_flags_reset.h"
#include "ui/window_host.h"

namespace vz::test {

class RecordingHost : public WindowHost {
 public:
  ClientSize client{300, 325};
  PanelRect panel;
  std::map<int, ControlRect> places;
  std::map<int, bool> shown;
  std::map<int, std::pair<int, int>> ranges;
  std::map<int, int> positions;
  std::map<int, bool> defaults;
  std::map<int, bool> checks;
  std::map<int, std::string> fields;
  std::vector<std::string> list;
  std::optional<std::string> selected;
  std::vector<std::pair<std::string, std::string>> boxes;
  std::vector<std::string> openPrompts;
  std::string openAnswer;  // the file the open dialog returns; empty: cancelled
  int colorDialogs = 0, fontDialogs = 0, invalidations = 0;
  bool drops = false, destroyed = false;
  std::optional<int> quitCode;

  ClientSize Client() const override { return client; }
  void SetInfoPanel(const PanelRect& rect) override { panel = rect; }
  void PlaceControl(int id, const ControlRect& rect) override { places[id] = rect; }
  void ShowControl(int id, bool show) override { shown[id] = show; }
  void SetSliderRange(int id, int min, int max) override { ranges[id] = {min, max}; }
  void SetSliderPosition(int id, int position) override { positions[id] = position; }
  void SetDefaultButton(int id, bool isDefault) override { defaults[id] = isDefault; }
  void CheckMenuItem(int id, bool checked) override { checks[id] = checked; }
  void SetFieldText(int id, const std::string& text) override { fields[id] = text; }
  std::string FieldText(int id) const override;
  void SetListEntries(const std::vector<std::string>& entries) override { list = entries; }
  std::optional<std::string> SelectedListEntry() const override { return selected; }
  void MessageBox(const std::string& title, const std::string& text) override {
    boxes.emplace_back(title, text);
  }
  std::int16_t FileOpenDialog(const std::string& prompt, std::string* ifile) override;
  void ColorDialog() override { ++colorDialogs; }
  void FontDialog() override { ++fontDialogs; }
  void AcceptDrops(bool accept) override { drops = accept; }
  void InvalidateAll() override { ++invalidations; }
  void Destroy() override;
  void PostQuit(int code) override { quitCode = code; }
};

}  // namespace vz::test
