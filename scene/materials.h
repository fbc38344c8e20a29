// The material table: "defmat.txt" fills materials 0 to 128.
#pragma once

#include <string_view>

inline constexpr const char* kMaterialFile = "defmat.txt";

// Reads "defmat.txt" from the current directory; a missing file or missing
// lines give opaque black with pattern 0.
void load_materials();
