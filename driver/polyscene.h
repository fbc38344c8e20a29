// polyscene: a race scene at one frame, or a range of frames, into TGA
// pictures or one video, with the replay panel drawn over them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/race_command.h"
#include "driver/video_writer.h"

struct SceneRequest {
  RaceOptions race;  // race.frame is the first frame
  int32_t last_frame;
  bool range;
  bool to_last_frame;  // "--frames A:"
  VideoFormat video;   // by the output's name: none writes pictures
  double speed;
  int quality;
  bool speed_given;
  bool quality_given;
  int32_t jobs;        // -j: workers for a range; 0 for as many as there are cores
};

// The most workers -j takes.
inline constexpr int32_t kMostJobs = 1024;

// Parses the arguments (without the program name). On failure returns
// nullopt with the reason in *error; a help request sets *help.
std::optional<SceneRequest> parse_scene_request(const std::vector<std::string>& args, std::string* error, bool* help);

int run_polyscene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

extern const RaceCommand kPolysceneCommand;
