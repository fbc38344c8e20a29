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

// Runs a built program (a generator in tools/, named without ".exe") with
// these arguments, without a shell; its exit status, or -1 when it did not
// start.
int run_program(const std::string& program, const std::vector<std::string>& args);
