// The whole polysnap program behind main, so tests can run it in-process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Returns the exit status.
int run_polysnap(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
