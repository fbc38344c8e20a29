// From what a reader made of a file to the entries of an archive: an
// unedited export gives back its bytes, an edited one is rebuilt keeping
// its solids, and a model from another tool becomes one entry (or, asked
// for, one per object) with its named wheels and spheres fitted.
#include <algorithm>
#include <cmath>
#include <set>

#include "base/text_escape.h"
#include "shapetool/colour_match.h"
#include "scene/shape_loader.h"
#include "shapetool/archive.h"
#include "shapetool/commands.h"
#include "shapetool/fit.h"
#include "shapetool/paint_jobs.h"
#include "shapetool/primitives_by_name.h"
#include "shapetool/units.h"

namespace {

constexpr const char* kDefaultEntry = "car1";

bool fitted_by_name(const ReadScene& scene, const ImportObject& o, double metres_per_unit, KeptPrimitive& solid,
                    std::vector<std::string>& notes);

// The objects of a model from another tool as one, their named solids
// fitted; a wheel that is no cylinder stays as triangles, with a warning.
// What an OBJ from another tool cannot bring back, since OBJ carries no
// extras: paint jobs 2 and up always, and lines and points when it has none.
std::string obj_missing_note(const ImportObject& merged, const std::string& name) {
  bool lines = false;
  bool points = false;
  for (const ImportFace& f : merged.faces) {
    lines = lines || f.corners_kind == 2;
    points = points || f.corners_kind == 1;
  }
  const std::string missing = !lines && !points ? "lines, points and "
                              : !lines           ? "lines and "
                              : !points          ? "points and "
                                                 : "";
  return "entry " + printable_name(entry_name_from(name)) + ": " + missing +
         "paint jobs 2 and up are not in an OBJ file; every paint job takes these colours";
}

ImportObject merged_object(const ReadScene& scene, const std::vector<size_t>& parts, double metres_per_unit,
                           const std::string& name, std::vector<KeptPrimitive>& kept, std::vector<std::string>& notes) {
  ImportObject merged;
  merged.name = name;
  for (size_t i : parts) {
    const ImportObject& o = scene.objects[i].object;
    KeptPrimitive solid;
    if (fitted_by_name(scene, o, metres_per_unit, solid, notes)) kept.push_back(std::move(solid));
    else append_object(merged, o);
  }
  return merged;
}

// The entry's record as it is; with --fit, one that does not fit as it is
// is fitted.
bool entry_record(const ImportObject& object, const std::vector<ImportMaterial>& materials, double metres_per_unit,
                  const std::vector<KeptPrimitive>& kept, uint8_t jobs, const ImportSettings& settings,
                  const EntryName& name, std::vector<uint8_t>& data, std::vector<std::string>& notes,
                  std::string& error) {
  if (build_record_with_paint_jobs(object, materials, metres_per_unit, kept, jobs, data, error)) return true;
  RecordNeeds needs{};
  if (!settings.fit || !measure_record_with_paint_jobs(object, materials, metres_per_unit, kept, jobs, needs) ||
      (needs.vertices <= kRecordLimit && needs.primitives <= kRecordLimit))
    return false;
  error.clear();
  return fit_record(object, materials, metres_per_unit, kept, jobs,
                    {.entry = printable_name(name), .floor = settings.fit_floor}, data, notes, error);
}

// One line per material the rebuilt objects use, and a warning for each
// poor match.
void report_materials(const ReadScene& scene, const std::vector<const ImportObject*>& rebuilt,
                      std::vector<std::string>& notes) {
  std::set<int> used;
  for (const ImportObject* o : rebuilt)
    for (const ImportFace& f : o->faces)
      if (f.material >= 0 && static_cast<size_t>(f.material) < scene.materials.size()) used.insert(f.material);
  for (int m : used) {
    const MaterialMatch match = match_material(scene.materials[static_cast<size_t>(m)]);
    notes.push_back(match.report);
    if (!match.warning.empty()) notes.push_back("warning: " + match.warning);
  }
}


// A wheel or sphere of its own (a named node or object) as its primitive,
// or else false with a warning said when its name asked for one.
bool fitted_by_name(const ReadScene& scene, const ImportObject& o, double metres_per_unit, KeptPrimitive& solid,
                    std::vector<std::string>& notes) {
  const NamedSolid kind = named_solid(o.name);
  if (kind == NamedSolid::none) return false;
  const int m = main_material(o);
  const bool has = m >= 0 && static_cast<size_t>(m) < scene.materials.size();
  const uint8_t material = static_cast<uint8_t>(has ? table_material_for(scene.materials[static_cast<size_t>(m)]) : 0);
  std::string why;
  if (fit_named_solid(o, kind, metres_per_unit, material, solid, why)) {
    if (has) solid.paint_jobs = scene.materials[static_cast<size_t>(m)].paint_jobs;
    return true;
  }
  notes.push_back("warning: object \"" + cut_quoted_text(o.name) + "\" is imported as triangles, not as a " +
                  (kind == NamedSolid::wheel ? "wheel" : "sphere") + ": " + why);
  return false;
}

bool has_lines_or_points(const ImportObject& o) {
  return std::any_of(o.faces.begin(), o.faces.end(), [](const ImportFace& f) { return f.corners_kind < 3; });
}

// The record's lines and points, from the entry's extras, where the file
// (a tool that drops loose edges and points) holds none: at their places
// relative to the entry's node, in the paint job exported.
void restore_lines_and_points(const ReadObject& entry, double metres_per_unit, std::vector<KeptPrimitive>& kept,
                              std::vector<std::string>& notes) {
  const EntryExtras& e = *entry.extras;
  const ShapeRecordView record = view_shape_record(e.record);
  const int position = material_position(e.paint_job, record.paint_jobs);
  const Matrix& m = entry.placement;
  size_t lines = 0, points = 0;
  for (const RecordPrimitive& p : held_primitives(record)) {
    if ((p.type != kPoint && p.type != kLine) || !indices_within(p, record.vertices_held)) continue;
    KeptPrimitive k{p.type, p.flags, position == 0 ? uint8_t{0} : p.materials[static_cast<size_t>(position - 1)], {},
                    {p.materials.begin(), p.materials.end()}};
    bool fits = true;
    for (uint8_t i : p.indices) {
      const RecordVertex v = record_vertex(record, i);
      const Point3 q = to_interchange({double(v.x), double(v.y), double(v.z)}, e.scale);
      Point3 world{};
      for (int r = 0; r < 3; ++r)
        world[static_cast<size_t>(r)] = m[r] * q[0] + m[4 + r] * q[1] + m[8 + r] * q[2] + m[12 + r];
      RecordVertex back{};
      fits = fits && record_vertex_at(from_interchange(world, metres_per_unit), back);
      k.vertices.push_back(back);
    }
    if (!fits) continue;
    (p.type == kLine ? lines : points) += 1;
    kept.push_back(std::move(k));
  }
  if (lines + points > 0)
    notes.push_back("entry " + printable_name(e.name) + ": " + std::to_string(lines) + " lines and " +
                    std::to_string(points) + " points restored from its extras, as the file's geometry holds none");
}

// An edited export's entry, from its object and its parts: solids still as
// exported come back whole, named parts are fitted, the rest is triangles.
bool rebuild_entry(const ReadScene& scene, size_t entry, double metres_per_unit, const ImportSettings& settings,
                   std::vector<uint8_t>& data, std::vector<std::string>& notes, std::string& error) {
  const ReadObject& o = scene.objects[entry];
  const EntryExtras& e = *o.extras;
  const ShapeRecordView record = view_shape_record(e.record);
  const double rescale = e.scale / metres_per_unit;
  ImportObject object = o.object;
  std::vector<KeptPrimitive> kept = take_back_solids(object, record, e.paint_job, e.scale, rescale);
  bool own_lines = has_lines_or_points(object);
  for (size_t j = entry + 1; j < scene.objects.size(); ++j) {
    if (scene.objects[j].owner != static_cast<int>(entry)) continue;
    ImportObject part = scene.objects[j].object;
    own_lines = own_lines || has_lines_or_points(part);
    std::vector<KeptPrimitive> whole = take_back_solids(part, record, e.paint_job, e.scale, rescale);
    kept.insert(kept.end(), whole.begin(), whole.end());
    if (part.faces.empty()) continue;
    KeptPrimitive solid;
    if (fitted_by_name(scene, part, metres_per_unit, solid, notes)) kept.push_back(std::move(solid));
    else append_object(object, part);
  }
  if (!own_lines) restore_lines_and_points(o, metres_per_unit, kept, notes);
  return entry_record(object, scene.materials, metres_per_unit, kept, record.paint_jobs, settings, e.name, data, notes,
                      error);
}

}  // namespace

bool import_scene(const ReadScene& scene, const ImportSettings& settings, std::vector<uint8_t>& archive,
                  std::vector<std::string>& notes, std::string& error) {
  if (scene.objects.empty()) {
    error = "holds no mesh to import";
    return false;
  }
  const double metres_per_unit = file_unit(scene, settings.unit) / settings.scale;
  const uint64_t materials = materials_digest(scene.materials);
  // The extras' bytes stand for the geometry only at the size it was
  // exported at; another size asks for a change, made from the geometry.
  std::vector<bool> unedited(scene.objects.size());
  std::vector<size_t> foreign;
  std::vector<const ImportObject*> rebuilt;
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const ReadObject& o = scene.objects[i];
    if (o.owner >= 0) {
      if (!unedited[static_cast<size_t>(o.owner)]) rebuilt.push_back(&o.object);
      continue;
    }
    if (!o.extras) foreign.push_back(i);
    unedited[i] = o.extras && metres_per_unit == o.extras->scale && extras_match(scene, i, materials);
    if (!unedited[i]) rebuilt.push_back(&o.object);
  }
  if (settings.library && !settings.name.empty() && foreign.size() > 1) {
    error = "--name with --library needs a model of one object; this one has " + std::to_string(foreign.size());
    return false;
  }
  if (!model_size_fits(rebuilt, metres_per_unit, settings.scale, error, notes)) return false;
  std::vector<NewEntry> entries;
  std::array<uint8_t, 4> header{};
  std::set<EntryName> names;
  auto add_entry = [&](NewEntry entry) {
    if (!names.insert(entry.name).second) {
      error = "two objects are named \"" + printable_name(entry.name) +
              "\" in their first four bytes, which an archive cannot tell apart (rename one)";
      return false;
    }
    entries.push_back(std::move(entry));
    return true;
  };
  bool header_taken = false;
  for (size_t i = 0; i < scene.objects.size(); ++i) {
    const ReadObject& o = scene.objects[i];
    if (!o.extras || o.owner >= 0) continue;
    NewEntry entry;
    entry.name = o.extras->name;
    if (!header_taken) header = o.extras->header;
    header_taken = true;
    if (unedited[i]) {
      entry.data = o.extras->record;
      entry.data.insert(entry.data.end(), o.extras->trailing.begin(), o.extras->trailing.end());
    } else if (!rebuild_entry(scene, i, metres_per_unit, settings, entry.data, notes, error)) {
      return false;
    }
    if (!add_entry(std::move(entry))) return false;
  }
  const std::string merged_name = settings.name.empty() ? kDefaultEntry : settings.name;
  if (settings.library) {
    for (size_t i : foreign) {
      const ImportObject& o = scene.objects[i].object;
      if (o.name.empty() && foreign.size() > 1) {
        error = "object " + std::to_string(i + 1) + " has no name to make an entry name of";
        return false;
      }
      NewEntry entry{entry_name_from(foreign.size() == 1 ? merged_name : o.name), {}};
      if (!entry_record(o, scene.materials, metres_per_unit, {}, 1, settings, entry.name, entry.data, notes, error) ||
          !add_entry(std::move(entry)))
        return false;
    }
  } else if (!foreign.empty()) {
    std::vector<KeptPrimitive> kept;
    const ImportObject merged = merged_object(scene, foreign, metres_per_unit, merged_name, kept, notes);
    if (scene.from_obj) notes.push_back(obj_missing_note(merged, merged_name));
    NewEntry entry{entry_name_from(merged_name), {}};
    const uint8_t jobs = paint_jobs_for(merged, scene.materials, 0);
    if (!entry_record(merged, scene.materials, metres_per_unit, kept, jobs, settings, entry.name, entry.data, notes,
                      error)) {
      RecordNeeds needs{};
      if (!settings.fit && measure_record_with_paint_jobs(merged, scene.materials, metres_per_unit, kept, jobs, needs) &&
          (needs.vertices > kRecordLimit || needs.primitives > kRecordLimit))
        error = "model \"" + cut_quoted_text(merged_name) + "\": " + std::to_string(needs.vertices) +
                " vertices and " + std::to_string(needs.primitives) + " primitives from " +
                std::to_string(foreign.size()) + (foreign.size() == 1 ? " object" : " objects") +
                ", more than the 255 of each a shape record holds (try --fit to simplify it into one record, "
                "--library for an entry per object, or fewer faces)";
      return false;
    }
    if (!add_entry(std::move(entry))) return false;
  }
  if (entries.size() > kMaxModelObjects) {
    error = "more than " + std::to_string(kMaxModelObjects) + " objects, the most an archive directory holds";
    return false;
  }
  report_materials(scene, rebuilt, notes);
  archive = build_archive(header, entries);
  return true;
}
