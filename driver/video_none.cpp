// polyscene without FFmpeg (the Windows build): a video name is still told
// from a picture name, so that it is refused rather than written as a TGA.
#include <array>

#include "base/path_text.h"
#include "base/text_lines.h"
#include "driver/video_writer.h"

namespace {

struct NamedFormat {
  VideoFormat format;
  const char* extension;
  bool lossy;
};

constexpr std::array<NamedFormat, 4> kNames = {{
    {VideoFormat::mp4, ".mp4", true},
    {VideoFormat::webm, ".webm", true},
    {VideoFormat::mkv, ".mkv", false},
    {VideoFormat::gif, ".gif", false},
}};

}  // namespace

VideoFormat video_format_for(std::string_view name) {
  const size_t dot = extension_dot(name);
  if (dot == std::string_view::npos) return VideoFormat::none;
  const std::string extension = lower_ascii(name.substr(dot));
  for (const NamedFormat& f : kNames)
    if (extension == f.extension) return f.format;
  return VideoFormat::none;
}

// Any quality passes here; the video itself is refused.
int video_crf(VideoFormat format, int) {
  for (const NamedFormat& f : kNames)
    if (f.format == format) return f.lossy ? 0 : -1;
  return -1;
}

std::string video_settings_problem(const VideoSettings&) {
  return "videos are not in this build (it has no FFmpeg): write numbered .tga pictures instead";
}

VideoWriter* video_open(const std::string&, const VideoSettings& settings, std::string* error) {
  *error = video_settings_problem(settings);
  return nullptr;
}

size_t video_prepared_bytes(const VideoWriter*) { return 0; }
bool video_prepare_frame(VideoWriter*, const Image*, std::span<uint8_t>) { return false; }
bool video_add_prepared(VideoWriter*, std::span<const uint8_t>) { return false; }
bool video_finish(VideoWriter*, std::string* error) {
  *error = video_settings_problem(VideoSettings{});
  return false;
}
void video_abandon(VideoWriter*) {}
const std::string& video_problem(const VideoWriter*) {
  static const std::string problem = video_settings_problem(VideoSettings{});
  return problem;
}
