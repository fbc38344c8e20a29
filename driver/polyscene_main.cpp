// polyscene [options] <race_directory> <library_archive>...  (see --help)
#include <string>
#include <vector>

#include "driver/command_top.h"
#include "driver/polyscene.h"
#include "platform/system.h"

// Hands the arguments, without the program name, to run_polyscene inside run_command, whose result
// becomes the exit status.
int main(int argc, char** argv) {
  return run_command("polyscene", [&] {
    std::vector<std::string> args = command_arguments(argc, argv);
    return run_polyscene(args, stdout, stderr);
  });
}
