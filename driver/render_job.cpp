#include "driver/render_job.h"

#include <filesystem>
#include <numbers>
#include <system_error>

#include "base/text_escape.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "platform/files.h"
#include "view/engine_state.h"

namespace {

// Everything the frame reads is set here or by the reset before it, so an
// earlier job in the same process changes nothing.
void start_job() {
  reset_engine_state();
  // The frame clears the whole target before it draws: the render job's
  // images are made without their fill.
  target_image = image_create_for_painting(render_width, render_height, 0);
}

RenderResult finish_job(LoadStatus car, bool materials_read, const CarPose& pose) {
  // A car that did not load leaves shape 1 empty, which draws nothing.
  object_count = 1;
  objects[1].shape = 1;
  pose_car(pose);
  camera.z = kCameraZNumerator / render_height + kCameraZOffset;
  camera.pitch = kCameraPitch;
  if (target_image != nullptr) render_frame();
  return RenderResult{OwnedImage(target_image), car, materials_read};
}

}  // namespace

void pose_car(const CarPose& pose) {
  // Adding 0 and multiplying by 1 change no bit: the default pose is the
  // default picture.
  objects[1].yaw = kObjectYaw + pose.turn_degrees * (std::numbers::pi / 180.0);
  camera.y = kCameraYNumerator / render_width * pose.zoom;
}

RenderResult render_job(const std::string& shape_file, uint8_t paint_job, const std::string& materials,
                        const CarPose& pose) {
  start_job();
  const bool read = load_materials(materials);
  return finish_job(load_car_shape(shape_file, paint_job), read, pose);
}

RenderResult render_job_from_bytes(std::span<const uint8_t> archive, std::string_view material_text,
                                   uint8_t paint_job) {
  start_job();
  load_materials_from_text(material_text);
  return finish_job(load_car_shape_from_bytes(archive, paint_job), true, CarPose{});
}

std::string shown_directory(const std::string& directory) {
  std::error_code error;
  const std::filesystem::path asked = directory.empty() ? std::string(".") : native_path(directory);
  const std::filesystem::path absolute = std::filesystem::absolute(asked, error);
  std::string shown = error ? directory : absolute.lexically_normal().string();
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return escaped_text(shown);
}

std::string material_file_path(const std::string& named, const std::string& data_directory) {
  if (!named.empty()) return named;
  if (data_directory.empty()) return kMaterialFile;
  return native_path(data_directory) + "/" + kMaterialFile;
}

std::string missing_materials_warning(const std::string& named, const std::string& data_directory) {
  constexpr const char* kBlack = ": every material is opaque black";
  if (!named.empty()) return "cannot read the material table " + escaped_text(named) + kBlack;
  return std::string("no ") + kMaterialFile + " in " + shown_directory(data_directory) + kBlack;
}

std::string paint_job_warning(uint8_t paint_job, int paint_jobs) {
  if (!paint_job_beyond(paint_job, paint_jobs)) return "";
  return "paint job " + std::to_string(paint_job) + " is beyond the car's " + std::to_string(paint_jobs) +
         ": drawn as paint job 1";
}
