/*
 * Reduces a triangle list over unchanged positions through meshoptimizer or, without
 * POLYSNAP_MESHOPTIMIZER, reports no simplifier and hands back an empty list.
 */
#include "shapetool/fit_simplify.h"

#include <limits>

#ifdef POLYSNAP_MESHOPTIMIZER
#include <meshoptimizer.h>

bool simplifier_available() { return true; }

void simplify_triangles(std::span<const uint32_t> indices, std::span<const float> positions, size_t target_triangles,
                        std::vector<uint32_t>& kept) {
  // The simplifier may remove nothing, so its output needs room for every input index; 12 indices
  // cut to 2 triangles give n = 6.
  kept.resize(indices.size());
  // The error is what the fit measures itself, on the silhouettes.
  const size_t n = meshopt_simplify(kept.data(), indices.data(), indices.size(), positions.data(), positions.size() / 3,
                                    3 * sizeof(float), 3 * target_triangles, std::numeric_limits<float>::max(), 0,
                                    nullptr);
  kept.resize(n);
}

#else

bool simplifier_available() { return false; }

// Clearing keeps indices left in `kept` by an earlier call from passing for a result.
void simplify_triangles(std::span<const uint32_t>, std::span<const float>, size_t, std::vector<uint32_t>& kept) {
  kept.clear();
}

#endif
