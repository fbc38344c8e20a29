/*
 * Renders the golden pictures and compares them. render_golden picks a renderer by the case's
 * kind: two run a command in this process, the third draws the panel directly. Each leaves its
 * picture as car.tga in a scratch directory, which render_golden reads into memory before deleting
 * the directory. tga_difference decodes two such byte buffers and builds a third picture that
 * marks where they differ. The renderers work on engine, display and current-directory state
 * shared by the whole process, so calls must not overlap.
 */
#include "tests/support/golden_cases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "driver/polyscene.h"
#include "driver/polysnap.h"
#include "image/tga.h"
#include "raster/surface.h"
#include "platform/input_file.h"
#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"
#include "tests/support/command_run.h"
#include "tests/support/race_builder.h"
#include "track/race.h"
#include "view/engine_state.h"
#include "view/replay_panel.h"

namespace {

using Args = std::vector<std::string>;

std::vector<GoldenCase> make_cases() {
  std::vector<GoldenCase> cases = {
      {"car_pj1_320x200", GoldenKind::car, {"1", "320", "200"}},
      {"car_pj3_640x480", GoldenKind::car, {"3", "640", "480"}},
      {"car_17x200", GoldenKind::car, {"17"}},  // 17 is a width, not a paint job
      {"car_pj5_4096x2560", GoldenKind::car, {"5", "4096", "2560"}},
  };
  const struct {
    const char* name;
    Args options;
  } cameras[] = {
      {"default", {}},
      {"follow", {"--follow", "1"}},
      {"high", {"--follow", "1", "--view", "3"}},
  };
  for (const char* frame : {"0", "60", "199"}) {
    for (const auto& camera : cameras) {
      char name[64];
      // The frame is padded to three digits, so frame 60 with the second camera is
      // race_f060_follow. The name is also the golden file's name, so changing the pattern loses
      // the stored pictures.
      std::snprintf(name, sizeof name, "race_f%03d_%s", std::atoi(frame), camera.name);
      Args args = {"--frame", frame, "--size", "320x240"};
      args.insert(args.end(), camera.options.begin(), camera.options.end());
      cases.push_back({name, GoldenKind::race, args});
    }
  }
  cases.push_back({"panel_320x140", GoldenKind::panel, {}});
  return cases;
}

bool run(CommandMain command, const Args& args, std::string* error) {
  // The caught error text is handed over even on success; only the status decides the result.
  const CommandRun r = run_command(command, args);
  *error = r.err;
  return r.status == 0;
}

// The example car through polysnap, in a scratch copy of examples/.
bool render_car(const std::string& source, const Args& numbers, const std::string& work, std::string* error) {
  std::vector<uint8_t> bytes;
  for (const char* file : {"car.3sh", "defmat.txt"}) {
    if (!read_file_bytes(source + "/examples/" + file, bytes, SIZE_MAX) || !write_bytes_file(work + "/" + file, bytes)) {
      *error = std::string("cannot copy examples/") + file;
      return false;
    }
  }
  // Entered after the copying, so that a relative source path still resolves. The command is given
  // no output path, and its picture is expected in this directory.
  ScopedCurrentDirectory here(work);
  Args args = {"car.3sh"};
  args.insert(args.end(), numbers.begin(), numbers.end());
  return run(run_polysnap, args, error);
}

// The example race through polyscene, from examples/race as its README runs it.
bool render_race(const std::string& source, const Args& options, const std::string& work, std::string* error) {
  ScopedCurrentDirectory here(source + "/examples/race");
  Args args = options;
  for (const char* a : {"-o", "", "race1", "scenery1.lib", "scenery2.lib"}) args.push_back(a);
  // The loop put -o at index options.size(), so its value belongs one further on: with six
  // options, at index 7.
  args[options.size() + 1] = work + "/car.tga";
  const bool ok = run(run_polyscene, args, error);
  // Runs whether or not the command succeeded, so that the next case does not start with this
  // race.
  reset_race_state();
  return ok;
}

// The panel alone on a display page of its own, frame 60 of 199, following
// a named player.
bool render_panel(const std::string& work, std::string* error) {
  if (open_display(320, 140, 32, 1, true) != 0) {
    *error = "cannot open a 320 x 140 display";
    return false;
  }
  render_width = 320;
  render_height = 140;
  reset_engine_state();
  player_count = 1;
  // Players are numbered from 1 here: this slot is the one that followed_player selects below.
  players[1].name = "Alpha Red";
  replay_last_frame = 199;
  replay_frame = 60;
  view_mode = 1;
  followed_player = 1;
  draw_replay_panel();
  tga_save(work + "/car.tga", display_page());
  close_display();
  reset_engine_state();
  *error = tga_status.message;
  // Judged after the teardown, so the display is closed even when the save failed.
  return tga_status.code == 0;
}

}  // namespace

std::span<const GoldenCase> golden_cases() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<GoldenCase> cases = make_cases();
  return cases;
}

std::string golden_path(const std::string& source_dir, const GoldenCase& c) {
  return source_dir + "/tests/golden/" + c.name + ".tga";
}

bool render_golden(const std::string& source_dir, const GoldenCase& c, std::vector<uint8_t>* tga, std::string* error) {
  const std::string work = make_scratch_directory("ps_golden_");
  bool ok = false;
  switch (c.kind) {
    case GoldenKind::car:
      ok = render_car(source_dir, c.args, work, error);
      break;
    case GoldenKind::race:
      ok = render_race(source_dir, c.args, work, error);
      break;
    case GoldenKind::panel:
      ok = render_panel(work, error);
      break;
  }
  if (ok && !read_file_bytes(work + "/car.tga", *tga, SIZE_MAX)) {
    *error = "no picture written";
    ok = false;
  }
  remove_directory_tree(work);
  return ok;
}

// True means that the comparison was made, not that the pictures agree: that is told by
// *differing, which is not set when the display does not open or a picture does not decode.
bool tga_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& made,
                    std::vector<uint8_t>* difference, int64_t* differing, std::string* error) {
  if (open_standard_display() != 0) {
    *error = "cannot open the display";
    return false;
  }
  Image* want = tga_load_from_bytes(expected.data(), expected.size(), nullptr);
  Image* got = tga_load_from_bytes(made.data(), made.size(), nullptr);
  bool ok = want != nullptr && got != nullptr;
  if (!ok) {
    *error = std::string(want == nullptr ? "the golden picture" : "the new picture") + " does not decode";
  } else {
    ImageInfo a;
    ImageInfo b;
    image_info(want, &a);
    image_info(got, &b);
    // Covers the larger extent each way, and a pixel that only one picture has, or neither, counts
    // as differing. For 320 x 200 against 300 x 240 the result is 320 x 240, with at least 76800 -
    // 60000 = 16800 pixels differing.
    const int32_t w = std::max(a.width, b.width);
    const int32_t h = std::max(a.height, b.height);
    Image* diff = image_create(w, h, 0xFF000000u, 32, false);
    *differing = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const bool inside = x < a.width && y < a.height && x < b.width && y < b.height;
        const uint32_t p = inside ? read_pixel(want, x, y) : 0;
        const bool same = inside && p == read_pixel(got, x, y);
        // Quarters each colour channel; the mask drops the bits shifted in from the neighbouring
        // channel. 0xFF8040C0 becomes 0xFF201030, and as no channel exceeds 0x3F, the white of a
        // differing pixel stands out.
        const uint32_t dim = 0xFF000000u | ((p >> 2) & 0x3F3F3Fu);
        set_pixel(diff, static_cast<float>(x), static_cast<float>(y), same ? dim : 0xFFFFFFFFu);
        *differing += !same;
      }
    }
    // The picture is saved to a path, so its bytes take a detour through a scratch file.
    const std::string scratch = make_scratch_directory("ps_golden_diff_");
    tga_save32(scratch + "/diff.tga", diff);
    ok = tga_status.code == 0 && read_file_bytes(scratch + "/diff.tga", *difference, SIZE_MAX);
    if (!ok) *error = "cannot write the difference picture: " + tga_status.message;
    remove_directory_tree(scratch);
    image_destroy(diff);
  }
  image_destroy(want);
  image_destroy(got);
  close_display();
  return ok;
}
