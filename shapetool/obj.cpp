// Wavefront OBJ and MTL, written and read here. Debian's tinyobjloader
// reads lines and points too, but it parses a whole file with no caps on
// what the file makes it hold, passes over the comment lines where
// shapetool's extras live, and has its own float reading, where this one
// reads numbers as from_chars does, correctly rounded.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "scene/scene_store.h"
#include "shapetool/interchange.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "base/text_lines.h"

namespace {

// What an OBJ's material files may hold in all, and how many it may name;
// each is read once, however many lines name it.
constexpr size_t kMaxMaterialFileBytes = size_t{16} << 20;
constexpr size_t kMaxMaterialFiles = 16;
constexpr const char* kExtrasTag = "#shapetool-extras";

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Byte by byte: a search for either of two bytes runs a search per byte,
// and words here are a few bytes long.
std::string_view next_word(std::string_view& line) {
  size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !is_blank(line[end])) ++end;
  const std::string_view word = line.substr(start, end - start);
  line.remove_prefix(end);
  return word;
}

std::string_view rest_of(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = line.find_last_not_of(" \t");
  return line.substr(start, end - start + 1);
}

bool parse_double(std::string_view word, double& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Each line with its number from 1, until `f` returns false.
template <typename F>
void for_each_line(std::string_view text, F f) {
  size_t position = 0, line_number = 0;
  std::string_view line;
  while (next_text_line(text, position, line))
    if (!f(line, ++line_number)) return;
}

void read_mtl(std::string_view text, std::map<std::string, ImportMaterial>& library) {
  ImportMaterial* current = nullptr;
  for_each_line(text, [&](std::string_view line, size_t) {
    const std::string_view word = next_word(line);
    if (word == "newmtl") {
      const std::string name(rest_of(line));
      current = &library[name];
      current->name = name;
    } else if (word == "Kd" && current != nullptr) {
      double c[3];
      for (double& v : c)
        if (!parse_double(next_word(line), v)) return true;
      current->has_colour = true;
      auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      current->red = byte(c[0]);
      current->green = byte(c[1]);
      current->blue = byte(c[2]);
    } else if ((word == "d" || word == "Tr") && current != nullptr) {
      double v;
      if (parse_double(next_word(line), v)) current->alpha = std::clamp(word == "d" ? v : 1 - v, 0.0, 1.0);
    }
    return true;
  });
}

// The part's vertices and elements; returns the next vertex number.
size_t write_obj_part(const ExportMesh& mesh, const MeshPart& part, double scale, size_t next_vertex,
                      std::string& body) {
  // Each coordinate as the nearest float, which its nine digits give back
  // exactly: an edited file's solids are found again by their corners.
  for (const Point3& p : part.positions) {
    const Point3 q = to_interchange(p, scale);
    auto text = [&](size_t k) { return number(static_cast<float>(q[k])); };
    body += "v " + text(0) + " " + text(1) + " " + text(2) + "\n";
  }
  const MeshMaterial& m = mesh.materials[static_cast<size_t>(part.material)];
  body += "usemtl " + m.name + "\n";
  const size_t per = part.mode == PartMode::points ? 1 : part.mode == PartMode::lines ? 2 : 3;
  const char* tag = part.mode == PartMode::points ? "p" : part.mode == PartMode::lines ? "l" : "f";
  for (size_t i = 0; i + per <= part.positions.size(); i += per) {
    auto index = [&](size_t k) { return std::to_string(next_vertex + i + k); };
    if (per == 1) body += std::string(tag) + " " + index(0) + "\n";
    if (per == 2) body += std::string(tag) + " " + index(0) + " " + index(1) + "\n";
    if (per == 3) {
      body += "f " + index(0) + " " + index(1) + " " + index(2) + "\n";
      // OBJ has no two-sided faces: the back is a second face.
      if (m.double_sided) body += "f " + index(0) + " " + index(2) + " " + index(1) + "\n";
    }
  }
  return next_vertex + part.positions.size();
}

}  // namespace

bool fits_obj_line(std::string_view name) {
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

void write_obj(const ExportMesh& mesh, const EntryExtras& extras, double scale, const std::string& mtl_name,
               std::string& obj, std::string& mtl) {
  mtl = "# materials of shape " + printable_name(extras.name) + "\n";
  for (const MeshMaterial& m : mesh.materials) {
    auto channel = [&](int shift) { return number(((m.colour >> shift) & 0xFF) / 255.0); };
    mtl += "\nnewmtl " + m.name + "\nKd " + channel(16) + " " + channel(8) + " " + channel(0) +
           "\nKa 0 0 0\nKs 0 0 0\nd " + number(m.alpha) + "\nillum 1\n";
  }
  std::string body = "mtllib " + mtl_name + "\n";
  size_t next_vertex = 1;
  // Faces, then lines, then points, each kind an object of its own: a
  // viewer that meets lines or points in an object shows it as those.
  constexpr PartMode kObjectOrder[] = {PartMode::triangles, PartMode::lines, PartMode::points};
  for (const PartMode mode : kObjectOrder) {
    bool named = false;
    for (const MeshPart& part : mesh.parts) {
      if (part.mode != mode) continue;
      if (!named) {
        const std::string_view suffix = mode == PartMode::lines    ? kLinesObjectSuffix
                                        : mode == PartMode::points ? kPointsObjectSuffix
                                                                   : std::string_view();
        body += "o " + printable_name(extras.name) + std::string(suffix) + "\n";
        named = true;
      }
      next_vertex = write_obj_part(mesh, part, scale, next_vertex, body);
    }
  }
  // Each sphere and wheel an object named for its kind, as in the glTF.
  int wheels = 0, spheres = 0;
  for (const SolidTriangles& solid : mesh.solids) {
    if (solid.positions.empty()) continue;
    body += "o " + (solid.type == kWheel ? "wheel" + std::to_string(++wheels) : "sphere" + std::to_string(++spheres)) + "\n";
    for (size_t t = 0, end; t < solid.materials.size(); t = end) {
      for (end = t + 1; end < solid.materials.size() && solid.materials[end] == solid.materials[t];) ++end;
      const MeshPart run{PartMode::triangles, solid.materials[t],
                         {solid.positions.begin() + 3 * t, solid.positions.begin() + 3 * end}};
      next_vertex = write_obj_part(mesh, run, scale, next_vertex, body);
    }
  }
  // The digest is of what a reader makes of the body, so it is taken from
  // reading it back.
  ReadScene written;
  std::string ignored;
  read_obj(body, "", written, ignored, &mtl);
  for (size_t i = 1; i < written.objects.size(); ++i) written.objects[i].owner = 0;
  const ImportObject geometry = written.objects.empty() ? ImportObject{} : joined_object(written, 0);
  obj = "# shape " + printable_name(extras.name) + " exported by shapetool\n" + body;
  const ExtrasTexts texts = extras_texts(extras, digest_text(geometry_digest({geometry}, written.materials)));
  for (size_t k = 0; k < kExtrasTextKeys.size(); ++k)
    obj += std::string(kExtrasTag) + " " + kExtrasTextKeys[k] + " " + texts[k] + "\n";
  obj += std::string(kExtrasTag) + " paint_job " + std::to_string(extras.paint_job) + "\n";
  char scale_text[32];
  std::snprintf(scale_text, sizeof scale_text, "%.17g", extras.scale);
  obj += std::string(kExtrasTag) + " scale " + scale_text + "\n";
  std::snprintf(scale_text, sizeof scale_text, "%.17g", extras.unit);
  obj += std::string(kExtrasTag) + " unit " + scale_text + "\n";
}

namespace {

// What reading an OBJ file holds between its lines.
struct ObjReading {
  ReadScene& scene;
  const std::string& directory;
  const std::string* mtl_text;
  // Objects are the "o" lines; a file without any has its "g" groups as
  // objects instead.
  bool has_objects = false;
  std::vector<Point3> positions{};
  // How many faces each object will get, from a first pass, to reserve for.
  std::vector<size_t> face_counts{};
  std::map<std::string, ImportMaterial> library{};
  std::map<std::string, int> material_ids{};
  std::map<std::string, std::string> extras{};
  std::set<std::string> material_files{};  // as named, each read once
  size_t material_bytes = 0;
  int material = -1;
  // Vertices are global in OBJ; each object keeps its own copy of those it
  // uses. By global index: the object (counted from 1) that last took the
  // vertex, and its index there.
  struct LocalVertex {
    uint32_t object;
    uint32_t index;
  };
  std::vector<LocalVertex> local{};
  size_t corners_taken = 0;
};

// Reserved per face line before its corners are counted; a polygon of more
// grows its object's array.
constexpr size_t kCornersGuessed = 3;

// The first pass: the vertex lines, and the face lines of each object as
// start_object and current_object will make them.
void count_lines(ObjReading& r, std::string_view text, size_t& vertex_lines) {
  vertex_lines = 0;
  size_t position = 0;
  std::string_view line;
  while (next_text_line(text, position, line)) {
    std::string_view rest = line;
    const std::string_view word = next_word(rest);
    if (word.size() != 1) continue;
    const char c = word[0];
    if (c == 'v') {
      ++vertex_lines;
    } else if (c == 'f' || c == 'l' || c == 'p') {
      if (r.face_counts.empty()) r.face_counts.push_back(0);
      ++r.face_counts.back();
    } else if ((c == 'o' || (c == 'g' && !r.has_objects)) && (r.face_counts.empty() || r.face_counts.back() != 0)) {
      if (r.face_counts.size() > kMaxModelObjects) return;  // the second pass refuses the file
      r.face_counts.push_back(0);
    }
  }
}

bool refused(std::string& why, std::string reason) {
  why = std::move(reason);
  return false;
}

void add_object(ObjReading& r, const std::string& name) {
  const size_t k = r.scene.objects.size();
  ReadObject& o = r.scene.objects.emplace_back();
  o.has_mesh = true;
  o.object.name = name;
  // What a file can make the reader reserve stays within the corner cap.
  const size_t faces = std::min(k < r.face_counts.size() ? r.face_counts[k] : 0, kMaxModelCorners);
  const size_t corners = std::min(faces * kCornersGuessed, kMaxModelCorners);
  o.object.faces.reserve(faces);
  o.object.corners.reserve(corners);
  o.object.vertices.reserve(std::min(corners, r.positions.capacity()));
}

// Faces before any "o" or "g" line go to an object of their own.
ReadObject& current_object(ObjReading& r) {
  if (r.scene.objects.empty()) add_object(r, "");
  return r.scene.objects.back();
}

// An object line, or a group line in a file without objects; one that
// comes before any face names the object that has none yet.
void start_object(ObjReading& r, const std::string& name, bool is_group) {
  if (is_group && r.has_objects) return;
  if (!r.scene.objects.empty() && r.scene.objects.back().object.faces.empty()) {
    r.scene.objects.back().object.name = name;
    return;
  }
  add_object(r, name);
}

bool read_vertex(ObjReading& r, std::string_view rest, std::string& why) {
  Point3 p{};
  for (double& v : p)
    if (!parse_double(next_word(rest), v)) return refused(why, "a vertex needs three numbers");
  if (r.positions.size() >= kMaxModelVertices) return refused(why, "too many vertices");
  r.positions.push_back(p);
  r.local.push_back({0, 0});
  return true;
}

// An "f", "l" or "p" line: a face of three or more corners, a line of two
// or more, or points.
bool read_face(ObjReading& r, std::string_view word, std::string_view rest, std::string& why) {
  ImportObject& object = current_object(r).object;
  const auto object_number = static_cast<uint32_t>(r.scene.objects.size());
  ImportFace face{static_cast<uint8_t>(word == "p" ? 1 : word == "l" ? 2 : 3), r.material,
                  static_cast<uint32_t>(object.corners.size()), 0};
  for (std::string_view corner = next_word(rest); !corner.empty(); corner = next_word(rest)) {
    const std::string_view index_text = corner.substr(0, corner.find('/'));
    long long index = 0;
    auto [ptr, ec] = std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
    if (ec != std::errc() || ptr != index_text.data() + index_text.size() || index == 0)
      return refused(why, "a corner is not a vertex number");
    const long long at = index > 0 ? index - 1 : static_cast<long long>(r.positions.size()) + index;
    if (at < 0 || at >= static_cast<long long>(r.positions.size()))
      return refused(why, "vertex " + std::to_string(index) + " is not defined before it is used");
    ObjReading::LocalVertex& local = r.local[static_cast<size_t>(at)];
    if (local.object != object_number) {
      local = {object_number, static_cast<uint32_t>(object.vertices.size())};
      object.vertices.push_back(r.positions[static_cast<size_t>(at)]);
    }
    object.corners.push_back(local.index);
    if (++face.count > (size_t{1} << 16)) return refused(why, "a face has too many corners");
    if (++r.corners_taken > kMaxModelCorners)
      return refused(why, "more than " + std::to_string(kMaxModelCorners) + " face corners in all");
  }
  if (face.count < (face.corners_kind == 3 ? 3u : face.corners_kind))
    return refused(why, "a face has too few corners");
  object.faces.push_back(face);
  return true;
}

void use_material(ObjReading& r, const std::string& name) {
  auto [it, added] = r.material_ids.try_emplace(name, static_cast<int>(r.scene.materials.size()));
  if (added) {
    auto known = r.library.find(name);
    ImportMaterial m = known != r.library.end() ? known->second : ImportMaterial{};
    m.name = name;
    // OBJ has no two-sided faces; the exporter's material names say so.
    m.double_sided = name.ends_with(kTwoSidedSuffix);
    r.scene.materials.push_back(m);
  }
  r.material = it->second;
}

bool read_material_library(ObjReading& r, const std::string& name, std::string& why) {
  if (!r.material_files.insert(name).second) return true;
  if (r.material_files.size() > kMaxMaterialFiles)
    return refused(why, "more than " + std::to_string(kMaxMaterialFiles) + " material files");
  if (r.mtl_text != nullptr) {
    read_mtl(*r.mtl_text, r.library);
    return true;
  }
  // Only a file beside the model, named plainly and inside its folder, is
  // read; a missing one leaves its materials without colour.
  if (!is_plain_file_name(name)) return true;
  const std::string path =
      find_named_file(r.directory.empty() ? name : r.directory + "/" + name, LinkRule::inside_only);
  std::vector<uint8_t> mtl;
  const size_t left = kMaxMaterialFileBytes - r.material_bytes;
  if (path.empty() || !read_file_bytes(path, mtl, left + 1)) return true;
  if (mtl.size() > left)
    return refused(why, "material files larger than " + std::to_string(kMaxMaterialFileBytes >> 20) + " MiB in all");
  r.material_bytes += mtl.size();
  read_mtl(std::string_view(reinterpret_cast<const char*>(mtl.data()), mtl.size()), r.library);
  return true;
}

// One line; false with the reason in *why when it refuses the file. Lines
// of other kinds, and other comments, are passed over.
bool read_obj_line(ObjReading& r, std::string_view line, std::string& why) {
  std::string_view rest = line;
  const std::string_view word = next_word(rest);
  if (word == "v") return read_vertex(r, rest, why);
  if (word == "f" || word == "l" || word == "p") return read_face(r, word, rest, why);
  if (word == "o" || word == "g") {
    start_object(r, std::string(rest_of(rest)), word == "g");
    if (r.scene.objects.size() > kMaxModelObjects) return refused(why, "more objects than an archive holds");
  } else if (word == "usemtl") {
    use_material(r, std::string(rest_of(rest)));
  } else if (word == "mtllib") {
    return read_material_library(r, std::string(rest_of(rest)), why);
  } else if (word == kExtrasTag) {
    const std::string key(next_word(rest));
    r.extras[key] = std::string(next_word(rest));
  }
  return true;
}

// Materials named before the library was read take its colours now.
void colour_early_materials(ObjReading& r) {
  for (ImportMaterial& m : r.scene.materials) {
    auto known = r.library.find(m.name);
    if (known != r.library.end() && !m.has_colour) {
      const bool two_sided = m.double_sided;
      m = known->second;
      m.double_sided = two_sided;
    }
  }
}

// The extras of a file this tool exported belong to its one object. A shape
// with no vertices exports no faces; its extras still make it an object.
void take_extras(ObjReading& r) {
  ExtrasTexts texts;
  bool exported = true;
  for (size_t k = 0; k < kExtrasTextKeys.size(); ++k) {
    auto field = r.extras.find(kExtrasTextKeys[k]);
    if (field == r.extras.end()) exported = false;
    else texts[k] = field->second;
  }
  if (!exported) return;
  if (r.scene.objects.empty()) r.scene.objects.emplace_back();
  std::optional<EntryExtras> e = extras_from_texts(texts);
  if (!e) return;
  double scale = 1;
  int paint_job = 1;
  if (parse_double(r.extras["scale"], scale) && scale > 0) e->scale = scale;
  const std::string& job = r.extras["paint_job"];
  if (std::from_chars(job.data(), job.data() + job.size(), paint_job).ec == std::errc())
    e->paint_job = static_cast<uint8_t>(paint_job & 0xFF);
  double unit = 0;
  if (parse_double(r.extras["unit"], unit) && unit > 0) e->unit = unit;
  r.scene.objects[0].extras = e;
  // The objects behind the entry's (its spheres and wheels) are its parts.
  for (size_t i = 1; i < r.scene.objects.size(); ++i) r.scene.objects[i].owner = 0;
}

}  // namespace

bool read_obj(std::string_view text, const std::string& directory, ReadScene& scene, std::string& error,
              const std::string* mtl_text) {
  if (text.size() > kMaxModelFileBytes) {
    error = "file is larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB";
    return false;
  }
  ObjReading r{.scene = scene,
               .directory = directory,
               .mtl_text = mtl_text,
               .has_objects = text.starts_with("o ") || text.find("\no ") != std::string_view::npos ||
                              text.find("\ro ") != std::string_view::npos};
  size_t vertex_lines = 0;
  count_lines(r, text, vertex_lines);
  r.positions.reserve(std::min(vertex_lines, kMaxModelVertices));
  r.local.reserve(r.positions.capacity());
  bool ok = true;
  for_each_line(text, [&](std::string_view line, size_t number) {
    std::string why;
    if (read_obj_line(r, line, why)) return true;
    error = "line " + std::to_string(number) + ": " + why;
    ok = false;
    return false;
  });
  if (!ok) return false;
  colour_early_materials(r);
  std::erase_if(scene.objects, [](const ReadObject& o) { return o.object.faces.empty(); });
  join_part_objects(scene);
  take_extras(r);
  double unit = 0;
  if (parse_double(r.extras["unit"], unit) && unit > 0) scene.unit = unit;
  return true;
}
