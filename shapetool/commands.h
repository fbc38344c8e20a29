// The shapetool subcommands behind main, so tests and benchmarks can run
// them in-process. Each returns the exit status and writes its one error
// line, "shapetool: <reason>", to err.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/render_job.h"
#include "shapetool/archive.h"
#include "shapetool/interchange.h"

struct ExportOptions {
  std::string archive;
  std::string entry;  // empty: "car1", or the first entry
  int paint_job = kDefaultPaintJob;
  std::string materials;  // empty: defmat.txt here, black when missing
  double scale = 1;
  std::string output;
};

struct ImportOptions {
  std::string model;
  std::string name;  // empty: "car1" for a single object
  std::string materials;
  // Given, it divides the geometry, also of an unedited export; absent, an
  // unedited export gives back its own bytes and anything else scale 1.
  std::optional<double> scale;
  std::string output;
};

int run_list(const std::string& archive, bool json, std::FILE* out, std::FILE* err);
int run_export(const ExportOptions& options, std::FILE* err);
int run_import(const ImportOptions& options, std::FILE* err);
// materials: empty for defmat.txt here (black, with a warning, when missing).
int run_icon(const std::string& archive, int paint_job, const std::string& materials, const std::string& output,
             std::FILE* err);
int run_convert(const std::string& input, int depth, const std::string& output, std::FILE* err);

// The export and import steps over bytes in memory (no files), for the
// benchmarks and the fuzz target. The material table must be loaded.
enum class ModelFormat { glb, gltf, obj };
bool export_entry(const std::vector<uint8_t>& archive, const std::string& entry, uint8_t paint_job, double scale,
                  ModelFormat format, const std::string& mtl_name, std::string& model, std::string& mtl,
                  std::string& error);
bool import_scene(const ReadScene& scene, const std::string& name, std::optional<double> scale,
                  std::vector<uint8_t>& archive, std::string& error);
bool read_model_bytes(const std::vector<uint8_t>& bytes, ModelFormat format, const std::string& directory,
                      ReadScene& scene, std::string& error);
