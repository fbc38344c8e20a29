// Every entry of the example race's libraries comes back byte for byte
// through .glb, .gltf and .obj, over shapetool's export and import in this
// process (tests/shapetool/round_trip.sh keeps the command-line round trip).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shapetool/archive.h"
#include "shapetool/commands.h"
#include "shapetool/interchange.h"
#include "shapetool/units.h"
#include "platform/input_file.h"
#include "scene/materials.h"

namespace {

const std::string kRace = std::string(POLYSNAP_SOURCE_DIR) + "/examples/race/";

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_file_bytes(path, bytes, size_t{1} << 26)) << path;
  return bytes;
}

struct Format {
  ModelFormat format;
  const char* name;
};
constexpr Format kFormats[] = {{ModelFormat::glb, ".glb"}, {ModelFormat::gltf, ".gltf"}, {ModelFormat::obj, ".obj"}};

// Exports the entry and imports the model again; the one-entry archive that
// comes back. False, with the reason, when either step refuses.
bool round_trip(const std::vector<uint8_t>& archive, const std::string& entry, ModelFormat format,
                std::vector<uint8_t>& back, std::string& error) {
  std::string model, mtl;
  if (!export_entry(archive, entry, kDefaultPaintJob, kDefaultMetresPerUnit, 1.0, format, "m.mtl", model, mtl, error)) return false;
  ReadScene scene;
  const bool read = format == ModelFormat::obj
                        ? read_obj(model, "/nonexistent", scene, error, &mtl)
                        : read_model_bytes(std::vector<uint8_t>(model.begin(), model.end()), format, "/nonexistent",
                                           scene, error);
  if (!read) return false;
  std::vector<std::string> notes;
  return import_scene(scene, {}, back, notes, error);
}

// The colours the export writes, and the import matches materials by: the
// table with no file (all black) and the example race's.
struct Table {
  const char* name;
  const char* file;
};
constexpr Table kTables[] = {{"no material table", nullptr}, {"the race's defmat.txt", "defmat.txt"}};

TEST(ShapetoolRoundTrip, EveryLibraryEntryComesBackByteForByte) {
  int checked = 0;
  for (const Table& table : kTables) {
    SCOPED_TRACE(table.name);
    reset_materials();
    if (table.file != nullptr) {
      const std::vector<uint8_t> text = file_bytes(kRace + table.file);
      load_materials_from_text(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
    for (const char* library : {"scenery1.lib", "scenery2.lib"}) {
      const std::vector<uint8_t> archive = file_bytes(kRace + library);
      ArchiveDirectory directory;
      std::string error;
      ASSERT_TRUE(parse_archive_directory(archive, directory, error)) << library << ": " << error;
      std::set<EntryName> seen;
      for (const ArchiveEntryInfo& info : directory.entries) {
        // A later entry of the same name cannot be asked for.
        if (!seen.insert(info.name).second) continue;
        const std::string name(info.name.begin(), info.name.end());
        const std::span<const uint8_t> data = entry_bytes(archive, info);
        const std::vector<uint8_t> want =
            build_archive(directory.header, {{info.name, std::vector<uint8_t>(data.begin(), data.end())}});
        for (const Format& f : kFormats) {
          SCOPED_TRACE(std::string(library) + " entry " + printable_name(info.name) + " through " + f.name);
          std::vector<uint8_t> back;
          if (!round_trip(archive, name, f.format, back, error)) {
            // Records cut short or outside the file do not load, so are not exported.
            EXPECT_TRUE(error.find("cut short") != std::string::npos ||
                        error.find("starts outside") != std::string::npos)
                << error;
            break;
          }
          EXPECT_EQ(back, want);
          ++checked;
        }
      }
    }
  }
  // The libraries hold well over a hundred loadable entries each.
  std::printf("CHECKED %d\n", checked);
  EXPECT_GE(checked, 2 * 300);
}

}  // namespace
