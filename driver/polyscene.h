// polyscene: a race scene at one frame, or a range of frames, into TGA
// pictures with the replay panel drawn over them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct SceneCamera {
  double x;
  double y;
  double z;
  double yaw;
  double pitch;
};

struct SceneRequest {
  std::string race_directory;
  std::vector<std::string> libraries;
  std::string output;  // a single picture's name, or the pattern of a range
  int32_t first_frame;
  int32_t last_frame;
  bool range;
  int16_t width;
  int16_t height;
  std::optional<SceneCamera> free_camera;
  int16_t follow;  // player number, 0 for the free camera
  int8_t view;  // 1 or 3 when following
  bool panel;
};

// Parses the arguments (without the program name). On failure returns
// nullopt with the reason in *error; a help request sets *help.
std::optional<SceneRequest> parse_scene_request(const std::vector<std::string>& args, std::string* error, bool* help);

// The name of frame f's picture in a range: the output name with "_" and the
// frame number (five digits at least) before its extension.
std::string frame_file_name(const std::string& output, int32_t frame);

// The camera behind and above a car, looking along its yaw.
SceneCamera follow_camera(double car_x, double car_y, double car_z, double car_yaw, int8_t view);

// Sets the camera as the request asks: its free camera (or the default one),
// or behind the followed player's car once the cars are placed.
void place_scene_camera(const SceneRequest& r);

int run_polyscene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

extern const char* const kPolysceneUsage;
