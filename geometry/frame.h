// One frame of the scene store into target_image.
#pragma once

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
