// What polysnap makes of its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/render_job.h"

inline constexpr const char* kUsageLine = "Usage: polysnap <shape_file> [paintjob] [width [height]]";

// A larger number where the paint job stands is the width.
inline constexpr int16_t kLargestPaintJob = 16;

struct RenderRequest {
  std::string shape_file;
  int16_t paint_job;
  int16_t width;
  int16_t height;
  std::string output_name;
};

// What the options before the positional words ask for.
struct SnapOptions {
  std::string output;     // empty: output_name_for the shape file
  std::string materials;  // empty: "defmat.txt" in the current directory
  CarPose pose;
};

enum class SnapParse { run, help, version, error };

// The options polysnap takes before its positional words: an argument that
// is exactly one of them is that option, "--" ends them, and anything else
// starts the positional words, which keep their old meaning. On run,
// *positional holds those words; on error, *error the reason.
SnapParse parse_snap_options(const std::vector<std::string>& args, SnapOptions* options,
                             std::vector<std::string>* positional, std::string* error);

// -h and --help: the usage line and the options.
extern const char* const kSnapHelp;

// All arguments joined with one space between each.
std::string join_arguments(const std::vector<std::string>& args);

// Empty, "/?", or "--help" in any letter case.
bool is_help_request(const std::string& joined);

// Paint job, size and output name from the arguments (args[0] is the shape
// file), with the shifted form and the defaults applied.
RenderRequest parse_request(const std::vector<std::string>& args);

// The shape file name cut after its last "." and followed by the extension
// ("tga" for the picture polysnap writes), or followed by "." and the
// extension when it has no ".".
std::string output_name_for(const std::string& shape_file, std::string_view extension = "tga");
