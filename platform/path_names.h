// Inside the platform layer: what its file calls share about names.
#pragma once

#include <string>
#include <string_view>

// False for a name with a NUL byte, which cannot exist: the C calls would
// see a shorter one.
bool name_has_no_nul(std::string_view path);

struct PathParts {
  std::string directory;  // "." when the path has none, "/" for the root
  std::string name;       // after the last "/"
};

PathParts split_path(const std::string& path);

// The path with every link resolved; empty when it cannot be told.
std::string resolved_path(const std::string& path);
