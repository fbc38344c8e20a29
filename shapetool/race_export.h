// shapetool export-race: a whole race as one animated glTF scene, read
// through the race commands' front end.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

// `args` are the words after "export-race"; the exit status.
int run_export_race(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// A car's turn as the race places it (roll, then pitch, then yaw), and a
// camera's of that yaw and pitch, as glTF rotations (x, y, z, w) in the
// export's axes.
std::array<double, 4> car_rotation(double yaw, double pitch, double roll);
std::array<double, 4> camera_rotation(double yaw, double pitch);
