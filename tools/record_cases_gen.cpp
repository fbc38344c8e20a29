// Prints, as JSON, a table of shape records and archives with the bytes the
// engine's writer (scene/shape_record.h) makes of each, so that the test
// fixtures written in other languages (tests/web/fixtures.mjs,
// tests/shapetool/fixtures.py) can be checked against it byte for byte.
//
//   record_cases_gen        (JSON on standard output)
#include <cstdio>
#include <string>
#include <vector>

#include "scene/scene_store.h"
#include "tests/support/archive_builder.h"

namespace {

// A case is known by its place in record_cases(), because NamedData::record is an index into that
// table. Its name goes into the JSON unescaped, so it must hold no quote, backslash or control
// character.
struct RecordCase {
  const char* name;
  ArchiveShape shape;
};

struct NamedData {
  std::string name;  // up to four bytes, padded with NUL
  int record;  // into the record cases, -1 for no data
};

struct ArchiveCase {
  const char* name;
  std::array<uint8_t, 4> header;
  std::vector<NamedData> entries;
};

// Coordinates at and around the 16-bit limits, and every primitive type
// with the flags, materials and indices a writer must pass through as given.
ArchiveShape every_type(uint8_t paint_jobs) {
  // The coordinates straddle byte boundaries, so swapped bytes or a lost sign show up: 255 is
  // 0x00FF, 256 is 0x0100 and -129 is 0xFF7F.
  ArchiveShape s{paint_jobs, {{-32768, 32767, -1}, {0, 1, -2}, {512, -512, 256}, {255, 256, -129}}, {}};
  // One material for each paint job, 40 apart and wrapping at 256: first = 255 with three paint
  // jobs gives 255, 39, 79. Without paint jobs the list is empty.
  auto materials = [&](uint8_t first) {
    std::vector<uint8_t> m;
    for (int j = 0; j < paint_jobs; ++j) m.push_back(static_cast<uint8_t>(first + 40 * j));
    return m;
  };
  // Types 0, 13 and -128 carry no indices, and the last triangle's 200, 4 and 255 point past the
  // four vertices.
  s.primitives = {{kPoint, 0x00, materials(1), {3}},
                  {kLine, 0x01, materials(2), {0, 1}},
                  {kTriangle, 0x81, materials(3), {0, 1, 2}},
                  {kSphere, 0xFE, materials(4), {2, 3}},
                  {kWheel, 0x02, materials(5), {0, 1, 2, 3, 0, 1}},
                  {0, 0xFF, materials(6), {}},
                  {13, 0x00, materials(7), {}},
                  {-128, 0x00, materials(8), {}},
                  {kTriangle, 0x00, materials(255), {200, 4, 255}}};
  // Here the type number is also the corner count. The indices step by 3 modulo 4, so five corners
  // give 0, 3, 2, 1, 0.
  for (int8_t corners = 4; corners <= 10; ++corners) {
    ArchivePrimitive p{corners, static_cast<uint8_t>(corners), materials(static_cast<uint8_t>(10 + corners)), {}};
    for (int k = 0; k < corners; ++k) p.indices.push_back(static_cast<uint8_t>((k * 3) % 4));
    s.primitives.push_back(p);
  }
  return s;
}

// With the reserved byte and the unread block zero, as the web fixtures
// write them.
ArchiveShape zero_spare(ArchiveShape s) {
  s.reserved = 0;
  s.unread_fill = 0;
  return s;
}

// Sets the unread bytes explicitly and leaves unread_fill as the shape had it; record_json prints
// both.
ArchiveShape with_spare(ArchiveShape s, uint8_t reserved, std::vector<uint8_t> unread) {
  s.reserved = reserved;
  s.unread = std::move(unread);
  return s;
}

// The order is part of the data: archive_cases() picks records by position, so "car1" with 2 means
// "every type, one paint job". Add new cases at the end, or renumber the archives' entries.
const std::vector<RecordCase>& record_cases() {
  static const std::vector<RecordCase> cases = {
      {"empty", zero_spare(ArchiveShape{0, {}, {}})},
      {"empty, spare bytes filled", ArchiveShape{1, {}, {}}},
      {"every type, one paint job", zero_spare(every_type(1))},
      {"every type, three paint jobs", zero_spare(every_type(3))},
      {"every type, no paint job, odd spare bytes", with_spare(every_type(0), 0x5A, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"every type, unread block longer than 8P", with_spare(every_type(2), 0, std::vector<uint8_t>(200, 0x42))},
      {"vertices only", zero_spare(ArchiveShape{2, {{1, 2, 3}, {-4, -5, -6}}, {}})},
  };
  return cases;
}

// In the name "\xE9t\xE9" the letter t ends the first escape, as it is no hex digit; the name is
// the three bytes 233, 116, 233.
const std::vector<ArchiveCase>& archive_cases() {
  static const std::vector<ArchiveCase> cases = {
      {"no entries", {0, 0, 0, 0}, {}},
      {"one car", {0, 0, 0, 0}, {{"car1", 2}}},
      {"short names and empty data", {0, 0, 0, 0}, {{"a", 0}, {"", -1}, {"ab", 6}, {"car1", 3}}},
      {"names past four bytes and beyond ASCII", {0, 0, 0, 0}, {{"wheel", 6}, {"\xE9t\xE9", 0}}},
      {"header bytes", {'H', 'D', 'R', '!'}, {{"car1", 4}, {"kind", 5}}},
  };
  return cases;
}

// Two lowercase digits a byte, high half first: 0x5A becomes "5a".
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// std::to_string takes a uint8_t as an int, so bytes come out as numbers and not as characters. An
// empty vector gives "[]".
template <typename T>
std::string list(const std::vector<T>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
  return out + "]";
}

std::string list(const std::array<uint8_t, 4>& values) { return list(std::vector<uint8_t>(values.begin(), values.end())); }

// A case's name is plain words; an entry name is given as its bytes.
std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// Going through uint8_t keeps bytes above 127 positive where char is signed: 0xE9 prints as 233. A
// lone 0xE9 inside a JSON string would not be valid UTF-8.
std::string byte_list(const std::string& text) { return list(std::vector<uint8_t>(text.begin(), text.end())); }

std::string record_json(const RecordCase& c) {
  const ArchiveShape& shape = c.shape;
  std::string out = "{\"name\": " + quoted(c.name) + ", \"paint_jobs\": " + std::to_string(shape.paint_jobs) +
                    ", \"reserved\": " + std::to_string(shape.reserved) + ", \"unread\": " + list(shape.unread) +
                    ", \"unread_fill\": " + std::to_string(shape.unread_fill) + ",\n   \"vertices\": [";
  for (size_t i = 0; i < shape.vertices.size(); ++i) {
    const RecordVertex& v = shape.vertices[i];
    // Widened to int, which keeps the sign: -32768 is printed as such.
    out += (i ? ", " : "") + list(std::vector<int>{v.x, v.y, v.z});
  }
  out += "],\n   \"primitives\": [";
  for (size_t i = 0; i < shape.primitives.size(); ++i) {
    const ArchivePrimitive& p = shape.primitives[i];
    out += std::string(i ? ",\n     " : "") + "{\"type\": " + std::to_string(p.type) + ", \"flags\": " +
           std::to_string(p.flags) + ", \"materials\": " + list(p.materials) + ", \"indices\": " + list(p.indices) + "}";
  }
  // The bytes come from the same shape that was just described, so the two halves of a case cannot
  // drift apart.
  return out + "],\n   \"bytes\": \"" + hex(shape_record_bytes(shape)) + "\"}";
}

std::string archive_json(const ArchiveCase& c) {
  std::vector<ArchiveEntry> entries;
  std::string out = "{\"name\": " + quoted(c.name) + ", \"header\": " + list(c.header) + ", \"entries\": [";
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const NamedData& e = c.entries[i];
    // The sign is tested before the cast, since -1 as a size_t would index far outside the table.
    const std::vector<uint8_t> data =
        e.record < 0 ? std::vector<uint8_t>{} : shape_record_bytes(record_cases()[static_cast<size_t>(e.record)].shape);
    entries.push_back({e.name, data});
    out += std::string(i ? ", " : "") + "{\"name\": " + byte_list(e.name) + ", \"data\": \"" + hex(data) + "\"}";
  }
  // The entries were collected in the order they were printed, so a reader can rebuild the archive
  // from the names and data alone, plus the header.
  return out + "],\n   \"bytes\": \"" + hex(archive_bytes(entries, c.header)) + "\"}";
}

}  // namespace

// Any argument, even a request for help, ends with status 1, which tells a caller that standard
// output holds the usage text and no JSON.
int main(int argc, char**) {
  if (argc > 1) {
    std::printf("Usage: record_cases_gen\nPrints shape records and archives with the bytes the engine writes, as JSON.\n");
    return 1;
  }
  std::string out = "{\"records\": [\n  ";
  // The separator goes before each element but the first, as JSON allows no trailing comma.
  for (size_t i = 0; i < record_cases().size(); ++i) out += (i ? ",\n  " : "") + record_json(record_cases()[i]);
  out += "],\n \"archives\": [\n  ";
  for (size_t i = 0; i < archive_cases().size(); ++i) out += (i ? ",\n  " : "") + archive_json(archive_cases()[i]);
  out += "]}\n";
  // fputs stops at a NUL, which is harmless here: entry names are printed as numbers and data as
  // hex.
  std::fputs(out.c_str(), stdout);
  return 0;
}
