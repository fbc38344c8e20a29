/*
 * Cuts path strings at their last '/' and last '.', purely as text and without asking the file
 * system.
 */
#include "base/path_text.h"

#include "base/text_lines.h"

bool has_extension(std::string_view name, std::string_view lower_tail) {
  return name.size() >= lower_tail.size() && lower_ascii(name.substr(name.size() - lower_tail.size())) == lower_tail;
}

size_t extension_dot(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // In "a.b/c" the dot at 1 lies before the slash at 3, so it belongs to the folder.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
  return dot;
}

// With no extension the npos passed as a length keeps the whole path.
std::string without_extension(std::string_view path) { return std::string(path.substr(0, extension_dot(path))); }

std::string directory_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash == 0 ? 1 : slash));
}

std::string base_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
