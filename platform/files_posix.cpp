/*
 * Asks the system what a name leads to and which names a directory holds. The yes-or-no questions
 * go through stat_of, which follows links and takes any failure as "not there". directory_names
 * returns every entry but the two dot names, unsorted and unjudged; listable then judges one path
 * by the link rule.
 */
#include <dirent.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/path_names.h"

namespace {

bool stat_of(const std::string& path, struct stat& info) {
  return name_has_no_nul(path) && ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool listable(const std::string& path, const std::string& real_directory, LinkRule links) {
  struct stat info;
  if (links == LinkRule::followed) return stat_of(path, info) && S_ISREG(info.st_mode);
  // lstat looks at the name itself, so a regular file passes at once and only a link has to prove
  // where it leads.
  if (!name_has_no_nul(path) || ::lstat(path.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  if (!S_ISLNK(info.st_mode)) return false;
  const std::string target = resolved_path(path);
  return resolves_inside(real_directory, target) && stat_of(target, info) && S_ISREG(info.st_mode);
}

std::vector<std::string> directory_names(const std::string& directory) {
  std::vector<std::string> names;
  if (!name_has_no_nul(directory)) return names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    // Copied at once, because the next readdir may overwrite the entry.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool directory_exists(std::string_view path) {
  struct stat info;
  return stat_of(native_path(path), info) && S_ISDIR(info.st_mode);
}

bool is_plain_file(std::string_view path) {
  struct stat info;
  return stat_of(std::string(path), info) && S_ISREG(info.st_mode);
}

bool path_exists(std::string_view path) {
  struct stat info;
  return stat_of(std::string(path), info);
}
