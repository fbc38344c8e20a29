/*
 * Converts names between UTF-8 and the UTF-16 of the Win32 calls, resolves paths through an opened
 * handle, and writes whole buffers to a descriptor. A name that cannot be converted or resolved
 * comes back as an empty string.
 */
#include <windows.h>

#include <io.h>

#include <algorithm>

#include "platform/path_names.h"

std::wstring wide_text(std::string_view utf8) {
  if (utf8.empty() || !name_has_no_nul(utf8)) return std::wstring();
  // The first call only measures and the second fills. The flag makes malformed UTF-8 fail instead
  // of turning into a different name.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string utf8_text(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// The final path of what the name leads to, with "/" between its parts and
// without the "\\?\" that marks a long path, so that it compares with
// another such path byte for byte.
std::string resolved_path(const std::string& path) {
  const std::wstring name = wide_text(path);
  if (name.empty()) return std::string();
  // Opened without the reparse point flag, so links are followed; backup semantics admits
  // directories as well.
  const HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::wstring final(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  // On success n leaves out the ending zero and is below the size; otherwise it is the size needed
  // with the zero. A path of 300 characters first returns 301 against 260, the buffer grows to
  // 302, and the second call returns 300.
  if (n >= final.size()) {
    final.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= final.size()) return std::string();
  final.resize(n);
  if (final.compare(0, 4, L"\\\\?\\") == 0) final.erase(0, 4);
  std::string text = utf8_text(final);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

void close_descriptor(int descriptor) { _close(descriptor); }

bool write_descriptor(int descriptor, const uint8_t* bytes, size_t size) {
  // Writing to the handle itself bypasses the newline translation of the C runtime.
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (h == INVALID_HANDLE_VALUE) return false;
  size_t done = 0;
  while (done < size) {
    // WriteFile takes a 32-bit count, so a larger size goes out in pieces of at most 1 GiB: 2.5
    // GiB needs at least three calls.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, DWORD{1} << 30));
    DWORD wrote = 0;
    if (!WriteFile(h, bytes + done, want, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}
