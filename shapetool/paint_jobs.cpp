/*
 * Builds and measures shape records whose primitives carry a material for each paint job, on top
 * of build_record and measure_record, which handle one job. Each distinct per-job table gets a
 * number, the one-job code runs with those numbers as its materials, and the build then swaps each
 * primitive's number for its table. Measuring needs only the counts, so it stops before the swap.
 */
#include "shapetool/paint_jobs.h"

#include <algorithm>
#include <map>

#include "base/text_escape.h"
#include "shapetool/archive.h"

// A nonzero entry_jobs wins outright. Otherwise the longest table among the materials that faces
// use decides, kept within 1 to 255: tables of 1 and 4 entries give 4, one of 300 gives 255.
uint8_t paint_jobs_for(const ImportObject& object, const std::vector<ImportMaterial>& materials, uint8_t entry_jobs) {
  if (entry_jobs > 0) return entry_jobs;
  size_t longest = 1;
  for (const ImportFace& f : object.faces)
    if (f.material >= 0 && static_cast<size_t>(f.material) < materials.size())
      longest = std::max(longest, materials[static_cast<size_t>(f.material)].paint_jobs.size());
  return static_cast<uint8_t>(std::min<size_t>(longest, 255));
}

namespace {

// The one-job stand-in for a record of `jobs` paint jobs: each distinct
// table gets a number that the one-job record carries in place of a
// material, so that equal numbers (and flags) mean the same material in
// every job, and the tables then replace the numbers.
struct NumberedTables {
  std::vector<ImportMaterial> materials;
  std::vector<KeptPrimitive> kept;
  std::vector<std::vector<uint8_t>> tables;
};

bool number_tables(const ImportObject& object, const std::vector<ImportMaterial>& materials,
                   const std::vector<KeptPrimitive>& kept, uint8_t jobs, NumberedTables& numbered, std::string& error) {
  std::map<std::string, int> ids;  // by the table's bytes
  std::vector<std::vector<uint8_t>>& tables = numbered.tables;
  // A table's number is its index in `tables`, and an equal table met again gets its first number:
  // after the zero table, {5,5}, {5,6}, {5,5} become 1, 2, 1.
  auto id_of = [&](std::vector<uint8_t> table) {
    auto [it, added] = ids.try_emplace(std::string(table.begin(), table.end()), static_cast<int>(tables.size()));
    if (added) tables.push_back(std::move(table));
    return it->second;
  };
  // A face without a material is material 0 in every job, as the one-job
  // record has it: number 0.
  id_of(std::vector<uint8_t>(jobs, 0));
  // Only a table of exactly `jobs` entries is kept; with 3 jobs, {5,6} is dropped and a shown
  // material of 5 becomes {5,5,5}.
  auto table_of = [&](const std::vector<uint8_t>& own, uint8_t shown) {
    return own.size() == jobs ? own : std::vector<uint8_t>(jobs, shown);
  };
  numbered.materials = materials;
  std::vector<bool> used(materials.size());
  for (const ImportFace& f : object.faces)
    if (f.material >= 0 && static_cast<size_t>(f.material) < materials.size()) used[static_cast<size_t>(f.material)] = true;
  // Materials that no face uses take no number, so they don't count towards the 256.
  for (size_t m = 0; m < materials.size(); ++m)
    if (used[m])
      numbered.materials[m].number =
          id_of(table_of(materials[m].paint_jobs, static_cast<uint8_t>(table_material_for(materials[m]))));
  numbered.kept = kept;
  // A number past 255 wraps here, but the count check below then refuses the object, so the
  // wrapped value goes no further.
  for (KeptPrimitive& k : numbered.kept) k.material = static_cast<uint8_t>(id_of(table_of(k.paint_jobs, k.material)) & 0xFF);
  if (tables.size() > 256) {
    error = "object \"" + cut_quoted_text(object.name) + "\": " + std::to_string(tables.size()) +
            " paint-job tables, more than the 256 material numbers a record can tell apart";
    return false;
  }
  return true;
}

}  // namespace

bool build_record_with_paint_jobs(const ImportObject& object, const std::vector<ImportMaterial>& materials,
                                  double metres_per_unit, const std::vector<KeptPrimitive>& kept, uint8_t jobs,
                                  std::vector<uint8_t>& record, std::string& error) {
  if (jobs <= 1) return build_record(object, materials, metres_per_unit, record, error, kept);
  NumberedTables numbered;
  if (!number_tables(object, materials, kept, jobs, numbered, error)) return false;
  std::vector<uint8_t> one_job;
  if (!build_record(object, numbered.materials, metres_per_unit, one_job, error, numbered.kept)) return false;
  const ShapeRecordView view = view_shape_record(one_job);
  std::vector<RecordVertex> vertices;
  for (int i = 0; i < view.vertices_held; ++i) vertices.push_back(record_vertex(view, i));
  std::vector<RecordPrimitive> primitives = held_primitives(view);
  for (RecordPrimitive& p : primitives) {
    // An empty list, or a number without a table, falls back to table 0: material 0 in every job.
    const size_t id = p.materials.empty() || p.materials[0] >= numbered.tables.size() ? 0 : p.materials[0];
    p.materials = numbered.tables[id];
  }
  record.clear();
  append_shape_record(record, ShapeRecordFields{.paint_jobs = jobs, .vertices = vertices, .primitives = primitives});
  return true;
}

bool measure_record_with_paint_jobs(const ImportObject& object, const std::vector<ImportMaterial>& materials,
                                    double metres_per_unit, const std::vector<KeptPrimitive>& kept, uint8_t jobs,
                                    RecordNeeds& needs) {
  if (jobs <= 1) return measure_record(object, materials, metres_per_unit, kept, needs);
  NumberedTables numbered;
  std::string error;
  // Measures with the same numbers the build uses, so both work from the same distinct materials.
  // Too many tables also returns false, and the reason text is dropped.
  return number_tables(object, materials, kept, jobs, numbered, error) &&
         measure_record(object, numbered.materials, metres_per_unit, numbered.kept, needs);
}
