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
#include "shapetool/fit.h"
#include "shapetool/interchange.h"

struct ExportOptions {
  std::string archive;
  std::string entry;  // empty: "car1", or the first entry
  int paint_job = kDefaultPaintJob;
  std::string materials;  // empty: defmat.txt here, black when missing
  double unit = 20;  // metres per scene unit
  double scale = 1;  // a plain multiplier
  std::string output;
};

// How an import makes entries of what it read.
struct ImportSettings {
  std::string name = {};  // the entry of a model from another tool; empty: "car1"
  bool library = false;  // one entry per object instead
  double scale = 1;  // a plain multiplier
  // Metres per scene unit for a file that records none (default 20); an
  // older shapetool export, without one, was written at 1.
  std::optional<double> unit = {};
  bool fit = false;  // simplify an entry too large for a record until it fits
  double fit_floor = kDefaultFitFloor;  // the least silhouette figure a fit keeps
};

struct ImportOptions {
  std::string model;
  ImportSettings settings;
  std::string materials;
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
// `unit` is metres per scene unit, `scale` multiplies the model.
bool export_entry(const std::vector<uint8_t>& archive, const std::string& entry, uint8_t paint_job, double unit,
                  double scale, ModelFormat format, const std::string& mtl_name, std::string& model, std::string& mtl,
                  std::string& error);
// `notes` gets the lines an import tells beside its work: each material a
// rebuilt model maps, and warnings.
bool import_scene(const ReadScene& scene, const ImportSettings& settings, std::vector<uint8_t>& archive,
                  std::vector<std::string>& notes, std::string& error);
bool read_model_bytes(const std::vector<uint8_t>& bytes, ModelFormat format, const std::string& directory,
                      ReadScene& scene, std::string& error);
