// scenedump [options] <race_directory> [library_archive...]  (see --help)
#include <string>
#include <vector>

#include "driver/scenedump.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_scenedump(args, stdout, stderr);
}
