#include "shapetool/listing.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "scene/scene_store.h"
#include "scene/shape_loader.h"

namespace {

struct EntrySummary {
  ShapeRecordView record;
  size_t counts[7] = {};  // points, lines, triangles, polygons, spheres, wheels, others
  size_t polygon_corners[11] = {};  // by corner count 4 to 10
  std::vector<std::set<int>> paint_jobs;
  bool has_box = false;
  int16_t low[3] = {}, high[3] = {};
  std::vector<std::string> problems;
};

enum { kPoints, kLines, kTriangles, kPolygons, kSpheres, kWheels, kOthers };
constexpr const char* kCountNames[7] = {"points", "lines", "triangles", "polygons", "spheres", "wheels", "others"};

EntrySummary summarise(std::span<const uint8_t> archive, const ArchiveEntryInfo& entry) {
  EntrySummary s;
  const int64_t size = static_cast<int64_t>(archive.size());
  if (entry.start < 0 || entry.start >= size) {
    s.problems.push_back("data starts outside the file");
    return s;
  }
  s.record = view_shape_record(archive.subspan(static_cast<size_t>(entry.start)));
  const ShapeRecordView& r = s.record;
  if (!r.complete) {
    s.problems.push_back("cut short: the file ends after " + std::to_string(r.vertices_held) + " of " +
                         std::to_string(r.declared_vertices) + " vertices and " + std::to_string(r.primitives_held) +
                         " of " + std::to_string(r.declared_primitives) + " primitives");
  }
  s.paint_jobs.resize(r.paint_jobs);
  size_t beyond = 0;
  int first_beyond = 0;
  RecordPrimitive p;
  int number = 0;
  for (PrimitiveCursor c = first_primitive(r); next_primitive(c, p);) {
    ++number;
    int kind = kOthers;
    if (p.type == kPoint) kind = kPoints;
    else if (p.type == kLine) kind = kLines;
    else if (p.type == kTriangle) kind = kTriangles;
    else if (is_polygon(p.type)) kind = kPolygons, ++s.polygon_corners[p.type];
    else if (p.type == kSphere) kind = kSpheres;
    else if (p.type == kWheel) kind = kWheels;
    ++s.counts[kind];
    for (size_t j = 0; j < p.materials.size(); ++j) s.paint_jobs[j].insert(p.materials[j]);
    if (!indices_within(p, r.declared_vertices)) {
      if (beyond++ == 0) first_beyond = number;
    }
  }
  if (beyond > 0)
    s.problems.push_back(std::to_string(beyond) + " primitive" + (beyond > 1 ? "s name" : " names") +
                         " a vertex index beyond V (first: primitive " + std::to_string(first_beyond) + ")");
  if (r.complete && entry.start + static_cast<int64_t>(r.length) > entry.end)
    s.problems.push_back("record runs past the start of the next entry's data");
  for (int i = 0; i < r.vertices_held; ++i) {
    const RecordVertex v = record_vertex(r, i);
    const int16_t c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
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
std::string scene_units(int16_t v) { return format("%.12g", v / kFileUnitsPerUnit); }

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string entry_size_text(const ArchiveEntryInfo& e) { return std::to_string(std::max<int64_t>(0, e.end - e.start)); }

}  // namespace

std::string list_archive_text(std::span<const uint8_t> archive, const ArchiveDirectory& directory) {
  std::string out = std::to_string(directory.entries.size()) + (directory.entries.size() == 1 ? " entry\n" : " entries\n");
  for (const ArchiveEntryInfo& e : directory.entries) {
    const EntrySummary s = summarise(archive, e);
    out += std::string("\n") + printable_name(e.name) + "  offset " + std::to_string(e.offset) + "  bytes " + entry_size_text(e) + "\n";
    const ShapeRecordView& r = s.record;
    out += std::string("  V ") + std::to_string(r.declared_vertices) + "  P " + std::to_string(r.declared_primitives) + "  J " +
           std::to_string(r.paint_jobs) + "\n  primitives:";
    for (int k = 0; k < 7; ++k) {
      out += std::string(" ") + std::to_string(s.counts[k]) + " " + kCountNames[k];
      if (k == kPolygons && s.counts[k] > 0) {
        out += " (";
        bool first = true;
        for (int c = 4; c <= 10; ++c)
          if (s.polygon_corners[c] > 0) {
            out += (first ? "" : ", ") + std::to_string(s.polygon_corners[c]) + " of " + std::to_string(c) + " corners";
            first = false;
          }
        out += ")";
      }
      out += k < 6 ? "," : "\n";
    }
    for (size_t j = 0; j < s.paint_jobs.size(); ++j) {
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
  }
  return out;
}

std::string list_archive_json(std::span<const uint8_t> archive, const ArchiveDirectory& directory) {
  std::string out = "{\"entries\": [";
  bool first_entry = true;
  for (const ArchiveEntryInfo& e : directory.entries) {
    const EntrySummary s = summarise(archive, e);
    const ShapeRecordView& r = s.record;
    std::string name_hex;
    for (uint8_t b : e.name) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", b);
      name_hex += hex;
    }
    out += first_entry ? "\n" : ",\n";
    first_entry = false;
    out += "  {\"name\": " + json_string(printable_name(e.name)) + ", \"name_hex\": \"" + name_hex +
           "\", \"offset\": " + std::to_string(e.offset) + ", \"bytes\": " + entry_size_text(e) +
           ", \"V\": " + std::to_string(r.declared_vertices) + ", \"P\": " + std::to_string(r.declared_primitives) +
           ", \"J\": " + std::to_string(r.paint_jobs) + ",\n   \"primitives\": {";
    for (int k = 0; k < 7; ++k) out += std::string(k ? ", " : "") + "\"" + kCountNames[k] + "\": " + std::to_string(s.counts[k]);
    out += ", \"polygons_by_corners\": {";
    bool first = true;
    for (int c = 4; c <= 10; ++c)
      if (s.polygon_corners[c] > 0) {
        out += std::string(first ? "" : ", ") + "\"" + std::to_string(c) + "\": " + std::to_string(s.polygon_corners[c]);
        first = false;
      }
    out += "}},\n   \"paint_jobs\": [";
    for (size_t j = 0; j < s.paint_jobs.size(); ++j) {
      out += j ? ", [" : "[";
      bool f = true;
      for (int m : s.paint_jobs[j]) out += (f ? "" : ", ") + std::to_string(m), f = false;
      out += "]";
    }
    out += "],\n   \"box_file_units\": ";
    if (s.has_box) {
      out += "{\"min\": [" + std::to_string(s.low[0]) + ", " + std::to_string(s.low[1]) + ", " + std::to_string(s.low[2]) +
             "], \"max\": [" + std::to_string(s.high[0]) + ", " + std::to_string(s.high[1]) + ", " +
             std::to_string(s.high[2]) + "]}";
      out += ", \"box_scene_units\": {\"min\": [" + scene_units(s.low[0]) + ", " + scene_units(s.low[1]) + ", " +
             scene_units(s.low[2]) + "], \"max\": [" + scene_units(s.high[0]) + ", " + scene_units(s.high[1]) + ", " +
             scene_units(s.high[2]) + "]}";
    } else {
      out += "null, \"box_scene_units\": null";
    }
    out += ",\n   \"problems\": [";
    for (size_t k = 0; k < s.problems.size(); ++k) out += (k ? ", " : "") + json_string(s.problems[k]);
    out += "]}";
  }
  return out + "\n]}\n";
}
