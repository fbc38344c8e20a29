#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A name with a NUL byte cannot exist; the C calls would read a shorter one.
bool usable(std::string_view path) { return path.find('\0') == std::string_view::npos; }

bool stat_of(const std::string& native, struct stat& info) {
  return usable(native) && ::stat(native.c_str(), &info) == 0;
}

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
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

struct PathParts {
  std::string directory;  // "." when the path has none
  std::string name;
};

PathParts split(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return PathParts{std::string(1, '.'), native};
  return PathParts{slash == 0 ? std::string(1, '/') : native.substr(0, slash), native.substr(slash + 1)};
}

std::string join(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::vector<std::string> list_native(const std::string& directory, std::string_view pattern) {
  std::vector<std::string> names;
  if (!usable(directory)) return names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!matches(pattern, name)) continue;
    if (!is_plain_file(join(directory, name))) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string native_path(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool directory_exists(std::string_view path) {
  struct stat info;
  return stat_of(native_path(path), info) && S_ISDIR(info.st_mode);
}

bool is_plain_file(std::string_view path) {
  struct stat info;
  return stat_of(native_path(path), info) && S_ISREG(info.st_mode);
}

std::vector<std::string> list_files(std::string_view pattern) {
  const PathParts parts = split(native_path(pattern));
  return list_native(parts.directory, parts.name);
}

std::string find_named_file(std::string_view path) {
  const std::string native = native_path(path);
  if (is_plain_file(native)) return native;
  const PathParts parts = split(native);
  const std::string& name = parts.name;
  if (name.empty()) return native;
  for (const std::string& candidate : list_native(parts.directory, "*")) {
    if (candidate.size() == name.size() &&
        std::equal(candidate.begin(), candidate.end(), name.begin(),
                   [](char a, char b) { return lower_ascii(a) == lower_ascii(b); })) {
      return join(parts.directory, candidate);
    }
  }
  return native;
}

std::FILE* open_for_reading(std::string_view path) {
  const std::string native = native_path(path);
  if (!is_plain_file(native)) return nullptr;
  return std::fopen(native.c_str(), "rb");
}

int64_t file_length(std::FILE* file) {
  struct stat info;
  if (::fstat(fileno(file), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

size_t read_at(std::FILE* file, int64_t offset, void* out, size_t count) {
  if (offset < 0 || count == 0) return 0;
  if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, count, file);
}

bool read_whole_file(std::string_view path, std::string& out, size_t limit) {
  out.clear();
  std::FILE* file = open_for_reading(path);
  if (file == nullptr) return false;
  char buffer[65536];
  while (out.size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - out.size());
    const size_t got = std::fread(buffer, 1, want, file);
    out.append(buffer, got);
    if (got < want) break;
  }
  std::fclose(file);
  return true;
}
