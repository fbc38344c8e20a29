// The file readers against the same readers over bytes in memory: a file is
// read as its directory and one record at a time, or line by line, and must
// give exactly what its whole bytes give. Input: the paint job, then the
// bytes, which are the car archive, the library and "defmat.txt" at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scene/materials.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "tests/support/race_builder.h"
#include "track/shape_library.h"

namespace {

const std::string& scratch() { return program_scratch_directory("ps_fuzz_file_readers_"); }

void check(bool condition) {
  if (!condition) std::abort();
}

// A copy of what a load left in the scene store, so that it outlives the reset before the next
// load.
struct Made {
  int16_t shapes;
  int32_t vertices;
  int32_t primitives;
  std::vector<ShapeEntry> shape_entries;
  std::vector<ShapeVertex> vertex_entries;
  std::vector<Primitive> primitive_entries;
};

Made made() {
  Made m{shape_count, vertex_count, primitive_count, {}, {}, {}};
  // Entry 0 of each table is skipped, as the entries in use run from 1 to the count.
  m.shape_entries.assign(shapes + 1, shapes + 1 + shape_count);
  m.vertex_entries.assign(shape_vertices + 1, shape_vertices + 1 + vertex_count);
  m.primitive_entries.assign(primitives + 1, primitives + 1 + primitive_count);
  return m;
}

template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
  // Compares raw bytes, so floating-point values must match bit for bit. Empty vectors are settled
  // first, since their data() may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool same(const Made& a, const Made& b) {
  return a.shapes == b.shapes && a.vertices == b.vertices && a.primitives == b.primitives &&
         same_bytes(a.shape_entries, b.shape_entries) && same_bytes(a.vertex_entries, b.vertex_entries) &&
         same_bytes(a.primitive_entries, b.primitive_entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 18) return 0;
  const uint8_t paint_job = data[0];
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  const std::string archive = scratch() + "/archive";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The file holds the input without its first byte, which is the paint job. An input of one byte
  // therefore tests an empty file.
  write_file(archive, text);

  // Each load starts from a reset store; otherwise the second would add to the first and the two
  // could not be compared.
  reset_scene_store();
  const LoadStatus car_from_bytes = load_car_shape_from_bytes(bytes, paint_job);
  const Made car_bytes = made();
  reset_scene_store();
  check(load_car_shape(archive, paint_job) == car_from_bytes);
  // Compared whatever the status was, so a failed load must leave the same store both ways.
  check(same(made(), car_bytes));

  reset_scene_store();
  const LibraryLoad library_from_bytes = load_shape_library_from_bytes(bytes, static_cast<int8_t>(paint_job));
  const Made library_bytes = made();
  reset_scene_store();
  const LibraryLoad library_from_file = load_shape_library(archive, static_cast<int8_t>(paint_job));
  // For `limit` only its presence is compared, not what it points to.
  check(library_from_file.found && library_from_file.entries == library_from_bytes.entries &&
        library_from_file.empty_entries == library_from_bytes.empty_entries &&
        (library_from_file.limit == nullptr) == (library_from_bytes.limit == nullptr));
  check(same(made(), library_bytes));

  load_materials_from_text(text);
  // Both loaders fill the same global table, so the first result is copied before the second
  // overwrites it.
  std::vector<Material> from_text(materials, materials + kLoadedMaterials);
  {
    // load_materials takes no path, so the file is written and read with the scratch directory as
    // the current one, for this block only.
    const ScopedCurrentDirectory here(scratch());
    write_file(kMaterialFile, text);
    load_materials();
  }
  check(std::memcmp(from_text.data(), materials, sizeof(Material) * kLoadedMaterials) == 0);
  return 0;
}
