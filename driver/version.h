// The line every command's --version prints.
#pragma once

#include <string>

// "<program> 0.4.0", with " (git 1a2b3c4)" when built from a checkout.
std::string version_line(const char* program);
