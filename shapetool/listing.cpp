/*
 * Lists an archive's entries as text or as JSON, with what each shape record holds and what is
 * wrong with it. Both layouts draw on the same summary: one pass over the record's primitives for
 * counts, materials and bad indices, then one over its vertices for the bounding box. Damage found
 * on the way becomes a problem line of its entry, so the entries after it are still listed. The
 * first write the stream refuses ends the listing with false.
 */
#include "shapetool/listing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/scene_store.h"
#include "scene/shape_loader.h"

namespace {

// The arrays are fixed in size, and paint_jobs has one set per paint job, so a material that many
// primitives share is listed once, in ascending order.
struct EntrySummary {
  ShapeRecordView record;
  size_t counts[7] = {};  // points, lines, triangles, polygons, spheres, wheels, others
  size_t polygon_corners[kMostPolygonCorners + 1] = {};  // by corner count, 4 and up
  std::vector<std::set<int>> paint_jobs;
  // While this is false, low and high hold only their zero start values, not a measured box.
  bool has_box = false;
  int16_t low[3] = {}, high[3] = {};
  std::vector<std::string> problems;
};

// The order is shared with kCountNames and the loops up to 7: a kind added here needs its name at
// the same place and larger arrays.
enum { kPoints, kLines, kTriangles, kPolygons, kSpheres, kWheels, kOthers };
constexpr const char* kCountNames[7] = {"points", "lines", "triangles", "polygons", "spheres", "wheels", "others"};

// "1 point", "2 points": the text listing's counts (the JSON keys stay plural).
std::string counted(size_t n, std::string_view plural) {
  // The singular is the plural less its last letter, so each name in kCountNames has to end in a
  // plain "s"; 0 takes the plural.
  return std::to_string(n) + " " + std::string(n == 1 ? plural.substr(0, plural.size() - 1) : plural);
}

EntrySummary summarise(std::span<const uint8_t> archive, const ArchiveEntryInfo& entry) {
  EntrySummary s;
  const int64_t size = static_cast<int64_t>(archive.size());
  // Must come before subspan, whose offset may not pass the end of the span. A start equal to the
  // file's size is refused too, as no byte is left there.
  if (entry.start < 0 || entry.start >= size) {
    s.problems.push_back("data starts outside the file");
    return s;
  }
  // The view runs to the end of the file, not of the entry, so a record that overruns its entry is
  // still read and can be reported below.
  s.record = view_shape_record(archive.subspan(static_cast<size_t>(entry.start)));
  const ShapeRecordView& r = s.record;
  if (!r.complete) {
    s.problems.push_back("cut short: the file ends after " + std::to_string(r.vertices_held) + " of " +
                         std::to_string(r.declared_vertices) + " vertices and " + std::to_string(r.primitives_held) +
                         " of " + std::to_string(r.declared_primitives) + " primitives");
  }
  // Sized before the walk, since a primitive's material number j goes into set j.
  s.paint_jobs.resize(r.paint_jobs);
  size_t beyond = 0;
  int first_beyond = 0;
  RecordPrimitive p;
  int number = 0;
  for (PrimitiveCursor c = first_primitive(r); next_primitive(c, p);) {
    ++number;
    int kind = kOthers;
    // A polygon's type is also its corner count, so it indexes polygon_corners directly.
    if (p.type == kPoint) kind = kPoints;
    else if (p.type == kLine) kind = kLines;
    else if (p.type == kTriangle) kind = kTriangles;
    else if (is_polygon(p.type)) kind = kPolygons, ++s.polygon_corners[p.type];
    else if (p.type == kSphere) kind = kSpheres;
    else if (p.type == kWheel) kind = kWheels;
    ++s.counts[kind];
    for (size_t j = 0; j < p.materials.size(); ++j) s.paint_jobs[j].insert(p.materials[j]);
    // Checked against the declared count, not the held one: in a file cut short, an index to a
    // vertex that was lost is not reported a second time as a bad index.
    if (!indices_within(p, r.declared_vertices)) {
      // The old value is tested, so only the first bad primitive, counted from 1, is remembered.
      if (beyond++ == 0) first_beyond = number;
    }
  }
  if (beyond > 0)
    s.problems.push_back(std::to_string(beyond) + " primitive" + (beyond > 1 ? "s name" : " names") +
                         " a vertex index beyond V (first: primitive " + std::to_string(first_beyond) + ")");
  // With start 100, length 60 and end 150, the record reaches 160 and is reported. A record cut
  // short is left out, having its own problem line.
  if (r.complete && entry.start + static_cast<int64_t>(r.length) > entry.end)
    s.problems.push_back("record runs past the start of the next entry's data");
  for (int i = 0; i < r.vertices_held; ++i) {
    const RecordVertex v = record_vertex(r, i);
    const int16_t c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      // The first vertex sets both bounds whatever its value: a lone x of 300 gives 300 to 300,
      // not 0 to 300.
      if (!s.has_box || c[k] < s.low[k]) s.low[k] = c[k];
      if (!s.has_box || c[k] > s.high[k]) s.high[k] = c[k];
    }
    s.has_box = true;
  }
  return s;
}

std::string format(const char* f, double v) {
  char text[64];
  std::snprintf(text, sizeof text, f, v);
  return text;
}

// Exact: a file unit is 1/512, which needs at most 11 digits here.
double in_scene_units(int16_t v) { return v / kFileUnitsPerUnit; }
// %.12g drops trailing zeros: 256 prints as 0.5, and 32767 in full as 63.998046875.
std::string scene_units(int16_t v) { return format("%.12g", in_scene_units(v)); }

// An entry whose end lies before its start counts as 0 bytes, not as a negative size.
int64_t entry_size(const ArchiveEntryInfo& e) { return std::max<int64_t>(0, e.end - e.start); }

// One entry's paragraph of the text listing.
std::string entry_text(std::span<const uint8_t> archive, const ArchiveEntryInfo& e) {
  std::string out;
  const EntrySummary s = summarise(archive, e);
  out += std::string("\n") + printable_name(e.name) + "  offset " + std::to_string(e.offset) + "  bytes " + std::to_string(entry_size(e)) + "\n";
  const ShapeRecordView& r = s.record;
  out += std::string("  V ") + std::to_string(r.declared_vertices) + "  P " + std::to_string(r.declared_primitives) + "  J " +
         std::to_string(r.paint_jobs) + "  (vertices, primitives, paint jobs)\n  primitives:";
  for (int k = 0; k < 7; ++k) {
    out += ' ';
    out += counted(s.counts[k], kCountNames[k]);
    if (k == kPolygons && s.counts[k] > 0) {
      out += " (";
      bool first = true;
      for (int c = 4; c <= kMostPolygonCorners; ++c)
        if (s.polygon_corners[c] > 0) {
          out += (first ? "" : ", ") + std::to_string(s.polygon_corners[c]) + " of " + std::to_string(c) + " corners";
          first = false;
        }
      out += ")";
    }
    out += k < 6 ? "," : "\n";
  }
  for (size_t j = 0; j < s.paint_jobs.size(); ++j) {
    // A paint job of a record without primitives has an empty set, and its line ends after
    // "materials".
    out += std::string("  paint job ") + std::to_string(j + 1) + ": materials";
    for (int m : s.paint_jobs[j]) {
      out += ' ';
      out += std::to_string(m);
    }
    out += "\n";
  }
  if (s.has_box) {
    out += std::string("  box (file units): x ") + std::to_string(s.low[0]) + " to " + std::to_string(s.high[0]) + ", y " +
           std::to_string(s.low[1]) + " to " + std::to_string(s.high[1]) + ", z " + std::to_string(s.low[2]) + " to " +
           std::to_string(s.high[2]) + "\n";
    out += std::string("  box (scene units): x ") + scene_units(s.low[0]) + " to " + scene_units(s.high[0]) + ", y " +
           scene_units(s.low[1]) + " to " + scene_units(s.high[1]) + ", z " + scene_units(s.low[2]) + " to " +
           scene_units(s.high[2]) + "\n";
  }
  for (const std::string& p : s.problems) out += std::string("  problem: ") + p + "\n";
  return out;
}

// One entry of the JSON listing, as an ordered_json object.
nlohmann::ordered_json entry_json(std::span<const uint8_t> archive, const ArchiveEntryInfo& e) {
  using nlohmann::ordered_json;
  const EntrySummary s = summarise(archive, e);
  const ShapeRecordView& r = s.record;
  // The name's raw bytes, two digits each (10 becomes "0a"), beside the printable form, which is
  // escaped.
  std::string name_hex;
  for (uint8_t b : e.name) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    name_hex += hex;
  }
  ordered_json primitives = ordered_json::object();
  for (int k = 0; k < 7; ++k) primitives[kCountNames[k]] = s.counts[k];
  // Made an object at once, so that a record without polygons gives {} and not null.
  ordered_json by_corners = ordered_json::object();
  for (int c = 4; c <= kMostPolygonCorners; ++c)
    if (s.polygon_corners[c] > 0) by_corners[std::to_string(c)] = s.polygon_corners[c];
  primitives["polygons_by_corners"] = by_corners;
  ordered_json paint_jobs = ordered_json::array();
  for (const std::set<int>& job : s.paint_jobs) paint_jobs.push_back(job);
  ordered_json entry = {{"name", printable_name(e.name)},
                        {"name_hex", name_hex},
                        {"offset", e.offset},
                        {"bytes", entry_size(e)},
                        {"V", r.declared_vertices},
                        {"P", r.declared_primitives},
                        {"J", r.paint_jobs},
                        {"primitives", primitives},
                        {"paint_jobs", paint_jobs}};
  // Set before the box is known, so both keys are present, null without vertices; a later
  // assignment keeps their place in the order.
  entry["box_file_units"] = nullptr;
  entry["box_scene_units"] = nullptr;
  if (s.has_box) {
    entry["box_file_units"] = {{"min", s.low}, {"max", s.high}};
    auto scene = [](const int16_t (&c)[3]) {
      return ordered_json::array({in_scene_units(c[0]), in_scene_units(c[1]), in_scene_units(c[2])});
    };
    entry["box_scene_units"] = {{"min", scene(s.low)}, {"max", scene(s.high)}};
  }
  entry["problems"] = s.problems;
  return entry;
}

// Writes all of `text`; false when the stream refuses it.
bool put(std::FILE* out, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); }

}  // namespace

// Entry by entry, each written before the next is read, so that what the
// listing holds in memory is one entry's, however many share one record.
bool write_archive_listing(std::span<const uint8_t> archive, const ArchiveDirectory& directory, bool json,
                           std::FILE* out) {
  const size_t count = directory.entries.size();
  if (!json) {
    if (!put(out, std::to_string(count) + (count == 1 ? " entry\n" : " entries\n"))) return false;
    for (const ArchiveEntryInfo& e : directory.entries)
      if (!put(out, entry_text(archive, e))) return false;
    // Buffered output may fail only when flushed, so success is not reported before this.
    return std::fflush(out) == 0;
  }
  // The layout of the whole listing dumped at indent 2: each entry is
  // dumped alone and set in four spaces.
  if (!put(out, count == 0 ? "{\n  \"entries\": []\n}\n" : "{\n  \"entries\": [\n")) return false;
  for (size_t i = 0; i < count; ++i) {
    // Names come escaped, but a byte that is no UTF-8 must not stop a listing.
    const std::string dumped =
        entry_json(archive, directory.entries[i]).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string set_in = "    ";
    for (const char c : dumped) {
      set_in += c;
      // JSON escapes line breaks inside strings, so each one met here belongs to the layout, and
      // indenting after it cannot alter a value.
      if (c == '\n') set_in += "    ";
    }
    set_in += i + 1 < count ? ",\n" : "\n";
    if (!put(out, set_in)) return false;
  }
  // An empty listing was already closed by the opening write.
  if (count > 0 && !put(out, "  ]\n}\n")) return false;
  return std::fflush(out) == 0;
}
