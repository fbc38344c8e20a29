// shapetool's export and import throughput, in bytes of input per second:
// every entry of a 100-entry library exported to .glb and imported again,
// and 500 objects, each as large as a shape record holds, imported from one
// OBJ and from one GLB into a 500-entry archive. Each has a baseline
// measured in the same run: the engine's own load of the same library, and
// a bare line scan of the same OBJ text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/import_models.h"
#include "shapetool/commands.h"
#include "shapetool/units.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"
#include "track/shape_library.h"

namespace {

constexpr int kLibraryEntries = 100;

// A scenery-like shape: a ring of quads and triangles with lines and points,
// in about as many materials as the example car uses.
ArchiveShape library_shape(int k) {
  ArchiveShape s;
  s.paint_jobs = 2;
  const int around = 24;
  for (int i = 0; i < around; ++i)
    for (int level = 0; level < 2; ++level)
      s.vertices.push_back({static_cast<int16_t>(200 * (i % 6) + k), static_cast<int16_t>(150 * (i / 6)),
                            static_cast<int16_t>(300 * level + 7 * (i % 3))});
  for (int i = 0; i + 1 < around; ++i) {
    const uint8_t a = static_cast<uint8_t>(2 * i), b = static_cast<uint8_t>(2 * i + 2);
    s.primitives.push_back({4, static_cast<uint8_t>(i & 1), {uint8_t(i % 8), uint8_t(20 + i % 5)},
                            {a, b, uint8_t(b + 1), uint8_t(a + 1)}});
    s.primitives.push_back({3, 0, {3, 4}, {a, uint8_t(a + 1), b}});
  }
  s.primitives.push_back({2, 0, {5, 6}, {0, 1}});
  s.primitives.push_back({1, 0, {7, 8}, {2}});
  return s;
}

std::vector<uint8_t> library_bytes() {
  std::vector<std::string> names;
  std::vector<ArchiveShape> shapes;
  for (int k = 0; k < kLibraryEntries; ++k) {
    char name[5];
    std::snprintf(name, sizeof name, "s%03d", k);
    names.push_back(name);
    shapes.push_back(library_shape(k));
  }
  return archive_of_shapes(names, shapes);
}

void BM_LibraryExportImport(benchmark::State& state) {
  load_materials_from_text("");
  const std::vector<uint8_t> archive = library_bytes();
  int64_t input = 0;
  for (auto _ : state) {
    for (int k = 0; k < kLibraryEntries; ++k) {
      char name[5];
      std::snprintf(name, sizeof name, "s%03d", k);
      std::string model, mtl, error;
      if (!export_entry(archive, name, 1, kDefaultMetresPerUnit, 1, ModelFormat::glb, "", model, mtl, error)) state.SkipWithError(error.c_str());
      ReadScene scene;
      const std::vector<uint8_t> bytes(model.begin(), model.end());
      std::vector<uint8_t> back;
      std::vector<std::string> notes;
      if (!read_model_bytes(bytes, ModelFormat::glb, "", scene, error) || !import_scene(scene, {}, back, notes, error))
        state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(back.data());
      input += static_cast<int64_t>(bytes.size());
    }
    // The library is the input of the exports once, whatever each reads of it.
    input += static_cast<int64_t>(archive.size());
  }
  state.SetBytesProcessed(input);
  state.counters["archive_bytes"] = static_cast<double>(archive.size());
}
BENCHMARK(BM_LibraryExportImport)->Unit(benchmark::kMillisecond);

// Baseline: the engine loads the same library into the scene store.
void BM_LibraryEngineLoad(benchmark::State& state) {
  const std::vector<uint8_t> archive = library_bytes();
  reset_scene_store();
  for (auto _ : state) {
    reset_shapes();
    load_shape_library_from_bytes(archive, 1);
    benchmark::DoNotOptimize(shape_count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive.size()));
}
BENCHMARK(BM_LibraryEngineLoad)->Unit(benchmark::kMillisecond);

// A --library import: the model's objects become the archive's entries.
void import_model(benchmark::State& state, const std::vector<uint8_t>& bytes, ModelFormat format) {
  load_materials_from_text("");
  for (auto _ : state) {
    ReadScene scene;
    std::string error;
    std::vector<uint8_t> archive;
    std::vector<std::string> notes;
    // Each object an entry, at a metre per unit as they were made.
    const ImportSettings settings{.library = true, .unit = 1};
    if (!read_model_bytes(bytes, format, "", scene, error) || !import_scene(scene, settings, archive, notes, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(archive.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["model_bytes"] = static_cast<double>(bytes.size());
}

void BM_Obj500Import(benchmark::State& state) {
  const std::string text = full_records_obj();
  import_model(state, std::vector<uint8_t>(text.begin(), text.end()), ModelFormat::obj);
}
BENCHMARK(BM_Obj500Import)->Unit(benchmark::kMillisecond);

void BM_Glb500Import(benchmark::State& state) { import_model(state, full_records_glb(), ModelFormat::glb); }
BENCHMARK(BM_Glb500Import)->Unit(benchmark::kMillisecond);

// Baseline: finding every line of the same text, the least any reader does.
void BM_Obj500LineScan(benchmark::State& state) {
  const std::string text = full_records_obj();
  for (auto _ : state) {
    size_t lines = 0;
    for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
         ++p)
      ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Obj500LineScan)->Unit(benchmark::kMillisecond);

}  // namespace
