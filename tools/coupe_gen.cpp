// Writes examples/coupe.glb: a car as a 3D tool would hand one over, far
// more finely divided than a shape record holds (a smooth body of 3,744
// triangles on 1,874 vertices, its windows a second material, and four
// tyre cylinders named wheel...), for the README's `import --fit`.
//
//   coupe_gen [output]        (default examples/coupe.glb)
//
// The body is laid out in file units (x right, y forward, z up) and written
// in glTF's metres and axes at the default 20 m per scene unit, which the
// asset records. Only +, -, *, /, sqrt and the engine's own sine and
// cosine go into it, so every build writes the same bytes.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/sincos.h"
#include "tests/support/archive_builder.h"

namespace {

using Point = std::array<double, 3>;
using Triangle = std::array<uint16_t, 3>;

constexpr double kPi = 3.141592653589793;
constexpr double kMetresPerFileUnit = 20.0 / 512;

constexpr int kAround = 48;       // steps about the body, from its right side upwards
constexpr int kAlong = 40;        // bands from the rear to the nose
constexpr double kLength = 56;    // half, file units
constexpr double kWidth = 25;     // half
constexpr double kBottom = 6;
constexpr double kShoulder = 20;  // at the middle; it rises towards the rear
constexpr double kRoof = 14;      // the cabin above the shoulder

// The three materials, their colours linear as glTF holds them (sRGB
// C81E1E, 2D2D32 and 1A1A1A).
struct Material {
  const char* name;
  double r, g, b;
};
constexpr Material kMaterials[] = {
    {"paint", 0.5776, 0.0130, 0.0130},
    {"window", 0.0262, 0.0262, 0.0319},
    {"tyre", 0.0103, 0.0103, 0.0103},
};
enum { kPaint, kWindow, kTyre };

struct Part {
  std::string name;
  std::vector<Point> vertices;
  std::vector<std::vector<Triangle>> by_material = std::vector<std::vector<Triangle>>(std::size(kMaterials));
};

double smoothstep(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return x * x * (3 - 2 * x);
}

// 1 along the cabin, 0 over the bonnet and the boot; t runs -1 (rear) to 1.
double cabin(double t) { return smoothstep((t + 0.62) / 0.3) * smoothstep((0.38 - t) / 0.42); }

double signed_root(double v) { return v < 0 ? -std::sqrt(-v) : std::sqrt(v); }

// A point of the body's surface: ring t along it, angle a about it.
Point body_point(double t, double a) {
  double s, c;
  cr_sincos(a, &s, &c);
  // The ends round off as a superellipse in plan: (1 - t^4)^(1/4).
  const double taper = std::sqrt(std::sqrt(1 - t * t * t * t));
  const double shoulder = kShoulder - 3 * t, k = cabin(t);
  double x = kWidth * signed_root(c), z;
  if (s >= 0) {
    x *= 1 - 0.4 * k * s;  // the cabin's sides lean in
    z = shoulder + (2 + kRoof * k) * std::sqrt(s);
  } else {
    z = shoulder - (shoulder - kBottom) * std::sqrt(-s);
  }
  return {x * taper, kLength * t, shoulder + (z - shoulder) * taper};
}

// The windows: the cabin's sides and its screens, under a roof of paint.
int body_material(double t, double a) {
  double s, c;
  cr_sincos(a, &s, &c);
  const double k = cabin(t);
  return s > 0.12 && s < 0.86 && k > 0.35 ? kWindow : kPaint;
}

Part body() {
  Part p{"body", {}};
  const auto ring_t = [](int i) { return -1 + 2.0 * i / kAlong; };
  const auto angle = [](double j) { return 2 * kPi * j / kAround; };
  p.vertices.push_back(body_point(-1, 0));
  for (int i = 1; i < kAlong; ++i)
    for (int j = 0; j < kAround; ++j) p.vertices.push_back(body_point(ring_t(i), angle(j)));
  p.vertices.push_back(body_point(1, 0));
  const uint16_t nose = static_cast<uint16_t>(p.vertices.size() - 1);
  const auto at = [](int i, int j) { return static_cast<uint16_t>(1 + (i - 1) * kAround + j % kAround); };
  // Each band's faces take the material of their middle; corners run
  // counter-clockwise seen from outside.
  for (int i = 0; i < kAlong; ++i)
    for (int j = 0; j < kAround; ++j) {
      auto& faces = p.by_material[static_cast<size_t>(body_material(ring_t(i) + 1.0 / kAlong, angle(j + 0.5)))];
      if (i == 0) {
        faces.push_back({0, at(1, j), at(1, j + 1)});
      } else if (i == kAlong - 1) {
        faces.push_back({nose, at(i, j + 1), at(i, j)});
      } else {
        faces.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
        faces.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      }
    }
  return p;
}

// A closed cylinder across x from x0 to x1 (x0 < x1) about (y, z).
Part wheel(const char* name, double x0, double x1, double y, double z, double radius) {
  constexpr int kSteps = 24;
  Part p{name, {}};
  for (double x : {x0, x1})
    for (int k = 0; k < kSteps; ++k) {
      double s, c;
      cr_sincos(2 * kPi * k / kSteps, &s, &c);
      p.vertices.push_back({x, y + radius * c, z + radius * s});
    }
  p.vertices.push_back({x0, y, z});
  p.vertices.push_back({x1, y, z});
  auto& faces = p.by_material[kTyre];
  const auto n = static_cast<uint16_t>(kSteps);
  for (uint16_t k = 0; k < n; ++k) {
    const auto next = static_cast<uint16_t>((k + 1) % n);
    faces.push_back({k, next, static_cast<uint16_t>(n + k)});
    faces.push_back({next, static_cast<uint16_t>(n + next), static_cast<uint16_t>(n + k)});
    faces.push_back({static_cast<uint16_t>(2 * n), next, k});
    faces.push_back({static_cast<uint16_t>(2 * n + 1), static_cast<uint16_t>(n + k), static_cast<uint16_t>(n + next)});
  }
  return p;
}

// glTF's axes: X = -x, Y = z, Z = y, in metres.
std::array<float, 3> metres(const Point& p) {
  return {static_cast<float>(-p[0] * kMetresPerFileUnit), static_cast<float>(p[2] * kMetresPerFileUnit),
          static_cast<float>(p[1] * kMetresPerFileUnit)};
}

std::string number(float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

std::string number(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

void append(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void append_u32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  append(out, b, 4);
}

// One mesh and node per part, its positions shared by one primitive per
// material it uses; the buffer little-endian, as glTF's binary is.
std::vector<uint8_t> glb(const std::vector<Part>& parts) {
  std::vector<uint8_t> bin;
  std::string views, accessors, meshes, nodes, scene;
  const auto add_view = [&](size_t offset, size_t length) {
    views += std::string(views.empty() ? "" : ",") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
             ",\"byteLength\":" + std::to_string(length) + "}";
  };
  int accessor = 0, view = 0;
  for (size_t n = 0; n < parts.size(); ++n) {
    const Part& part = parts[n];
    std::array<float, 3> least = metres(part.vertices[0]), most = least;
    const size_t start = bin.size();
    for (const Point& p : part.vertices) {
      const std::array<float, 3> m = metres(p);
      for (int k = 0; k < 3; ++k) {
        least[k] = std::min(least[k], m[k]);
        most[k] = std::max(most[k], m[k]);
        uint32_t word;
        std::memcpy(&word, &m[k], 4);
        append_u32(bin, word);
      }
    }
    add_view(start, bin.size() - start);
    accessors += std::string(accessors.empty() ? "" : ",") + "{\"bufferView\":" + std::to_string(view++) +
                 ",\"componentType\":5126,\"count\":" + std::to_string(part.vertices.size()) +
                 ",\"type\":\"VEC3\",\"min\":[" + number(least[0]) + "," + number(least[1]) + "," + number(least[2]) +
                 "],\"max\":[" + number(most[0]) + "," + number(most[1]) + "," + number(most[2]) + "]}";
    const int positions = accessor++;
    std::string primitives;
    for (size_t m = 0; m < part.by_material.size(); ++m) {
      const auto& faces = part.by_material[m];
      if (faces.empty()) continue;
      const size_t offset = bin.size();
      for (const Triangle& t : faces)
        for (uint16_t i : t) {
          const uint8_t b[2] = {uint8_t(i), uint8_t(i >> 8)};
          append(bin, b, 2);
        }
      add_view(offset, bin.size() - offset);
      while (bin.size() % 4 != 0) bin.push_back(0);
      accessors += ",{\"bufferView\":" + std::to_string(view++) + ",\"componentType\":5123,\"count\":" +
                   std::to_string(3 * faces.size()) + ",\"type\":\"SCALAR\"}";
      primitives += std::string(primitives.empty() ? "" : ",") + "{\"attributes\":{\"POSITION\":" +
                    std::to_string(positions) + "},\"indices\":" + std::to_string(accessor++) +
                    ",\"material\":" + std::to_string(m) + ",\"mode\":4}";
    }
    const std::string sep = n == 0 ? "" : ",";
    meshes += sep + "{\"name\":\"" + part.name + "\",\"primitives\":[" + primitives + "]}";
    nodes += sep + "{\"mesh\":" + std::to_string(n) + ",\"name\":\"" + part.name + "\"}";
    scene += sep + std::to_string(n);
  }
  std::string materials;
  for (const Material& m : kMaterials)
    materials += std::string(materials.empty() ? "" : ",") + "{\"name\":\"" + m.name +
                 "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + number(m.r) + "," + number(m.g) + "," +
                 number(m.b) + ",1],\"metallicFactor\":0,\"roughnessFactor\":0.5}}";
  std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"polysnap coupe_gen\",\"extras\":{\"unit\":" +
                     number(20.0) + "}},\"scene\":0,\"scenes\":[{\"nodes\":[" + scene + "]}],\"nodes\":[" + nodes +
                     "],\"meshes\":[" + meshes + "],\"materials\":[" + materials + "],\"accessors\":[" + accessors +
                     "],\"bufferViews\":[" + views + "],\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) +
                     "}]}";
  while (json.size() % 4 != 0) json += ' ';
  std::vector<uint8_t> out;
  append_u32(out, 0x46546C67);  // "glTF"
  append_u32(out, 2);
  append_u32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  append_u32(out, static_cast<uint32_t>(json.size()));
  append_u32(out, 0x4E4F534A);  // "JSON"
  append(out, json.data(), json.size());
  append_u32(out, static_cast<uint32_t>(bin.size()));
  append_u32(out, 0x004E4942);  // "BIN"
  append(out, bin.data(), bin.size());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::printf("Usage: coupe_gen [output]\nWrites the finely divided example car (default examples/coupe.glb).\n");
    return argc > 2 ? 1 : 0;
  }
  const std::string output = argc == 2 ? argv[1] : "examples/coupe.glb";
  // Tyres 9 units in radius, standing 6 out from the body's sides.
  const std::vector<Part> parts = {body(),
                                   wheel("wheel.FR", 23, 31, 35, 9, 9),
                                   wheel("wheel.FL", -31, -23, 35, 9, 9),
                                   wheel("wheel.RR", 23, 31, -34, 9, 9),
                                   wheel("wheel.RL", -31, -23, -34, 9, 9)};
  if (!write_bytes_file(output, glb(parts))) {
    std::fprintf(stderr, "coupe_gen: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
