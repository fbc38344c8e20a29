// The listing of what an archive holds, as text or as JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "driver/shapetool/archive.h"

std::string list_archive_text(std::span<const uint8_t> archive, const ArchiveDirectory& directory);
std::string list_archive_json(std::span<const uint8_t> archive, const ArchiveDirectory& directory);

// Text from a file for a message: bytes 0x00 to 0x1F and 0x7F to 0xFF as \xHH.
std::string escaped(const std::string& text);
