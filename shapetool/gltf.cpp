// glTF through the Debian tinygltf library. Images are neither read nor
// decoded, and only buffers embedded or named by a plain file name inside
// the model's folder are read; every accessor is checked against its
// buffer before it is read.
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "scene/scene_store.h"
#include "shapetool/colour_match.h"
#include "shapetool/gltf_parts.h"
#include "shapetool/column_matrix.h"
#include "shapetool/interchange.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "base/text_escape.h"

namespace {

constexpr int kArrayBuffer = 34962;
constexpr const char* kVariants = "KHR_materials_variants";
// Deeper JSON is refused before the library parses it: its parser frees
// nested values recursively, and a file of a few million brackets would
// run it out of stack. glTF itself needs a handful of levels.
constexpr int kMaxJsonDepth = 64;
// What the library's JSON and its model may take once built, weighed in the
// scan that runs first: with the rest of a run it stays within 256 MiB plus
// 8 times the file.
constexpr uint64_t kBuiltJsonBudget = uint64_t{192} << 20;
// Bytes one value, or one key, costs in the library's JSON (measured,
// rounded up); in extras and extensions, which the library copies into
// values of its own, more.
constexpr uint64_t kValueWeight = 64;
constexpr uint64_t kKeyWeight = 96;
constexpr uint64_t kCopiedValueWeight = 200;
constexpr uint64_t kCopiedKeyWeight = 160;

// Each top-level array the library turns into a vector of its records: the
// most entries taken and the bytes each one costs beyond its JSON values
// (measured with empty entries, rounded up). The table has 256 positions,
// and a record's paint-job count is a byte.
struct ArrayCap {
  std::string_view name;
  size_t most;
  uint64_t weight;
};
constexpr size_t kMostEntries = 65536;
constexpr ArrayCap kArrayCaps[] = {
    {"materials", 256 * 255, 2600}, {"meshes", kMostEntries, 700},     {"nodes", kMostEntries, 800},
    {"scenes", kMostEntries, 500},  {"accessors", kMostEntries, 1000}, {"bufferViews", kMostEntries, 750},
    {"buffers", kMostEntries, 900}, {"images", kMostEntries, 950},     {"textures", kMostEntries, 500},
    {"samplers", kMostEntries, 500}, {"cameras", kMostEntries, 1800},  {"skins", kMostEntries, 750},
    {"animations", kMostEntries, 850}, {"extensionsUsed", kMostEntries, 100},
    {"extensionsRequired", kMostEntries, 100},
};

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linear_to_srgb(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

uint8_t srgb_byte(double linear) {
  const double c = std::round(linear_to_srgb(std::clamp(linear, 0.0, 1.0)) * 255);
  return static_cast<uint8_t>(std::clamp(c, 0.0, 255.0));
}

bool no_image_decoding(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                       void*) {
  return true;
}

// What the library may read beside the model: the buffers the scan found
// naming a file, in order, each once and no further than its declared
// length. The library parses buffers before images, so every look-up after
// the last buffer's is an image's, and images are not read at all.
struct BesideFiles {
  std::string directory;
  std::vector<uint64_t> lengths;  // of the buffers that name a file
  size_t next = 0;
};

// The file a plain name leads to inside the model's folder, by the rule for
// folders from strangers; empty when there is none.
std::string beside(const std::string& name, const BesideFiles& files) {
  if (!is_plain_file_name(name)) return std::string();
  return find_named_file(files.directory.empty() ? name : files.directory + "/" + name, LinkRule::inside_only);
}

bool file_exists(const std::string& path, void* user) {
  const BesideFiles& files = *static_cast<const BesideFiles*>(user);
  return files.next < files.lengths.size() && !beside(path, files).empty();
}

std::string expand_nothing(const std::string& path, void*) { return path; }

bool read_beside(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  BesideFiles& files = *static_cast<BesideFiles*>(user);
  const std::string found = files.next < files.lengths.size() ? beside(path, files) : std::string();
  if (found.empty()) {
    *err = "refused file \"" + cut_quoted_text(path) +
           "\": only a buffer's file, a plain name beside the model and inside its folder, is read";
    return false;
  }
  const uint64_t length = files.lengths[files.next++];
  if (!read_file_bytes(found, *out, static_cast<size_t>(length) + 1)) {
    *err = "cannot read buffer file \"" + cut_quoted_text(path) + "\"";
    return false;
  }
  return true;
}

bool write_nothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  *err = "writing is not done here";
  return false;
}

// What a glTF file's JSON claims, read without building it: how deep it
// nests, what its values and top-level arrays will cost once built, and the
// buffers (each is allocated at its declared length, a binary chunk copied
// once per buffer that names none).
class JsonClaims : public nlohmann::json_sax<nlohmann::json> {
 public:
  int deepest = 0;
  uint64_t weight = 0;
  uint64_t buffer_bytes = 0;
  const ArrayCap* over_cap = nullptr;
  const ArrayCap* heaviest = nullptr;  // the array that took the weight past the budget
  bool empty_buffer = false;
  // Each buffer that names a file, by the last "buffers" array (a repeated
  // key keeps its last value).
  std::vector<uint64_t> file_buffer_lengths;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t n) override { return number(n < 0 ? 0 : static_cast<uint64_t>(n)); }
  bool number_unsigned(number_unsigned_t n) override { return number(n); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& s) override {
    if (in_buffer() && key_ == "uri") buffer_.names_file = !s.empty() && !tinygltf::IsDataURI(s);
    return value();
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    if (depth_ == 2 && array_ != nullptr && array_->name == "buffers") buffer_ = Buffer{};
    return open();
  }
  bool end_object() override {
    if (depth_ == 3 && array_ != nullptr && array_->name == "buffers") {
      if (buffer_.has_length && buffer_.length == 0) empty_buffer = true;
      if (buffer_.names_file) file_buffer_lengths.push_back(buffer_.length);
    }
    return close();
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1) {
      array_ = nullptr;
      for (const ArrayCap& cap : kArrayCaps)
        if (cap.name == key_) array_ = &cap;
      entries_ = 0;
      if (array_ != nullptr && array_->name == "buffers") file_buffer_lengths.clear();
    }
    return open();
  }
  bool end_array() override {
    if (depth_ == 2) array_ = nullptr;
    return close();
  }
  bool key(string_t& k) override {
    if (depth_ == 1 || depth_ == 3) key_ = k;
    const bool copied = copied_from_ != 0;
    copy_next_ = !copied && (k == "extras" || k == "extensions");
    return weigh(copied ? kCopiedKeyWeight : kKeyWeight);
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Buffer {
    bool has_length = false;
    uint64_t length = 0;
    bool names_file = false;
  };
  int depth_ = 0;
  std::string key_;  // the last key at the top, or in a top-level array's entry
  const ArrayCap* array_ = nullptr;  // the top-level array being read
  size_t entries_ = 0;
  Buffer buffer_;
  bool copy_next_ = false;  // the next value is an extras or extensions value
  int copied_from_ = 0;  // the depth of the container being copied, 0 for none

  bool in_buffer() const { return depth_ == 3 && array_ != nullptr && array_->name == "buffers"; }
  // A value directly in a top-level array is one of its entries.
  bool entry() {
    if (depth_ != 2 || array_ == nullptr) return true;
    if (++entries_ > array_->most) {
      over_cap = array_;
      return false;
    }
    return weigh(array_->weight);
  }
  bool weigh(uint64_t w) {
    weight += w;
    if (weight <= kBuiltJsonBudget) return true;
    if (heaviest == nullptr) heaviest = array_;
    return false;
  }
  uint64_t value_weight() {
    const bool copied = copied_from_ != 0 || copy_next_;
    copy_next_ = false;
    return copied ? kCopiedValueWeight : kValueWeight;
  }
  bool value() { return entry() && weigh(value_weight()); }
  bool number(uint64_t n) {
    if (in_buffer() && key_ == "byteLength") {
      buffer_.has_length = true;
      buffer_.length = std::min<uint64_t>(n, kMaxModelFileBytes + 1);
      buffer_bytes += buffer_.length;
    }
    return value() && buffer_bytes <= kMaxModelFileBytes;
  }
  bool open() {
    const bool starts_copy = copy_next_;
    if (!entry() || !weigh(value_weight())) return false;
    deepest = std::max(deepest, ++depth_);
    if (starts_copy) copied_from_ = depth_;
    return depth_ <= kMaxJsonDepth;
  }
  bool close() {
    if (depth_ == copied_from_) copied_from_ = 0;
    --depth_;
    return true;
  }
};

// False with the reason when the JSON claims more than a reader takes; a
// JSON the scan cannot parse is left to the library to report.
bool json_claims_within(const uint8_t* p, size_t n, JsonClaims& claims, std::string& error) {
  nlohmann::json::sax_parse(p, p + n, &claims);
  if (claims.deepest > kMaxJsonDepth)
    error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
  else if (claims.over_cap != nullptr)
    error = "more than " + std::to_string(claims.over_cap->most) + " " + std::string(claims.over_cap->name) +
            ", the most a model may hold";
  else if (claims.weight > kBuiltJsonBudget)
    error = "JSON that would take more than " + std::to_string(kBuiltJsonBudget >> 20) + " MiB once read" +
            (claims.heaviest != nullptr ? " (at " + std::string(claims.heaviest->name) + ")" : std::string());
  else if (claims.buffer_bytes > kMaxModelFileBytes)
    error = "buffers declared larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB in all";
  else if (claims.empty_buffer)
    error = "a buffer declares byteLength 0; a buffer holds at least one byte";
  else
    return true;
  return false;
}

// The bytes of an accessor's elements, checked against view and buffer.
bool accessor_span(const tinygltf::Model& m, int index, int type, const std::vector<int>& components,
                   const unsigned char*& data, size_t& count, size_t& stride, int& component, std::string& error) {
  if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
    error = "accessor " + std::to_string(index) + " does not exist";
    return false;
  }
  const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
  if (a.sparse.isSparse) {
    error = "sparse accessors are not read";
    return false;
  }
  if (a.type != type || std::find(components.begin(), components.end(), a.componentType) == components.end()) {
    error = "accessor " + std::to_string(index) + " has an unexpected type";
    return false;
  }
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) {
    error = "accessor " + std::to_string(index) + " has no buffer view";
    return false;
  }
  const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
  if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) {
    error = "buffer view " + std::to_string(a.bufferView) + " names no buffer";
    return false;
  }
  const std::vector<unsigned char>& buffer = m.buffers[static_cast<size_t>(v.buffer)].data;
  const size_t element = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType))) *
                         static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)));
  stride = v.byteStride == 0 ? element : v.byteStride;
  count = a.count;
  if (count > kMaxModelVertices || stride < element || v.byteOffset > buffer.size() ||
      v.byteLength > buffer.size() - v.byteOffset || a.byteOffset > v.byteLength ||
      (count > 0 && (count - 1) * stride + element > v.byteLength - a.byteOffset)) {
    error = "accessor " + std::to_string(index) + " reaches outside its buffer";
    return false;
  }
  data = buffer.data() + v.byteOffset + a.byteOffset;
  component = a.componentType;
  return true;
}

Matrix node_matrix(const tinygltf::Node& n) {
  Matrix m = kIdentityMatrix;
  if (n.matrix.size() == 16) {
    std::copy(n.matrix.begin(), n.matrix.end(), m.begin());
    return m;
  }
  if (n.scale.size() == 3)
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m[c * 4 + r] *= n.scale[static_cast<size_t>(c)];
  if (n.rotation.size() == 4) {
    const double x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
    const Matrix q{1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
                   2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
                   2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
                   0,                       0,                       0,                       1};
    m = multiply(q, m);
  }
  if (n.translation.size() == 3)
    for (int r = 0; r < 3; ++r) m[12 + r] = n.translation[static_cast<size_t>(r)];
  return m;
}

// Room for `more` elements; growing by at least half keeps a mesh of many
// small primitives from copying its arrays once for each.
template <typename T>
void reserve_more(std::vector<T>& v, size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

// What the whole file has made so far: a mesh that several nodes use is
// copied for each, so the limits count every copy.
struct Taken {
  size_t vertices = 0;
  size_t corners = 0;
};

double determinant3(const Matrix& m) {
  return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
         m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// The face corners `n` indices make in a primitive mode (at most 3n).
size_t corners_made(int mode, size_t n) {
  switch (mode) {
    case TINYGLTF_MODE_LINE: return n / 2 * 2;
    case TINYGLTF_MODE_LINE_LOOP: return n > 2 ? 2 * n : n < 2 ? 0 : 2;
    case TINYGLTF_MODE_LINE_STRIP: return n < 2 ? 0 : 2 * (n - 1);
    case TINYGLTF_MODE_TRIANGLES: return n / 3 * 3;
    case TINYGLTF_MODE_TRIANGLE_STRIP:
    case TINYGLTF_MODE_TRIANGLE_FAN: return n < 3 ? 0 : 3 * (n - 2);
    default: return n;
  }
}

// The primitive's positions in world space, behind the object's vertices;
// *count is how many there were.
bool read_positions(const tinygltf::Model& m, const tinygltf::Primitive& p, const Matrix& world, ImportObject& object,
                    Taken& taken, size_t& count, std::string& error) {
  const unsigned char* data;
  size_t stride;
  int component;
  if (!accessor_span(m, p.attributes.at("POSITION"), TINYGLTF_TYPE_VEC3, {TINYGLTF_COMPONENT_TYPE_FLOAT}, data, count,
                     stride, component, error))
    return false;
  if (count > kMaxModelVertices - taken.vertices) {
    error = "more than " + std::to_string(kMaxModelVertices) + " vertices in all";
    return false;
  }
  taken.vertices += count;
  reserve_more(object.vertices, count);
  for (size_t i = 0; i < count; ++i) {
    float f[3];
    std::memcpy(f, data + i * stride, sizeof f);
    Point3 v{};
    for (int r = 0; r < 3; ++r)
      v[static_cast<size_t>(r)] = world[r] * f[0] + world[4 + r] * f[1] + world[8 + r] * f[2] + world[12 + r];
    object.vertices.push_back(v);
  }
  return true;
}

// The order the primitive's vertices are taken in: its indices, each below
// `count`, or else each vertex once in turn.
bool read_order(const tinygltf::Model& m, const tinygltf::Mesh& mesh, const tinygltf::Primitive& p, size_t count,
                std::vector<uint32_t>& order, std::string& error) {
  if (p.indices < 0) {
    for (uint32_t i = 0; i < count; ++i) order.push_back(i);
    return true;
  }
  const unsigned char* data;
  size_t indices, stride;
  int component;
  if (!accessor_span(m, p.indices, TINYGLTF_TYPE_SCALAR,
                     {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                      TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                     data, indices, stride, component, error))
    return false;
  order.reserve(indices);
  for (size_t i = 0; i < indices; ++i) {
    uint32_t value = 0;
    const unsigned char* at = data + i * stride;
    if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) value = at[0];
    else if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) value = uint32_t(at[0] | (at[1] << 8));
    else std::memcpy(&value, at, 4);
    if (value >= count) {
      error = "an index of mesh \"" + cut_quoted_text(mesh.name) + "\" is beyond its vertices";
      return false;
    }
    order.push_back(value);
  }
  return true;
}

// The faces the primitive's mode makes of its vertices in `order`, which
// count from `base` among the object's vertices.
bool make_faces(const tinygltf::Model& m, const tinygltf::Mesh& mesh, const tinygltf::Primitive& p,
                const std::vector<uint32_t>& order, uint32_t base, bool mirrored, ImportObject& object, Taken& taken,
                std::string& error) {
  const int material = p.material >= 0 && static_cast<size_t>(p.material) < m.materials.size() ? p.material : -1;
  auto face = [&](uint8_t kind, std::initializer_list<uint32_t> corners) {
    const auto first = static_cast<uint32_t>(object.corners.size());
    for (uint32_t c : corners) object.corners.push_back(base + c);
    if (kind == 3 && mirrored) std::swap(object.corners[first + 1], object.corners[first + 2]);
    object.faces.push_back({kind, material, first, static_cast<uint32_t>(corners.size())});
  };
  const size_t n = order.size();
  const size_t corners = corners_made(p.mode, n);
  if (corners > kMaxModelCorners - taken.corners) {
    error = "more than " + std::to_string(kMaxModelCorners) + " face corners in all";
    return false;
  }
  taken.corners += corners;
  reserve_more(object.corners, corners);
  // Points make one face per corner, lines two corners per face, the rest three.
  const size_t per_face = p.mode == TINYGLTF_MODE_POINTS ? 1 : p.mode == TINYGLTF_MODE_TRIANGLES ||
                                                                      p.mode == TINYGLTF_MODE_TRIANGLE_STRIP ||
                                                                      p.mode == TINYGLTF_MODE_TRIANGLE_FAN
                                                                  ? 3 : 2;
  reserve_more(object.faces, corners / per_face);
  switch (p.mode) {
    case TINYGLTF_MODE_POINTS:
      for (uint32_t i : order) face(1, {i});
      break;
    case TINYGLTF_MODE_LINE:
      for (size_t i = 0; i + 1 < n; i += 2) face(2, {order[i], order[i + 1]});
      break;
    case TINYGLTF_MODE_LINE_LOOP:
    case TINYGLTF_MODE_LINE_STRIP:
      for (size_t i = 0; i + 1 < n; ++i) face(2, {order[i], order[i + 1]});
      if (p.mode == TINYGLTF_MODE_LINE_LOOP && n > 2) face(2, {order[n - 1], order[0]});
      break;
    case TINYGLTF_MODE_TRIANGLES:
      for (size_t i = 0; i + 2 < n; i += 3) face(3, {order[i], order[i + 1], order[i + 2]});
      break;
    case TINYGLTF_MODE_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < n; ++i)
        if (i % 2 == 0) face(3, {order[i], order[i + 1], order[i + 2]});
        else face(3, {order[i + 1], order[i], order[i + 2]});
      break;
    case TINYGLTF_MODE_TRIANGLE_FAN:
      for (size_t i = 1; i + 1 < n; ++i) face(3, {order[0], order[i], order[i + 1]});
      break;
    default:
      error = "mesh \"" + cut_quoted_text(mesh.name) + "\" has an unknown primitive mode " + std::to_string(p.mode);
      return false;
  }
  return true;
}

bool read_mesh(const tinygltf::Model& m, int mesh_index, const Matrix& world, ImportObject& object, Taken& taken,
               std::string& error) {
  const tinygltf::Mesh& mesh = m.meshes[static_cast<size_t>(mesh_index)];
  // A mirroring transform turns counter-clockwise faces clockwise.
  const bool mirrored = determinant3(world) < 0;
  for (const tinygltf::Primitive& p : mesh.primitives) {
    if (!p.attributes.contains("POSITION")) continue;
    const uint32_t base = static_cast<uint32_t>(object.vertices.size());
    size_t count = 0;
    std::vector<uint32_t> order;
    if (!read_positions(m, p, world, object, taken, count, error) || !read_order(m, mesh, p, count, order, error) ||
        !make_faces(m, mesh, p, order, base, mirrored, object, taken, error))
      return false;
  }
  return true;
}

std::optional<EntryExtras> extras_of(const tinygltf::Value& extras) {
  if (!extras.IsObject()) return std::nullopt;
  ExtrasTexts texts;
  for (size_t k = 0; k < kExtrasTextKeys.size(); ++k) {
    const char* key = kExtrasTextKeys[k];
    if (!extras.Has(key) || !extras.Get(key).IsString()) return std::nullopt;
    texts[k] = extras.Get(key).Get<std::string>();
  }
  std::optional<EntryExtras> e = extras_from_texts(texts);
  if (!e) return std::nullopt;
  if (extras.Has("paint_job") && extras.Get("paint_job").IsInt())
    e->paint_job = static_cast<uint8_t>(extras.Get("paint_job").Get<int>() & 0xFF);
  for (auto [key, field] : {std::pair{"scale", &e->scale}, std::pair{"unit", &e->unit}})
    if (extras.Has(key) && extras.Get(key).IsNumber()) {
      const double value = extras.Get(key).GetNumberAsDouble();
      if (value > 0 && std::isfinite(value)) *field = value;
    }
  return e;
}

// A material's paint-job table from its extras: 1 to 255 numbers, each 0
// to 255; empty when it has none, or one it cannot be.
std::vector<uint8_t> paint_job_table(const tinygltf::Value& extras) {
  if (!extras.Has("paint_jobs") || !extras.Get("paint_jobs").IsArray()) return {};
  const tinygltf::Value& jobs = extras.Get("paint_jobs");
  if (jobs.ArrayLen() == 0 || jobs.ArrayLen() > 255) return {};
  std::vector<uint8_t> table;
  for (size_t j = 0; j < jobs.ArrayLen(); ++j) {
    const tinygltf::Value& v = jobs.Get(static_cast<int>(j));
    if (!v.IsInt() || v.Get<int>() < 0 || v.Get<int>() > 255) return {};
    table.push_back(static_cast<uint8_t>(v.Get<int>()));
  }
  return table;
}

ImportMaterial import_material(const tinygltf::Material& material) {
  ImportMaterial im;
  im.name = material.name;
  const auto& f = material.pbrMetallicRoughness.baseColorFactor;
  im.has_colour = f.size() >= 3;
  if (im.has_colour) {
    im.red = srgb_byte(f[0]);
    im.green = srgb_byte(f[1]);
    im.blue = srgb_byte(f[2]);
  }
  if (f.size() >= 4 && std::isfinite(f[3])) im.alpha = f[3];
  if (material.extras.Has("material") && material.extras.Get("material").IsInt()) {
    const int number = material.extras.Get("material").Get<int>();
    if (number >= 0 && number <= 255) im.number = number;
  }
  im.paint_jobs = paint_job_table(material.extras);
  im.double_sided = material.doubleSided;
  return im;
}

// A file's material variants as paint jobs: each primitive whose material
// carries no paint-job table of its own (that, where both are, wins) gets
// a copy of it that carries the table its variants give.
void paint_jobs_from_variants(tinygltf::Model& m) {
  auto root = m.extensions.find(kVariants);
  if (root == m.extensions.end() || !root->second.Get("variants").IsArray()) return;
  const size_t count = root->second.Get("variants").ArrayLen();
  if (count == 0 || count > 255) return;
  std::vector<ImportMaterial> read;
  for (const tinygltf::Material& material : m.materials) read.push_back(import_material(material));
  auto number = [&](int material) {
    return material >= 0 && static_cast<size_t>(material) < read.size()
               ? static_cast<uint8_t>(match_material(read[static_cast<size_t>(material)]).number) : uint8_t{0};
  };
  std::map<std::pair<int, std::vector<uint8_t>>, int> made;
  for (tinygltf::Mesh& mesh : m.meshes)
    for (tinygltf::Primitive& p : mesh.primitives) {
      auto ext = p.extensions.find(kVariants);
      const bool own = p.material >= 0 && static_cast<size_t>(p.material) < read.size() &&
                       !read[static_cast<size_t>(p.material)].paint_jobs.empty();
      if (ext == p.extensions.end() || own || !ext->second.Get("mappings").IsArray()) continue;
      std::vector<uint8_t> table(count, number(p.material));
      const tinygltf::Value& mappings = ext->second.Get("mappings");
      for (size_t k = 0; k < mappings.ArrayLen(); ++k) {
        const tinygltf::Value& mapping = mappings.Get(static_cast<int>(k));
        if (!mapping.Get("material").IsInt() || !mapping.Get("variants").IsArray()) continue;
        const uint8_t shown = number(mapping.Get("material").Get<int>());
        for (size_t v = 0; v < mapping.Get("variants").ArrayLen(); ++v) {
          const tinygltf::Value& j = mapping.Get("variants").Get(static_cast<int>(v));
          if (j.IsInt() && j.Get<int>() >= 0 && static_cast<size_t>(j.Get<int>()) < count)
            table[static_cast<size_t>(j.Get<int>())] = shown;
        }
      }
      auto [it, added] = made.try_emplace({p.material, table}, static_cast<int>(m.materials.size()));
      if (added) {
        tinygltf::Material copy = p.material >= 0 && static_cast<size_t>(p.material) < m.materials.size()
                                      ? m.materials[static_cast<size_t>(p.material)] : tinygltf::Material{};
        tinygltf::Value::Array jobs;
        for (uint8_t t : table) jobs.emplace_back(int{t});
        tinygltf::Value::Object extras = copy.extras.IsObject() ? copy.extras.Get<tinygltf::Value::Object>()
                                                                : tinygltf::Value::Object{};
        extras["paint_jobs"] = tinygltf::Value(jobs);
        copy.extras = tinygltf::Value(extras);
        m.materials.push_back(copy);
      }
      p.material = it->second;
    }
}

bool read_model(const tinygltf::Model& m, ReadScene& scene, std::string& error) {
  for (const tinygltf::Material& material : m.materials) scene.materials.push_back(import_material(material));
  if (m.asset.extras.Has("unit") && m.asset.extras.Get("unit").IsNumber()) {
    const double unit = m.asset.extras.Get("unit").GetNumberAsDouble();
    if (unit > 0 && std::isfinite(unit)) scene.unit = unit;
  }
  std::vector<int> roots;
  if (!m.scenes.empty()) {
    const size_t s = m.defaultScene >= 0 && static_cast<size_t>(m.defaultScene) < m.scenes.size()
                         ? static_cast<size_t>(m.defaultScene) : 0;
    roots = m.scenes[s].nodes;
  } else {
    std::vector<bool> child(m.nodes.size());
    for (const auto& n : m.nodes)
      for (int c : n.children)
        if (c >= 0 && static_cast<size_t>(c) < child.size()) child[static_cast<size_t>(c)] = true;
    for (size_t i = 0; i < m.nodes.size(); ++i)
      if (!child[i]) roots.push_back(static_cast<int>(i));
  }
  // Depth-first with an explicit stack; a node met twice (a cycle, or a
  // node shared by two parents) is refused rather than followed forever.
  std::vector<bool> visited(m.nodes.size());
  struct Visit {
    int node;
    Matrix parent;
    int owner;  // the export's entry object above it, -1 for none
  };
  std::vector<Visit> stack;
  Taken taken;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, kIdentityMatrix, -1});
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    if (visit.node < 0 || static_cast<size_t>(visit.node) >= m.nodes.size() || visited[static_cast<size_t>(visit.node)]) {
      error = "node " + std::to_string(visit.node) + " does not exist or is reached twice";
      return false;
    }
    visited[static_cast<size_t>(visit.node)] = true;
    const tinygltf::Node& n = m.nodes[static_cast<size_t>(visit.node)];
    const Matrix world = multiply(visit.parent, node_matrix(n));
    ReadObject object;
    object.extras = extras_of(n.extras);
    object.object.name = n.name;
    object.placement = world;
    // The nodes below an export's entry node are parts of that entry.
    object.owner = object.extras ? -1 : visit.owner;
    const int owner = object.extras ? static_cast<int>(scene.objects.size()) : visit.owner;
    if (n.mesh >= 0) {
      if (static_cast<size_t>(n.mesh) >= m.meshes.size()) {
        error = "node \"" + cut_quoted_text(n.name) + "\" names mesh " + std::to_string(n.mesh) + ", which does not exist";
        return false;
      }
      if (object.object.name.empty()) object.object.name = m.meshes[static_cast<size_t>(n.mesh)].name;
      object.has_mesh = true;
      if (!read_mesh(m, n.mesh, world, object.object, taken, error)) return false;
    }
    if (object.has_mesh || object.extras) scene.objects.push_back(std::move(object));
    if (scene.objects.size() > kMaxModelObjects) {
      error = "more objects than an archive holds";
      return false;
    }
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.push_back({*c, world, owner});
  }
  return true;
}

void append_floats(std::vector<unsigned char>& buffer, const Point3& p) {
  for (double v : p) {
    const float f = static_cast<float>(v);
    unsigned char b[4];
    std::memcpy(b, &f, 4);
    buffer.insert(buffer.end(), b, b + 4);
  }
}

}  // namespace

// One primitive of `mode` over the positions, behind what the buffer holds.
tinygltf::Primitive add_primitive(tinygltf::Model& model, tinygltf::Buffer& buffer, PartMode mode, int material,
                                  const std::vector<Point3>& positions, double scale) {
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = buffer.data.size();
  view.target = kArrayBuffer;
  std::vector<double> low(3, HUGE_VAL), high(3, -HUGE_VAL);
  for (const Point3& p : positions) {
    const Point3 q = to_interchange(p, scale);
    append_floats(buffer.data, q);
    for (size_t k = 0; k < 3; ++k) {
      const double f = static_cast<float>(q[k]);
      low[k] = std::min(low[k], f);
      high[k] = std::max(high[k], f);
    }
  }
  view.byteLength = buffer.data.size() - view.byteOffset;
  tinygltf::Accessor accessor;
  accessor.bufferView = static_cast<int>(model.bufferViews.size());
  accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
  accessor.type = TINYGLTF_TYPE_VEC3;
  accessor.count = positions.size();
  accessor.minValues = low;
  accessor.maxValues = high;
  model.bufferViews.push_back(view);
  tinygltf::Primitive primitive;
  primitive.attributes["POSITION"] = static_cast<int>(model.accessors.size());
  primitive.material = material;
  primitive.mode = static_cast<int>(mode);
  model.accessors.push_back(accessor);
  return primitive;
}

// A solid's triangles as one primitive per material, in the order met.
tinygltf::Mesh solid_mesh(tinygltf::Model& model, tinygltf::Buffer& buffer, const SolidTriangles& solid,
                          double scale) {
  tinygltf::Mesh mesh;
  std::vector<int> order;
  for (int m : solid.materials)
    if (std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
  for (int m : order) {
    std::vector<Point3> positions;
    for (size_t t = 0; t < solid.materials.size(); ++t)
      if (solid.materials[t] == m) positions.insert(positions.end(), solid.positions.begin() + 3 * t, solid.positions.begin() + 3 * t + 3);
    mesh.primitives.push_back(add_primitive(model, buffer, PartMode::triangles, m, positions, scale));
  }
  return mesh;
}

// It stands for a material position of the record: the number shown,
// and the position's material in every paint job.
tinygltf::Material export_material(const MeshMaterial& mm) {
  tinygltf::Material material;
  material.name = mm.name;
  auto channel = [&](int shift) { return srgb_to_linear(((mm.colour >> shift) & 0xFF) / 255.0); };
  material.pbrMetallicRoughness.baseColorFactor = {channel(16), channel(8), channel(0), mm.alpha};
  material.pbrMetallicRoughness.metallicFactor = 0;
  material.pbrMetallicRoughness.roughnessFactor = 1;
  material.doubleSided = mm.double_sided;
  if (mm.alpha < 1) material.alphaMode = "BLEND";
  tinygltf::Value::Object extras{{"material", tinygltf::Value(mm.index)}};
  tinygltf::Value::Array jobs;
  for (uint8_t j : mm.paint_jobs) jobs.emplace_back(int{j});
  if (!jobs.empty()) extras["paint_jobs"] = tinygltf::Value(jobs);
  material.extras = tinygltf::Value(extras);
  return material;
}

namespace {

// The paint jobs a mesh's materials show, 0 when there is but one.
size_t variant_count(const ExportMesh& mesh) {
  size_t most = 0;
  for (const MeshMaterial& m : mesh.materials) most = std::max(most, m.per_paint_job.size());
  return most;
}

// Each paint job a material variant, "paint 1", "paint 2", ..., for viewers
// that switch them; import reads them as paint jobs.
void add_variants(tinygltf::Model& model, const ExportMesh& mesh) {
  const size_t count = variant_count(mesh);
  if (count == 0) return;
  tinygltf::Value::Array variants;
  for (size_t j = 0; j < count; ++j)
    variants.emplace_back(tinygltf::Value::Object{{"name", tinygltf::Value("paint " + std::to_string(j + 1))}});
  model.extensions[kVariants] = tinygltf::Value(tinygltf::Value::Object{{"variants", tinygltf::Value(variants)}});
  model.extensionsUsed.push_back(kVariants);
}

// Each primitive's material in each paint job, the jobs of one material
// in one mapping.
void add_variant_mappings(tinygltf::Mesh& out, const ExportMesh& mesh) {
  for (tinygltf::Primitive& p : out.primitives) {
    const std::vector<int>& looks = mesh.materials[static_cast<size_t>(p.material)].per_paint_job;
    if (looks.empty()) continue;
    tinygltf::Value::Array mappings;
    std::vector<bool> done(looks.size());
    for (size_t j = 0; j < looks.size(); ++j) {
      if (done[j]) continue;
      tinygltf::Value::Array jobs;
      for (size_t k = j; k < looks.size(); ++k)
        if (looks[k] == looks[j]) {
          done[k] = true;
          jobs.emplace_back(static_cast<int>(k));
        }
      mappings.emplace_back(tinygltf::Value::Object{{"material", tinygltf::Value(looks[j])}, {"variants", tinygltf::Value(jobs)}});
    }
    p.extensions[kVariants] = tinygltf::Value(tinygltf::Value::Object{{"mappings", tinygltf::Value(mappings)}});
  }
}

// The entry is node 0 with the lines, points and polygons; each sphere and
// wheel a child node named for its kind ("wheel1", "sphere1"), so that a
// tool that keeps nodes keeps them, and names them for another import.
tinygltf::Model export_model(const ExportMesh& mesh, double scale) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "shapetool";
  for (const MeshMaterial& mm : mesh.materials) model.materials.push_back(export_material(mm));
  tinygltf::Buffer buffer;
  tinygltf::Mesh out_mesh;
  for (const MeshPart& part : mesh.parts)
    if (!part.positions.empty())
      out_mesh.primitives.push_back(add_primitive(model, buffer, part.mode, part.material, part.positions, scale));
  add_variant_mappings(out_mesh, mesh);
  model.nodes.emplace_back();
  if (!out_mesh.primitives.empty()) {
    model.nodes[0].mesh = static_cast<int>(model.meshes.size());
    model.meshes.push_back(out_mesh);
  }
  int wheels = 0, spheres = 0;
  for (const SolidTriangles& solid : mesh.solids) {
    if (solid.positions.empty()) continue;
    tinygltf::Node node;
    node.name = solid.type == kWheel ? "wheel" + std::to_string(++wheels) : "sphere" + std::to_string(++spheres);
    node.mesh = static_cast<int>(model.meshes.size());
    model.meshes.push_back(solid_mesh(model, buffer, solid, scale));
    add_variant_mappings(model.meshes.back(), mesh);
    model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()));
    model.nodes.push_back(node);
  }
  if (!buffer.data.empty()) model.buffers.push_back(buffer);
  add_variants(model, mesh);
  tinygltf::Scene scene;
  scene.nodes = {0};
  model.scenes.push_back(scene);
  model.defaultScene = 0;
  return model;
}

}  // namespace

bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool extras_match(const ReadScene& scene, size_t entry, uint64_t materials) {
  const ReadObject& o = scene.objects[entry];
  return o.extras && o.extras->digest == digest_text(geometry_digest_after(materials, {joined_object(scene, entry)}));
}

bool write_gltf(const ExportMesh& mesh, const EntryExtras& extras, double scale, bool binary,
                std::vector<uint8_t>& out, std::string& error) {
  tinygltf::Model model = export_model(mesh, scale);
  ReadScene written;
  if (!read_model(model, written, error)) {
    error = "the exported model does not read back: " + error;
    return false;
  }
  // Read back before the extras are on, its nodes are parts of the first.
  for (size_t i = 1; i < written.objects.size(); ++i) written.objects[i].owner = 0;
  const ImportObject geometry = written.objects.empty() ? ImportObject{} : joined_object(written, 0);
  tinygltf::Value::Object e;
  const ExtrasTexts texts = extras_texts(extras, digest_text(geometry_digest({geometry}, written.materials)));
  for (size_t k = 0; k < kExtrasTextKeys.size(); ++k) e[kExtrasTextKeys[k]] = tinygltf::Value(texts[k]);
  e["paint_job"] = tinygltf::Value(int{extras.paint_job});
  e["scale"] = tinygltf::Value(extras.scale);
  // Tools that keep a node's extras may drop the asset's.
  e["unit"] = tinygltf::Value(extras.unit);
  model.asset.extras = tinygltf::Value(tinygltf::Value::Object{{"unit", tinygltf::Value(extras.unit)}});
  tinygltf::Node& node = model.nodes[0];
  node.name = printable_name(extras.name);
  node.extras = tinygltf::Value(e);
  tinygltf::TinyGLTF writer;
  std::ostringstream stream;
  if (!writer.WriteGltfSceneToStream(&model, stream, !binary, binary)) {
    error = "the glTF library could not write the model";
    return false;
  }
  const std::string text = stream.str();
  out.assign(text.begin(), text.end());
  return true;
}

bool read_gltf(const std::vector<uint8_t>& bytes, bool binary, const std::string& directory, ReadScene& scene,
               std::string& error) {
  if (bytes.size() > kMaxModelFileBytes || bytes.size() > UINT32_MAX) {
    error = "file is larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB";
    return false;
  }
  const uint8_t* json = bytes.data();
  size_t json_size = bytes.size();
  if (binary) {
    // The container's own lengths are checked before the library sees them.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
      error = "not a binary glTF file";
      return false;
    }
    uint32_t total, json_length;
    std::memcpy(&total, bytes.data() + 8, 4);
    std::memcpy(&json_length, bytes.data() + 12, 4);
    if (total > bytes.size() || json_length > bytes.size() - 20) {
      error = "binary glTF lengths run past the end of the file";
      return false;
    }
    json += 20;
    json_size = json_length;
  }
  JsonClaims claims;
  if (!json_claims_within(json, json_size, claims, error)) return false;
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(no_image_decoding, nullptr);
  BesideFiles files{directory, std::move(claims.file_buffer_lengths)};
  loader.SetFsCallbacks(tinygltf::FsCallbacks{file_exists, expand_nothing, read_beside, write_nothing, &files});
  tinygltf::Model model;
  std::string err, warn;
  bool ok = false;
  // The library reports some faults only by throwing; they are the file's.
  try {
    ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()), "")
                : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<unsigned int>(bytes.size()), "");
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    error = "not a usable glTF file: the glTF library stopped on a value it could not take";
    return false;
  }
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
    const size_t line = err.find('\n');
    error = "not a usable glTF file: " + (err.empty() ? std::string("no reason given") : cut_quoted_text(err.substr(0, line)));
    return false;
  }
  paint_jobs_from_variants(model);
  return read_model(model, scene, error);
}
