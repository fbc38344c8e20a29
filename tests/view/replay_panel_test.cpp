// The replay panel: times, captions, the knob and seeking by mouse.
#include "view/replay_panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/mouse.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "track/race.h"

namespace {

// Checks the replay panel by the text it returns, the pixels it draws and the frame it leaves. The
// text helpers are called directly; the fixture opens a display, sets a mouse state, draws and
// reads the page back. Frame, view and player settings are globals shared by the tests, so they
// are set again for the tests that follow.
constexpr uint32_t kKnob = 0xFFC8C800u;
constexpr int kWidth = 320;

TEST(ReplayTime, FramesAsMinutesSecondsHundredths) {
  // Twenty frames make a second: 1234 / 20 is 61.70, shown as 1:01.70. Minutes run on past 59, so
  // 72000 has no hours field.
  const struct {
    int32_t frame;
    const char* text;
  } cases[] = {{1234, "1:01.70"}, {0, "0:00.00"}, {71999, "59:59.95"}, {72000, "60:00.00"}, {1199, "0:59.95"}};
  for (const auto& c : cases) EXPECT_EQ(replay_time_text(c.frame), c.text) << c.frame;
}

TEST(ViewCaption, NamesTheViewAndTheFollowedPlayer) {
  players[2].name = "Comet";
  followed_player = 2;
  // Indexed by view_mode: 2 and 4 have no caption, and 5 reads like 0.
  const char* expected[] = {"Free View", "F1 view. Following Comet", "", "F3 view. Following Comet", "", "Free View"};
  for (int mode = 0; mode <= 5; ++mode) {
    view_mode = static_cast<int8_t>(mode);
    EXPECT_EQ(view_caption(), expected[mode]) << "view_mode " << mode;
  }
  view_mode = 0;
  followed_player = 1;
  players[2].name.clear();
}

class ReplayPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_display(kWidth, 140, 32, 1, true), 0);
    render_width = kWidth;
    render_height = 140;
    replay_frame = 0;
  }
  void TearDown() override {
    set_mouse_state(kNoMouse);
    close_display();
    replay_frame = 0;
    replay_last_frame = 0;
  }
  // Draws the panel with the mouse at (x, y) and returns the frame it leaves.
  int32_t click(int32_t x, int32_t y, int32_t buttons = 1) {
    // Drawing is what acts on the mouse, so the state has to be set first.
    set_mouse_state({x, y, buttons});
    draw_replay_panel();
    return replay_frame;
  }
  uint32_t pixel(int x, int y) { return read_pixel(display_page(), static_cast<float>(x), static_cast<float>(y)); }
};

TEST_F(ReplayPanel, ClickSeeksAndTheKnobFollows) {
  replay_last_frame = 272;  // one pixel of bar per frame
  // The bar runs from x = 24 to 296, so the frame is 100 - 24 = 76.
  EXPECT_EQ(click(100, 24), 76);
  EXPECT_EQ(pixel(100, 24), kKnob);
  EXPECT_NE(pixel(24, 24), kKnob);
  EXPECT_NE(pixel(104, 24), kKnob);  // radius 3
  EXPECT_EQ(click(kWidth - 24, 24), 272);
  EXPECT_EQ(click(24, 24), 0);
  EXPECT_EQ(pixel(24, 24), kKnob);
}

TEST_F(ReplayPanel, SeekingRoundsHalvesToEven) {
  replay_last_frame = 136;  // two pixels of bar per frame
  // The three clicks fall at 0.5, 1.5 and 2.5 frames.
  EXPECT_EQ(click(25, 24), 0);
  EXPECT_EQ(click(27, 24), 2);
  EXPECT_EQ(click(29, 24), 2);
}

TEST_F(ReplayPanel, OnlyALeftClickOnTheBarBandSeeks) {
  replay_last_frame = 272;
  // Each row breaks one condition: buttons exactly 1, y from 20 to 28, x from 24 to 296.
  const struct {
    int32_t x, y, buttons;
  } ignored[] = {{100, 24, 3}, {100, 24, 2}, {100, 24, -1}, {100, 19, 1},
                 {100, 29, 1}, {23, 24, 1},  {kWidth - 23, 24, 1}};
  for (const auto& c : ignored) {
    replay_frame = 5;
    EXPECT_EQ(click(c.x, c.y, c.buttons), 5) << c.x << "," << c.y << " buttons " << c.buttons;
  }
  // The band's edges still count.
  EXPECT_EQ(click(100, 20), 76);
  EXPECT_EQ(click(101, 28), 77);
}

TEST_F(ReplayPanel, WithoutFramesTheKnobStaysOnTheStartTick) {
  replay_last_frame = 0;
  EXPECT_EQ(click(100, 24), 0);
  EXPECT_EQ(pixel(24, 24), kKnob);
  EXPECT_NE(pixel(100, 24), kKnob);
}

TEST_F(ReplayPanel, DrawsTimesAndCaptionInsideThePanel) {
  replay_last_frame = 272;
  replay_frame = 0;
  set_mouse_state(kNoMouse);
  draw_replay_panel();
  const uint32_t panel = pixel(200, 100);
  auto has_ink = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (pixel(x, y) != panel) return true;
    return false;
  };
  EXPECT_TRUE(has_ink(24, 32, 80, 40));  // current time
  EXPECT_TRUE(has_ink(kWidth - 80, 32, kWidth - 24, 40));  // total time
  EXPECT_TRUE(has_ink(24, 48, 100, 56));  // "Free View"
  view_mode = 2;
  draw_replay_panel();
  // The second draw lands on the same page, so it must also paint over the old caption.
  EXPECT_FALSE(has_ink(24, 48, 200, 56));  // no caption
  // TearDown does not reset view_mode.
  view_mode = 0;
}

}  // namespace
