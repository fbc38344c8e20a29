// What polysnap makes of its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kUsageLine = "Usage: polysnap <shape_file> [paintjob] [width [height]]";

struct RenderRequest {
  std::string shape_file;
  int16_t paint_job;
  int16_t width;
  int16_t height;
  std::string output_name;
};

// All arguments joined with one space between each.
std::string join_arguments(const std::vector<std::string>& args);

// Empty, "/?", or "--help" in any letter case.
bool is_help_request(const std::string& joined);

// Paint job, size and output name from the arguments (args[0] is the shape
// file), with the shifted form and the defaults applied.
RenderRequest parse_request(const std::vector<std::string>& args);

// The shape file name cut after its last "." and followed by "tga", or
// followed by ".tga" when it has no ".".
std::string output_name_for(const std::string& shape_file);
