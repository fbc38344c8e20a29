/*
 * Turns a track file and the tile translation text into placed scene objects. load_track reads
 * both files, read_track_grids splits the track bytes into tile and terrain codes per cell, and
 * read_tile_translation maps tile codes to descriptions. place_track_objects then walks the grid
 * twice: first for the ground pieces of the terrain codes, then for the objects that the tiles'
 * descriptions list, adjusted to the terrain below them. Grid columns and rows count from 1.
 * Objects are appended to the shared store, and placing stops when it is full.
 */
#include "track/track.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/input_file.h"
#include "base/capacity_text.h"
#include "scene/scene_store.h"
#include "base/text_lines.h"
#include "base/text_number.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One object of a description, with the markers its remaining text holds.
struct TilePart {
  int16_t shape;
  bool shift_x;
  bool shift_y;
  double z;
  double yaw;
};

// Markers are searched from the current part to the end, so each search
// only moves forward and one pass over the text serves every part.
struct MarkerSearch {
  char letter;
  size_t found = 0;
  bool searched = false;

  // Position of the first marker at or after `from`, or npos.
  size_t at(std::string_view text, size_t from) {
    // `from` must not go down between calls, since an earlier marker is not looked for again. npos
    // is final: nothing was found from an earlier place, so nothing follows.
    if (!searched || (found != std::string_view::npos && found < from)) {
      found = text.find(letter, from);
      searched = true;
    }
    return found;
  }
};

// No description can place more objects than the table holds.
std::vector<TilePart> parts_of(std::string_view description) {
  // Parts are split at ";", and a marker counts for its own part and those before it: in "12;34w"
  // both parts are shifted in x, in "12w;34" only the first.
  std::vector<TilePart> parts;
  MarkerSearch w{'w'};
  MarkerSearch h{'h'};
  MarkerSearch z{'z'};
  MarkerSearch r{'r'};
  size_t z_read = std::string_view::npos;
  size_t r_read = std::string_view::npos;
  double height = 0.0;
  double yaw = 0.0;
  size_t start = 0;
  // The list may pass kMaxObjects by one, so that place_track_objects runs into the full table and
  // reports the limit.
  while (parts.size() <= static_cast<size_t>(kMaxObjects)) {
    const std::string_view current = description.substr(start);
    TilePart part{};
    // Numbers wrap to 16 bits: 65537 gives shape 1.
    part.shape = static_cast<int16_t>(static_cast<uint16_t>(read_integer_text(current)));
    part.shift_x = w.at(description, start) != std::string_view::npos;
    part.shift_y = h.at(description, start) != std::string_view::npos;
    const size_t z_at = z.at(description, start);
    if (z_at != std::string_view::npos) {
      // Parts that share a marker reuse its number, so it is not parsed again for each of them.
      if (z_at != z_read) {
        height = read_height_number(description.substr(z_at + 1));
        z_read = z_at;
      }
      part.z = height;
    }
    const size_t r_at = r.at(description, start);
    if (r_at != std::string_view::npos) {
      if (r_at != r_read) {
        const int64_t n = read_integer_text(description.substr(r_at + 1));
        // "r3" gives 1.5 times kTrackAngle.
        yaw = (static_cast<double>(n) * kTrackAngle) / 2;
        r_read = r_at;
      }
      part.yaw = yaw;
    }
    parts.push_back(part);
    const size_t semicolon = description.find(';', start);
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  return parts;
}

struct TerrainOverride {
  uint8_t terrain;
  uint8_t tile;
  int16_t shape;
  // False keeps the yaw that the description gave.
  bool sets_yaw;
  double yaw;
};

constexpr TerrainOverride kOverrides[] = {
    {7, 4, 89, true, 0.0},           {7, 14, 133, true, 0.0},           {7, 24, 134, true, 0.0},
    {7, 59, 118, false, 0.0},        {7, 39, 119, false, 0.0},          {7, 98, 120, false, 0.0},
    {8, 5, 89, true, kQuarterTurn},  {8, 15, 133, true, kQuarterTurn},  {8, 25, 134, true, kQuarterTurn},
    {8, 56, 118, false, 0.0},        {8, 36, 119, false, 0.0},          {8, 95, 120, false, 0.0},
    {9, 4, 89, true, kTrackAngle},   {9, 14, 133, true, kTrackAngle},   {9, 24, 134, true, kTrackAngle},
    {9, 58, 118, false, 0.0},        {9, 38, 119, false, 0.0},          {9, 97, 120, false, 0.0},
    {10, 5, 89, true, -kQuarterTurn}, {10, 15, 133, true, -kQuarterTurn}, {10, 25, 134, true, -kQuarterTurn},
    {10, 57, 118, false, 0.0},       {10, 37, 119, false, 0.0},         {10, 96, 120, false, 0.0},
};

void apply_terrain_override(SceneObject& object, uint8_t terrain, uint8_t tile) {
  if (terrain == 6) {
    // Replaces the height from a z marker; shape and yaw stay.
    object.z = kRaisedGround;
    return;
  }
  for (const TerrainOverride& o : kOverrides) {
    // Matched by tile code, not by part, so each object of the description takes the same new
    // shape. Its position and height stay.
    if (o.terrain == terrain && o.tile == tile) {
      object.shape = o.shape;
      if (o.sets_yaw) object.yaw = o.yaw;
      return;
    }
  }
}

// Shape, yaw and height of a terrain code's ground piece; false for codes
// that name none (0, and 19 and above, which have no shape to draw).
bool terrain_piece(int code, int16_t& shape, double& yaw, double& z) {
  const double p = kTrackAngle;
  yaw = 0.0;
  z = 0.0;
  if (code == 1) {
    shape = 82;
  } else if (code >= 2 && code <= 5) {
    shape = 81;
    // Codes 2 to 5 give 0, 2.5, 1 and 3.5 times p; the result is not brought back into one turn.
    yaw = code % 2 == 1 ? (code * p) / 2 + p : ((code - 2) * p) / 2;
  } else if (code == 6) {
    shape = 80;
    z = kRaisedGround;
  } else if (code >= 7 && code <= 18) {
    shape = code <= 10 ? 76 : code <= 14 ? 75 : 74;
    // Codes 7 to 10 give 4, 4.5, 5 and 5.5 times p, so each code turns the piece half a p further.
    yaw = code % 2 == 1 ? ((code + 1) * p) / 2 : ((code - 1) * p) / 2 + p;
  } else {
    return false;
  }
  return true;
}

double cell_x(int c) { return kCellSpacing * (c - 1); }
// Row 1 gets the largest y and row kTrackCells gets 0.
double cell_y(int r) { return kCellSpacing * (kTrackCells - r); }

}  // namespace

void read_track_grids(const uint8_t* bytes, size_t size, TrackGrids& grids) {
  // Cells that a short file does not reach stay 0.
  std::memset(&grids, 0, sizeof grids);
  const size_t grid = kTrackCells * kTrackCells;
  for (size_t k = 0; k < grid && k < size; ++k) {
    grids.tile[k % kTrackCells + 1][kTrackCells - k / kTrackCells] = bytes[k];
  }
  // The one byte between the two grids is skipped. Terrain rows keep the file's order while tile
  // rows are flipped: the first terrain byte goes to [1][1], the first tile byte to
  // [1][kTrackCells].
  for (size_t k = 0; k < grid && grid + 1 + k < size; ++k) {
    grids.terrain[k % kTrackCells + 1][k / kTrackCells + 1] = bytes[grid + 1 + k];
  }
}

void read_tile_translation(std::string_view text, TileTable& table) {
  size_t position = 0;
  std::string_view line;
  while (next_text_line(text, position, line)) {
    // "4: 12w;34 # x" gives code 4 the description "12w;34". A later line for the same code
    // replaces the earlier one.
    line = trim_spaces(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const int64_t code = read_integer_text(line);
    if (code < 0 || code > 255) continue;
    const size_t colon = line.find(':');
    const std::string_view description =
        colon == std::string_view::npos ? line : trim_spaces(line.substr(colon + 1));
    table.description[code] = std::string(description);
  }
}

double read_height_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '&') return static_cast<double>(read_integer_text(text.substr(i)));
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) {
    number += text[i++];
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    // strtod expects the decimal point of the current locale, so the "." of the text is swapped
    // for it.
    number += std::localeconv()->decimal_point;
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      number += text[i++];
      ++digits;
    }
  }
  if (digits == 0) return 0.0;
  // "1.5D2" becomes "1.5e2", which is 150. An exponent letter without digits is dropped, so "2e"
  // gives 2.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const size_t exponent_digits = j;
    while (j < text.size() && is_digit(text[j])) exponent += text[j++];
    if (j > exponent_digits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

TrackLoad place_track_objects(const TrackGrids& grids, const TileTable& table) {
  TrackLoad load{0, nullptr};
  for (int r = 1; r <= kTrackCells; ++r) {
    for (int c = 1; c <= kTrackCells; ++c) {
      int16_t shape = 0;
      double yaw = 0.0;
      double z = 0.0;
      if (!terrain_piece(grids.terrain[c][r], shape, yaw, z)) continue;
      SceneObject* object = append_object();
      if (object == nullptr) {
        load.limit = capacity_text<kMaxObjects, "objects">();
        return load;
      }
      *object = SceneObject{cell_x(c), cell_y(r), z, 0.0, yaw, shape};
      ++load.objects;
    }
  }
  // A tile code is parsed once, at the first cell that uses it, and its parts serve the later
  // cells.
  std::vector<TilePart> parts[256];
  bool parsed[256] = {};
  for (int r = 1; r <= kTrackCells; ++r) {
    for (int c = 1; c <= kTrackCells; ++c) {
      const uint8_t tile = grids.tile[c][r];
      if (table.description[tile].empty()) continue;
      if (!parsed[tile]) {
        parts[tile] = parts_of(table.description[tile]);
        parsed[tile] = true;
      }
      for (const TilePart& part : parts[tile]) {
        SceneObject* object = append_object();
        if (object == nullptr) {
          load.limit = capacity_text<kMaxObjects, "objects">();
          return load;
        }
        SceneObject placed{cell_x(c), cell_y(r), 0.0, 0.0, 0.0, part.shape};
        if (part.shift_x) placed.x = placed.x + 1.0;
        if (part.shift_y) placed.y = placed.y + -1.0;
        placed.z = part.z;
        placed.yaw = part.yaw;
        // Comes last, because it replaces the shape, yaw or height set above.
        apply_terrain_override(placed, grids.terrain[c][r], tile);
        *object = placed;
        ++load.objects;
      }
    }
  }
  return load;
}

std::string data_directory;

std::string data_file_path(std::string_view name) {
  // Without a data directory the name is used as given, relative to the working directory.
  if (data_directory.empty()) return std::string(name);
  return native_path(data_directory) + "/" + std::string(name);
}

TrackLoad load_track(const std::string& file_name) {
  TrackGrids grids;
  std::vector<uint8_t> bytes;
  read_file_bytes(file_name, bytes, kTrackFileBytes);
  // The grids must be filled before the second read, which reuses `bytes`.
  read_track_grids(bytes.data(), bytes.size(), grids);
  TileTable table;
  read_file_bytes(find_named_file(data_file_path(kTileTranslationFile), LinkRule::followed), bytes,
                  kTileTranslationLimit);
  read_tile_translation(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), table);
  return place_track_objects(grids, table);
}
