/*
 * Checks, splits and resolves path names; only resolving consults the file system.
 */
#include "platform/path_names.h"

#include <limits.h>
#include <stdlib.h>

bool name_has_no_nul(std::string_view path) { return path.find('\0') == std::string_view::npos; }

PathParts split_path(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return PathParts{std::string(1, '.'), path};
  // "/a" gives "/" and "a"; "a/b/" gives "a/b" and an empty name.
  return PathParts{slash == 0 ? std::string(1, '/') : path.substr(0, slash), path.substr(slash + 1)};
}

std::string resolved_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!name_has_no_nul(path) || ::realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}
