// Vertex transforms of one instance, in place on the working tables:
// instancing, the model and view rotations, perspective and pixel mapping.
#pragma once

#include <cstdint>

inline constexpr double kProjectionFactor = 0.3;
// Vertices at or below this depth are left undivided.
inline constexpr double kProjectionThreshold = 0.04999999999999999;
inline constexpr double kScreenScale = 3339.1304347826085;  // 76800 / 23

void instance_shape(int16_t shape_index);
void translate_vertices(double dx, double dy, double dz);

void reset_view_matrix();
// into_matrix: M := R * M; otherwise every working vertex is turned.
void rotate_x(double angle, bool into_matrix);
void rotate_y(double angle, bool into_matrix);
void rotate_z(double angle, bool into_matrix);
void apply_view_matrix();

void project_vertices();
// Pixel x, pixel y, and the depth moved into the third field.
void map_to_screen();
