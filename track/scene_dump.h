// The listing of what the loaders make of a race directory and its libraries,
// one record a line.
#pragma once

#include <cstdio>

// Prints the counts, shapes, objects, cars and players of the scene store
// and the race state.
void write_scene_dump(std::FILE* out);
