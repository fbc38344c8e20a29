// Inside the platform layer: the steps of the output writer that each
// system takes its own way (output_file_posix.cpp, output_file_windows.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_file.h"

// What is at an output's name.
struct OutputTarget {
  OutputProblem problem = OutputProblem::none;
  bool exists = false;
  bool stream = false;
  std::string path;  // links resolved when the name is one
  // What the new file takes over from the one it replaces, where the
  // system keeps it in permission bits.
  uint32_t mode = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
};
OutputTarget examine_target(std::string_view name, NameOrigin origin);
// Sets up, once, what removes unfinished temporary files when the program
// is interrupted.
void install_cleanup_once();
// The descriptor of the stream, or of a new temporary file beside the
// target; false with out.problem set.
bool open_stream(const OutputTarget& t, OutputFile& out);
bool open_temporary(const OutputTarget& t, OutputFile& out);
// Closes the descriptor and, for a file, puts the temporary file in place
// when `ok`, else removes it. False when any of it failed.
bool close_and_place(OutputFile& out, bool ok);
// Closes the descriptor and removes the temporary file.
void close_and_remove(OutputFile& out);
