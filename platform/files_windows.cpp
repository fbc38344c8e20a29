#include <windows.h>

#include "platform/files.h"
#include "platform/path_names.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Asked of the open handle, so a device or pipe that a name leads to is
// never taken for a file. A reparse point (a link or junction) is followed
// unless `follow` is false, when the point itself is looked at.
bool regular_at(const std::wstring& name, bool follow, bool* reparse) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool disk = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!disk) return false;
  if (reparse != nullptr) *reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

DWORD attributes_of(std::string_view path) {
  const std::wstring name = wide_text(path);
  return name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
}

}  // namespace

bool listable(const std::string& path, const std::string& real_directory, LinkRule links) {
  if (!is_windows_file_name(split_path(path).name)) return false;
  const std::wstring name = wide_text(path);
  if (name.empty()) return false;
  if (links == LinkRule::followed) return regular_at(name, true, nullptr);
  bool reparse = false;
  const bool regular = regular_at(name, false, &reparse);
  if (!reparse) return regular;
  // A link or junction counts when it resolves to a regular file inside.
  return resolves_inside(real_directory, resolved_path(path)) && regular_at(name, true, nullptr);
}

std::vector<std::string> directory_names(const std::string& directory) {
  std::vector<std::string> names;
  const std::wstring pattern = wide_text(directory + "/*");
  if (pattern.empty()) return names;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = utf8_text(found.cFileName);
    if (!name.empty() && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

bool directory_exists(std::string_view path) {
  const DWORD a = attributes_of(native_path(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_plain_file(std::string_view path) {
  const std::wstring name = wide_text(path);
  return !name.empty() && regular_at(name, true, nullptr);
}

bool path_exists(std::string_view path) { return attributes_of(path) != INVALID_FILE_ATTRIBUTES; }
