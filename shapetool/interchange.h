// What the glTF and OBJ readers make of a file, and what the writers take.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shapetool/column_matrix.h"
#include "shapetool/extras.h"
#include "shapetool/mesh.h"

struct ReadObject {
  ImportObject object;
  bool has_mesh = false;
  std::optional<EntryExtras> extras;
  // An object that is part of an export's entry (its wheels and spheres, in
  // nodes or objects of their own) names the entry's object; -1 for none.
  int owner = -1;
  Matrix placement = kIdentityMatrix;  // the node's, in the file's units
};

struct ReadScene {
  std::vector<ReadObject> objects;
  std::vector<ImportMaterial> materials;
  std::optional<double> unit;  // metres per scene unit, as the file records it
  bool from_obj = false;  // OBJ carries no extras: one paint job, no kept lines or points
};

// The OBJ export puts an entry's lines and points in objects of their own
// behind its faces', so that viewers show the faces; import joins them.
inline constexpr std::string_view kLinesObjectSuffix = ".lines";
inline constexpr std::string_view kPointsObjectSuffix = ".points";
// Moves each object "X.lines" or "X.points" into the object "X" (one of
// that name is made when there is none), keeping the order of the rest.
void join_part_objects(ReadScene& scene);

// Inputs are refused above this size, before anything else is allocated.
inline constexpr size_t kMaxModelFileBytes = size_t{256} << 20;
// The most vertices a reader takes from a whole file (a glTF mesh that two
// nodes use counts twice), and the most elements of any one glTF accessor:
// 4096 records' worth, about 100 MiB once read.
inline constexpr size_t kMaxModelVertices = size_t{1} << 20;
// The most face corners a reader takes from a whole file: what a file can
// make the reader hold is bounded, not only what it holds itself.
inline constexpr size_t kMaxModelCorners = size_t{1} << 20;
// The entry count of an archive is 16-bit signed.
inline constexpr size_t kMaxModelObjects = 32767;

// `from`'s vertices and faces behind `into`'s.
void append_object(ImportObject& into, const ImportObject& from);
// The entry object with every object that is part of it, in file order.
ImportObject joined_object(const ReadScene& scene, size_t entry);
// True when an exported object's extras still describe its mesh, parts
// included; `materials` is materials_digest of the file's materials.
bool extras_match(const ReadScene& scene, size_t entry, uint64_t materials);

// glTF 2.0: binary (.glb) or text with the buffer embedded as a data URI.
bool write_gltf(const ExportMesh& mesh, const EntryExtras& extras, double scale, bool binary,
                std::vector<uint8_t>& out, std::string& error);
// `directory` is where a buffer named by a plain file name is looked up.
bool read_gltf(const std::vector<uint8_t>& bytes, bool binary, const std::string& directory, ReadScene& scene,
               std::string& error);

// Wavefront OBJ with its MTL text; `mtl_name` is the MTL file's plain name.
void write_obj(const ExportMesh& mesh, const EntryExtras& extras, double scale, const std::string& mtl_name,
               std::string& obj, std::string& mtl);
// `mtl_text`, when given, stands for the MTL file the text names.
bool read_obj(std::string_view text, const std::string& directory, ReadScene& scene, std::string& error,
              const std::string* mtl_text = nullptr);

// True when a name can stand at the end of an OBJ or MTL line and read
// back the same: no control byte (below 0x20, or 0x7F) and no space at
// either end.
bool fits_obj_line(std::string_view name);

// A file name that a model may refer to beside itself: no separators, no
// scheme, not "." or "..".
bool is_plain_file_name(const std::string& name);
