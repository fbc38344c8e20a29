// Runs a command's in-process entry point with its standard output and
// error caught, as a test or tool looks at them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

using CommandMain = int (*)(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

CommandRun run_command(CommandMain command, const std::vector<std::string>& args);
