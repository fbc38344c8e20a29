// import --fit: a model too large for one shape record simplified until its
// record fits, then held to the outline it had.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shapetool/mesh.h"

// The least silhouette figure a fit keeps unless --fit-min-silhouette says.
inline constexpr double kDefaultFitFloor = 0.85;

// Said when --fit is asked of a build without the simplifier.
inline constexpr const char* kFitUnavailable =
    "--fit needs meshoptimizer, which this shapetool was built without (Debian package libmeshoptimizer-dev)";

struct FitRequest {
  std::string entry;  // as the report names it
  double floor = kDefaultFitFloor;
};

// The record build_record_with_paint_jobs would make of `object`, `kept` and
// `jobs`, with the object's polygons welded on the record's grid (each
// material apart), cleaned and simplified to the most triangles whose
// record fits; its lines and points and the kept primitives stay as they
// are. `notes` gets the report line and warnings. False with one line when
// nothing fits or the result's silhouettes fall under the floor.
bool fit_record(const ImportObject& object, const std::vector<ImportMaterial>& materials, double metres_per_unit,
                const std::vector<KeptPrimitive>& kept, uint8_t jobs, const FitRequest& request,
                std::vector<uint8_t>& record, std::vector<std::string>& notes, std::string& error);
