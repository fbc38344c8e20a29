// The listing of what an archive holds, as text or as JSON.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "shapetool/archive.h"

// Writes the listing to `out` as it goes; false when a write fails.
bool write_archive_listing(std::span<const uint8_t> archive, const ArchiveDirectory& directory, bool json,
                           std::FILE* out);
