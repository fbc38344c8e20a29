// polyview without its window: the options it adds to polyscene's, and the
// replay clock that drives playback.
#include "driver/polyview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mouse.h"
#include "raster/surface.h"
#include "scene/scene_store.h"
#include "tests/support/image_builder.h"
#include "track/race.h"

namespace {

// Lets a test leave out the error text when only the result matters. The help flag is dropped, so
// callers see just whether a request came back.
std::optional<ViewRequest> parse(const std::vector<std::string>& args, std::string* error = nullptr) {
  std::string ignored;
  bool help = false;
  return parse_view_request(args, error != nullptr ? error : &ignored, &help);
}

TEST(PolyviewArguments, FollowsPlayerOneUnlessACameraIsGiven) {
  const auto plain = parse({"race1", "a.lib"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->race.follow, 1);
  EXPECT_EQ(plain->race.view, 1);
  EXPECT_FALSE(plain->paused);
  EXPECT_EQ(plain->speed, 1.0);
  EXPECT_EQ(plain->race.output, "view.tga");

  const auto high = parse({"--view", "3", "race1", "a.lib"});
  ASSERT_TRUE(high);
  EXPECT_EQ(high->race.follow, 1);
  EXPECT_EQ(high->race.view, 3);

  // A picture named like the option is no camera.
  const auto named = parse({"-o", "--camera", "race1", "a.lib"});
  ASSERT_TRUE(named);
  EXPECT_EQ(named->race.follow, 1);

  const auto free = parse({"--camera", "1,2,3,0.5,-0.1", "--paused", "-o", "shots/x.tga", "race1", "a.lib"});
  ASSERT_TRUE(free);
  // A free camera replaces following altogether: follow drops from its default of 1 to 0.
  EXPECT_EQ(free->race.follow, 0);
  EXPECT_TRUE(free->race.free_camera);
  EXPECT_TRUE(free->paused);
  EXPECT_EQ(free->race.output, "shots/x.tga");
}

TEST(PolyviewArguments, SpeedIsADecimalFromAQuarterToEight) {
  for (const auto& [text, speed] : std::vector<std::pair<std::string, double>>{
           {"0.25", 0.25}, {"0.5", 0.5}, {"2", 2.0}, {"8", 8.0}, {"8.000", 8.0}, {"1.5", 1.5}}) {
    const auto r = parse({"--speed", text, "race1", "a.lib"});
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(r->speed, speed) << text;
  }
  // Just outside the range at both ends, then spellings that strtod would accept but this option
  // refuses: an exponent, a bare leading or trailing point, a sign, a leading space, inf and hex.
  for (const std::string text : {"0.24", "8.01", "0", "2x", "1e0", ".5", "5.", "+2", "-1", " 2", "inf", "0x2", ""}) {
    std::string error;
    EXPECT_FALSE(parse({"--speed", text, "race1", "a.lib"}, &error)) << text;
    EXPECT_EQ(error, "bad speed (want 0.25 to 8, such as 2 or 0.5): " + text);
  }
  std::string error;
  EXPECT_FALSE(parse({"race1", "a.lib", "--speed"}, &error));
  EXPECT_EQ(error, "option --speed needs a value");
}

TEST(PolyviewArguments, RangesAreNotForAViewer) {
  std::string error;
  EXPECT_FALSE(parse({"--frames", "0:9", "race1", "a.lib"}, &error));
  EXPECT_EQ(error, "unknown option: --frames");
}

TEST(ReplayClock, PlaysOnTheWallClockAndStopsAtTheLastFrame) {
  // Frame 10 at second 100, at normal speed and running. The frame shown is 10 + (now - 100) * 20
  // * speed, rounded down and held between 10 and the last frame, 199.
  ReplayClock clock{10, 100.0, 1.0, false};
  EXPECT_EQ(clock_frame(&clock, 100.0, 199), 10);
  EXPECT_EQ(clock_frame(&clock, 101.0, 199), 30);  // 20 frames a second
  // 1.049 seconds make 20.98 frames, and a part of a frame does not count, so this is still 30.
  EXPECT_EQ(clock_frame(&clock, 101.049, 199), 30);
  EXPECT_EQ(clock_frame(&clock, 99.0, 199), 10);  // a clock step back never rewinds
  // Setting the field directly leaves the starting point at second 100, so the new speed applies
  // to the whole stretch: 10 + 2 * 20 * 0.5 = 30. At ten frames a second the next one is 0.1
  // seconds off.
  clock.speed = 0.5;
  EXPECT_EQ(clock_frame(&clock, 102.0, 199), 30);
  EXPECT_NEAR(clock_next_frame_in(clock, 102.0), 0.1, 1e-9);

  clock.speed = 8.0;
  // 10 + 2 * 20 * 8 would be 330. Reaching the end holds the frame at 199 and also pauses the
  // clock, which is why clock_frame takes a pointer; from then on the negative wait says no frame
  // is due.
  EXPECT_EQ(clock_frame(&clock, 102.0, 199), 199);
  EXPECT_TRUE(clock.paused);
  EXPECT_EQ(clock_frame(&clock, 500.0, 199), 199);
  EXPECT_LT(clock_next_frame_in(clock, 500.0), 0.0);
}

TEST(ReplayClock, KeysSeekToggleAndScale) {
  ReplayClock clock{0, 0.0, 1.0, true};
  // Seeks are held to 0 and the last frame, so 250 lands on 199 and -5 on 0. The clock is paused,
  // so the later time given to clock_frame does not move it.
  clock_seek(&clock, 250, 1.0, 199);
  EXPECT_EQ(clock_frame(&clock, 9.0, 199), 199);
  clock_seek(&clock, -5, 1.0, 199);
  EXPECT_EQ(clock_frame(&clock, 9.0, 199), 0);

  // At the last frame Space plays again from the start.
  clock_seek(&clock, 199, 1.0, 199);
  clock_toggle(&clock, 2.0, 199);
  EXPECT_FALSE(clock.paused);
  EXPECT_EQ(clock_frame(&clock, 3.0, 199), 20);
  // Pausing has to store the frame reached at that moment, 20, or the minute that follows would
  // count as playing time.
  clock_toggle(&clock, 3.0, 199);
  EXPECT_TRUE(clock.paused);
  EXPECT_EQ(clock_frame(&clock, 60.0, 199), 20);

  // Speed changes keep the frame shown, within 1/4x to 8x.
  clock = ReplayClock{0, 0.0, 1.0, false};
  // By second 1 the clock has reached frame 20, and the change of speed makes that the new
  // starting point. One more second at 40 frames a second gives 60; with the old starting point
  // the picture would jump to 40 at once.
  clock_scale_speed(&clock, 2.0, 1.0, 199);
  EXPECT_EQ(clock.speed, 2.0);
  EXPECT_EQ(clock_frame(&clock, 1.0, 199), 20);
  EXPECT_EQ(clock_frame(&clock, 2.0, 199), 60);
  // Five doublings from 2 would reach 64 and the eight halvings below would go from 8 to 1/32, so
  // both loops run well past the limits.
  for (int i = 0; i < 5; ++i) clock_scale_speed(&clock, 2.0, 2.0, 199);
  EXPECT_EQ(clock.speed, 8.0);
  for (int i = 0; i < 8; ++i) clock_scale_speed(&clock, 0.5, 2.0, 199);
  EXPECT_EQ(clock.speed, 0.25);
}

// A pointer owes a picture only when the panel would seek to a frame not
// already shown: at 248 pixels wide the bar runs from x 24 to 224, one
// pixel a frame over 200 frames.
TEST(ViewerPointer, OwesAPictureOnlyForASeekToAnotherFrame) {
  // These are globals that viewer_pointer works from, so they are set before any case runs. With
  // them x 124 is frame 124 - 24 = 100, and x 54 is frame 30.
  render_width = 248;
  replay_last_frame = 200;
  struct Case {
    MouseState mouse;
    bool owed;
  } cases[] = {
      {{124, 24, kLeftButton}, true},  // frame 100
      {{54, 24, kLeftButton}, false},  // frame 30, the one shown
      {{124, 40, kLeftButton}, false},  // below the band
      {{124, 24, kLeftButton | kRightButton}, false},
      {{124, 24, 0}, false},
  };
  for (const Case& c : cases) {
    // A new Viewer for each case, so a redraw owed by one cannot carry over into the next.
    Viewer v{};
    v.look.panel = true;
    v.shown_frame = 30;
    viewer_pointer(&v, c.mouse);
    EXPECT_EQ(v.redraw, c.owed) << c.mouse.x << "," << c.mouse.y << " buttons " << c.mouse.buttons;
  }
  Viewer no_panel{};
  no_panel.look.panel = false;
  viewer_pointer(&no_panel, {124, 24, kLeftButton});
  EXPECT_FALSE(no_panel.redraw);
}

}  // namespace

namespace {

// The state line on the viewer's clock: up for two seconds from the key,
// then a picture is owed without it; paused, nothing else changes.
TEST(ViewerOverlay, StateLineLastsTwoSecondsOfTheClock) {
  ASSERT_TRUE(open_view_page(64, 48));
  replay_last_frame = 199;
  Viewer v{};
  v.clock = ReplayClock{30, 100.0, 1.0, true};
  v.shown_frame = 30;
  // Paused and with no line up, nothing is going to change, which a negative wait expresses.
  EXPECT_LT(viewer_next_change_in(v, 100.0), 0.0);

  ASSERT_TRUE(viewer_key(&v, Key::kPlus, false, 0, 100.0));
  EXPECT_EQ(v.overlay.state, "speed 2x");
  EXPECT_TRUE(viewer_draw(&v, 100.0));
  // The key came at 100.0, so the line is due to go at 102.0 and half a second is left.
  EXPECT_NEAR(viewer_next_change_in(v, 101.5), 0.5, 1e-9);
  EXPECT_FALSE(viewer_draw(&v, 101.999));
  EXPECT_EQ(v.overlay.state, "speed 2x");
  // The return value tells whether a picture was drawn. Taking the line away costs exactly one, at
  // 102.0; the call at 103.0 finds nothing to do.
  EXPECT_TRUE(viewer_draw(&v, 102.0));
  EXPECT_EQ(v.overlay.state, "");
  EXPECT_FALSE(viewer_draw(&v, 103.0));
  EXPECT_LT(viewer_next_change_in(v, 103.0), 0.0);

  // Playing, the next frame comes first.
  ASSERT_TRUE(viewer_key(&v, Key::kSpace, false, 0, 110.0));
  EXPECT_EQ(v.overlay.state, "playing 2x");
  // At 2x there are 40 frames a second, so the next is 1/40 = 0.025 seconds away, well before the
  // line's two seconds are up.
  EXPECT_NEAR(viewer_next_change_in(v, 110.0), 0.025, 1e-9);
  ASSERT_TRUE(viewer_key(&v, Key::kSpace, false, 0, 110.0));
  EXPECT_EQ(v.overlay.state, "paused");

  // A later change starts the two seconds again.
  viewer_say(&v, "saved view_00030.tga", 111.5);
  // The message runs from 111.5 to 113.5, while the one from the key at 110.0 would have ended at
  // 112.0. A draw at 112.5 may or may not happen; what must not happen is one that has cleared the
  // line.
  EXPECT_FALSE(viewer_draw(&v, 112.5) && v.overlay.state.empty());
  EXPECT_EQ(v.overlay.state, "saved view_00030.tga");

  // Off, nothing is said and H shows nothing.
  Viewer quiet{};
  quiet.overlay.off = true;
  quiet.clock = ReplayClock{0, 0.0, 1.0, true};
  // The keys are still accepted with the overlay off; only what they would have put on the picture
  // is dropped.
  ASSERT_TRUE(viewer_key(&quiet, Key::kPlus, false, 0, 1.0));
  ASSERT_TRUE(viewer_key(&quiet, Key::kHelp, false, 0, 1.0));
  EXPECT_EQ(quiet.overlay.state, "");
  EXPECT_FALSE(quiet.overlay.help);
}

TEST(ViewerOverlay, HelpAndTheLineNeverReachAPlainPicture) {
  ASSERT_TRUE(open_view_page(320, 240));
  replay_last_frame = 10;
  Viewer v{};
  v.look.panel = false;
  v.clock = ReplayClock{0, 0.0, 1.0, true};
  // Asks outright for the first picture, which is the reference the later ones are compared with.
  v.redraw = true;
  ASSERT_TRUE(viewer_draw(&v, 0.0));
  const std::vector<uint32_t> plain = image_test::pixels_of<uint32_t>(target_image);
  ASSERT_TRUE(viewer_key(&v, Key::kHelp, false, 0, 0.0));
  viewer_say(&v, "paused", 0.0);
  ASSERT_TRUE(viewer_draw(&v, 0.0));
  EXPECT_NE(image_test::pixels_of<uint32_t>(target_image), plain);
  viewer_draw_plain(&v);
  EXPECT_EQ(image_test::pixels_of<uint32_t>(target_image), plain);
  // The plain picture has replaced the one with help and the line on the page, so another draw is
  // owed to bring them back.
  EXPECT_TRUE(v.redraw);
}

TEST(PolysceneCommand, DrawsTheViewShownWithEveryNameQuoted) {
  RaceOptions race{};
  race.race_directory = "my race";
  race.libraries = {"scenery1.lib", "it's.lib"};
  RaceView follow{};
  follow.follow = 2;
  follow.view = 3;
  // Names made of ordinary characters stay bare and a space brings single quotes. An apostrophe
  // cannot stand inside those, so it closes them, follows as \' and opens them again.
  EXPECT_EQ(polyscene_command(race, follow, 12, 640, 480),
            "polyscene --frame 12 --follow 2 --view 3 --size 640x480 'my race' scenery1.lib 'it'\\''s.lib'");

  race.background = 0xFF0A0B0Cu;
  race.background_given = true;
  race.data_directory = "data";
  // A directory that starts with a dash would be read as an option, so the command has to put --
  // before the names.
  race.race_directory = "-race";
  RaceView free{};
  free.free_camera = SceneCamera{0.1, -2.0, 1e-20, 0.75, -0.35};
  free.panel = false;
  // Coordinates are written with up to 17 significant digits, enough to restore any double
  // exactly, while -2 stays short. The background loses its FF alpha byte, and the camera stands
  // in place of --follow and --view.
  EXPECT_EQ(polyscene_command(race, free, 0, 401, 299),
            "polyscene --frame 0 --camera 0.10000000000000001,-2,9.9999999999999995e-21,0.75,-0.34999999999999998"
            " --size 401x299 --no-panel --background 0A0B0C --data data -- -race scenery1.lib 'it'\\''s.lib'");
  // The numbers read back as the very camera.
  const auto parsed = parse({"--camera", "0.10000000000000001,-2,9.9999999999999995e-21,0.75,-0.34999999999999998",
                             "race1", "a.lib"});
  ASSERT_TRUE(parsed);
  const SceneCamera back = *parsed->race.free_camera;
  EXPECT_EQ(back.x, 0.1);
  EXPECT_EQ(back.z, 1e-20);
  EXPECT_EQ(back.pitch, -0.35);
}

TEST(PolyviewTitle, RaceTimeAndState) {
  replay_last_frame = 199;
  Viewer v{};
  v.shown_frame = 112;
  v.clock = ReplayClock{112, 0.0, 2.0, true};
  // Times are frames over 20: 112 gives 5.60 seconds and the last frame, 199, gives 9.95. Of the
  // directory only its last name is shown, even with a slash after it.
  EXPECT_EQ(viewer_title("races/race1/", v), "polyview — race1 — 0:05.60 / 0:09.95 — paused");
  v.clock.paused = false;
  EXPECT_EQ(viewer_title("race1", v), "polyview — race1 — 0:05.60 / 0:09.95 — playing 2x");
}

TEST(PolyviewArguments, NoOverlayIsAFlag) {
  const auto r = parse({"--no-overlay", "race1", "a.lib"});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->no_overlay);
  EXPECT_FALSE(parse({"race1", "a.lib"})->no_overlay);
}

}  // namespace
