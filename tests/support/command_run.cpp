/*
 * Runs a command function with two temporary files as its streams and returns its status with the
 * text written to each.
 */
#include "tests/support/command_run.h"

namespace {

// Takes over the stream: closing it also deletes the temporary file. A null stream gives empty
// text.
std::string text_of(std::FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

CommandRun run_command(CommandMain command, const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = command(args, out, err);
  return CommandRun{status, text_of(out), text_of(err)};
}
