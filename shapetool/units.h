// How big a model is on either side: metres per scene unit (--unit), a
// plain multiplier (--scale), and the checks an import makes on the size
// it comes out at.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shapetool/interchange.h"

// The example car, 0.215 scene units long, comes out about 4.3 m long.
inline constexpr double kDefaultMetresPerUnit = 20;
// A shape record's coordinates are 16-bit file units: ±64 scene units.
inline constexpr double kMostSceneUnits = 64;

// Metres per scene unit of the file's geometry: what the file records (in
// the asset, else in an export's entry extras, 1 in an export made before
// the unit was recorded), else `asked`, else the default.
double file_unit(const ReadScene& scene, std::optional<double> asked);

// Checks the box of the objects that are rebuilt from their geometry,
// `metres_per_unit` being the file's unit over --scale. False, with a line
// giving the size and the --scale that fits, when the model leaves the
// format's range; a model that fits but is smaller than a pixel, or many
// times the car picture, adds a warning to `notes`.
bool model_size_fits(const std::vector<const ImportObject*>& objects, double metres_per_unit, double scale,
                     std::string& error, std::vector<std::string>& notes);
