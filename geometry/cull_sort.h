// Which side of each working triangle the viewer sees, and the far-to-near
// drawing order of the working primitives.
#pragma once

#include "scene/scene_store.h"

// True for every primitive that is not a triangle; for a triangle, true when
// its pixel-space corners run clockwise on the image (y grows downward).
bool is_front_facing(const Primitive& p);
// Sets every facing and removes one-sided triangles seen from behind; the
// order of the survivors is not kept.
void cull_back_faces();
// Adjacent-exchange passes until one pass exchanges nothing.
void sort_primitives();
