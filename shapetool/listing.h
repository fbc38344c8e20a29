// The listing of what an archive holds, as text or as JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shapetool/archive.h"

std::string list_archive_text(std::span<const uint8_t> archive, const ArchiveDirectory& directory);
std::string list_archive_json(std::span<const uint8_t> archive, const ArchiveDirectory& directory);
