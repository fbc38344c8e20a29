// scenedump: what the loaders make of a race directory and its libraries,
// one record a line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline constexpr const char* kSceneDumpUsage = "Usage: scenedump [--frame N] <race_directory> <library_archive>...";

// Prints the counts, shapes, objects, cars and players of the scene store
// and the race state.
void write_scene_dump(std::FILE* out);

// The whole command behind main; returns the exit status.
int run_scenedump(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
