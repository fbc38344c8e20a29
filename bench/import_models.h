// The models shapetool's import is measured on: 500 objects, each as large
// as a shape record holds (255 vertices, 255 triangles), as OBJ text and
// as a binary glTF of the same geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kModelObjects = 500;

std::string full_records_obj();
std::vector<uint8_t> full_records_glb();
