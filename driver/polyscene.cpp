/*
 * Renders one replay frame, or a range of them, into pictures or a single video.
 * parse_scene_request builds a SceneRequest on top of the race options that polyscene shares with
 * other commands, and run_polyscene carries it out: it checks the output, starts the race, cuts
 * the range, opens the display page and the sink, and lets run_frames drive two callbacks, one
 * drawing a frame and one taking it back. Drawing and saving meet in the global target_image. The
 * order matters, since output names are checked before the first frame is written and the range
 * must be cut before those names are walked.
 */
#include "driver/polyscene.h"

#include <charconv>
#include <chrono>

#include "base/path_text.h"
#include "base/text_escape.h"
#include "driver/png_file.h"
#include "driver/video_writer.h"
#include "platform/frame_workers.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/system.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "track/race.h"

namespace {

constexpr const char* kPolysceneUsage =
    "Usage: polyscene [options] <race_directory> <library_archive>...\n"
    "\n"
    "Renders a race scene at one replay frame into a TGA or PNG picture, with the\n"
    "replay panel drawn over it, or a range of frames into pictures or one\n"
    "video. Libraries are loaded in the order given; the\n"
    "track's shape numbers count across them. \"stxlat.cfg\", \"defmat.txt\" and\n"
    "the car shape files are read from the current directory, or --data.\n"
    "\n"
    "Options:\n"
    "  -o, --output NAME        picture to write (default scene.tga; a name ending\n"
    "                           .png writes PNG); with --frames\n"
    "                           each frame goes to NAME with _<frame> before the\n"
    "                           extension, e.g. scene_00012.tga; \"-\", a device\n"
    "                           or a FIFO is written as a stream (not with --frames);\n"
    "                           a name ending .mp4 (H.264), .webm (VP9), .mkv\n"
    "                           (lossless FFV1) or .gif writes one video of every\n"
    "                           frame, one video frame per replay frame\n"
    "  --frame N                replay frame to show (default 0)\n"
    "  --frames A:B             every frame from A to B, one picture each; B is cut\n"
    "                           at the race's last frame, and A: runs to it\n"
    "  --size WxH               picture size in pixels (default 640x480)\n"
    "  --camera X,Y,Z,YAW,PITCH free camera (default: south-west of the track, looking\n"
    "                           north-east; see Cameras)\n"
    "  --follow P               camera behind and above player P's car\n"
    "  --view 1|3               following view: 1 close behind (default), 3 high behind\n"
    "  --background RRGGBB      what shows where nothing was drawn: a video always\n"
    "                           fills it (default 87CEEB, a sky); a picture keeps\n"
    "                           it transparent unless this is given\n"
    "  -j, --jobs N             workers drawing a range's frames at once (default:\n"
    "                           one per core this process may use); the pictures\n"
    "                           are the same for any number\n"
    "  --no-panel               leave the replay panel out\n"
    "  --speed S                a video's playback speed, 0.25 to 8 (default 1: the\n"
    "                           replay's 20 frames a second); a GIF takes 0.25,\n"
    "                           0.5, 1, 2, 4 or 8\n"
    "  --quality Q              a .mp4 or .webm video's quality, 0 to 100 (default\n"
    "                           55: H.264 CRF 23, VP9 CRF 28; CRF = 51 or 63 times\n"
    "                           (100 - Q) / 100)\n"
    "  --data DIR               read stxlat.cfg, defmat.txt and the car shapes from DIR\n"
    "  --materials FILE         material table (default defmat.txt, as above)\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n";

// The shared parser hands these back in race.own as name and value, for parse_scene_request to
// read. A new name needs its own branch there or in parse_video_option, which takes whatever is
// not "--speed" as the quality.
constexpr const char* kOwnOptions[] = {"--frames", "--speed", "--quality", "-j", "--jobs"};

// Stores a speed or a quality and marks it as given, so that parse_scene_request can later refuse
// it for an output it does not suit.
bool parse_video_option(const OwnOption& own, SceneRequest* r, std::string* error) {
  if (own.name == "--speed") {
    r->speed_given = true;
    return parse_replay_speed(own.value, &r->speed, error);
  }
  int64_t q = -1;
  const char* end = own.value.data() + own.value.size();
  const auto [ptr, ec] = std::from_chars(own.value.data(), end, q);
  // The whole text must be a number: "55x" stops from_chars before the end, and a value too large
  // for 64 bits sets ec.
  if (ec != std::errc() || ptr != end || q < 0 || q > 100) {
    *error = "bad quality (want 0 to 100): " + cut_quoted_text(own.value);
    return false;
  }
  r->quality = static_cast<int>(q);
  r->quality_given = true;
  return true;
}

// At most four characters, all digits, means the value is 9999 or less, so std::stoi can neither
// throw nor overflow. "0004" is taken as 4, while "00004" is refused for its length.
bool parse_jobs(const std::string& v, int32_t* jobs) {
  if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) return false;
  const int32_t n = std::stoi(v);
  if (n < 1 || n > kMostJobs) return false;
  *jobs = n;
  return true;
}

}  // namespace

const RaceCommand kPolysceneCommand{.program = "polyscene",
                                    .usage = kPolysceneUsage,
                                    .frames = FrameRange::from_zero,
                                    .takes_picture_options = true,
                                    .needs_a_library = true,
                                    .car_shapes_must_load = true,
                                    .own_options = kOwnOptions,
                                    .own_flags = {},
                                    .follows_player_one = false};

// An empty result means either help, with *help set, or an error, with the reason in *error.
// Checks that involve several options wait until after the loop, so the order in which the user
// typed them does not matter.
std::optional<SceneRequest> parse_scene_request(const std::vector<std::string>& args, std::string* error, bool* help) {
  SceneRequest r{};
  const ParseOutcome outcome = parse_race_arguments(kPolysceneCommand, args, &r.race, error);
  *help = outcome == ParseOutcome::help;
  if (outcome != ParseOutcome::run) return std::nullopt;
  // Without --frames the request is a range of one frame, so the loops in run_polyscene need no
  // special case.
  r.last_frame = r.race.frame;
  r.speed = 1.0;
  r.quality = kDefaultVideoQuality;
  for (const OwnOption& own : r.race.own) {
    const std::string& v = own.value;
    if (own.name == "-j" || own.name == "--jobs") {
      if (!parse_jobs(v, &r.jobs)) {
        *error = "bad number of jobs (want 1 to " + std::to_string(kMostJobs) + "): " + cut_quoted_text(v);
        return std::nullopt;
      }
      continue;
    }
    if (own.name != "--frames") {
      if (!parse_video_option(own, &r, error)) return std::nullopt;
      continue;
    }
    // "10:20" gives frames 10 to 20, both included. The detailed reasons from parse_frame_number
    // go into ignored, because one message covers every malformed range.
    const size_t colon = v.find(':');
    std::string ignored;
    // "A:" runs to the race's last frame.
    r.to_last_frame = colon != std::string::npos && colon + 1 == v.size();
    if (r.to_last_frame) r.last_frame = INT32_MAX;
    if (colon == std::string::npos ||
        !parse_frame_number(std::string_view(v).substr(0, colon), FrameRange::from_zero, &r.race.frame, &ignored) ||
        (!r.to_last_frame &&
         !parse_frame_number(std::string_view(v).substr(colon + 1), FrameRange::from_zero, &r.last_frame, &ignored)) ||
        r.last_frame < r.race.frame) {
      *error = "bad frame range (want A:B with 0 <= A <= B, or A:): " + cut_quoted_text(v);
      return std::nullopt;
    }
    r.range = true;
  }
  // --frames has written its start over race.frame by now, so only the frame_given flag still
  // tells that --frame was used as well.
  if (r.range && r.race.frame_given) {
    *error = "--frame and --frames exclude each other";
    return std::nullopt;
  }
  // The format comes from the output name, which may stand anywhere among the options, so speed
  // and quality can be judged only from here on.
  r.video = video_format_for(r.race.output);
  if ((r.speed_given || r.quality_given) && r.video == VideoFormat::none) {
    *error = "--speed and --quality are for a video (.mp4, .webm, .mkv or .gif)";
    return std::nullopt;
  }
  // A negative CRF marks a format that has no quality setting, such as lossless FFV1.
  if (r.quality_given && video_crf(r.video, r.quality) < 0) {
    *error = "--quality is for a lossy video (.mp4 or .webm)";
    return std::nullopt;
  }
  return r;
}

namespace {

// The steady clock keeps the frame rate right when the system time is changed during a run.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A range past the race's end would write pictures until the disk is full.
bool cut_range_at_last_frame(SceneRequest& request, std::FILE* err) {
  // With a last frame of 900, "850:1000" becomes 850 to 900 with a note, "850:" becomes the same
  // silently, and "901:950" is refused. run_polyscene calls this only after start_race_command has
  // succeeded.
  const int32_t last = replay_last_frame;
  if (request.race.frame > last) {
    std::fprintf(err, "polyscene: frame range starts at %d, after the race's last frame %d\n", request.race.frame,
                 last);
    return false;
  }
  if (request.last_frame > last) {
    // An open range never named an end, so there is nothing to tell the user about the cut.
    if (!request.to_last_frame) {
      std::fprintf(err, "polyscene: frame range cut at the race's last frame %d\n", last);
    }
    request.last_frame = last;
  }
  return true;
}

// What a run writes its frames into: numbered TGA pictures, or one video.
struct FrameSink {
  // Borrowed: the request must outlive the sink, as write_picture and close_sink read the output
  // name through it.
  const SceneRequest* request;
  // Null when the frames go to pictures. Otherwise it is held from open_sink until close_sink
  // finishes or abandons it.
  VideoWriter* video;
};

// Runs before the race is started, so that unusable settings or a stream as output fail without
// any loading. The settings must be built as open_sink builds them, or the check would cover
// something else than what is opened.
bool check_video_output(const SceneRequest& request, std::FILE* err) {
  const RaceOptions& r = request.race;
  const VideoSettings settings{request.video, r.width, r.height, request.speed, request.quality, r.background};
  if (const std::string problem = video_settings_problem(settings); !problem.empty()) {
    std::fprintf(err, "polyscene: %s\n", problem.c_str());
    return false;
  }
  if (is_stream_output(r.output)) {
    std::fprintf(err, "polyscene: %s: a video needs a regular file, not a stream\n", cut_quoted_text(r.output).c_str());
    return false;
  }
  return true;
}

// True with a null video means pictures, which need nothing opened ahead. False comes only from a
// video that could not be opened, and the reason has been printed by then.
bool open_sink(const SceneRequest& request, FrameSink* sink, std::FILE* err) {
  sink->request = &request;
  sink->video = nullptr;
  if (request.video == VideoFormat::none) return true;
  const RaceOptions& r = request.race;
  const VideoSettings settings{request.video, r.width, r.height, request.speed, request.quality, r.background};
  std::string problem;
  sink->video = video_open(r.output, settings, &problem);
  if (sink->video == nullptr) std::fprintf(err, "polyscene: %s: %s\n", cut_quoted_text(r.output).c_str(), problem.c_str());
  return sink->video != nullptr;
}

// The page of frame f as its picture. On failure *problem names what
// failed, for one line.
bool write_picture(const FrameSink* sink, int32_t f, std::string* problem) {
  // Expects draw_view to have just drawn frame f into target_image. A range's names are made up by
  // the command and a single one was typed by the user, which the output writer is told through
  // NameOrigin.
  const SceneRequest& request = *sink->request;
  const RaceOptions& r = request.race;
  const std::string name = request.range ? frame_file_name(r.output, f) : r.output;
  // A still keeps the clear colour as alpha unless asked for a background.
  if (r.background_given) image_composite_clear(target_image, target_image, r.background);
  const std::string why = save_picture(name, target_image, request.range ? NameOrigin::invented : NameOrigin::typed);
  if (why.empty()) return true;
  *problem = cut_quoted_text(name) + ": " + why;
  return false;
}

// Call it once for each opened sink, after failures too. With ok false the video is abandoned and
// *problem stays untouched, so the first cause is the one reported; with ok true, finishing the
// video can still fail and sets *problem itself.
bool close_sink(FrameSink* sink, bool ok, std::string* problem) {
  if (sink->video == nullptr) return ok;
  if (!ok) {
    video_abandon(sink->video);
    return false;
  }
  if (video_finish(sink->video, problem)) return true;
  *problem = cut_quoted_text(sink->request->race.output) + ": " + *problem;
  return false;
}

// After 50 of 200 frames in 10 seconds the rate is 5 fps and 30 seconds are left. Both divisions
// are guarded, as the first call may come with no measurable time gone. The carriage return
// overwrites the previous line, and the caller writes the final newline.
void show_progress(int64_t done, int64_t total, double elapsed, std::FILE* err) {
  const double rate = elapsed > 0 ? done / elapsed : 0.0;
  const double left = rate > 0 ? (total - done) / rate : 0.0;
  std::fprintf(err, "\rframe %lld/%lld  %.1f fps  %.0f s left ", static_cast<long long>(done),
               static_cast<long long>(total), rate, left);
  std::fflush(err);
}

}  // namespace

// Returns 0 when everything was written and 1 when the run failed; help, version and usage errors
// return what the shared helpers give.
int run_polyscene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string error;
  bool help = false;
  // Asked first because parse_scene_request tells only help apart from an error: a version outcome
  // from it would end as a usage error below.
  if (asks_for_version(kPolysceneCommand, args))
    return finish_parse(kPolysceneCommand, ParseOutcome::version, error, out, err);
  const std::optional<SceneRequest> parsed = parse_scene_request(args, &error, &help);
  if (help) return finish_parse(kPolysceneCommand, ParseOutcome::help, error, out, err);
  if (!parsed) return usage_error(kPolysceneCommand, error, err);
  // A copy, because the range may be cut later. r refers into this copy, and so do the sink and
  // the callbacks.
  SceneRequest request = *parsed;
  const RaceOptions& r = request.race;
  const bool video = request.video != VideoFormat::none;
  if (video && !check_video_output(request, err)) return 1;
  // Only pictures of a range get numbered names; a video of a range is one file.
  if (!video && request.range && !check_numbered_output(kPolysceneCommand, r.output, err)) return 1;
  const RememberedInputs inputs;
  std::vector<std::string> warnings;
  if (!start_race_command(kPolysceneCommand, r, inputs, err, &warnings)) return 1;

  if (request.range && !cut_range_at_last_frame(request, err)) return 1;
  // Every input is open by now: no picture is written unless none of them
  // would be replaced.
  // Numbered frames are names this command makes up.
  const NameOrigin origin = request.range && !video ? NameOrigin::invented : NameOrigin::typed;
  // Each name is checked before anything is drawn, so a refusal at frame 12 of "10:12" leaves
  // frames 10 and 11 unwritten. The 64-bit counter can step past a last frame of INT32_MAX without
  // overflowing.
  for (int64_t f = r.frame; f <= request.last_frame; ++f) {
    const std::string name = request.range && !video ? frame_file_name(r.output, static_cast<int32_t>(f)) : r.output;
    if (const OutputProblem refused = check_output(name, origin); refused != OutputProblem::none) {
      std::fprintf(err, "polyscene: %s: %s\n", cut_quoted_text(name).c_str(), output_refusal_text(name, refused).c_str());
      return 1;
    }
    // A video has the same single name for every frame, so one check is enough.
    if (video) break;
  }

  // The scene is drawn straight onto the display page, under the panel, as a
  // viewer's screen shows it.
  if (!open_view_page(r.width, r.height)) {
    std::fprintf(err, "polyscene: cannot create a %d x %d picture\n", r.width, r.height);
    return 1;
  }
  set_panel_view(r);
  FrameSink sink{};
  // The display page is open from here on, so every way out has to call close_display.
  if (!open_sink(request, &sink, err)) {
    close_display();
    return 1;
  }

  // Every worker draws from the records as they are now.
  if (request.range) keep_frame_records(r.frame, request.last_frame);

  // The progress line rewrites itself with carriage returns, which would only clutter a log file
  // or a pipe.
  const bool progress = request.range && is_terminal(err);
  const auto start = std::chrono::steady_clock::now();
  // Both ends count, so "10:12" is 3 frames. Widening before the subtraction keeps it from
  // overflowing.
  const int64_t total = static_cast<int64_t>(request.last_frame) - r.frame + 1;
  // A video takes each worker's frame back, already in the encoder's pixels,
  // in frame order into its one encoder; pictures are written by the worker
  // that drew them.
  FrameWork work{.first = r.frame,
                 .last = request.last_frame,
                 .workers = request.range ? (request.jobs > 0 ? request.jobs : usable_cores()) : 1,
                 .picture_bytes = video ? video_prepared_bytes(sink.video) : 0,
                 .work = {},
                 .done = {}};
  // Draws one frame and returns an empty text on success, or else the problem. The picture buffer
  // is filled only for a video; a still is saved straight from target_image.
  work.work = [&](int64_t f, std::span<uint8_t> picture) -> std::string {
    draw_view(static_cast<int32_t>(f), r);
    if (video) {
      if (video_prepare_frame(sink.video, target_image, picture)) return "";
      return cut_quoted_text(r.output) + ": " + video_problem(sink.video);
    }
    std::string problem;
    return write_picture(&sink, static_cast<int32_t>(f), &problem) ? "" : problem;
  };
  int64_t done = 0;
  bool ok = true;
  std::string problem;
  // After the encoder has refused a frame, later ones are counted but no longer added, so the
  // first problem is kept.
  work.done = [&](int64_t, std::span<const uint8_t> picture) {
    if (video && ok) {
      if (!video_add_prepared(sink.video, picture)) {
        problem = cut_quoted_text(r.output) + ": " + video_problem(sink.video);
        ok = false;
      }
    }
    ++done;
    if (progress) show_progress(done, total, seconds_since(start), err);
  };
  const FrameFailure failed = run_frames(work);
  // A negative frame means that no worker failed. An encoder problem noted above takes precedence
  // over a worker's.
  if (failed.frame >= 0 && ok) {
    ok = false;
    problem = failed.problem;
  }
  // Needed on failure as well, to abandon the video. It can also turn ok false, so the result is
  // judged only after it.
  ok = close_sink(&sink, ok, &problem);
  // Ends the progress line, so that an error or a warning starts on a line of its own.
  if (progress && done > 0) std::fputc('\n', err);
  if (!ok) std::fprintf(err, "polyscene: %s\n", problem.c_str());
  close_display();
  // Warnings gathered at the start are held back until now, and a failed run shows only its error.
  if (ok) print_warnings(kPolysceneCommand, warnings, err);
  return ok ? 0 : 1;
}
