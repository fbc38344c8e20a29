/*
 * Picks a table material for an imported one and words the result. match_material takes an
 * explicit number first, then material 0 for a material without colour, and otherwise searches the
 * loaded table for the nearest colour among materials of the same kind, clear or opaque. The
 * search reads the shared material table, so that must be loaded beforehand.
 */
#include "shapetool/colour_match.h"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "base/text_escape.h"
#include "scene/scene_store.h"

namespace {

std::string hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

bool see_through(uint8_t pattern) {
  return pattern == kPatternGlass || pattern == kPatternInverseGlass || pattern == kPatternTrans;
}

// The N of "mat<N>" (0 to 255) with nothing after it but "_..." or ".<...>",
// as the export names them and tools extend them; -1 for any other name.
int number_in_name(const std::string& name) {
  if (name.size() <= 3 || name.compare(0, 3, "mat") != 0) return -1;
  // At most three digits are read: mat12.001 gives 12 and mat007 gives 7, but mat1234 stops before
  // the 4 and gives -1.
  size_t i = 3;
  int n = 0;
  while (i < name.size() && i < 6 && name[i] >= '0' && name[i] <= '9') n = n * 10 + (name[i++] - '0');
  const bool ended = i == name.size() || name[i] == '_' || name[i] == '.';
  return i > 3 && ended && n <= 255 ? n : -1;
}

double colour_distance(uint32_t table, const ImportMaterial& m) {
  const int r = int((table >> 16) & 0xFF), g = int((table >> 8) & 0xFF), b = int(table & 0xFF);
  // Red's weight rises and blue's falls with the mean red, each between 2 and 3; a green
  // difference of 100 alone gives a distance of 200.
  const double mean = (r + m.red) / 2.0;
  const double dr = r - m.red, dg = g - m.green, db = b - m.blue;
  return std::sqrt((2 + mean / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean) / 256) * db * db);
}

}  // namespace

MaterialMatch match_material(const ImportMaterial& m) {
  const std::string who = "material \"" + cut_quoted_text(m.name) + "\"";
  auto chosen = [](int k) {
    // A number can be as high as 255, so the index is checked first; past the table it stands
    // without a colour.
    return "mat" + std::to_string(k) + " " + (k < kMaterialCount ? hex(material_colour(materials[k], 0)) : "");
  };
  const uint32_t rgb = uint32_t{m.red} << 16 | uint32_t{m.green} << 8 | m.blue;
  const int named = m.number >= 0 && m.number <= 255 ? m.number : number_in_name(m.name);
  if (named >= 0) {
    std::string report = who;
    if (m.has_colour) report.append(" ").append(hex(rgb));
    report.append(": ").append(chosen(named)).append(" by its ").append(m.number >= 0 ? "extras" : "name");
    return {named, report, ""};
  }
  if (!m.has_colour) return {0, who + " has no colour: " + chosen(0), ""};
  const bool clear = m.alpha < 1;
  auto nearest = [&](bool want_clear) {
    int best = -1;
    double best_distance = HUGE_VAL;
    for (int k = 0; k < kLoadedMaterials; ++k) {
      const uint8_t p = materials[k].pattern;
      if (want_clear ? !see_through(p) : p != kPatternSolid) continue;
      const uint32_t c = material_colour(materials[k], 0);
      const double d = colour_distance(c, m);
      // On a tie the lower number stays.
      if (d < best_distance) {
        best_distance = d;
        best = k;
      }
    }
    return std::pair{best, best_distance};
  };
  auto [best, distance] = nearest(clear);
  std::string warning;
  // With no material of the wanted kind the other kind is searched; if that is empty too, 0 is
  // taken and the distance stays infinite, which keeps it out of the report.
  if (best < 0) {
    warning = who + ": the table has no " + (clear ? "glass or trans" : "opaque unpatterned") + " material to match";
    std::tie(best, distance) = nearest(!clear);
    if (best < 0) best = 0;
  }
  char alpha[24] = "";
  if (clear) std::snprintf(alpha, sizeof alpha, " alpha %.2f", m.alpha);
  char away[40];
  std::snprintf(away, sizeof away, " (distance %.0f)", distance);
  MaterialMatch match{best, who + " " + hex(rgb) + alpha + ": " + chosen(best) + (std::isfinite(distance) ? away : ""), warning};
  if (warning.empty() && distance > kPoorMatchDistance) {
    char over[64];
    std::snprintf(over, sizeof over, ", over %.0f", kPoorMatchDistance);
    match.warning = who + " " + hex(rgb) + " is a poor match for " + chosen(best) + away + over;
  }
  return match;
}
