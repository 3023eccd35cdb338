// The information panel: the type label only where the panel has room for
// it, and the elapsed time as a file plays or converts.
#include "engine/info_panel.h"

#include <gtest/gtest.h>

#include "engine/file_queues.h"
#include "platform/run_flags.h"
#include "support/engine_fixture.h"

namespace vz {
namespace {

class InfoPanelTest : public test::EngineTest {
 protected:
  // The texts drawn on the panel's time line, 17 pixels above its bottom.
  std::vector<std::string> Times() const {
    const PanelRect r = window->InfoPanel();
    const std::string at = std::to_string(r.left + 6) + "," + std::to_string(r.bottom - 17) + ":";
    std::vector<std::string> times;
    for (const std::string& t : window->Drawn()) {
      if (t.starts_with(at) && t.size() > at.size()) times.push_back(t.substr(at.size()));
    }
    return times;
  }
  test::TempDir dir;
};

TEST_F(InfoPanelTest, TheTypeLabelIsDrawnOnlyRightOf160Pixels) {
  SoundInfo s;
  s.fname = "song";
  s.FileType = kTypeKUV;
  ShowPlaying(s);
  gPlayingNow = 1;
  const struct {
    int right;
    bool labelled;
  } cases[] = {{150, false}, {160, false}, {161, true}, {200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.right);
    window->ClearDrawn();
    window->SetInfoPanel({10, 0, c.right, 60});
    DrawFileInfo();
    // Right-aligned, 4 pixels in: 10 characters of 6 pixels.
    const std::string label = std::to_string(c.right - 64) + ",1:[kuv File]";
    const auto drawn = window->Drawn();
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), label) != drawn.end(), c.labelled);
    EXPECT_EQ(drawn.size(), c.labelled ? 5u : 4u);
  }
}

// Playing, the frames read out so far; converting, the frames written.
TEST_F(InfoPanelTest, TheElapsedTimeGrowsBlockByBlock) {
  PlayInstantly();
  window->DeliverNoticesAtOnce();
  SetOutputFolder(dir.Path("out/").string());
  const std::string song = test::WriteSong(dir, "song.wav");  // five blocks
  for (int convert : {0, 1}) {
    SCOPED_TRACE(convert ? "converting" : "playing");
    window->ClearDrawn();
    EnQFile(song, 0, 0, convert);
    ASSERT_TRUE(WorkersEnd());
    EXPECT_EQ(Times(), (std::vector<std::string>{"0.10", "0.20", "0.30", "0.40", "0.50"}));
  }
}

}  // namespace
}  // namespace vz
