// One frame of the scene store into target_image.
#pragma once

#include <span>

struct SceneObject;
struct CarObject;

void render_frame();
void order_by_distance();
void clear_background();

// The stages render_frame is made of, for whoever times them apart: the
// camera's view matrix, and an object's or a car's shape in the working
// tables turned to its heading (a car's roll, pitch, then yaw) in model space.
void build_view_matrix();
void instance_object(const SceneObject& object);
void instance_car(const CarObject& car);

// Where an instance stands in the world.
struct InstancePlace {
  double x;
  double y;
  double z;
};

// What a stage's time is spent on.
enum class StageWork { transform, clip, cull, sort, draw };

// One stage of drawing an instance that is in the working tables, already
// turned in model space, from its place in the world to painted pixels.
struct InstanceStage {
  StageWork work;
  void (*run)(const InstancePlace& place);
};

// The stages, in the order render_frame runs them on every object and car.
std::span<const InstanceStage> instance_stages();
