/*
 * Builds a command's --version line, naming the git revision unless it is empty.
 */
#include "driver/version.h"

std::string version_line(const char* program) {
  std::string line = std::string(program) + " " + POLYSNAP_VERSION;
  if (const std::string revision = POLYSNAP_REVISION; !revision.empty()) line += " (git " + revision + ")";
  return line;
}
