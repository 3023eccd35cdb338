// kuvWndProc driven with no window: creation, sliders, buttons, menu
// commands, boxes, painting and closing.
#include "ui/main_window_proc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/file_queues.h"
#include "platform/run_flags.h"
#include "recording_host.h"
#include "support/fake_audio_output.h"
#include "support/recording_window.h"
#include "support/saved_engine_state.h"
#include "support/signals.h"
#include "support/sleeping_threads.h"
#include "support/sound_files.h"
#include "ui/browser.h"
#include "ui/help_texts.h"
#include "ui/menu_table.h"

namespace vz {
namespace {

// The recording window, keeping the canvas lines too.
class LineRecordingWindow : public test::RecordingWindow {
 public:
  // Each line is kept with its colour in drawing order, so a test can check the frame line by
  // line.
  void DrawPanelLine(int x0, int y0, int x1, int y1, RGB color) override {
    lines.push_back({x0, y0, x1, y1, color});
  }
  struct Line {
    int x0, y0, x1, y1;
    RGB color;
  };
  std::vector<Line> lines;
};

// Every test starts with fresh run flags, a private folder as the current directory, the
// line-recording window installed as the services, and WM_CREATE already handled by host_; saved_
// is declared first so it is destroyed last.
class WindowProcTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetRunFlags();
    start_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path(""));
    // Services go in before WM_CREATE so that whatever creation draws reaches window_.
    InstallWindowServices(window_);
    kuvWndProc(host_, WM_CREATE, 0, 0);
  }
  void TearDown() override {
    InstallWindowServices(nullptr);
    std::filesystem::current_path(start_);
    test::ResetRunFlags();
  }
  void Command(int id) { kuvWndProc(host_, WM_COMMAND, id, 0); }
  // The scroll code and thumb position are packed into wParam, and the slider's id goes as lParam.
  void Scroll(int slider, int code, int thumb = 0) {
    kuvWndProc(host_, WM_VSCROLL, MakeWParam(code, thumb), slider);
  }

  test::SavedEngineState saved_;  // the folders the window sets at its creation
  test::TempDir dir_;
  std::filesystem::path start_;
  test::RecordingHost host_;
  std::shared_ptr<LineRecordingWindow> window_ = std::make_shared<LineRecordingWindow>();
};

// Slider 0 is the volume, 1 is Q and 2 is S; Q starting at 2 gives precision 16, and S starting at
// 2 leaves BestSpeed 0 with RealTime 1, a pair that no S position sets.
TEST_F(WindowProcTest, CreationSetsControlsFlagsAndPreferences) {
  EXPECT_EQ(host_.ranges[0], std::make_pair(0, 511));
  EXPECT_EQ(host_.ranges[1], std::make_pair(2, 16));
  EXPECT_EQ(host_.ranges[2], std::make_pair(1, 3));
  EXPECT_EQ(host_.positions[0], 257);
  EXPECT_EQ(host_.positions[1], 2);
  EXPECT_EQ(host_.positions[2], 2);
  EXPECT_EQ(cpref.kuvprec.load(), 16);
  EXPECT_EQ(cpref.BestSpeed.load(), 0);
  EXPECT_EQ(cpref.RealTime.load(), 1);
  EXPECT_EQ(host_.places[kPlayButton], (ControlRect{2, 66, 60, 20}));
  EXPECT_EQ(host_.places[kConvertButton], (ControlRect{2, 90, 60, 20}));
  EXPECT_EQ(host_.places[kMonitorButton], (ControlRect{2, 112, 60, 20}));
  EXPECT_TRUE(host_.defaults[kPlayButton]);
  EXPECT_FALSE(host_.defaults[kConvertButton]);
  EXPECT_FALSE(host_.defaults[kMonitorButton]);
  for (int id : {kCmdVerify, kCmdDebug, kCmdEnQueue, kCmdSavePrompts}) {
    EXPECT_TRUE(host_.checks[id]) << id;
  }
  EXPECT_FALSE(host_.checks.count(kCmdLoop) && host_.checks[kCmdLoop]);
  EXPECT_TRUE(host_.drops);
  const std::string folder = CurrentFolder();
  EXPECT_EQ(host_.fields[kBrowsePath], folder);
  EXPECT_EQ(host_.fields[kPlayName], folder);
  EXPECT_EQ(host_.fields[kInName], folder);
  EXPECT_EQ(host_.fields[kOutName], folder + "out/");
  EXPECT_FALSE(std::filesystem::exists(folder + "out"));  // made only when needed
  // The fresh folder is empty, so the browser lists only its parent.
  EXPECT_EQ(host_.list, std::vector<std::string>{"[..]"});
}

// Each case puts the slider at `from`, clears the drawing, then applies the code, and exactly one
// value must be drawn. Volume shows 255 minus half its position, rounded down: 257 moved up a line
// is 256, shown as 127. Q shows 18 minus its position, and S shows H, M or S for 1, 2 or 3.
TEST_F(WindowProcTest, ScrollCodesMoveSlidersAndShowTheirValues) {
  kuvWndProc(host_, WM_SIZE, 0, MakeLParam(300, 325));
  // r is the width less 90, so the three values sit at x 226, 254 and 278.
  const int r = 300 - 90, y = 325 - 15;
  const struct {
    int slider, code, thumb, from, to;
    std::string shown;
  } cases[] = {
      {0, SB_LINEUP, 0, 257, 256, "127 "},
      {0, SB_LINEDOWN, 0, 257, 258, "126 "},
      {0, SB_PAGEUP, 0, 257, 231, "140 "},
      {0, SB_PAGEUP, 0, 10, 0, "255 "},
      {0, SB_PAGEDOWN, 0, 500, 511, "  0 "},
      {0, SB_TOP, 0, 300, 0, "255 "},
      {0, SB_BOTTOM, 0, 300, 511, "  0 "},
      {0, SB_THUMBTRACK, 100, 300, 100, "205 "},
      {0, SB_ENDSCROLL, 0, 300, 300, "105 "},
      {1, SB_PAGEDOWN, 0, 2, 16, " 2 "},  // a page always lands on an end
      {1, SB_PAGEUP, 0, 9, 2, "16 "},
      {1, SB_THUMBPOSITION, 8, 2, 8, "10 "},
      {1, SB_LINEUP, 0, 2, 2, "16 "},
      {2, SB_LINEUP, 0, 2, 1, " H "},
      {2, SB_LINEDOWN, 0, 2, 3, " S "},
      {2, SB_THUMBTRACK, 2, 3, 2, " M "},
  };
  // A volume page is 26 and clamps at 0 and 511, so 10 paged up gives 0; Q's range is short enough
  // that a page reaches an end, and SB_ENDSCROLL moves nothing.
  for (const auto& c : cases) {
    Scroll(c.slider, SB_THUMBPOSITION, c.from);
    window_->ClearDrawn();
    Scroll(c.slider, c.code, c.thumb);
    EXPECT_EQ(SliderPosition(c.slider), c.to) << c.slider << " code " << c.code;
    EXPECT_EQ(host_.positions[c.slider], c.to);
    const int x = r + (c.slider == 0 ? 16 : c.slider == 1 ? 44 : 68);
    EXPECT_EQ(window_->Drawn(),
              std::vector<std::string>{std::to_string(x) + "," + std::to_string(y) + ":" + c.shown})
        << c.slider << " code " << c.code;
  }
}

// Q at its bottom, 16, gives precision 2, and at its top, 2, gives 16, matching the value shown.
TEST_F(WindowProcTest, SlidersSetPrecisionAndEffort) {
  Scroll(1, SB_BOTTOM);
  EXPECT_EQ(cpref.kuvprec.load(), 2);
  Scroll(1, SB_TOP);
  EXPECT_EQ(cpref.kuvprec.load(), 16);
  // The starting pair stays until the S slider first moves.
  Scroll(0, SB_LINEDOWN);
  Scroll(1, SB_LINEDOWN);
  EXPECT_EQ(cpref.BestSpeed.load(), 0);
  EXPECT_EQ(cpref.RealTime.load(), 1);
  // H sets both BestSpeed and RealTime, M sets only BestSpeed, and S sets neither.
  const struct { int position, bestSpeed, realTime; } cases[] = {{1, 1, 1}, {2, 1, 0}, {3, 0, 0}};
  for (const auto& c : cases) {
    Scroll(2, SB_THUMBPOSITION, c.position);
    EXPECT_EQ(cpref.BestSpeed.load(), c.bestSpeed) << c.position;
    EXPECT_EQ(cpref.RealTime.load(), c.realTime) << c.position;
  }
}

// Play starts selected. A press on the unselected button only selects it, moving the default look
// and gOpenPlay, and a press on the selected one opens the dialog named after it. The menu's Play
// and Convert open their dialogs whichever button is selected.
TEST_F(WindowProcTest, PlayAndConvertSelectFirstAndOpenTheDialogWhenSelected) {
  Command(kConvertButton);
  EXPECT_EQ(gOpenPlay.load(), 0);
  EXPECT_TRUE(host_.defaults[kConvertButton]);
  EXPECT_FALSE(host_.defaults[kPlayButton]);
  EXPECT_TRUE(host_.openPrompts.empty());
  Command(kConvertButton);
  EXPECT_EQ(host_.openPrompts, std::vector<std::string>{"Convert"});
  Command(kPlayButton);
  EXPECT_EQ(gOpenPlay.load(), 1);
  EXPECT_TRUE(host_.defaults[kPlayButton]);
  EXPECT_FALSE(host_.defaults[kConvertButton]);
  EXPECT_EQ(host_.openPrompts.size(), 1u);
  Command(kPlayButton);
  Command(kCmdPlay);
  Command(kCmdConvert);
  EXPECT_EQ(host_.openPrompts, (std::vector<std::string>{"Convert", "Play", "Play", "Convert"}));
}

// Each press flips gPlay and gives or takes away the default look with it.
TEST_F(WindowProcTest, MonitorTogglesItsFlagAndLook) {
  Command(kMonitorButton);
  EXPECT_EQ(gPlay.load(), 1);
  EXPECT_TRUE(host_.defaults[kMonitorButton]);
  Command(kMonitorButton);
  EXPECT_EQ(gPlay.load(), 0);
  EXPECT_FALSE(host_.defaults[kMonitorButton]);
}

// Each toggle flips its flag from whatever creation left, with the check mark following, and a
// second command restores both. Abort and Stop only raise their flags; Color and Font open one
// dialog each.
TEST_F(WindowProcTest, MenuTogglesFlipTheirFlagAndCheckMark) {
  const struct {
    int id;
    std::atomic<int>* flag;
  } toggles[] = {{kCmdSavePrompts, &goprompt},
                 {kCmdVerify, &gVerify},
                 {kCmdDebug, &gDebug},
                 {kCmdLoop, &gLoop},
                 {kCmdEnQueue, &gQueue}};
  for (const auto& t : toggles) {
    const int before = t.flag->load();
    Command(t.id);
    EXPECT_EQ(t.flag->load(), 1 - before) << t.id;
    EXPECT_EQ(host_.checks[t.id], t.flag->load() == 1) << t.id;
    Command(t.id);
    EXPECT_EQ(t.flag->load(), before) << t.id;
    EXPECT_EQ(host_.checks[t.id], before == 1) << t.id;
  }
  Command(kCmdAbortConversion);
  EXPECT_EQ(gCancelComp.load(), 1);
  Command(kCmdStop);
  EXPECT_EQ(gCancel.load(), 1);
  Command(kCmdColor);
  Command(kCmdFont);
  EXPECT_EQ(host_.colorDialogs, 1);
  EXPECT_EQ(host_.fontDialogs, 1);
  Command(4242);  // an id of nothing
  EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(WindowProcTest, HelpAndAboutBoxesHaveTheirTitlesAndTexts) {
  const struct {
    int id;
    const char* title;
    const char* begins;
  } cases[] = {
      {kCmdHelpPlaying, "Playing Files",
       "Plays uncompressed AIF or WAV and compressed KUV files\n\n"},
      {kCmdHelpConverting, "Converting Files", "Converts uncompressed AIF or WAV files to KUV"},
      {kCmdHelpNavigation, "Directory Navigation", "Triple-click on the play, convert in, or"},
      {kCmdHelpQuality, "Compression Quality", "The Q slider selects 2 through 16 bits"},
      {kCmdHelpSpeed, "Compression Speed", "The S slider selects fast compression (F)"},
      {kCmdAbout, "About kuvwav", "vezazi 1.0\n"},
  };
  for (const auto& c : cases) {
    host_.boxes.clear();
    Command(c.id);
    ASSERT_EQ(host_.boxes.size(), 1u) << c.id;
    EXPECT_EQ(host_.boxes[0].first, c.title);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(host_.boxes[0].second.rfind(c.begins, 0), 0u) << host_.boxes[0].second;
  }
  // Two lines of notice follow the about box's first line.
  const std::string about = HelpBoxFor(kCmdAbout)->text;
  EXPECT_EQ(std::count(about.begin(), about.end(), '\n'), 2);
  EXPECT_NE(std::string(HelpBoxFor(kCmdHelpPlaying)->text).find("window.\nnThe current"),
            std::string::npos);
  EXPECT_EQ(std::string(HelpBoxFor(kCmdHelpSpeed)->text),
            "The S slider selects fast compression (F), best compression (S),\n"
            "or a compromise between the two (M).");
}

// Each item becomes one line: menu, text or "-" for a separator, id, then x or o for a checked or
// unchecked checkable item; separators carry no text and id 0.
TEST_F(WindowProcTest, MenuTableHoldsTheTextsIdsAndChecks) {
  std::string shape;
  for (const MenuItem& item : MenuTable()) {
    shape += std::string(item.menu) + "|" + (item.text ? item.text : "-") + "|" +
             std::to_string(item.id) + (item.checkable ? (item.checked ? "|x" : "|o") : "") + "\n";
  }
  EXPECT_EQ(shape,
            "&File|&Play|256\n"
            "&File|&Convert|257\n"
            "&File|&Save Prompts|258|x\n"
            "&File|&Abort Conversion|259\n"
            "&File|-|0\n"
            "&File|Verify|261|x\n"
            "&File|Debug|262|x\n"
            "&File|-|0\n"
            "&File|&Exit|263\n"
            "&Play|&Loop|1280|o\n"
            "&Play|EnQueue|1281|x\n"
            "&Play|Stop|1282\n"
            "&Play|-|0\n"
            "&Play|Color|1284\n"
            "&Play|Font|1285\n"
            "&Help|Playing Files|513\n"
            "&Help|Converting Files|514\n"
            "&Help|File Navigation|515\n"
            "&Help|Compression Quality|516\n"
            "&Help|Compression Speed|517\n"
            "&Help|-|0\n"
            "&Help|&About|528\n");
}

// At 300 by 325 the labels V, Q and M sit at y 310 and x 234, 258 and 282. The frame's four lines
// go left, top, right, bottom around the panel from (10,0) to (210,60); the dark left and top with
// the light right and bottom give the sunken look.
TEST_F(WindowProcTest, PaintDrawsTheLabelsAndTheSunkenFrame) {
  kuvWndProc(host_, WM_SIZE, 0, MakeLParam(300, 325));
  window_->ClearDrawn();
  window_->lines.clear();
  kuvWndProc(host_, WM_PAINT, 0, 0);
  const auto drawn = window_->Drawn();
  for (const char* label : {"234,310:V", "258,310:Q", "282,310:M"}) {
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), label), drawn.end()) << label;
  }
  // The double's button face is 240 in every byte: 200 dark, 280 mod 256
  // light.
  const RGB dark{200, 200, 200}, light{24, 24, 24};
  ASSERT_EQ(window_->lines.size(), 4u);
  const auto& l = window_->lines;
  EXPECT_EQ(std::vector<int>({l[0].x0, l[0].y0, l[0].x1, l[0].y1}),
            std::vector<int>({10, 60, 10, 0}));
  EXPECT_EQ(std::vector<int>({l[1].x0, l[1].y0, l[1].x1, l[1].y1}),
            std::vector<int>({10, 0, 210, 0}));
  EXPECT_EQ(std::vector<int>({l[2].x0, l[2].y0, l[2].x1, l[2].y1}),
            std::vector<int>({210, 0, 210, 60}));
  EXPECT_EQ(std::vector<int>({l[3].x0, l[3].y0, l[3].x1, l[3].y1}),
            std::vector<int>({210, 60, 10, 60}));
  EXPECT_EQ(l[0].color, dark);
  EXPECT_EQ(l[1].color, dark);
  EXPECT_EQ(l[2].color, light);
  EXPECT_EQ(l[3].color, light);
}

// The result is 1 when the drop converts; openPlay 1 means Play is selected. Inside Play's
// rectangle (2,66,60,20) a drop plays, and inside Convert's (2,90,60,20) it converts, whatever is
// selected, but only for x from 3 to 61 and y from 67 to 85 or from 91 to 109. On an edge or
// elsewhere the result is 1 minus openPlay: (2,76) with openPlay 0 gives 1.
TEST_F(WindowProcTest, DropZonesLeaveTheButtonsEdgesToTheSelection) {
  const struct {
    int x, y, openPlay, convert;
  } cases[] = {
      {30, 76, 0, 0},   {30, 76, 1, 0},   {30, 100, 1, 1}, {30, 100, 0, 1}, {3, 67, 0, 0},
      {61, 85, 0, 0},   {3, 91, 1, 1},    {61, 109, 1, 1}, {2, 76, 0, 1},   {30, 66, 0, 1},
      {62, 76, 0, 1},   {30, 86, 0, 1},   {2, 100, 1, 0},  {30, 90, 1, 0},  {30, 110, 1, 0},
      {150, 200, 1, 0}, {150, 200, 0, 1}, {0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DropConvertFlag(c.x, c.y, c.openPlay), c.convert)
        << c.x << "," << c.y << " openPlay " << c.openPlay;
  }
}

// SETFOCUS and both device notices return 1, and a system colour change asks for one full
// invalidation.
TEST_F(WindowProcTest, OtherMessagesAnswerAsTheyAlwaysHave) {
  EXPECT_EQ(kuvWndProc(host_, WM_SETFOCUS, 0, 0), 1);
  EXPECT_EQ(kuvWndProc(host_, MM_WOM_OPEN, 0, 0), 1);
  EXPECT_EQ(kuvWndProc(host_, MM_WOM_CLOSE, 0, 0), 1);
  kuvWndProc(host_, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(host_.invalidations, 1);
}

// WM_CLOSE and the Exit command take the same path: drops refused, all three stop flags raised,
// the host destroyed and quit posted with code 0. Each round gets a fresh host and fresh flags, so
// the first round's record cannot satisfy the second.
TEST_F(WindowProcTest, CloseRaisesTheStopFlagsAndEndsTheLoop) {
  for (unsigned how : {unsigned{WM_CLOSE}, unsigned{WM_COMMAND}}) {
    test::ResetRunFlags();
    test::RecordingHost host;
    kuvWndProc(host, WM_CREATE, 0, 0);
    kuvWndProc(host, how, how == WM_COMMAND ? kCmdExit : 0, 0);
    EXPECT_FALSE(host.drops);
    EXPECT_EQ(gQuit.load(), 1);
    EXPECT_EQ(gCancel.load(), 1);
    EXPECT_EQ(gCancelComp.load(), 1);
    EXPECT_TRUE(host.destroyed);
    EXPECT_EQ(host.quitCode, 0);
  }
}

// Stop and closing end a file that waits for the device at once, though
// the device hands nothing back meanwhile.
TEST_F(WindowProcTest, StopAndCloseEndAFileWaitingForTheDevice) {
  // 40000 mono frames at 8000 Hz make five seconds, far beyond the three buffers written.
  const std::string song =
      dir_.Write("song.wav", test::SimpleWav(1, 8000, 16, test::Tones16(40000, 1)));
  const struct {
    const char* name;
    unsigned message;
    int command;
  } cases[] = {{"Stop", WM_COMMAND, kCmdStop}, {"close", WM_CLOSE, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetRunFlags();
    test::RecordingHost host;
    kuvWndProc(host, WM_CREATE, 0, 0);
    const auto device = std::make_shared<test::FakeAudioOutput>();
    InstallAudioOutput(device);
    EnQFile(song, 0, 0, 0);
    // The double hands nothing back, so the worker stays blocked until it hears the stop.
    ASSERT_TRUE(device->WaitForWrites(3));
    EXPECT_TRUE(test::OtherThreadsSleep());  // the fourth block waits for a buffer
    kuvWndProc(host, c.message, c.command, 0);
    // The wait is bounded, so a playback that misses the stop fails the test instead of hanging
    // it.
    const bool ended = WaitForWorkersToEnd(60'000);
    EXPECT_TRUE(ended) << "the playback did not hear it";
    // Only on failure: quit is raised, buffers are handed back and notices delivered, so the
    // worker ends before the next case.
    if (!ended) {
      RaiseFlag(gQuit);
      device->Release(1000);
      window_->DeliverNotices();
      ASSERT_TRUE(WaitForWorkersToEnd(60'000));
    }
    // No block is written after the stop, and the device is closed by the time the worker ends.
    EXPECT_EQ(device->Writes().size(), 3u);
    EXPECT_FALSE(device->IsOpen());
  }
}

}  // namespace
}  // namespace vz
