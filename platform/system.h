// What the engine and the commands ask of the machine beyond the standard
// library, each in this system's own way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Maps the pages of a block that is about to be written whole in one call
// rather than one fault each; where the system cannot, or for a small
// block, nothing happens. Changes nothing in the block.
void prefault_pages(void* block, size_t size);

// Whether the CPU runs AVX instructions (and the system keeps their state).
bool cpu_has_avx();

// Whether a stream goes to a terminal (a console).
bool is_terminal(std::FILE* stream);

// The command's arguments after the program name, in UTF-8. On Windows they
// are taken from the command line as it was typed (UTF-16), not from argv,
// and the console is set to UTF-8 with standard output and error written
// as bytes, as everywhere else.
std::vector<std::string> command_arguments(int argc, char** argv);
