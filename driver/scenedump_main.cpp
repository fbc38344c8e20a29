// scenedump [--frame N] <race_directory> <library_archive>...
//
// Prints what the loaders make of a race directory and its shape libraries.
// Exit status 0; 1 for a usage error, a race directory that does not exist,
// a library that cannot be opened, or a capacity that was reached.
#include <cstdio>
#include <string>
#include <vector>

#include "track/scene_dump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_scenedump(args, stdout, stderr);
}
