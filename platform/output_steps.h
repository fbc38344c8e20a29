// Inside the platform layer: the steps of the output writer that each
// system takes its own way (output_file_posix.cpp, output_file_windows.cpp).
#pragma once

#include <string_view>

#include "platform/output_file.h"

// What open_output would refuse, and whether it would write a stream.
OutputProblem examine_output(std::string_view name, NameOrigin origin, bool* stream);
// The descriptor of the stream or of a new temporary file beside the
// target; false with out.problem set.
bool open_output_descriptor(std::string_view name, NameOrigin origin, OutputFile& out);
// Closes the descriptor and, for a file, puts the temporary file in place
// when `ok`, else removes it. False when any of it failed.
bool close_and_place(OutputFile& out, bool ok);
// Closes the descriptor and removes the temporary file.
void close_and_remove(OutputFile& out);
