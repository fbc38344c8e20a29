// Track files and the tile translation "stxlat.cfg": a 30 by 30 square of
// cells whose tile and terrain codes become scenery objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kTileTranslationFile = "stxlat.cfg";
// "stxlat.cfg" is read this far at most, lines included: 256 descriptions
// with their comments fit many times over.
inline constexpr size_t kTileTranslationLimit = size_t{1} << 20;
inline constexpr int kTrackCells = 30;
inline constexpr size_t kTrackFileBytes = 1801;  // tile grid, one unused byte, terrain grid

inline constexpr double kCellSpacing = 2.0;
inline constexpr double kTrackAngle = 3.1415925000000002;
inline constexpr double kQuarterTurn = 1.5707962500000001;
inline constexpr double kRaisedGround = 0.8799999999999999;

// The folder "stxlat.cfg" and the car shape files are read from, as the user
// typed it (backslashes allowed); empty for the current directory. Set by
// whoever starts a race scene, after the reset.
extern std::string data_directory;
// `name` in that folder.
std::string data_file_path(std::string_view name);

// Indexed [column][row], 1 to 30 each; index 0 is unused.
struct TrackGrids {
  uint8_t tile[kTrackCells + 1][kTrackCells + 1];
  uint8_t terrain[kTrackCells + 1][kTrackCells + 1];
};

// Object descriptions by tile code; an empty one makes no objects.
struct TileTable {
  std::string description[256];
};

struct TrackLoad {
  int16_t objects;  // objects appended
  const char* limit;  // nullptr, or the capacity that stopped the load ("1000 objects")
};

// The grids from the bytes of a track file; cells the bytes do not reach
// stay 0.
void read_track_grids(const uint8_t* bytes, size_t size, TrackGrids& grids);

// Fills the table from the text of "stxlat.cfg" (later lines for a code
// replace earlier ones).
void read_tile_translation(std::string_view text, TileTable& table);

// The number that starts a "z" marker's text: an "&H", "&O" or "&B" integer,
// or a decimal number with an optional sign, point and E or D exponent;
// 0 when there is none.
double read_height_number(std::string_view text);

// Appends the terrain objects, then the tile objects, cell by cell.
TrackLoad place_track_objects(const TrackGrids& grids, const TileTable& table);

// Reads the track file and "stxlat.cfg" (from the data directory) and
// appends their objects. A file that does not open contributes nothing.
TrackLoad load_track(const std::string& file_name);
