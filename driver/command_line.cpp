/*
 * Turns polysnap's arguments into options and a render request. parse_snap_options reads the
 * options in front and copies the remaining words into a list with the layout parse_request
 * expects: shape file, paint job, width, height. Numbers in that list have no error path, 0
 * standing for a missing one, while a bad option value ends the parse with a message for the
 * caller to show.
 */
#include "driver/command_line.h"

#include <cmath>
#include <cstdlib>

#include "base/text_lines.h"
#include "base/text_number.h"
#include "driver/render_job.h"

namespace {

constexpr int16_t kDefaultWidth = 320;
constexpr int16_t kDefaultHeight = 200;

// An index past the end gives 0, which parse_request takes as not given. Only the low 16 bits are
// kept, read as signed, so 40000 becomes -25536.
int16_t argument_number(const std::vector<std::string>& args, size_t index) {
  if (index >= args.size()) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(read_integer_text(args[index])));
}

// A decimal number as strtod reads it, finite, and nothing after it.
bool parse_number(const std::string& text, double* value) {
  // strtod consumes nothing from an empty text, so end would equal the text's end and the result
  // would pass as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  // The finite test turns away "inf", "nan" and an overflow such as 1e999. *value is already
  // overwritten when the answer is false.
  return end == text.c_str() + text.size() && std::isfinite(*value);
}

}  // namespace

const char* const kSnapHelp =
    "Usage: polysnap [options] <shape_file> [paintjob] [width [height]]\n"
    "\n"
    "Draws the archive's \"car1\" shape from the side into a TGA picture named\n"
    "after the shape file (car.3sh gives car.tga). A paint job above 16 is the\n"
    "width. The options come first; \"--\" ends them.\n"
    "\n"
    "Options:\n"
    "  -o NAME              picture to write\n"
    "  --materials FILE     material table (default defmat.txt here)\n"
    "  --turn DEG           turn the car about its vertical axis by DEG degrees\n"
    "  --zoom F             camera distance as a multiple of the default, 0.25 to 8\n"
    "  -h, --help           show this text\n"
    "  --version            show the version\n";

SnapParse parse_snap_options(const std::vector<std::string>& args, SnapOptions* options,
                             std::vector<std::string>* positional, std::string* error) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "-h" || a == "--help") return SnapParse::help;
    if (a == "--version") return SnapParse::version;
    // An unknown word ends the options without an error, even one with a leading dash, and i stays
    // on it as the first positional word.
    if (a != "-o" && a != "--materials" && a != "--turn" && a != "--zoom") break;
    if (i + 1 >= args.size()) {
      *error = "option " + a + " needs a value";
      return SnapParse::error;
    }
    // The next word is the value whatever it looks like: "-o --turn" names the output "--turn".
    const std::string& v = args[++i];
    if (a == "-o" || a == "--materials") {
      if (v.empty()) {
        *error = "empty name for " + a;
        return SnapParse::error;
      }
      (a == "-o" ? options->output : options->materials) = v;
    } else if (a == "--turn") {
      if (!parse_number(v, &options->pose.turn_degrees)) {
        *error = "bad turn (want degrees, such as 90 or -22.5): " + v;
        return SnapParse::error;
      }
    } else if (!parse_number(v, &options->pose.zoom) || options->pose.zoom < kNearestZoom ||
               options->pose.zoom > kFarthestZoom) {
      *error = "bad zoom (want 0.25 to 8): " + v;
      return SnapParse::error;
    }
  }
  positional->assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return SnapParse::run;
}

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
  // The shifted form: "car.3sh 640 480" first reads as paint job 640, width 480. As 640 is above
  // 16, it becomes the width and args[2] the height.
  if (request.paint_job > kLargestPaintJob) {
    request.width = request.paint_job;
    request.height = argument_number(args, 2);
    request.paint_job = kDefaultPaintJob;
  }
  // The defaults follow the shift, so "car.3sh 640" ends as 640 by 200. A typed 0 is replaced too.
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
