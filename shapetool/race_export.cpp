/*
 * Turns a loaded race into one glTF scene, built in memory and written in a single step at the
 * end. After the arguments are parsed and the race is started, the scene store's global tables
 * supply the objects, cars and players; SceneWriter turns their shapes into shared meshes and
 * gathers the vertex and key data in one buffer. The replay is then stepped frame by frame through
 * the global frame number, and the places and turns of each car and its camera become animation
 * keys. Turns are worked out as matrices in archive axes, changed to the export's axes, and stored
 * as quaternions. The buffer joins the model only in finish(), so that call must follow the last
 * accessor.
 */
#include "shapetool/race_export.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "base/path_text.h"
#include "base/sincos.h"
#include "base/text_escape.h"
#include "driver/command_top.h"
#include "driver/race_command.h"
#include "driver/render_job.h"
#include "geometry/clip.h"
#include "geometry/transform.h"
#include "platform/files.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "scene/shape_record.h"
#include "shapetool/archive.h"
#include "shapetool/gltf_parts.h"
#include "shapetool/output.h"
#include "shapetool/units.h"
#include "track/race.h"
#include "track/shape_library.h"
#include "view/race_view.h"

namespace {

constexpr const char* kUsage =
    "Usage: shapetool export-race [options] <race_directory> <library_archive>... -o race.glb\n"
    "\n"
    "Writes the whole race as one glTF scene: the track and its scenery (one\n"
    "mesh per shape, shared by its objects), the cars with their paint jobs,\n"
    "and a camera following each player close behind, the cars and cameras\n"
    "animated with one key per replay frame at 20 frames a second.\n"
    "\"stxlat.cfg\", \"defmat.txt\" and the car shapes are read from the current\n"
    "directory, or --data.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE        the .glb or .gltf to write (required)\n"
    "  --frames A:B             the replay frames to animate (default the whole race)\n"
    "  --unit M                 metres per scene unit (default 20, as export)\n"
    "  --data DIR               read stxlat.cfg, defmat.txt and the car shapes from DIR\n"
    "  --materials FILE         the material table (default defmat.txt in the data directory)\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n";

// The option loop in run_export_race takes a name that is neither the output nor the frames as the
// unit, so an option added here needs its own branch there.
constexpr const char* kOwnOptions[] = {"-o", "--output", "--frames", "--unit"};

const RaceCommand kExportRaceCommand{.program = "shapetool",
                                     .usage = kUsage,
                                     .frames = FrameRange::from_zero,
                                     .takes_picture_options = false,
                                     .needs_a_library = true,
                                     .car_shapes_must_load = true,
                                     .own_options = kOwnOptions,
                                     .own_flags = {},
                                     .follows_player_one = false};

// The F1 view: close behind the car.
constexpr int8_t kFollowView = 1;
// The picture whose field of view the cameras take.
constexpr int kFieldWidth = 640;
constexpr int kFieldHeight = 480;

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Matrices act on column vectors, so the right-hand factor is applied first: times(a, b) turns by
// b, then by a.
Matrix3 times(const Matrix3& a, const Matrix3& b) {
  Matrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
  return m;
}

// The engine's turns (geometry/transform.cpp), each about one axis.
Matrix3 turn(int axis, double angle) {
  double s, c;
  cr_sincos(angle, &s, &c);
  // Positive angles turn counter-clockwise seen from the axis's tip: a quarter turn about axis 2
  // takes +x to +y. An axis other than 0 or 1 is treated as z.
  if (axis == 0) return Matrix3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 1) return Matrix3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  return Matrix3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// Archive axes to the export's, as to_interchange turns points.
constexpr Matrix3 kToInterchange{{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};

// The transpose stands in for the inverse, which holds for matrices of orthogonal axes such as
// kToInterchange. That matrix has determinant +1, so in_interchange keeps the sense of a turn: a
// yaw about the archive's +z becomes the same yaw about the export's +Y.
Matrix3 transposed(const Matrix3& m) {
  Matrix3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}

// A turn in archive axes as the same turn in the export's.
Matrix3 in_interchange(const Matrix3& m) { return times(times(kToInterchange, m), transposed(kToInterchange)); }

// Expects a pure rotation, without scale or mirroring. The branches choose a component that is
// well away from zero to divide by: the identity has trace 3, so s is 4 and the result (0, 0, 0,
// 1), while a half turn about z has trace -1, takes the last branch and gives (0, 0, 1, 0).
std::array<double, 4> quaternion(const Matrix3& m) {
  std::array<double, 4> q{};  // x, y, z, w
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    const double s = std::sqrt(trace + 1) * 2;
    q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
  } else {
    const double s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[1][0] - m[0][1]) / s};
  }
  // Rounding in the products can leave the length slightly off 1, and glTF asks for unit
  // quaternions.
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (double& v : q) v /= n;
  return q;
}

// A car's turn as the race draws it: roll, then pitch, then yaw.
Matrix3 car_turn(double yaw, double pitch, double roll) { return times(times(turn(2, yaw), turn(0, pitch)), turn(1, roll)); }

// glTF's camera looks along its -Z with +Y up; the engine's along +y with +z up.
constexpr Matrix3 kCameraAxes{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};

// Read from the right: the glTF camera's axes go to the engine's, then pitch, then yaw, then the
// archive's axes go to the export's. There is no transpose on the right as in in_interchange,
// because the node's own axes are those of a glTF camera and not of a converted shape.
Matrix3 camera_turn(const SceneCamera& c) {
  return times(times(kToInterchange, times(turn(2, c.yaw), turn(0, c.pitch))), kCameraAxes);
}

// A place in scene units, in the export's axes and metres.
std::vector<double> place(double x, double y, double z, double unit) {
  // The factor makes up for the coordinates being in scene units, not in the file units that shape
  // points come in.
  const Point3 p = to_interchange({x, y, z}, unit * kFileUnitsPerUnit);
  return {p[0], p[1], p[2]};
}

// Both ends are included. `given` tells an explicit 0:0 from no option at all, which means the
// whole race.
struct FrameSpan {
  int32_t first = 0;
  int32_t last = 0;
  bool given = false;
};

// "0:199" gives 200 frames and "7:7" one; "7" has no colon and "7:3" runs backwards, so both are
// refused. A refused text may already have changed the ends, but `given` is set only on success.
bool parse_frames(const std::string& text, FrameSpan& span, std::string& error) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    error = "bad frames (want A:B, such as 0:199): " + cut_quoted_text(text);
    return false;
  }
  if (!parse_frame_number(text.substr(0, colon), FrameRange::from_zero, &span.first, &error) ||
      !parse_frame_number(text.substr(colon + 1), FrameRange::from_zero, &span.last, &error))
    return false;
  if (span.last < span.first) {
    error = "bad frames (the last before the first): " + cut_quoted_text(text);
    return false;
  }
  span.given = true;
  return true;
}

// The parse must reach the end of the text, so "20m" is refused, as are "inf", "nan", 0 and
// negative numbers. `unit` is overwritten even then, so a caller must stop on false.
bool parse_unit(const std::string& text, double& unit) {
  char* end = nullptr;
  unit = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(unit) && unit > 0;
}

// A shape's meshes in the model: the lines, points and polygons, and each
// sphere and wheel apart, as the car export makes them.
struct ShapeMeshes {
  // Set on the first attempt even if it yields no mesh, so an unusable record is not tried again
  // for each object. A mesh of -1 is glTF's way of saying that a node has none.
  bool built = false;
  std::string name;
  int mesh = -1;
  std::vector<std::pair<std::string, int>> solids;
};

class SceneWriter {
 public:
  explicit SceneWriter(double unit) : unit_(unit) {
    model.asset.version = "2.0";
    model.asset.generator = "shapetool";
    model.asset.extras = tinygltf::Value(tinygltf::Value::Object{{"unit", tinygltf::Value(unit)}});
  }

  tinygltf::Model model;

  // The shape's name must be set before this call, since the meshes are named from it. An
  // incomplete record leaves the mesh at -1 and no solids; nodes made from it still mark where the
  // object stands.
  void build(ShapeMeshes& shape, const ShapeRecordView& record, uint8_t paint_job) {
    shape.built = true;
    if (!record.complete) return;
    const ExportMesh mesh = build_export_mesh(record, paint_job);
    tinygltf::Mesh parts;
    for (const MeshPart& part : mesh.parts)
      if (!part.positions.empty())
        parts.primitives.push_back(add_primitive(model, buffer_, part.mode, material(mesh, part.material), part.positions, unit_));
    // A glTF mesh needs at least one primitive, so a shape made up of solids alone gets no mesh of
    // its own.
    if (!parts.primitives.empty()) shape.mesh = add_mesh(parts, shape.name);
    int wheels = 0, spheres = 0;
    for (const SolidTriangles& solid : mesh.solids) {
      if (solid.positions.empty()) continue;
      tinygltf::Mesh m = solid_mesh(model, buffer_, solid, unit_);
      // Until here the primitive holds an index into this shape's own materials; it is replaced by
      // the index of the shared one in the model.
      for (tinygltf::Primitive& p : m.primitives) p.material = material(mesh, p.material);
      // Wheels and spheres are counted apart: two wheels and a sphere become "wheel1", "wheel2"
      // and "sphere1".
      const std::string kind = solid.type == kWheel ? "wheel" + std::to_string(++wheels) : "sphere" + std::to_string(++spheres);
      shape.solids.emplace_back(kind, add_mesh(m, shape.name + " " + kind));
    }
  }

  // A node showing the shape, its solids as children; its index.
  int instance(const ShapeMeshes& shape, const std::string& name) {
    tinygltf::Node node;
    node.name = name;
    node.mesh = shape.mesh;
    const int index = add_node(node);
    for (const auto& [kind, mesh] : shape.solids) {
      tinygltf::Node solid;
      solid.name = kind;
      solid.mesh = mesh;
      const int child = add_node(solid);
      // The parent is looked up by index each time, because add_node can grow the vector and move
      // its nodes; a reference held across the call would dangle.
      model.nodes[static_cast<size_t>(index)].children.push_back(child);
    }
    return index;
  }

  int add_node(const tinygltf::Node& node) {
    model.nodes.push_back(node);
    return static_cast<int>(model.nodes.size()) - 1;
  }

  // The floats as one accessor of their own.
  int floats(const std::vector<float>& values, int type, bool bounds) {
    tinygltf::BufferView view;
    // Buffer 0 is the one finish() adds, so the views made here refer to it before it is in the
    // model.
    view.buffer = 0;
    view.byteOffset = buffer_.data.size();
    view.byteLength = values.size() * sizeof(float);
    const size_t at = buffer_.data.size();
    buffer_.data.resize(at + view.byteLength);
    std::memcpy(buffer_.data.data() + at, values.data(), view.byteLength);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size());
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.type = type;
    const size_t width = static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
    accessor.count = values.size() / width;
    // glTF requires the least and greatest value for the times of an animation, so the time
    // accessor asks for them and the key values do not. The infinities give way to the first value
    // of each component.
    if (bounds) {
      accessor.minValues.assign(width, HUGE_VAL);
      accessor.maxValues.assign(width, -HUGE_VAL);
      for (size_t i = 0; i < values.size(); ++i) {
        accessor.minValues[i % width] = std::min<double>(accessor.minValues[i % width], values[i]);
        accessor.maxValues[i % width] = std::max<double>(accessor.maxValues[i % width], values[i]);
      }
    }
    model.bufferViews.push_back(view);
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
  }

  // Copies the buffer into the model, so bytes added afterwards would be missing from the output.
  // An empty buffer is left out because glTF does not allow one of zero length.
  void finish() {
    if (!buffer_.data.empty()) model.buffers.push_back(buffer_);
  }

 private:
  double unit_;
  tinygltf::Buffer buffer_;
  // Shapes share a material that looks the same.
  std::map<std::tuple<std::string, uint32_t, double, bool>, int> materials_;

  int material(const ExportMesh& mesh, int index) {
    MeshMaterial m = mesh.materials[static_cast<size_t>(index)];
    m.paint_jobs.clear();  // a record's own table, which shapes do not share
    // These four values alone decide whether two shapes share a material; another property that
    // changes the look would have to join the key, or the first shape's value would serve for all.
    const auto key = std::make_tuple(m.name, m.colour, m.alpha, m.double_sided);
    const auto found = materials_.find(key);
    if (found != materials_.end()) return found->second;
    model.materials.push_back(export_material(m));
    return materials_[key] = static_cast<int>(model.materials.size()) - 1;
  }

  int add_mesh(tinygltf::Mesh& mesh, const std::string& name) {
    mesh.name = name;
    model.meshes.push_back(mesh);
    return static_cast<int>(model.meshes.size()) - 1;
  }
};

// Each library shape of the scene store, numbered as the load numbered it,
// with its record.
struct LibraryShapes {
  // The record views look into these bytes, so the archives must be kept as long as the records
  // are in use.
  std::vector<std::vector<uint8_t>> archives;
  std::vector<ShapeRecordView> records;  // [shape - 1]
  std::vector<std::string> names;
};

void read_libraries(const std::vector<std::string>& libraries, LibraryShapes& out) {
  out.archives.resize(libraries.size());
  for (size_t l = 0; l < libraries.size(); ++l) {
    std::vector<uint8_t>& bytes = out.archives[l];
    read_file_bytes(libraries[l], bytes, size_t{64} << 20);
    const ArchiveDirectoryView directory = view_archive_directory(bytes);
    // An archive without entries adds nothing, and the numbering runs on into the next one.
    if (!directory.has_count || directory.count <= 0) continue;
    const int loaded = std::min<int>(directory.count, kMaxLibraryEntries);
    for (int i = 1; i <= loaded; ++i) {
      int64_t start = 0;
      ShapeRecordView record;
      if (archive_entry_start(directory, i, start)) record = view_shape_record_at(bytes, start);
      EntryName name{};
      archive_entry_name(directory, i, name);
      // Pushed even when the entry has no start, to keep the numbering whole. With archives of 3
      // and 2 entries, the second one's first entry is shape 4, at index 3.
      out.records.push_back(record);
      out.names.push_back(printable_name(name));
    }
  }
}

}  // namespace

// The product is taken in archive axes and then changed to the export's, so a level car at yaw 0
// gets the identity, (0, 0, 0, 1).
std::array<double, 4> car_rotation(double yaw, double pitch, double roll) {
  return quaternion(in_interchange(car_turn(yaw, pitch, roll)));
}

// A level camera at yaw 0 gets (0, 1, 0, 0), a half turn about Y: the engine's forward, +y, is the
// export's +Z, while a glTF camera looks along -Z.
std::array<double, 4> camera_rotation(double yaw, double pitch) {
  return quaternion(camera_turn(SceneCamera{0, 0, 0, yaw, pitch}));
}

// Returns 0 once the file is written, 1 when loading or writing fails, and the parser's or
// usage_error's status for bad arguments. The output is not touched before the whole scene is
// ready.
int run_export_race(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const RememberedInputs inputs;  // no output may replace one of them
  const RaceCommand& command = kExportRaceCommand;
  RaceOptions options;
  std::string error;
  const ParseOutcome parsed = parse_race_arguments(command, args, &options, &error);
  // A negative status means carry on; others end the command here.
  if (const int status = finish_parse(command, parsed, error, out, err); status >= 0) return status;
  if (options.frame_given) return usage_error(command, "export-race takes --frames A:B, not --frame", err);
  std::string output;
  FrameSpan span;
  double unit = kDefaultMetresPerUnit;
  for (const OwnOption& o : options.own) {
    if (o.name == "-o" || o.name == "--output") {
      if (o.value.empty()) return usage_error(command, "empty output name", err);
      output = o.value;
    } else if (o.name == "--frames") {
      if (!parse_frames(o.value, span, error)) return usage_error(command, error, err);
    } else if (!parse_unit(o.value, unit)) {
      return usage_error(command, "bad unit (want metres per scene unit, above 0): " + cut_quoted_text(o.value), err);
    }
  }
  if (output.empty()) return usage_error(command, "no output given (-o race.glb)", err);
  const bool binary = has_extension(output, ".glb");
  if (!binary && !has_extension(output, ".gltf"))
    return usage_error(command, cut_quoted_text(output) + ": the output must end in .glb or .gltf", err);

  std::vector<std::string> warnings;
  if (!start_race_command(command, options, inputs, err, &warnings)) return 1;
  // The race's length is known only once it is loaded. A last frame of 199 gives 0:199, and a
  // negative one gives 0:0, a single frame. Checking the last frame below is enough, as the first
  // is not beyond it.
  if (!span.given) span.last = std::max<int32_t>(replay_last_frame, 0);
  if (const std::string past = frame_past_end_problem(span.last); !past.empty()) {
    std::fprintf(err, "shapetool: %s\n", past.c_str());
    return 1;
  }

  SceneWriter writer(unit);
  LibraryShapes library;
  read_libraries(options.libraries, library);
  std::vector<ShapeMeshes> shapes(library.records.size());
  tinygltf::Scene scene;
  for (int i = 1; i <= object_count && i <= kMaxObjects; ++i) {
    const SceneObject& o = objects[i];
    const size_t s = static_cast<size_t>(o.shape - 1);
    // An object whose shape number is outside the library still gets a node, without a mesh and
    // named "object", so its place and numbers reach the file.
    ShapeMeshes none;
    ShapeMeshes* shape = &none;
    if (o.shape >= 1 && s < shapes.size()) {
      shape = &shapes[s];
      // Built at its first use, so library shapes that no object shows add nothing to the file and
      // later objects share the mesh.
      if (!shape->built) {
        shape->name = library.names[s];
        writer.build(*shape, library.records[s], static_cast<uint8_t>(kDefaultPaintJob));
      }
    }
    const int node = writer.instance(*shape, shape->name.empty() ? "object" : shape->name);
    // Valid only until the next node is added, so it must not be kept beyond this pass.
    tinygltf::Node& n = writer.model.nodes[static_cast<size_t>(node)];
    n.translation = place(o.x, o.y, o.z, unit);
    // Without a rotation a glTF node has the identity, so an unturned object needs none.
    if (o.yaw != 0) {
      const std::array<double, 4> q = quaternion(in_interchange(turn(2, o.yaw)));
      n.rotation.assign(q.begin(), q.end());
    }
    n.extras = tinygltf::Value(tinygltf::Value::Object{{"object", tinygltf::Value(i)}, {"shape", tinygltf::Value(int{o.shape})}});
    // The solids are not listed in the scene, since they are reached as children of this node.
    scene.nodes.push_back(node);
  }

  // The cars' shapes, one mesh for each car file and paint job.
  std::map<std::pair<std::string, int>, ShapeMeshes> car_shapes;
  // Keeps the bytes that the car records look into. Growing the outer vector moves the inner ones
  // but not their contents, so earlier views stay good.
  std::vector<std::vector<uint8_t>> car_archives;
  // The key lists grow together, one entry a frame. Both `last` values start at the identity, so
  // the first key is stored with w not below zero.
  struct Moving {
    int node;
    int camera_node;
    int player;
    std::vector<float> translations, rotations, camera_translations, camera_rotations;
    std::array<double, 4> last{0, 0, 0, 1}, camera_last{0, 0, 0, 1};
  };
  std::vector<Moving> moving;
  const int16_t cars_held = std::min<int16_t>(car_count, kMaxCars);
  for (int c = 1; c <= cars_held; ++c) {
    // Ids that do not map to a player of this race are skipped; such cars get neither node nor
    // camera.
    const int player = cars[c].car_id - kCarIdBase;
    if (player < 1 || player > player_count) continue;
    const PlayerRecord& p = players[player];
    const std::string path = car_shape_path(p.car_code);
    // The paint job is part of the key because its materials are built into the mesh: two players
    // with the same car and paint share one, while different paints need two. References into a
    // map survive later insertions.
    ShapeMeshes& shape = car_shapes[{path, p.paint_job}];
    if (!shape.built) {
      car_archives.emplace_back();
      std::vector<uint8_t>& bytes = car_archives.back();
      read_file_bytes(path, bytes, size_t{64} << 20);
      const ArchiveDirectoryView directory = view_archive_directory(bytes);
      ShapeRecordView record;
      for (int i = 1; directory.has_count && i <= directory.count; ++i) {
        EntryName name{};
        int64_t start = 0;
        // The first entry of this name ends the search, whether or not its start can be found.
        if (archive_entry_name(directory, i, name) && std::memcmp(name.data(), kCarEntryName, name.size()) == 0) {
          if (archive_entry_start(directory, i, start)) record = view_shape_record_at(bytes, start);
          break;
        }
      }
      shape.name = base_of(car_shape_file(p.car_code));
      writer.build(shape, record, p.paint_job);
    }
    Moving m{};
    m.player = player;
    m.node = writer.instance(shape, escaped_message_text(p.name));
    writer.model.nodes[static_cast<size_t>(m.node)].extras = tinygltf::Value(tinygltf::Value::Object{
        {"player", tinygltf::Value(player)}, {"paint_job", tinygltf::Value(int{p.paint_job})},
        {"car", tinygltf::Value(escaped_text(p.car_code))}});
    tinygltf::Node camera;
    camera.name = "camera " + escaped_message_text(p.name);
    // The index the lens will have, so it must be read before the lens is pushed below.
    camera.camera = static_cast<int>(writer.model.cameras.size());
    camera.extras = tinygltf::Value(tinygltf::Value::Object{
        {"follows", tinygltf::Value(player)}, {"view", tinygltf::Value(int{kFollowView})},
        {"field_of_view_at", tinygltf::Value(std::to_string(kFieldWidth) + "x" + std::to_string(kFieldHeight))}});
    m.camera_node = writer.add_node(camera);
    tinygltf::Camera lens;
    lens.type = "perspective";
    lens.name = camera.name;
    // The picture's half height over the engine's focal length in pixels.
    lens.perspective.yfov = 2 * std::atan(kFieldHeight / 2.0 / (kScreenScale * kProjectionFactor));
    lens.perspective.aspectRatio = static_cast<double>(kFieldWidth) / kFieldHeight;
    lens.perspective.znear = kNearPlane * unit;
    // Objects beyond the draw distance are not drawn.
    lens.perspective.zfar = kDefaultDrawDistance * unit;
    writer.model.cameras.push_back(lens);
    scene.nodes.push_back(m.node);
    // The camera stands beside the car, not under it, because its keys are places in the scene; as
    // a child it would be moved by the car a second time.
    scene.nodes.push_back(m.camera_node);
    moving.push_back(std::move(m));
  }

  // One key per frame; a quaternion keeps the side of the last, so that
  // a tool blending between keys turns the short way.
  const auto key = [](std::vector<float>& into, std::array<double, 4> q, std::array<double, 4>& last) {
    // q and -q are the same turn, but blending between keys of opposite sign goes the long way
    // round. After (0, 0, 0, 1), a key of (0, 0, 0.1, -0.99) has a product of -0.99 and is stored
    // as (0, 0, -0.1, 0.99).
    if (q[0] * last[0] + q[1] * last[1] + q[2] * last[2] + q[3] * last[3] < 0)
      for (double& v : q) v = -v;
    // Keeps the key with its sign already settled, so the next one is compared with what was
    // stored.
    last = q;
    for (double v : q) into.push_back(static_cast<float>(v));
  };
  std::vector<float> times;
  keep_frame_records(span.first, span.last);
  for (int32_t f = span.first; f <= span.last; ++f) {
    // place_cars_at_frame takes no argument: the frame reaches it through this global, which must
    // be set first.
    replay_frame = f;
    place_cars_at_frame();
    // Counted from the first frame asked for, so an export of 100:199 still starts at 0 seconds
    // and frame 110 falls at 0.5. Dividing the frame number each time avoids the drift of adding
    // up steps.
    times.push_back(static_cast<float>(static_cast<double>(f - span.first) / kReplayFramesPerSecond));
    for (Moving& m : moving) {
      // A car missing from a frame gets no key there, which leaves its lists short; the size check
      // below then drops its animation.
      const CarObject* car = car_of_player(m.player);
      if (car == nullptr) continue;
      for (double v : place(car->x, car->y, car->z, unit)) m.translations.push_back(static_cast<float>(v));
      key(m.rotations, car_rotation(car->yaw, car->pitch, car->roll), m.last);
      // The car's pitch and roll are not passed on, so the camera follows its place and yaw.
      const SceneCamera c = follow_camera(car->x, car->y, car->z, car->yaw, kFollowView);
      for (double v : place(c.x, c.y, c.z, unit)) m.camera_translations.push_back(static_cast<float>(v));
      key(m.camera_rotations, camera_rotation(c.yaw, c.pitch), m.camera_last);
    }
  }

  tinygltf::Animation animation;
  animation.name = "replay";
  // One time accessor serves all the channels, since their keys fall on the same frames.
  const int input = moving.empty() ? -1 : writer.floats(times, TINYGLTF_TYPE_SCALAR, true);
  const auto channel = [&](int node, const char* path, const std::vector<float>& values, int type) {
    tinygltf::AnimationSampler sampler;
    sampler.input = input;
    sampler.output = writer.floats(values, type, false);
    // For rotations glTF defines this as blending along the arc, which is why the key signs are
    // matched above.
    sampler.interpolation = "LINEAR";
    tinygltf::AnimationChannel ch;
    ch.sampler = static_cast<int>(animation.samplers.size());
    ch.target_node = node;
    ch.target_path = path;
    animation.samplers.push_back(sampler);
    animation.channels.push_back(ch);
  };
  for (const Moving& m : moving) {
    // Values and times are paired by position, so a gap would shift the later keys: 200 frames
    // need 600 floats. The other three lists are filled in the same step, so this one speaks for
    // them.
    if (m.translations.size() != times.size() * 3) continue;
    // Where frame A stands, for a tool that shows no animation.
    tinygltf::Node& car = writer.model.nodes[static_cast<size_t>(m.node)];
    car.translation.assign(m.translations.begin(), m.translations.begin() + 3);
    car.rotation.assign(m.rotations.begin(), m.rotations.begin() + 4);
    tinygltf::Node& camera = writer.model.nodes[static_cast<size_t>(m.camera_node)];
    camera.translation.assign(m.camera_translations.begin(), m.camera_translations.begin() + 3);
    camera.rotation.assign(m.camera_rotations.begin(), m.camera_rotations.begin() + 4);
    channel(m.node, "translation", m.translations, TINYGLTF_TYPE_VEC3);
    channel(m.node, "rotation", m.rotations, TINYGLTF_TYPE_VEC4);
    channel(m.camera_node, "translation", m.camera_translations, TINYGLTF_TYPE_VEC3);
    channel(m.camera_node, "rotation", m.camera_rotations, TINYGLTF_TYPE_VEC4);
  }
  // glTF does not allow an animation without channels.
  if (!animation.channels.empty()) writer.model.animations.push_back(animation);
  writer.finish();
  writer.model.scenes.push_back(scene);
  writer.model.defaultScene = 0;

  tinygltf::TinyGLTF gltf;
  std::ostringstream stream;
  // A .glb takes the buffer as its binary chunk; a .gltf is indented text with the buffer
  // embedded, so either way there is one file to write.
  if (!gltf.WriteGltfSceneToStream(&writer.model, stream, !binary, binary)) {
    std::fprintf(err, "shapetool: the glTF library could not write the race\n");
    return 1;
  }
  if (!write_output_files({{output, stream.str()}}, error)) {
    std::fprintf(err, "shapetool: %s\n", error.c_str());
    return 1;
  }
  print_warnings(command, warnings, err);
  return 0;
}
