// The one place meshoptimizer is called, so that a build without it (the
// Windows one) still builds shapetool and only refuses --fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// False in a build without meshoptimizer.
bool simplifier_available();

// The triangles (three indices each into `positions`, three floats per
// vertex) reduced towards `target_triangles` with no limit on the error,
// into `kept`; the simplifier may stop above the target. Empty without the
// library.
void simplify_triangles(std::span<const uint32_t> indices, std::span<const float> positions, size_t target_triangles,
                        std::vector<uint32_t>& kept);
