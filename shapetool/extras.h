// What an exported file carries beyond its mesh so that importing it gives
// back the same archive bytes: the entry's name and bytes, the archive's
// first four bytes, and a digest of the geometry as written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shapetool/archive.h"

// What a shapetool export that records no unit was written at.
inline constexpr double kUnrecordedExportUnit = 1;

struct EntryExtras {
  std::array<uint8_t, 4> header{};
  EntryName name{};
  std::vector<uint8_t> record;  // the shape record as it stands
  std::vector<uint8_t> trailing;  // bytes after the record up to the next entry
  std::string digest;  // of the exported geometry, 16 hex digits
  // How the mesh was made from the record, to tell its spheres and wheels
  // in an edited file.
  uint8_t paint_job = 1;
  double scale = 1;  // metres per scene unit of the geometry as written
  double unit = kUnrecordedExportUnit;  // metres per scene unit, recorded in the asset and here
};

// The fields a file carries as text, in the order they are written: the
// bytes in base64, then the digest. The paint job and the scale ride
// beside them as numbers, in each format's own way.
inline constexpr std::array<const char*, 5> kExtrasTextKeys = {"archive_header", "entry_name", "record", "trailing",
                                                               "geometry_digest"};
using ExtrasTexts = std::array<std::string, kExtrasTextKeys.size()>;
ExtrasTexts extras_texts(const EntryExtras& extras, const std::string& digest);
// nullopt when a byte field is not canonical base64, or the name or the
// header is not four bytes; the paint job and the scale keep their defaults.
std::optional<EntryExtras> extras_from_texts(const ExtrasTexts& texts);

std::string base64_encode(const std::vector<uint8_t>& bytes);
// nullopt for text that is not canonical base64.
std::optional<std::vector<uint8_t>> base64_decode(const std::string& text);
std::string digest_text(uint64_t digest);
