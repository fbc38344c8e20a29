// shapetool's import over arbitrary model bytes. Input: one byte choosing
// the format (0 .glb, 1 .gltf, 2 .obj, by its value modulo 3), then the
// file. Whatever the bytes, the import either refuses with a reason or
// makes an archive whose directory reads back; a small model is imported
// with --fit too.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shapetool/archive.h"
#include "shapetool/commands.h"
#include "scene/materials.h"

namespace {

// No file beside a fuzz input exists, so buffers named by file are missing.
constexpr const char* kNoDirectory = "/nonexistent-shapetool-fuzz";
// The fit simplifies and draws the model; past this many corners a run
// would spend its time there.
constexpr size_t kMostFitCorners = 4096;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool table = (load_materials_from_text("FF0000\n00FF00 glass\n0000FF\n"), true);
  (void)table;
  const ModelFormat format = data[0] % 3 == 0 ? ModelFormat::glb : data[0] % 3 == 1 ? ModelFormat::gltf : ModelFormat::obj;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  ReadScene scene;
  std::string error;
  if (!read_model_bytes(bytes, format, kNoDirectory, scene, error)) {
    check(!error.empty());
    return 0;
  }
  size_t corners = 0;
  for (const ReadObject& o : scene.objects) corners += o.object.corners.size();
  for (auto [scale, fit] : {std::pair{1.0, false}, {0.001, false}, {1.0, true}}) {
    if (fit && corners > kMostFitCorners) continue;
    std::vector<uint8_t> archive;
    std::vector<std::string> notes;
    error.clear();
    if (!import_scene(scene, ImportSettings{.scale = scale, .fit = fit}, archive, notes, error)) {
      check(!error.empty());
      continue;
    }
    ArchiveDirectory directory;
    check(parse_archive_directory(archive, directory, error));
    // A model from another tool is one entry; an export's objects are theirs.
    check(!directory.entries.empty() && directory.entries.size() <= scene.objects.size());
  }
  return 0;
}
