// polyscene's videos: finished pages in, one video file out, through
// FFmpeg's libraries. Whoever makes the pages hands them over in frame
// order, one call each; the writer keeps no page, only its own buffers.
// The file goes through the output writer (platform/output_file.h), so a
// video that is not finished leaves no file behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "raster/image.h"

enum class VideoFormat : uint8_t {
  none,  // not a video name: pictures
  mp4,   // H.264, 4:2:0
  webm,  // VP9, 4:2:0
  mkv,   // FFV1 in RGB, lossless
  gif,   // the 8-bit level palette, full frames
};

// The format a file name asks for by its extension (either case).
VideoFormat video_format_for(std::string_view name);

// --quality: 0 to 100, higher is better and larger. The default gives
// H.264 a CRF of 23 and VP9 one of 28 (video_crf).
inline constexpr int kDefaultVideoQuality = 55;
// The encoder's own constant-rate factor for a quality, for the two lossy
// formats; -1 for the others.
int video_crf(VideoFormat format, int quality);

struct VideoSettings {
  VideoFormat format;
  int32_t width;
  int32_t height;
  double speed;  // replay speed: 20 x speed frames a second
  int quality;
  uint32_t background;  // what the frame's clear colour becomes
};

// Why the settings make no video ("" when they do): what a codec cannot
// take is refused before anything is drawn.
std::string video_settings_problem(const VideoSettings& settings);

struct VideoWriter;

// A writer for `name`, which must be a regular file or none yet; nullptr
// with the reason in *error otherwise.
VideoWriter* video_open(const std::string& name, const VideoSettings& settings, std::string* error);
// A frame in two halves, so that the workers that drew the pages also turn
// them into the encoder's pixels: video_prepare_frame fills `prepared`
// (video_prepared_bytes long) from a 32-bit page of the settings' size, in
// any copy of the writer made after video_open (a worker process's), and
// video_add_prepared sends the result, in frame order, from the writer
// itself. False once anything failed; video_problem says what.
size_t video_prepared_bytes(const VideoWriter* writer);
bool video_prepare_frame(VideoWriter* writer, const Image* page, std::span<uint8_t> prepared);
bool video_add_prepared(VideoWriter* writer, std::span<const uint8_t> prepared);
// Flushes the encoder and puts the file in place; frees the writer. False
// (no file left) with the reason in *error.
bool video_finish(VideoWriter* writer, std::string* error);
// Frees the writer and removes what it wrote.
void video_abandon(VideoWriter* writer);
const std::string& video_problem(const VideoWriter* writer);
