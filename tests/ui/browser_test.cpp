// The browser and its path fields with no window: listing, navigation,
// the triple click on an injected clock, and hiding below 160 pixels.
#include "ui/browser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/file_queues.h"
#include "platform/report.h"
#include "platform/run_flags.h"
#include "recording_host.h"
#include "support/saved_engine_state.h"
#include "support/sound_files.h"
#include "ui/directory_listing.h"
#include "ui/main_layout.h"
#include "ui/main_window_proc.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// Creates or truncates a one-byte file; only its name matters to the listing.
void Touch(const fs::path& path) {
  std::ofstream(path) << "x";
}

class BrowserTest : public testing::Test {
 protected:
  // The root is made canonical so it compares equal to current_path even when the temporary folder
  // lies behind a link. The working folder is set to music before WM_CREATE, so the first listing
  // is of music, and the tick clock returns now_, which the tests move by hand.
  void SetUp() override {
    test::ResetRunFlags();
    start_ = fs::current_path();
    root_ = fs::canonical(dir_.Path(""));
    fs::create_directories(root_ / "music" / "jazz");
    Touch(root_ / "music" / "a.wav");
    fs::current_path(root_ / "music");
    SetTickClock([this] { return now_; });
    SetReportHandler([this](const std::string& title, const std::string& text) {
      reports_.push_back(title + ": " + text);
    });
    kuvWndProc(host_, WM_CREATE, 0, 0);
  }
  // Hooks and the working folder are restored here; the folders the browser set are put back
  // later, when saved_ is destroyed.
  void TearDown() override {
    SetReportHandler({});
    SetTickClock({});
    fs::current_path(start_);
    test::ResetRunFlags();
  }
  // True when the field's handler took the message.
  bool Field(int field, unsigned message, WParam wParam = 0) {
    return PathFieldProc(host_, field, message, wParam);
  }
  // Sets the field's text, then sends Return to it, as typing a path would.
  bool Enter(int field, const std::string& text) {
    host_.fields[field] = text;
    return Field(field, WM_KEYDOWN, VK_RETURN);
  }
  // A folder as the browser shows it, with a trailing slash.
  std::string Folder(const fs::path& path) const { return path.string() + "/"; }

  test::SavedEngineState saved_;  // the folders the browser sets
  test::TempDir dir_;
  fs::path start_, root_;
  std::uint32_t now_ = 100000;
  std::vector<std::string> reports_;
  test::RecordingHost host_;
};

// Folders come first in brackets after "[..]", sorted without regard to case (alpha, songs.wav,
// Zeta). Files are kept by extension, case ignored: wav, kuv, aif and aiff, hidden ones included;
// "f.wave", "g.mp3", "notes.txt" and the file named "wav" are left out.
TEST(DirectoryListingTest, ListsSoundFilesAndFoldersSortedFoldersFirst) {
  test::TempDir dir;
  for (const char* name : {"b.wav", "A.WAV", "c.kuv", "d.Aif", "e.aiff", ".hidden.wav", "notes.txt",
                           "f.wave", "g.mp3", "wav"}) {
    Touch(dir.Path(name));
  }
  fs::create_directory(dir.Path("Zeta"));
  fs::create_directory(dir.Path("alpha"));
  fs::create_directory(dir.Path("songs.wav"));  // a folder, whatever its name
  std::error_code error;
  const auto entries = ListFolder(dir.Path(""), error);
  EXPECT_FALSE(error);
  EXPECT_EQ(entries,
            (std::vector<std::string>{"[..]", "[alpha]", "[songs.wav]", "[Zeta]", ".hidden.wav",
                                      "A.WAV", "b.wav", "c.kuv", "d.Aif", "e.aiff"}));
}

// The root lists no "[..]". A missing folder gives no entries and sets the error code.
TEST(DirectoryListingTest, TheRootHasNoParentAndAMissingFolderNoEntries) {
  std::error_code error;
  const auto root = ListFolder("/", error);
  EXPECT_FALSE(error);
  EXPECT_TRUE(std::find(root.begin(), root.end(), "[..]") == root.end());
  EXPECT_TRUE(std::find(root.begin(), root.end(), "[tmp]") != root.end());
  EXPECT_TRUE(ListFolder("/no/such/folder", error).empty());
  EXPECT_TRUE(error);
}

TEST_F(BrowserTest, ListsTheCurrentFolderWithItsPath) {
  EXPECT_EQ(host_.fields[kBrowsePath], Folder(root_ / "music"));
  EXPECT_EQ(host_.list, (std::vector<std::string>{"[..]", "[jazz]", "a.wav"}));
}

// The jazz folder is empty, so its list holds only the parent entry.
TEST_F(BrowserTest, DoubleClickOnAFolderEntersItAndOnTheParentLeaves) {
  host_.selected = "[jazz]";
  kuvWndProc(host_, WM_COMMAND, MakeWParam(kBrowseList, LBN_DBLCLK), 0);
  EXPECT_EQ(fs::current_path(), root_ / "music" / "jazz");
  EXPECT_EQ(host_.list, std::vector<std::string>{"[..]"});
  EXPECT_EQ(host_.fields[kBrowsePath], Folder(root_ / "music" / "jazz"));
  // Enter in the list acts as a double-click on the selection.
  host_.selected = "[..]";
  // With "[..]" selected, Return goes back up to music.
  BrowseProc(host_, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(fs::current_path(), root_ / "music");
  // Nothing selected: nothing happens.
  host_.selected.reset();
  host_.list.clear();
  BrowseDblClick(host_);
  EXPECT_TRUE(host_.list.empty());
  // An entry that is neither a file nor a folder only refreshes the list.
  host_.selected = "[gone]";
  // The list is refilled with music's three entries and the working folder stays put.
  BrowseDblClick(host_);
  EXPECT_EQ(fs::current_path(), root_ / "music");
  EXPECT_EQ(host_.list.size(), 3u);
}

// A left press sets gRButDown from its MK_RBUTTON bit, and clears it when the bit is absent.
TEST_F(BrowserTest, ALeftPressRecordsTheRightButton) {
  BrowseProc(host_, WM_LBUTTONDOWN, MK_RBUTTON);
  EXPECT_EQ(gRButDown.load(), 1);
  BrowseProc(host_, WM_LBUTTONDOWN, 0);
  EXPECT_EQ(gRButDown.load(), 0);
}

// A press within half a second of a double-click triggers the field: 400 and 499 ms do, 500 and
// 600 do not. Triggering the browse path moves the working folder to jazz. Each case restores the
// folder and field first, and the 10000 ms added after it keeps one case's double-click from
// timing the next.
TEST_F(BrowserTest, APressTriggersAFieldWithinHalfASecondOfADoubleClick) {
  host_.fields[kBrowsePath] = Folder(root_ / "music" / "jazz");
  const struct {
    std::uint32_t after;
    bool triggers;
  } cases[] = {{400, true}, {499, true}, {500, false}, {600, false}};
  for (const auto& c : cases) {
    fs::current_path(root_ / "music");
    host_.fields[kBrowsePath] = Folder(root_ / "music" / "jazz");
    EXPECT_FALSE(Field(kBrowsePath, WM_LBUTTONDBLCLK));
    now_ += c.after;
    EXPECT_EQ(Field(kBrowsePath, WM_LBUTTONDOWN), c.triggers) << c.after;
    EXPECT_EQ(fs::current_path() == root_ / "music" / "jazz", c.triggers) << c.after;
    now_ += 10000;
  }
  // The tick is shared: a double-click in one field times a press in another.
  fs::current_path(root_);
  // A double-click in the play field followed 100 ms later by a press in the input field triggers
  // the input field, which sets the input folder.
  host_.fields[kInName] = Folder(root_ / "music");
  Field(kPlayName, WM_LBUTTONDBLCLK);
  now_ += 100;
  EXPECT_TRUE(Field(kInName, WM_LBUTTONDOWN));
  EXPECT_EQ(InputFolder(), Folder(root_ / "music"));
  // The tick clock wraps round as a 32-bit count does.
  now_ = 0xFFFFFF00u;
  // From 0xFFFFFF00 to 0x40 the unsigned difference is 0x140, 320 ms, so the press still triggers.
  Field(kPlayName, WM_LBUTTONDBLCLK);
  now_ = 0x40;
  EXPECT_TRUE(Field(kInName, WM_LBUTTONDOWN));
  // Other keys and messages pass on.
  EXPECT_FALSE(Field(kInName, WM_KEYDOWN, 'A'));
}

TEST_F(BrowserTest, EnterInTheBrowsePathDropsALastComponentWithoutSlash) {
  // Without a trailing slash the last component is dropped, so "jazz" leads to music; with the
  // slash, jazz itself is entered.
  EXPECT_TRUE(Enter(kBrowsePath, (root_ / "music" / "jazz").string()));
  EXPECT_EQ(fs::current_path(), root_ / "music");
  EXPECT_TRUE(Enter(kBrowsePath, Folder(root_ / "music" / "jazz")));
  EXPECT_EQ(fs::current_path(), root_ / "music" / "jazz");
  // A folder that does not exist changes nothing.
  host_.list = {"kept"};
  // The list keeps "kept", showing it was not refilled.
  EXPECT_TRUE(Enter(kBrowsePath, Folder(root_ / "nowhere")));
  EXPECT_EQ(fs::current_path(), root_ / "music" / "jazz");
  EXPECT_EQ(host_.list, std::vector<std::string>{"kept"});
}

TEST_F(BrowserTest, FieldsSetTheirFolders) {
  // The input and play fields set their own folders and browse there too; the play field goes
  // last, so the working folder ends in music.
  EXPECT_TRUE(Enter(kInName, Folder(root_ / "music" / "jazz")));
  EXPECT_EQ(InputFolder(), Folder(root_ / "music" / "jazz"));
  EXPECT_TRUE(Enter(kPlayName, Folder(root_ / "music")));
  EXPECT_EQ(PlayFolder(), Folder(root_ / "music"));
  EXPECT_EQ(fs::current_path(), root_ / "music");
}

TEST_F(BrowserTest, TheOutputFieldMakesAMissingFolderOneLevelDeep) {
  // A missing last folder is created, entered, set as the output folder and shown in the browse
  // path.
  EXPECT_TRUE(Enter(kOutName, Folder(root_ / "music" / "out")));
  EXPECT_TRUE(fs::is_directory(root_ / "music" / "out"));
  EXPECT_EQ(fs::current_path(), root_ / "music" / "out");
  EXPECT_EQ(OutputFolder(), Folder(root_ / "music" / "out"));
  EXPECT_EQ(host_.fields[kBrowsePath], Folder(root_ / "music" / "out"));
  // Two levels missing: nothing is made and nothing changes.
  EXPECT_TRUE(Enter(kOutName, Folder(root_ / "a" / "b")));
  // With two levels missing, neither folder is created.
  EXPECT_FALSE(fs::exists(root_ / "a"));
  EXPECT_EQ(OutputFolder(), Folder(root_ / "music" / "out"));
}

// Both doomed and deeper are removed, so music is the nearest folder left. Three refills move
// there and report it once, not once per refill.
TEST_F(BrowserTest, AFolderThatVanishesGivesWayToTheNearestLeftAndIsReportedOnce) {
  fs::create_directories(root_ / "music" / "doomed" / "deeper");
  fs::current_path(root_ / "music" / "doomed" / "deeper");
  FillBrowse(host_);
  fs::remove_all(root_ / "music" / "doomed");
  for (int i = 0; i < 3; ++i) FillBrowse(host_);
  EXPECT_EQ(fs::current_path(), root_ / "music");
  EXPECT_EQ(host_.fields[kBrowsePath], Folder(root_ / "music"));
  EXPECT_EQ(host_.list, (std::vector<std::string>{"[..]", "[jazz]", "a.wav"}));
  EXPECT_EQ(reports_,
            (std::vector<std::string>{
                "vezazi: The folder " + Folder(root_ / "music" / "doomed" / "deeper") +
                " is no longer there; showing " + (root_ / "music").string() + " instead."}));
}

// A control never hidden or shown counts as shown. 159 hides, 160 shows, and going back to 100 and
// then 325 checks the switch both ways.
TEST_F(BrowserTest, TheListHidesBelow160PixelsOfHeight) {
  const struct {
    int height;
    bool shown;
  } cases[] = {{159, false}, {160, true}, {100, false}, {325, true}};
  for (const auto& c : cases) {
    kuvWndProc(host_, WM_SIZE, 0, MakeLParam(300, c.height));
    EXPECT_EQ(host_.shown.count(kBrowseList) ? host_.shown[kBrowseList] : true, c.shown)
        << c.height;
    EXPECT_EQ(host_.shown.count(kBrowsePath) ? host_.shown[kBrowsePath] : true, c.shown)
        << c.height;
  }
}

// Above a width of 250 the panel ends at width - 90, the browser is width - 80 wide and scrolltext
// is 310; at 250 and below scrolltext is 45 and the browser takes the full width. The panel still
// ends at width - 90 down to 151, and at 150 and below it ends at the width.
TEST(MainLayoutTest, OneRuleForWideAndNarrowWindows) {
  const struct {
    int width, height;
    int panelRight, scrolltext, browserWidth;
  } cases[] = {
      {300, 325, 210, 310, 220}, {251, 325, 161, 310, 171}, {250, 325, 160, 45, 250},
      {249, 325, 159, 45, 249},  {151, 200, 61, 45, 151},   {150, 200, 150, 45, 150},
      {120, 200, 120, 45, 120},
  };
  for (const auto& c : cases) {
    const MainLayout layout = LayoutFor({c.width, c.height});
    EXPECT_EQ(layout.panel.right, c.panelRight) << c.width;
    EXPECT_EQ(layout.panel.left, 10);
    EXPECT_EQ(layout.panel.top, 0);
    EXPECT_EQ(layout.panel.bottom, 60);
    EXPECT_EQ(layout.scrolltext, c.scrolltext) << c.width;
    // Sliders start 20 pixels right of the panel, 24 apart and 16 wide: width 300 puts them at
    // 230, 254 and 278, each 309 tall.
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(layout.sliders[j],
                (ControlRect{c.panelRight + 20 + 24 * j, 0, 16, c.scrolltext - 1}));
    }
    // The list runs from 160 to the bottom: a height of 325 gives it 165.
    EXPECT_EQ(layout.browseList, (ControlRect{0, 160, c.browserWidth, c.height - 160}));
    EXPECT_EQ(layout.browsePath, (ControlRect{0, 140, c.browserWidth, 16}));
    EXPECT_EQ(layout.playName, (ControlRect{66, 68, c.browserWidth - 66, 16}));
    EXPECT_EQ(layout.inName, (ControlRect{66, 92, c.browserWidth - 66, 16}));
    EXPECT_EQ(layout.outName, (ControlRect{66, 114, c.browserWidth - 66, 16}));
    // Short sliders (44 pixels) stay clear of the browser, full-height ones
    // stand right of it.
    const ControlRect& last = layout.sliders[2];
    // Narrow windows above 150: sliders 44 tall end at or above the browse path at 140. Wide ones:
    // the first slider starts at or right of the browser's width, for example 230 against 220, and
    // the last ends 16 above the bottom, 309 for a height of 325.
    if (c.scrolltext == 45 && c.width > 150) {
      EXPECT_EQ(last.height, 44);
      EXPECT_LE(last.y + last.height, layout.browsePath.y);
    } else if (c.scrolltext != 45) {
      EXPECT_GE(layout.sliders[0].x, layout.browseList.width);
      EXPECT_EQ(last.y + last.height, c.height - 16);
    }
  }
}

}  // namespace
}  // namespace vz
