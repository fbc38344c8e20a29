/*
 * Builds one synthetic set of meshes and serialises it twice, as OBJ text and as a binary glTF
 * held in memory. Both writers take positions and corner indices from the same two generator
 * functions, so the geometry agrees, apart from OBJ rounding coordinates to six decimals. Indices
 * are local to an object; the OBJ writer offsets them, while the glTF writer gives each object its
 * own mesh, accessors and buffer views.
 */
#include "bench/import_models.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// A zigzag strip of 255 vertices in two rows gives 253 triangles; two more
// close it into a ring, so both counts are at a record's limit.
constexpr int kVertices = 255;
constexpr int kTriangles = 255;

// Vertices 2k and 2k+1 share an x, as i / 2 is integer division, and i % 2 picks the row. The
// object number shifts y and z, so no two objects coincide.
std::array<float, 3> vertex(int object, int i) {
  return {0.01f * static_cast<float>(i / 2), 0.05f * static_cast<float>(i % 2) + 0.001f * static_cast<float>(object),
          -0.02f * static_cast<float>(object % 7)};
}

// Odd triangles swap their last two corners to keep one winding along the strip: t = 0 gives 0, 2,
// 1 and t = 1 gives 1, 2, 3. The last two, 253, 254, 0 and 254, 1, 0, join the strip's end to its
// start.
std::array<uint16_t, 3> triangle(int t) {
  if (t == kTriangles - 2) return {kVertices - 2, kVertices - 1, 0};
  if (t == kTriangles - 1) return {kVertices - 1, 1, 0};
  const auto i = static_cast<uint16_t>(t);
  return t % 2 == 0 ? std::array<uint16_t, 3>{i, uint16_t(i + 2), uint16_t(i + 1)}
                    : std::array<uint16_t, 3>{i, uint16_t(i + 1), uint16_t(i + 2)};
}

void append(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

// Copies the host's byte order, which is the little-endian order glTF requires only on a
// little-endian machine.
void append_u32(std::vector<uint8_t>& out, uint32_t v) { append(out, &v, 4); }

}  // namespace

std::string full_records_obj() {
  std::string text = "# 500 objects of 255 vertices and 255 triangles\n";
  char line[96];
  for (int o = 0; o < kModelObjects; ++o) {
    std::snprintf(line, sizeof line, "o o%03d\n", o);
    text += line;
    for (int i = 0; i < kVertices; ++i) {
      const auto v = vertex(o, i);
      std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", v[0], v[1], v[2]);
      text += line;
    }
    // OBJ indices start at 1 and run on through the whole file, so object 1 begins at 256.
    const size_t base = 1 + static_cast<size_t>(o) * kVertices;
    for (int t = 0; t < kTriangles; ++t) {
      const auto c = triangle(t);
      std::snprintf(line, sizeof line, "f %zu %zu %zu\n", base + c[0], base + c[1], base + c[2]);
      text += line;
    }
  }
  return text;
}

std::vector<uint8_t> full_records_glb() {
  std::vector<uint8_t> bin;
  std::string nodes, meshes, accessors, views;
  char item[320];
  for (int o = 0; o < kModelObjects; ++o) {
    // Starting bounds beyond every coordinate, so the first vertex replaces them; glTF requires
    // min and max on position accessors.
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    const size_t positions = bin.size();
    for (int i = 0; i < kVertices; ++i) {
      const auto v = vertex(o, i);
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], v[k]);
        high[k] = std::max(high[k], v[k]);
      }
      append(bin, v.data(), sizeof(float) * 3);
    }
    const size_t indices = bin.size();
    for (int t = 0; t < kTriangles; ++t) {
      const auto c = triangle(t);
      append(bin, c.data(), sizeof(uint16_t) * 3);
    }
    // Taken before the padding: 1530 index bytes are declared, then two zeros bring the object's
    // 4590 bytes to 4592, keeping the next object's floats 4-byte aligned.
    const size_t index_bytes = bin.size() - indices;
    while (bin.size() % 4 != 0) bin.push_back(0);
    const char* comma = o == 0 ? "" : ",";
    std::snprintf(item, sizeof item, "%s{\"name\":\"o%03d\",\"mesh\":%d}", comma, o, o);
    nodes += item;
    // Object o owns accessors and buffer views 2o (positions) and 2o + 1 (indices), so both lists
    // must be appended in that order.
    std::snprintf(item, sizeof item, "%s{\"primitives\":[{\"attributes\":{\"POSITION\":%d},\"indices\":%d,\"mode\":4}]}",
                  comma, 2 * o, 2 * o + 1);
    meshes += item;
    std::snprintf(item, sizeof item,
                  "%s{\"bufferView\":%d,\"componentType\":5126,\"count\":%d,\"type\":\"VEC3\","
                  "\"min\":[%.9g,%.9g,%.9g],\"max\":[%.9g,%.9g,%.9g]},"
                  "{\"bufferView\":%d,\"componentType\":5123,\"count\":%d,\"type\":\"SCALAR\"}",
                  comma, 2 * o, kVertices, low[0], low[1], low[2], high[0], high[1], high[2], 2 * o + 1,
                  3 * kTriangles);
    accessors += item;
    std::snprintf(item, sizeof item,
                  "%s{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%d,\"target\":34962},"
                  "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu,\"target\":34963}",
                  comma, positions, kVertices * 12, indices, index_bytes);
    views += item;
  }
  std::string scene;
  for (int o = 0; o < kModelObjects; ++o) {
    std::snprintf(item, sizeof item, o == 0 ? "%d" : ",%d", o);
    scene += item;
  }
  std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + scene +
                     "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshes + "],\"accessors\":[" + accessors +
                     "],\"bufferViews\":[" + views + "],\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) +
                     "}]}";
  while (json.size() % 4 != 0) json += ' ';
  std::vector<uint8_t> glb;
  append(glb, "glTF", 4);
  append_u32(glb, 2);
  // Total length: the 12-byte header plus two chunks, each with an 8-byte header. Both sizes are
  // already multiples of 4, as the chunks require.
  append_u32(glb, static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  append_u32(glb, static_cast<uint32_t>(json.size()));
  append(glb, "JSON", 4);
  append(glb, json.data(), json.size());
  append_u32(glb, static_cast<uint32_t>(bin.size()));
  append(glb, "BIN\0", 4);
  append(glb, bin.data(), bin.size());
  return glb;
}
