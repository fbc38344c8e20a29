// One render job: target image, materials, the car, the object, the camera
// and one frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "geometry/transform.h"
#include "raster/image.h"
#include "raster/surface.h"
#include "scene/shape_loader.h"

inline constexpr double kObjectYaw = 4.712388750000001;
inline constexpr double kCameraYNumerator = -249.99999999999997;
inline constexpr double kCameraZNumerator = 17.499999999999996;
// The camera height offset is the projection threshold itself.
inline constexpr double kCameraZOffset = kProjectionThreshold;
inline constexpr double kCameraPitch = -0.14999999999999997;

// Paint job 0, or none given, stands for this one.
inline constexpr int16_t kDefaultPaintJob = 1;

struct RenderResult {
  // The picture, owned here; still the target_image until it is released.
  // Empty when it could not be created.
  OwnedImage image;
  LoadStatus car;  // how the car shape loaded
};

// Starts from a reset of the whole engine state. Uses render_width and
// render_height for the size; the materials come from "defmat.txt" in the
// current directory.
RenderResult render_job(const std::string& shape_file, uint8_t paint_job);
// The same job over an archive and a material table already in memory.
RenderResult render_job_from_bytes(std::span<const uint8_t> archive, std::string_view material_text,
                                   uint8_t paint_job);
