#include "scene/materials.h"

#include <string>
#include <vector>

#include "scene/byte_reader.h"
#include "scene/scene_store.h"
#include "scene/text_lines.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr size_t kKeywordColumn = 6;  // column 7, counted from 0

struct Keyword {
  std::string_view word;
  uint8_t pattern;
};

constexpr Keyword kKeywords[] = {
    {"grate", kPatternGrate}, {"igrate", kPatternInverseGrate}, {"grill", kPatternGrill}, {"igrill", kPatternInverseGrill},
    {"glass", kPatternGlass}, {"iglass", kPatternInverseGlass}, {"trans", kPatternTrans},
};

}  // namespace

uint32_t material_line_colour(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // Unsigned arithmetic wraps, which keeps exactly the low 32 bits however
  // many digits follow.
  uint32_t value = 0;
  for (; i < line.size() && hex_digit(line[i]) >= 0; ++i) {
    value = value * 16u + static_cast<uint32_t>(hex_digit(line[i]));
  }
  return value | kOpaque;
}

uint8_t material_line_pattern(std::string_view line) {
  if (line.size() <= kKeywordColumn) return kPatternSolid;
  const std::string lower = lower_ascii(trim_spaces(line.substr(kKeywordColumn)));
  for (const Keyword& keyword : kKeywords) {
    if (lower == keyword.word) return keyword.pattern;
  }
  return kPatternSolid;
}

void load_materials_from_text(std::string_view text) {
  size_t at = 0;
  for (int m = 0; m < kLoadedMaterials; ++m) {
    // Past the end of the text every further line is empty.
    std::string_view line;
    if (!next_text_line(text, at, line)) line = {};
    const uint32_t colour = material_line_colour(line);
    for (uint32_t& shade : materials[m].colour) shade = colour;
    materials[m].pattern = material_line_pattern(line);
  }
}

void load_materials() {
  std::vector<uint8_t> bytes;
  read_file_bytes(kMaterialFile, bytes);  // a missing file reads as no lines
  load_materials_from_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
