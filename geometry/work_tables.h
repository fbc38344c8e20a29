// Bounded access to the working tables shared by every pipeline stage.
#pragma once

#include <algorithm>
#include <cstdint>

#include "scene/scene_store.h"

// Vertex k of the working table. The loaders take vertex indices from the
// file unchecked, so a primitive may name any index: one outside the table
// reads as the origin rather than as memory beyond it. Indices inside the
// table read whatever the entry holds, stale or not.
inline WorkVertex work_vertex(int32_t k) {
  if (k < 1 || k > kMaxWorkVertices) return WorkVertex{0.0, 0.0, 0.0};
  return work_vertices[k];
}

// The counters as loop bounds, kept within the tables whatever was stored.
inline int32_t live_work_vertex_count() {
  return std::clamp<int32_t>(work_vertex_count, 0, kMaxWorkVertices);
}
inline int32_t live_work_primitive_count() {
  return std::clamp<int32_t>(work_primitive_count, 0, kMaxWorkPrimitives);
}
