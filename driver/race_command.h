// The front end every race command shares (scenedump, polyscene, the
// viewer): the options they have in common, one frame parser, the race
// directory check, the scene load and how its problems are told, and the
// one way a picture of the race is drawn. A command describes itself in a
// RaceCommand and keeps only its own options.
//
// Style: --help prints the usage on standard output, status 0; an error in
// the arguments is one line "<program>: <reason> (try --help)" on standard
// error, status 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_file.h"
#include "raster/image.h"
#include "view/race_view.h"

// Which frame numbers a command takes. A listing shows what the loader makes
// of any frame, negative ones included; a picture needs a real frame.
enum class FrameRange { any, from_zero };

struct RaceCommand {
  const char* program;
  const char* usage;  // the whole --help text
  FrameRange frames;
  // --size, --camera, --follow, --view, --background, --no-panel and -o.
  bool takes_picture_options;
  // At least one library archive after the race directory.
  bool needs_a_library;
  // A car shape that does not load fails the load: that car would show
  // another's shape in a picture.
  bool car_shapes_must_load;
  std::span<const char* const> own_options;  // the command's own options that take a value
  std::span<const char* const> own_flags;    // and those that take none
  // A viewer watches the race from player 1's car unless given a camera.
  bool follows_player_one;
};


// One of the command's own options, as given; value is empty for a flag.
struct OwnOption {
  std::string name;
  std::string value;
};

// The race's directory, libraries and frame, and the picture options; what
// the picture shows is the RaceView part.
struct RaceOptions : RaceView {
  std::string race_directory;
  std::vector<std::string> libraries;
  int32_t frame = 0;
  bool frame_given = false;
  int16_t width = 640;
  int16_t height = 480;
  std::string output = "scene.tga";
  // What a picture without alpha shows for the frame's clear colour; a still
  // fills it only when --background was given.
  uint32_t background = kSkyColour32;
  bool background_given = false;
  std::vector<OwnOption> own;  // in the order given
  // --data: where "stxlat.cfg", "defmat.txt" and the car shapes are read
  // from (empty: the current directory); --materials names the table.
  std::string data_directory;
  std::string materials;
};

enum class ParseOutcome { run, help, error, version };

// Reads the arguments (without the program name) into *options, which holds
// the command's defaults on entry. -h or --help wherever an option can stand
// before "--" asks for help, even after a bad option; as an option's value it
// is that value. "--" ends the options.
ParseOutcome parse_race_arguments(const RaceCommand& command, const std::vector<std::string>& args,
                                  RaceOptions* options, std::string* error);

// Whether the arguments ask for --version where an option can stand (and no
// help is asked for), for a command that reads its own options after these.
bool asks_for_version(const RaceCommand& command, const std::vector<std::string>& args);

// The race commands' front end as the web page uses it: the picture options
// and polyview's --paused from the address, and --free-view for its
// follow=0, the free view from polyscene's camera (which wins over --follow).
extern const RaceCommand kPageCommand;

// The same options without the race directory and libraries, for a front end
// whose race comes apart from its words (the web page's, from the files it
// is given): a word that is no option is refused.
ParseOutcome parse_race_view_arguments(const RaceCommand& command, const std::vector<std::string>& args,
                                       RaceOptions* options, std::string* error);

// An optional sign and decimal digits within 32 bits, nothing else; *error
// gets the text every race command prints for a bad one.
bool parse_frame_number(std::string_view text, FrameRange range, int32_t* frame, std::string* error);

// A replay speed as the viewers and polyscene take it: decimal digits with an
// optional fraction ("2", "0.5"), from kSlowestSpeed to kFastestSpeed; *error
// gets the text every command prints for a bad one.
bool parse_replay_speed(const std::string& text, double* speed, std::string* error);

// Prints the usage (help) or the error line for a parse outcome and returns
// the exit status; for ParseOutcome::run prints nothing and returns -1.
int finish_parse(const RaceCommand& command, ParseOutcome outcome, const std::string& error, std::FILE* out,
                 std::FILE* err);

// What --help adds for a command with a camera: the units of --camera and
// two cameras that show the track.
extern const char* const kCameraHelp;

// "<program>: <reason> (try --help)" on *err; returns 1, the status to end with.
int usage_error(const RaceCommand& command, const std::string& reason, std::FILE* err);

// Through the platform layer, so a path with backslashes names what the
// loaders will read. False after one line on *err.
bool check_race_directory(const RaceCommand& command, const std::string& directory, std::FILE* err);

// For a command that numbers its pictures by frame (frame_file_name): the
// output must be a name to number. A stream ("-", a device, a FIFO) would
// give names like "-_00012", which are no stream at all. False after one
// line on *err.
bool check_numbered_output(const RaceCommand& command, const std::string& output, std::FILE* err);

// The name of frame f's picture in a range: the output name with "_" and the
// frame number (five digits at least) before its extension.
std::string frame_file_name(const std::string& output, int32_t frame);


// Loads the libraries and the race as every race command does, then tells
// each problem on its own line "<program>: <problem>". False when there was
// one; what loaded stays in the scene store either way. What leaves the
// status as it is goes to *warnings, for the command to tell once it is done.
bool load_race_command_scene(const RaceCommand& command, const RaceOptions& options, std::FILE* err,
                             std::vector<std::string>* warnings);
// The same, giving the problems (without the program's name) instead.
std::vector<std::string> load_race_command_scene_problems(const RaceCommand& command, const RaceOptions& options,
                                                          std::vector<std::string>* warnings = nullptr);

// Reads the material table the options name; a warning when it did not open.
void load_race_materials(const RaceOptions& options, std::vector<std::string>* warnings);

// The problem of a frame past the race's last one, for a command that shows
// one; empty when it is within the race.
std::string frame_past_end_problem(int32_t frame);

// The problem of following player `follow` in the race loaded, as the
// commands tell it; empty when the race has that player or `follow` is 0.
std::string missing_player_problem(int16_t follow);

// How a command that draws the race starts: the race directory is checked,
// then the scene loads and the materials after it, and a --frame past the
// race's end is refused. The caller holds `inputs` for its whole run, from
// before the load, so no picture it writes replaces a file the load read.
// False after the problem lines on *err; the warnings are the caller's to
// print (print_warnings) once it has done its work.
bool start_race_command(const RaceCommand& command, const RaceOptions& options, const RememberedInputs& inputs,
                        std::FILE* err, std::vector<std::string>* warnings);

// Each warning as "<program>: warning: <text>".
void print_warnings(const RaceCommand& command, const std::vector<std::string>& warnings, std::FILE* err);
