// The viewer, the view matrix and the vertex transforms of one instance.
#pragma once

#include <cstdint>

struct Camera {
  double x;
  double y;
  double z;
  double yaw;
  double pitch;
  double roll;
};

extern Camera camera;
extern double view_matrix[3][3];  // view_matrix[r - 1][k - 1] is M(r, k)

// The camera at the origin looking along +y, and the view matrix zeroed, as
// a new process finds them.
void reset_camera();
