// Writes the example race scene into examples/race/: two scenery library
// archives, the tile translation "stxlat.cfg", the material table
// "defmat.txt" (the example car's materials followed by the scenery's), the
// car shape files and the race directory race1/ with its track, two players'
// replay and frame files and "players.cfg".
//
//   race_gen [output_dir] [car_materials]
//       (defaults examples/race and examples/defmat.txt)
//
// The track is a square road loop on grass with trees and houses, a raised
// plateau in the middle and a darker field in the south. The two cars drive
// east along the south straight, the blue one overtaking the red one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "base/sincos.h"
#include "tests/support/archive_builder.h"
#include "tests/support/example_car.h"
#include "tests/support/race_builder.h"
#include "track/race.h"

namespace {

// Scenery materials, following the 25 lines of the car's table.
struct SceneryMaterial {
  uint8_t index;
  const char* line;
};
constexpr uint8_t kGrass = 25;
constexpr uint8_t kRoad = 26;
constexpr uint8_t kMarking = 27;
constexpr uint8_t kKerb = 28;
constexpr uint8_t kWall = 29;
constexpr uint8_t kRoofTile = 30;
constexpr uint8_t kLeaves = 31;
constexpr uint8_t kBark = 32;
constexpr uint8_t kEarth = 33;
constexpr uint8_t kField = 34;
constexpr uint8_t kPole = 35;
constexpr uint8_t kFlag = 36;
constexpr uint8_t kFiller = 37;  // the shapes no cell uses
constexpr SceneryMaterial kSceneryMaterials[] = {
    {kGrass, "3C8C32"}, {kRoad, "505055"},  {kMarking, "F0F0F0"}, {kKerb, "C83232"}, {kWall, "D2BE96"},
    {kRoofTile, "8C3228"}, {kLeaves, "1E6428"}, {kBark, "64461E"}, {kEarth, "A08C5A"}, {kField, "6E962D"},
    {kPole, "D0D0D0"}, {kFlag, "FFD200"}, {kFiller, "B400B4"},
};

// Scenery shapes in file units (512 to a scene unit); a cell is 1024 wide,
// centred on its object's position.
constexpr int16_t kHalfCell = 512;
constexpr int8_t kOneSided = 0x00;
constexpr uint8_t kDetail = 0x02;  // drawn over the faces of layer 0

struct V {
  int16_t x, y, z;
};

struct ShapeMaker {
  ArchiveShape shape{1, {}, {}};
  uint8_t point(V p) {
    auto& v = shape.vertices;
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].x == p.x && v[i].y == p.y && v[i].z == p.z) return static_cast<uint8_t>(i);
    v.push_back({p.x, p.y, p.z});
    return static_cast<uint8_t>(v.size() - 1);
  }
  // Corners clockwise as seen from outside.
  void face(uint8_t material, uint8_t flags, std::initializer_list<V> corners) {
    ArchivePrimitive p{static_cast<int8_t>(corners.size()), flags, {material}, {}};
    for (V c : corners) p.indices.push_back(point(c));
    shape.primitives.push_back(p);
  }
  // A flat rectangle at height z, seen from above.
  void flat(uint8_t material, uint8_t flags, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t z) {
    face(material, flags, {{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}});
  }
  // A box standing from z0 to z1: its top and four sides.
  void box(uint8_t sides, uint8_t top, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t z0, int16_t z1) {
    flat(top, kOneSided, x0, y0, x1, y1, z1);
    face(sides, kOneSided, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}});  // east
    face(sides, kOneSided, {{x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {x0, y0, z0}});  // west
    face(sides, kOneSided, {{x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {x0, y1, z0}});  // north
    face(sides, kOneSided, {{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}});  // south
  }
};

ArchiveShape ground(uint8_t material) {
  ShapeMaker m;
  m.flat(material, kOneSided, -kHalfCell, -kHalfCell, kHalfCell, kHalfCell, 0);
  return m.shape;
}

// A straight road along y with a dashed centre line and kerbs.
ArchiveShape road_straight() {
  ShapeMaker m;
  m.flat(kRoad, kOneSided, -kHalfCell, -kHalfCell, kHalfCell, kHalfCell, 0);
  m.flat(kMarking, kDetail, -12, -200, 12, 200, 0);
  m.flat(kKerb, kDetail, -kHalfCell, -kHalfCell, -460, kHalfCell, 0);
  m.flat(kKerb, kDetail, 460, -kHalfCell, kHalfCell, kHalfCell, 0);
  return m.shape;
}

// A corner square: road with a kerb square in its outer corner.
ArchiveShape road_corner() {
  ShapeMaker m;
  m.flat(kRoad, kOneSided, -kHalfCell, -kHalfCell, kHalfCell, kHalfCell, 0);
  m.flat(kKerb, kDetail, -kHalfCell, -kHalfCell, -400, -400, 0);
  return m.shape;
}

ArchiveShape tree() {
  ShapeMaker m;
  m.box(kBark, kBark, -30, -30, 30, 30, 0, 160);
  m.box(kLeaves, kLeaves, -150, -150, 150, 150, 160, 420);
  return m.shape;
}

ArchiveShape house() {
  ShapeMaker m;
  m.box(kWall, kRoofTile, -320, -260, 320, 260, 0, 300);
  return m.shape;
}

// Raised ground: its top at the object's height, its sides down to the
// plain ground 0.88 below.
ArchiveShape plateau() {
  ShapeMaker m;
  m.box(kEarth, kGrass, -kHalfCell, -kHalfCell, kHalfCell, kHalfCell, -451, 0);
  return m.shape;
}

// A start flag: a pole with a yellow banner, seen from both sides.
ArchiveShape flag() {
  ShapeMaker m;
  m.box(kPole, kPole, -10, -10, 10, 10, 0, 500);
  m.face(kFlag, 0x01, {{10, 0, 500}, {200, 0, 440}, {10, 0, 380}});
  return m.shape;
}

ArchiveShape filler() {
  ShapeMaker m;
  m.flat(kFiller, kOneSided, -64, -64, 64, 64, 0);
  return m.shape;
}

// Shape numbers count across the libraries: the first holds 1 to 100, the
// second 101 to 134.
constexpr int kFirstLibraryShapes = 100;
constexpr int kSecondLibraryShapes = 34;

ArchiveShape scenery_shape(int number) {
  switch (number) {
    case 10: return road_straight();
    case 11: return road_corner();
    case 20: return tree();
    case 30: return house();
    case 80: return plateau();
    case 81: return ground(kField);
    case 82: return ground(kGrass);
    case 101: return flag();
    default: return filler();
  }
}

std::vector<uint8_t> library(int first, int count) {
  std::vector<ArchiveEntry> entries;
  for (int n = first; n < first + count; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "s%03d", n);
    entries.push_back({name, shape_record_bytes(scenery_shape(n))});
  }
  return archive_bytes(entries);
}

// Tile codes of the track.
constexpr uint8_t kNorthSouth = 1;
constexpr uint8_t kEastWest = 2;
constexpr uint8_t kCorner = 3;
constexpr uint8_t kTree = 4;
constexpr uint8_t kStartFlag = 5;
constexpr uint8_t kHouse = 6;
constexpr uint8_t kHouseAndTree = 7;

const char* const kTileTranslation =
    "# Tile codes of the example race\n"
    "1 : 10          # road, north to south\n"
    "2 : 10r1        # road, east to west\n"
    "3 : 11          # corner\n"
    "4 : 20          # tree\n"
    "5 : 101w        # start flag on the cell's east edge\n"
    "6 : 30          # house\n"
    "7 : 20wh;30r1   # tree in the south-east corner, house turned a quarter\n";

// The road loop runs round columns and rows 5 to 26.
constexpr int kLoopLow = 5;
constexpr int kLoopHigh = 26;

TrackCells track() {
  TrackCells t{};
  for (int c = 1; c <= 30; ++c) {
    for (int r = 1; r <= 30; ++r) {
      const bool on_column = (c == kLoopLow || c == kLoopHigh) && r >= kLoopLow && r <= kLoopHigh;
      const bool on_row = (r == kLoopLow || r == kLoopHigh) && c >= kLoopLow && c <= kLoopHigh;
      if (on_column && on_row) {
        t.tile[c][r] = kCorner;
      } else if (on_column) {
        t.tile[c][r] = kNorthSouth;
      } else if (on_row) {
        t.tile[c][r] = kEastWest;
      } else {
        t.terrain[c][r] = r >= 28 ? 2 : 1;  // field in the south, grass elsewhere
      }
    }
  }
  // The plateau inside the loop, a house on it.
  for (int c = 12; c <= 18; ++c)
    for (int r = 12; r <= 18; ++r) t.terrain[c][r] = 6;
  t.tile[15][15] = kHouse;
  // Trees along the south straight, both sides, and a row in the north.
  for (int c = 7; c <= 25; c += 3) {
    t.tile[c][kLoopHigh - 1] = kTree;
    t.tile[c][kLoopHigh + 1] = kTree;
  }
  for (int c = 4; c <= 27; c += 2) t.tile[c][2] = kTree;
  // Houses by the west and east straights.
  for (int r = 8; r <= 22; r += 4) {
    t.tile[kLoopLow - 2][r] = kHouse;
    t.tile[kLoopHigh + 2][r] = kHouseAndTree;
  }
  t.tile[9][kLoopHigh + 1] = kStartFlag;
  return t;
}

// The cars: 20 frames a second, both along the south straight (y = 8)
// heading east; red in the north lane, blue starting behind in the south
// lane and pulling out to pass.
constexpr int kFrames = 200;

int32_t file_position(double v) { return static_cast<int32_t>(std::lround((v + 1.0) * kPositionScale)); }
int16_t file_yaw(double yaw) { return static_cast<int16_t>(std::lround((yaw + 6.283) * 512.0 / kFrameAngle)); }

// Heading east is a yaw of minus a quarter turn: the nose points along
// (-sin yaw, cos yaw).
FrameFields car_at(double x, double y, double lateral_speed, double speed) {
  const double yaw = std::atan2(-speed, lateral_speed);
  return {file_position(x), 0, file_position(y), file_yaw(yaw), 0, 0};
}

std::vector<FrameFields> red_frames() {
  std::vector<FrameFields> frames;
  for (int f = 0; f < kFrames; ++f) frames.push_back(car_at(12.0 + 0.08 * f, 8.25, 0.0, 0.08));
  return frames;
}

std::vector<FrameFields> blue_frames() {
  std::vector<FrameFields> frames;
  for (int f = 0; f < kFrames; ++f) {
    // Out from the south lane to the north lane and back, over frames 40 to 160.
    const double t = f < 40 ? 0.0 : f > 160 ? 1.0 : (f - 40) / 120.0;
    const double pi = 3.14159265358979;
    const double lane = 7.75 + 0.25 * (1.0 - cr_cos(2.0 * pi * t));
    const double drift = f < 40 || f > 160 ? 0.0 : 0.25 * 2.0 * pi / 120.0 * cr_sin(2.0 * pi * t);
    frames.push_back(car_at(11.0 + 0.1 * f, lane, drift, 0.1));
  }
  return frames;
}

const char* const kPlayersCfg =
    "ALPHA.RPL:\n"
    "name = Alpha Red\n"
    "BRAVO.RPL:\n"
    "name = Bravo Blue\n";

std::string read_text(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  *ok = static_cast<bool>(in);
  return text.str();
}

std::vector<uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 || (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::printf(
        "Usage: race_gen [output_dir] [car_materials]\n"
        "Writes the example race scene (default examples/race, with the car's\n"
        "materials from examples/defmat.txt).\n");
    return argc > 3 ? 1 : 0;
  }
  const std::string dir = argc >= 2 ? argv[1] : "examples/race";
  const std::string car_materials = argc >= 3 ? argv[2] : "examples/defmat.txt";

  bool ok = true;
  std::string materials = read_text(car_materials, &ok);
  if (!ok) {
    std::fprintf(stderr, "race_gen: cannot read %s\n", car_materials.c_str());
    return 1;
  }
  int lines = 0;
  for (char ch : materials) lines += ch == '\n';
  if (!materials.empty() && materials.back() != '\n') {
    materials += '\n';
    ++lines;
  }
  for (const SceneryMaterial& m : kSceneryMaterials) {
    for (; lines < m.index; ++lines) materials += "000000\n";
    materials += std::string(m.line) + "\n";
    ++lines;
  }

  const std::vector<uint8_t> car = archive_bytes({ArchiveEntry{"car1", shape_record_bytes(example_car_shape())}});
  const std::string race = dir + "/race1/";
  std::error_code ignored;
  struct Output {
    std::string path;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Output> outputs = {
      {dir + "/scenery1.lib", library(1, kFirstLibraryShapes)},
      {dir + "/scenery2.lib", library(kFirstLibraryShapes + 1, kSecondLibraryShapes)},
      {dir + "/stxlat.cfg", as_bytes(kTileTranslation)},
      {dir + "/defmat.txt", as_bytes(materials)},
      {dir + "/STSLNA.3SH", car},
      {dir + "/STSLNB.3SH", car},
      {race + "loop.trk", as_bytes(track_file_bytes(track()))},
      {race + "ALPHA.RPL", as_bytes(replay_file_bytes("SLNA", 0))},  // paint job 1, red
      {race + "BRAVO.RPL", as_bytes(replay_file_bytes("SLNB", 1))},  // paint job 2, blue
      {race + "ALPHA.BIN", as_bytes(frame_file_bytes(red_frames()))},
      {race + "BRAVO.BIN", as_bytes(frame_file_bytes(blue_frames()))},
      {race + "players.cfg", as_bytes(kPlayersCfg)},
  };
  if (!std::filesystem::create_directories(race, ignored) && !std::filesystem::is_directory(race)) {
    std::fprintf(stderr, "race_gen: cannot create %s\n", race.c_str());
    return 1;
  }
  for (const Output& o : outputs) {
    if (!write_bytes_file(o.path, o.bytes)) {
      std::fprintf(stderr, "race_gen: cannot write %s\n", o.path.c_str());
      return 1;
    }
  }
  return 0;
}
