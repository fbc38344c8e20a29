/*
 * Lists directory entries by wildcard and finds a named file despite differences in letter case.
 * Both list_files and find_named_file split the path and rely on list_native, which filters names
 * by pattern and by the link rule and sorts them. Only the name part is matched; the directory is
 * used as given.
 */
#include "platform/files.h"

#include <algorithm>
#include <utility>

#include "base/text_lines.h"
#include "platform/path_names.h"

namespace {

// Matches without recursion, ignoring ASCII case. On a mismatch the scan returns to just after the
// latest '*' and lets it take one more character of the name. For "*.tga" and "a.b.tga" the first
// dot fails at 'b', and the retry succeeds from the second dot.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower_ascii(pattern[p]) == lower_ascii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matches(std::string_view pattern, std::string_view name) {
  if (wildcard_match(pattern, name)) return true;
  // "*.*" lists names without an extension as well.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    // For example, "read*.*" is tried again as "read*" for the name "readme".
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::vector<std::string> list_native(const std::string& directory, std::string_view pattern, LinkRule links) {
  std::vector<std::string> names;
  const std::string real_directory = links == LinkRule::inside_only ? resolved_path(directory) : std::string();
  for (std::string& name : directory_names(directory)) {
    if (name.empty() || name[0] == '.') continue;
    if (!matches(pattern, name)) continue;
    if (!listable(join(directory, name), real_directory, links)) continue;
    names.push_back(std::move(name));
  }
  // The order is by byte value and does not depend on the directory's own. find_named_file relies
  // on it for a repeatable choice.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string native_path(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::vector<std::string> list_files(std::string_view pattern) {
  const PathParts parts = split_path(std::string(pattern));
  return list_native(parts.directory, parts.name, LinkRule::inside_only);
}

std::string find_named_file(std::string_view path, LinkRule links) {
  const std::string exact(path);
#if defined(_WIN32)
  // What follows the last "/" came from the data as one name: a backslash,
  // drive or stream there would lead somewhere else.
  if (links == LinkRule::inside_only && !is_windows_file_name(std::string_view(exact).substr(exact.rfind('/') + 1)))
    return std::string();
#endif
  const PathParts parts = split_path(exact);
  const std::string& name = parts.name;
  if (name.empty()) return std::string();
  const std::string real_directory = links == LinkRule::inside_only ? resolved_path(parts.directory) : std::string();
  // The exact spelling wins over names that differ in case. Otherwise the first match in sorted
  // order is taken: for "A.tga", "A.TGA" comes before "a.tga".
  if (listable(exact, real_directory, links)) return exact;
  for (const std::string& candidate : list_native(parts.directory, "*", links)) {
    // The sizes must be compared first, as std::equal reads as many characters from name as
    // candidate has.
    if (candidate.size() == name.size() &&
        std::equal(candidate.begin(), candidate.end(), name.begin(),
                   [](char a, char b) { return lower_ascii(a) == lower_ascii(b); })) {
      return join(parts.directory, candidate);
    }
  }
  return std::string();
}
