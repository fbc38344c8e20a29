// scenedump [options] <race_directory> [library_archive...]  (see --help)
#include <cstdio>
#include <string>
#include <vector>

#include "driver/command_top.h"
#include "driver/scenedump.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  return run_command("scenedump", [&] {
    std::vector<std::string> args = command_arguments(argc, argv);
    const int status = run_scenedump(args, stdout, stderr);
    // Closing flushes what is still buffered, so a late write error shows here and turns status 0
    // into 1. A status already non-zero is returned without this message.
    if (std::fclose(stdout) != 0 && status == 0) {
      std::fputs("scenedump: cannot write the listing\n", stderr);
      return 1;
    }
    return status;
  });
}
