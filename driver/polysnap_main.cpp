// polysnap <shape_file> [paintjob] [width [height]]
//
// Exit status: 0 for the usage text and for a written picture; 1 when the
// shape file cannot be opened, holds no usable "car1" shape, the picture
// cannot be made, or the output file cannot be written.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/command_top.h"
#include "driver/polysnap.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  return run_command("polysnap", [&] {
    std::vector<std::string> args = command_arguments(argc, argv);
    return run_polysnap(args, stdout, stderr);
  });
}
