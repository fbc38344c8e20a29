#include "driver/render_job.h"

#include "geometry/camera.h"
#include "geometry/frame.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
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

RenderResult finish_job(LoadStatus car) {
  // A car that did not load leaves shape 1 empty, which draws nothing.
  object_count = 1;
  objects[1].shape = 1;
  objects[1].yaw = kObjectYaw;
  camera.y = kCameraYNumerator / render_width;
  camera.z = kCameraZNumerator / render_height + kCameraZOffset;
  camera.pitch = kCameraPitch;
  if (target_image != nullptr) render_frame();
  return RenderResult{OwnedImage(target_image), car};
}

}  // namespace

RenderResult render_job(const std::string& shape_file, uint8_t paint_job) {
  start_job();
  load_materials();
  return finish_job(load_car_shape(shape_file, paint_job));
}

RenderResult render_job_from_bytes(std::span<const uint8_t> archive, std::string_view material_text,
                                   uint8_t paint_job) {
  start_job();
  load_materials_from_text(material_text);
  return finish_job(load_car_shape_from_bytes(archive, paint_job));
}
