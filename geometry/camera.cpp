/*
 * Holds the single viewer and view matrix, zero until first set.
 */
#include "geometry/camera.h"

Camera camera;
double view_matrix[3][3];
