/*
 * Draws one shape file into one picture and returns the exit status. Options are split from the
 * plain words first; those words then give the shape file, paint job and size, and an output
 * option replaces the name made from them. The size reaches the renderer through the globals
 * render_width and render_height, so they are set before the display is opened. A refusal before
 * that point returns at once, while later failures only set the status and run on to
 * close_display.
 */
#include "driver/polysnap.h"

#include <cstdio>

#include "driver/command_line.h"
#include "driver/command_top.h"
#include "driver/png_file.h"
#include "driver/render_job.h"
#include "driver/version.h"
#include "image/tga.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "raster/surface.h"
#include "scene/scene_store.h"

namespace {

// Opened as every input is (without blocking, a regular file only), and
// remembered as an input that the picture may not replace.
bool can_open_for_reading(const std::string& name) {
  InputFile file;
  return open_input(name, file);
}

}  // namespace

int run_polysnap(const std::vector<std::string>& all_args, std::FILE* out, std::FILE* err) {
  SnapOptions options;
  std::vector<std::string> args;
  std::string error;
  switch (parse_snap_options(all_args, &options, &args, &error)) {
    case SnapParse::help:
      std::fputs(kSnapHelp, out);
      return 0;
    case SnapParse::version:
      std::fprintf(out, "%s\n", version_line("polysnap").c_str());
      return 0;
    case SnapParse::error:
      std::fprintf(err, "polysnap: %s (try --help)\n", error.c_str());
      return 1;
    case SnapParse::run:
      break;
  }
  if (is_help_request(join_arguments(args))) {
    std::fprintf(out, "\n%s\n\n", kUsageLine);
    return 0;
  }
  const std::string& shape_file = args[0];
  // Stands before the shape file is opened and lives until the picture is saved, since both output
  // checks rely on what was remembered.
  const RememberedInputs inputs;
  if (!can_open_for_reading(shape_file)) {
    std::fprintf(out, "\nCould not open file %s\n\n", shape_file.c_str());
    return 1;
  }
  RenderRequest request = parse_request(args);
  if (!options.output.empty()) request.output_name = options.output;
  if (check_output(request.output_name) == OutputProblem::same_as_input) {
    std::fprintf(err, "polysnap: output %s would overwrite the shape file\n", request.output_name.c_str());
    return 1;
  }
  render_width = request.width;
  render_height = request.height;

  open_standard_display();
  // Keeps the low eight bits: 257 draws paint job 1, and the warning below counts with 1 too.
  const uint8_t paint_job = static_cast<uint8_t>(request.paint_job & 0xFF);
  const RenderResult result =
      render_job(shape_file, paint_job, material_file_path(options.materials), options.pose);
  int status = 0;
  // The load status comes first, so a shape that failed to load is not reported as an image that
  // could not be made.
  if (result.car != LoadStatus::ok) {
    std::fprintf(err, "polysnap: %s: %s\n", shape_file.c_str(), load_status_text(result.car));
    status = 1;
  } else if (result.image == nullptr) {
    std::fprintf(err, "polysnap: cannot create a %d x %d image\n", request.width, request.height);
    status = 1;
  } else {
    // The writer refuses the material table too, which the render has opened by now.
    if (const std::string why = save_picture(request.output_name, result.image.get()); !why.empty()) {
      std::fprintf(err, "polysnap: %s: %s\n", request.output_name.c_str(), why.c_str());
      status = 1;
    } else {
      if (!result.materials_read) print_warning(err, "polysnap", missing_materials_warning(options.materials));
      print_warning(err, "polysnap", paint_job_warning(paint_job, car_paint_job_count(shape_file)));
    }
  }
  close_display();
  return status;
}
