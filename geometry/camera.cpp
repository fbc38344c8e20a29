/*
 * Holds the shared viewer state and sets it back to zeros.
 */
#include "geometry/camera.h"

Camera camera;
double view_matrix[3][3];

void reset_camera() {
  camera = Camera{};
  for (auto& row : view_matrix) {
    for (double& v : row) v = 0.0;
  }
}
