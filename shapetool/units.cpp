#include "shapetool/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The default picture (640 pixels across) shows about this many scene units
// across its width: the example car spans 615 of its pixels.
constexpr double kPictureWidthUnits = 0.215 * 640 / 615;
constexpr double kPicturePixels = 640;
// Past this many pictures across, a warning: nothing but a corner shows.
constexpr double kPicturesTooMany = 4;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// A --scale that brings `largest` (scene units at scale 1) inside the
// range, rounded down to two figures so that it does fit.
double fitting_scale(double largest) {
  const double s = kMostSceneUnits * 0.99 / largest;
  const double step = std::pow(10.0, std::floor(std::log10(s)) - 1);
  return std::floor(s / step) * step;
}

}  // namespace

double file_unit(const ReadScene& scene, std::optional<double> asked) {
  if (scene.unit) return *scene.unit;
  // An export's entries carry it too (kUnrecordedExportUnit when they were
  // made before it was recorded).
  for (const ReadObject& o : scene.objects)
    if (o.extras) return o.extras->unit;
  return asked.value_or(kDefaultMetresPerUnit);
}

bool model_size_fits(const std::vector<const ImportObject*>& objects, double metres_per_unit, double scale,
                     std::string& error, std::vector<std::string>& notes) {
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  bool any = false;
  for (const ImportObject* o : objects)
    for (const Point3& p : o->vertices)
      for (size_t k = 0; k < 3; ++k) {
        if (!std::isfinite(p[k])) continue;  // the record builder names it
        low[k] = std::min(low[k], p[k]);
        high[k] = std::max(high[k], p[k]);
        any = true;
      }
  if (!any) return true;
  double reach = 0, largest = 0;  // scene units at the scale asked
  std::string size;
  for (size_t k = 0; k < 3; ++k) {
    reach = std::max({reach, std::fabs(low[k]), std::fabs(high[k])});
    largest = std::max(largest, high[k] - low[k]);
    size += (k == 0 ? "" : " x ") + number(high[k] - low[k]);
  }
  reach /= metres_per_unit;
  largest /= metres_per_unit;
  const std::string told = "the model is " + size + " m (" + number(largest) + " scene units across at --scale " +
                           number(scale) + ")";
  if (reach > kMostSceneUnits) {
    error = told + ", reaching " + number(reach) + " units from the origin, past the " + number(kMostSceneUnits) +
            " a shape holds (try --scale " + number(fitting_scale(reach / scale)) + ")";
    return false;
  }
  const double pixels = largest / kPictureWidthUnits * kPicturePixels;
  if (pixels < 1)
    notes.push_back("warning: " + told + ": less than a pixel in the car picture (a larger --scale helps)");
  else if (pixels > kPicturesTooMany * kPicturePixels)
    notes.push_back("warning: " + told + ": " + number(pixels / kPicturePixels) +
                    " times as wide as the car picture (a smaller --scale helps)");
  return true;
}
