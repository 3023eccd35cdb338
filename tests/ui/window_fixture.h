// A fixture with the real window on the offscreen platform, as the program
// sets it up: its services installed for the library, its error boxes as
// the report handler, the run flags as every run starts, and a private
// folder as the current directory. Whatever a test changes of the engine's
// globals (the audio device, the folders, the flags) is put back after it.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/saved_engine_state.h"
#include "support/sound_files.h"
#include "ui/main_window.h"
#include "ui/qt_window_services.h"

namespace vz::test {

class WindowFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Carries out what the window has queued for itself: calls from other
  // threads, repaints.
  void Settle();
  // Drops `files` on the client area at `at`, as a file manager does.
  void Drop(const std::vector<std::string>& files, QPoint at);
  // Clicks, then double-clicks, the browser's entry `text` as a mouse does
  // (through the window: item views ignore a widget's synthetic double
  // click). False if the list has no such entry.
  bool DoubleClickListEntry(const std::string& text);

  SavedEngineState saved_;  // destroyed last, after the tear-down
  TempDir dir_;
  std::filesystem::path start_, root_;
  std::shared_ptr<QtWindowServices> services_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace vz::test
