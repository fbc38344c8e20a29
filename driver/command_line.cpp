#include "driver/command_line.h"

#include "base/text_lines.h"
#include "base/text_number.h"
#include "driver/render_job.h"

namespace {

constexpr int16_t kDefaultWidth = 320;
constexpr int16_t kDefaultHeight = 200;

int16_t argument_number(const std::vector<std::string>& args, size_t index) {
  if (index >= args.size()) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(read_integer_text(args[index])));
}

}  // namespace

std::string join_arguments(const std::vector<std::string>& args) {
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  return joined;
}

bool is_help_request(const std::string& joined) {
  return joined.empty() || joined == "/?" || lower_ascii(joined) == "--help";
}

RenderRequest parse_request(const std::vector<std::string>& args) {
  RenderRequest request;
  request.shape_file = args.empty() ? std::string() : args[0];
  request.paint_job = argument_number(args, 1);
  request.width = argument_number(args, 2);
  request.height = argument_number(args, 3);
  if (request.paint_job > kLargestPaintJob) {
    request.width = request.paint_job;
    request.height = argument_number(args, 2);
    request.paint_job = kDefaultPaintJob;
  }
  if (request.paint_job == 0) request.paint_job = kDefaultPaintJob;
  if (request.width == 0) request.width = kDefaultWidth;
  if (request.height == 0) request.height = kDefaultHeight;
  request.output_name = output_name_for(request.shape_file);
  return request;
}

std::string output_name_for(const std::string& shape_file, std::string_view extension) {
  const size_t dot = shape_file.rfind('.');
  const std::string base = dot == std::string::npos ? shape_file + "." : shape_file.substr(0, dot + 1);
  return base + std::string(extension);
}
