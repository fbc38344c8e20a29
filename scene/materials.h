// The material table: "defmat.txt" fills materials 0 to 128.
//
// Line k (from 1) defines material k - 1. A line ends at CR, LF or CR LF.
// The colour is the hexadecimal number at the start of the line (leading
// spaces and tabs skipped, low 32 bits kept, alpha forced to 255); the
// pattern keyword runs from column 7 to the end of the line, in any case,
// with spaces around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scene/scene_store.h"

inline constexpr const char* kMaterialFile = "defmat.txt";
// "defmat.txt" is read no further than this. Each line is read only as far
// as it can matter and held nowhere, so a long line costs time, not memory;
// the limit bounds the time a huge or sparse file takes. A line it cuts
// through ends there; the lines after it are missing lines.
inline constexpr size_t kMaterialReadLimit = size_t{64} << 20;

// Every material back to transparent black, pattern 0, as a new process
// finds them: the loaders fill only 0 to 128.
void reset_materials();
// Reads the table from `file_name` ("defmat.txt" in the current directory by
// default); a missing file or missing lines give opaque black with pattern
// 0. False when the file did not open, so a command can say so.
bool load_materials(const std::string& file_name = kMaterialFile);
// The same reader over the file's text already in memory.
void load_materials_from_text(std::string_view text);

// The keyword that selects a pattern code; empty for solid and unknown codes.
std::string_view pattern_keyword(uint8_t pattern);

// The colour and the pattern code one line defines.
uint32_t material_line_colour(std::string_view line);
uint8_t material_line_pattern(std::string_view line);
