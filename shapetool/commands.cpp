/*
 * Runs each shapetool subcommand from paths and options to an exit status, 0 or the 1 that fail
 * returns after printing the reason. List, export and import read whole files into memory and work
 * on the bytes; icon and convert go through the display and image code instead. Export and import
 * load the shared material table before a model is built or read, and write only once that work
 * has succeeded. Warnings are printed after the output is written, so a failed run reports only
 * its error.
 */
#include "shapetool/commands.h"

#include "base/path_text.h"
#include "driver/command_top.h"
#include "driver/png_file.h"
#include "driver/render_job.h"
#include "shapetool/fit_simplify.h"
#include "shapetool/listing.h"
#include "shapetool/output.h"
#include "image/convert.h"
#include "image/tga.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "raster/surface.h"
#include "scene/materials.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "base/text_escape.h"
#include "base/text_lines.h"

namespace {

constexpr size_t kMaxArchiveBytes = size_t{64} << 20;
constexpr int kIconWidth = 480;
constexpr int kIconHeight = 320;

int fail(std::FILE* err, const std::string& reason) {
  std::fprintf(err, "shapetool: %s\n", reason.c_str());
  return 1;
}

// A path or name as a message shows it.
std::string shown(const std::string& text) { return cut_quoted_text(text); }

bool read_input(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error) {
  // Asking for one byte beyond the limit tells a file at the limit from a larger one: at 64 MiB,
  // 67108864 bytes pass and 67108865 are refused.
  if (!read_file_bytes(path, bytes, limit + 1)) {
    error = shown(path) + ": not found or not a regular file";
    return false;
  }
  if (bytes.size() > limit) {
    error = shown(path) + ": larger than " + std::to_string(limit >> 20) + " MiB, refused";
    return false;
  }
  return true;
}

// An explicit table must exist; the default one is read as polysnap reads
// it, so a missing one leaves every material opaque black, which *warning
// then says.
bool load_table(const std::string& path, std::string& error, std::string* warning) {
  // The table is shared by the whole process, so what an earlier command loaded is cleared before
  // either path.
  reset_materials();
  if (path.empty()) {
    // Only this branch writes the warning, so warning must point to a string whenever path is
    // empty.
    if (!load_materials()) *warning = missing_materials_warning("");
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, bytes, kMaterialReadLimit)) {
    error = shown(path) + ": material table not found or not readable";
    return false;
  }
  load_materials_from_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

// The file a command converts, then the material table it converts with.
bool read_input_and_table(const std::string& path, size_t limit, const std::string& materials,
                          std::vector<uint8_t>& bytes, std::string& error, std::string* warning) {
  return read_input(path, limit, bytes, error) && load_table(materials, error, warning);
}

std::string mtl_path_for(const std::string& obj_path) { return without_extension(obj_path) + ".mtl"; }

// format is set only on true, so callers must return on false before using it.
bool format_of(const std::string& path, ModelFormat& format) {
  if (has_extension(path, ".glb")) format = ModelFormat::glb;
  else if (has_extension(path, ".gltf")) format = ModelFormat::gltf;
  else if (has_extension(path, ".obj")) format = ModelFormat::obj;
  else return false;
  return true;
}

}  // namespace

int run_list(const std::string& archive_path, bool json, std::FILE* out, std::FILE* err) {
  const RememberedInputs inputs;  // no output may replace one of them
  std::vector<uint8_t> archive;
  std::string error;
  if (!read_input(archive_path, kMaxArchiveBytes, archive, error)) return fail(err, error);
  ArchiveDirectory directory;
  if (!parse_archive_directory(archive, directory, error)) return fail(err, shown(archive_path) + ": " + error);
  if (!write_archive_listing(archive, directory, json, out)) return fail(err, "cannot write the listing");
  return 0;
}

// Builds the model in memory. The extras carry the header, name, raw record and trailing bytes
// beside the mesh, so that the entry can be written back with what the mesh does not show.
// mtl_name is used, and mtl filled, for OBJ only.
bool export_entry(const std::vector<uint8_t>& archive, const std::string& entry, uint8_t paint_job, double unit,
                  double scale, ModelFormat format, const std::string& mtl_name, std::string& model, std::string& mtl,
                  std::string& error) {
  ArchiveDirectory directory;
  if (!parse_archive_directory(archive, directory, error)) return false;
  const int index = find_entry(directory, entry);
  if (index < 0) {
    error = "no entry named \"" + shown(entry) + "\"";
    return false;
  }
  const ArchiveEntryInfo& info = directory.entries[static_cast<size_t>(index)];
  // Parsing accepts a start outside the file, so it is checked here before subspan, which requires
  // an offset within the archive.
  if (info.start < 0 || info.start >= static_cast<int64_t>(archive.size())) {
    error = "entry " + printable_name(info.name) + " starts outside the file";
    return false;
  }
  // The record is viewed up to the end of the file, not the entry's end, so one that runs over the
  // next entry's offset is still read whole.
  const std::span<const uint8_t> from_start = std::span<const uint8_t>(archive).subspan(static_cast<size_t>(info.start));
  const ShapeRecordView record = view_shape_record(from_start);
  if (!record.complete) {
    error = "entry " + printable_name(info.name) + ": the shape record is cut short";
    return false;
  }
  EntryExtras extras;
  extras.paint_job = paint_job;
  extras.unit = unit;
  // Both writers take this product as their one factor: unit 20 and scale 0.5 give 10. The unit
  // alone is kept beside it.
  extras.scale = unit * scale;
  extras.header = directory.header;
  extras.name = info.name;
  extras.record.assign(from_start.begin(), from_start.begin() + static_cast<std::ptrdiff_t>(record.length));
  const std::span<const uint8_t> whole = entry_bytes(archive, info);
  // Bytes between the record and the entry's end are kept apart: with 100 entry bytes and a record
  // of 60, 40 are trailing. An entry shorter than its record has none.
  if (whole.size() > record.length) extras.trailing.assign(whole.begin() + static_cast<std::ptrdiff_t>(record.length), whole.end());
  const ExportMesh mesh = build_export_mesh(record, paint_job);
  if (format == ModelFormat::obj) {
    write_obj(mesh, extras, extras.scale, mtl_name, model, mtl);
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!write_gltf(mesh, extras, extras.scale, format == ModelFormat::glb, bytes, error)) return false;
  model.assign(bytes.begin(), bytes.end());
  return true;
}

// Checks the output name first, so a wrong extension or an unusable .mtl name is refused before
// any input is read.
int run_export(const ExportOptions& o, std::FILE* err) {
  const RememberedInputs inputs;  // no output may replace one of them
  ModelFormat format;
  if (!format_of(o.output, format)) return fail(err, shown(o.output) + ": the output must end in .glb, .gltf or .obj");
  const std::string mtl_path = mtl_path_for(o.output);
  // The OBJ names its .mtl on a line of its own.
  if (format == ModelFormat::obj && !fits_obj_line(base_of(mtl_path)))
    return fail(err, shown(mtl_path) + ": the name cannot stand on the OBJ's mtllib line (a control byte, or a space at an end)");
  std::vector<uint8_t> archive;
  std::string error;
  std::string warning;
  if (!read_input_and_table(o.archive, kMaxArchiveBytes, o.materials, archive, error, &warning))
    return fail(err, error);
  std::string model, mtl;
  if (!export_entry(archive, o.entry, static_cast<uint8_t>(o.paint_job & 0xFF), o.unit, o.scale, format, base_of(mtl_path),
                    model, mtl, error))
    return fail(err, shown(o.archive) + ": " + error);
  std::vector<OutputBytes> files;
  // The user gave only the OBJ's name, so the .mtl beside it is marked as invented. Both files go
  // to one call, and one error covers the pair.
  if (format == ModelFormat::obj) files.push_back({mtl_path, mtl, NameOrigin::invented});
  files.push_back({o.output, model});
  if (!write_output_files(files, error)) return fail(err, error);
  print_warning(err, "shapetool", warning);
  return 0;
}

bool read_model_bytes(const std::vector<uint8_t>& bytes, ModelFormat format, const std::string& directory,
                      ReadScene& scene, std::string& error) {
  if (format == ModelFormat::obj) {
    // Marked in the scene because import_scene gets the scene but not the format.
    scene.from_obj = true;
    return read_obj(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), directory, scene, error);
  }
  return read_gltf(bytes, format == ModelFormat::glb, directory, scene, error);
}

int run_import(const ImportOptions& o, std::FILE* err) {
  const RememberedInputs inputs;  // no output may replace one of them
  ModelFormat format;
  if (!format_of(o.model, format)) return fail(err, shown(o.model) + ": the model must end in .glb, .gltf or .obj");
  // Refused before any file is read, since the simplifier would be needed only late in the import.
  if (o.settings.fit && !simplifier_available()) return fail(err, kFitUnavailable);
  std::vector<uint8_t> bytes;
  std::string error;
  std::string warning;
  if (!read_input_and_table(o.model, kMaxModelFileBytes, o.materials, bytes, error, &warning)) return fail(err, error);
  ReadScene scene;
  if (!read_model_bytes(bytes, format, directory_of(o.model), scene, error)) return fail(err, shown(o.model) + ": " + error);
  std::vector<uint8_t> archive;
  std::vector<std::string> notes;
  if (!import_scene(scene, o.settings, archive, notes, error)) return fail(err, shown(o.model) + ": " + error);
  // The archive exists in full before the output is touched; the notes come after the write and
  // leave the status at 0.
  if (!write_output_files({{o.output, std::string(archive.begin(), archive.end())}}, error)) return fail(err, error);
  print_warning(err, "shapetool", warning);
  for (const std::string& note : notes) std::fprintf(err, "shapetool: %s\n", note.c_str());
  return 0;
}

int run_icon(const std::string& archive, int paint_job, const std::string& materials, const std::string& output,
             std::FILE* err) {
  const RememberedInputs inputs;  // no output may replace one of them
  if (!is_plain_file(archive)) return fail(err, shown(archive) + ": not found or not a regular file");
  // As export and import take it: a table named must be there.
  if (!materials.empty() && !is_plain_file(materials))
    return fail(err, shown(materials) + ": material table not found or not readable");
  render_width = kIconWidth;
  render_height = kIconHeight;
  open_standard_display();
  if (paint_job == 0) paint_job = kDefaultPaintJob;  // as polysnap takes it
  const RenderResult result =
      render_job(archive, static_cast<uint8_t>(paint_job & 0xFF), material_file_path(materials));
  // From here each outcome only sets status, without an early return, so close_display below runs
  // after success and failure alike.
  int status = 0;
  if (result.car != LoadStatus::ok) {
    status = fail(err, shown(archive) + ": " + load_status_text(result.car));
  } else if (result.image == nullptr) {
    status = fail(err, "cannot create the picture");
  } else {
    // The shrunken picture is a separate image owned here, while result keeps the full one; it is
    // destroyed whether or not the save succeeds.
    Image* icon = shrink_8x(result.image.get());
    if (icon == nullptr) {
      status = fail(err, "cannot create the icon");
    } else {
      if (const std::string why = save_picture(output, icon); !why.empty()) status = fail(err, shown(output) + ": " + why);
      image_destroy(icon);
      if (status == 0 && !result.materials_read) print_warning(err, "shapetool", missing_materials_warning(materials));
    }
  }
  close_display();
  return status;
}

int run_convert(const std::string& input, int depth, const std::string& output, std::FILE* err) {
  const RememberedInputs inputs;  // no output may replace one of them
  if (!is_plain_file(input)) return fail(err, shown(input) + ": not found or not a regular file");
  open_standard_display();
  int status = 0;
  Palette map{};
  std::string problem;
  Image* loaded = load_picture(input, &map, &problem);
  if (loaded == nullptr) {
    status = fail(err, shown(input) + ": " + cut_quoted_text(problem));
  } else {
    ImageInfo info;
    image_info(loaded, &info);
    // Both target depths start from 32 bits per pixel: one byte per pixel is looked up in the
    // palette read with the picture, two bytes are widened, and anything else is taken as 32-bit
    // already, leaving full and loaded the same image.
    Image* full = info.bytes_per_pixel == 1 ? image_8_to_32(loaded, map)
                  : info.bytes_per_pixel == 2 ? image_16_to_32(loaded) : loaded;
    Image* converted = nullptr;
    const Palette levels = build_level_palette();
    if (full == nullptr) {
      status = fail(err, shown(input) + ": cannot convert the picture");
    } else if (depth == 8) {
      converted = image_32_to_8(full, levels);
    } else if (depth == 16) {
      converted = image_32_to_16(full);
    }
    if (status == 0) {
      // A depth other than 8 or 16 saves the 32-bit picture. levels goes to both the reduction to
      // 8 bits and the save, so the two work from the same palette.
      if (const std::string why = save_picture(output, depth == 8 || depth == 16 ? converted : full, NameOrigin::typed, levels);
          !why.empty())
        status = fail(err, shown(output) + ": " + why);
    }
    image_destroy(converted);
    // full may be the loaded image itself, which must be destroyed once only.
    if (full != loaded) image_destroy(full);
    image_destroy(loaded);
  }
  close_display();
  return status;
}
