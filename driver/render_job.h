// One render job: target image, materials, the car, the object, the camera
// and one frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/transform.h"
#include "raster/image.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/shape_loader.h"

inline constexpr double kObjectYaw = 4.712388750000001;
inline constexpr double kCameraYNumerator = -249.99999999999997;
inline constexpr double kCameraZNumerator = 17.499999999999996;
// The camera height offset is the projection threshold itself.
inline constexpr double kCameraZOffset = kProjectionThreshold;
inline constexpr double kCameraPitch = -0.14999999999999997;

// Paint job 0, or none given, stands for this one.
inline constexpr int16_t kDefaultPaintJob = 1;

// How far the car page's wheel, and polysnap's --zoom, move the camera: a
// multiple of the default distance.
inline constexpr double kNearestZoom = 0.25;
inline constexpr double kFarthestZoom = 8.0;

// The turntable: the car turned about its vertical axis from the side view,
// and the camera's distance as a multiple of the default one. The default
// pose is the default picture, byte for byte.
struct CarPose {
  double turn_degrees = 0.0;
  double zoom = 1.0;
};

// Sets the car's yaw and the camera's distance for the pose, for the size
// in render_width.
void pose_car(const CarPose& pose);

struct RenderResult {
  // The picture, owned here; still the target_image until it is released.
  // Empty when it could not be created.
  OwnedImage image;
  LoadStatus car;  // how the car shape loaded
  bool materials_read;  // false when the material table did not open
};

// Starts from a reset of the whole engine state. Uses render_width and
// render_height for the size; the materials come from `materials`.
RenderResult render_job(const std::string& shape_file, uint8_t paint_job,
                        const std::string& materials = kMaterialFile, const CarPose& pose = {});
// The same job over an archive and a material table already in memory.
RenderResult render_job_from_bytes(std::span<const uint8_t> archive, std::string_view material_text,
                                   uint8_t paint_job);

// The material table a command reads: the one named, else "defmat.txt" in
// the data directory (empty for the current one).
std::string material_file_path(const std::string& named, const std::string& data_directory = "");
// A folder as a message names where it looked: absolute, escaped; empty is
// the current directory.
std::string shown_directory(const std::string& directory);
// What a command says when that table did not open, naming where it looked.
std::string missing_materials_warning(const std::string& named, const std::string& data_directory = "");
// What a command says of a paint job the car does not hold (paint_job_beyond);
// empty for one it holds.
std::string paint_job_warning(uint8_t paint_job, int paint_jobs);
