/*
 * Opens and reads inputs through Windows handles, wrapped in a C runtime descriptor so that
 * InputFile looks the same on each system. open_input checks the open handle and wraps it last;
 * read_input gets the handle back from the descriptor and reads at explicit offsets.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>

#include "platform/input_file.h"
#include "platform/path_names.h"

bool open_input(std::string_view path, InputFile& file) {
  file = InputFile{};
  if (path.empty() || !is_windows_file_name(split_path(std::string(path)).name)) return false;
  const std::wstring name = wide_text(path);
  if (name.empty()) return false;
  // Others may go on reading and writing; the size is taken once, below.
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return false;
  }
  // On success the descriptor owns the handle, and closing it closes both. Only when this fails
  // must the handle be closed directly.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return false;
  }
  file.descriptor = fd;  // closed by `file` from here on, should remembering throw
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
  file.size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  remember_input(info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
  return true;
}

size_t read_input(const InputFile& file, int64_t offset, void* out, size_t count) {
  if (file.descriptor < 0 || offset < 0) return 0;
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(file.descriptor));
  if (h == INVALID_HANDLE_VALUE) return 0;
  auto* at = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    // The cap of 1 GiB also keeps the cast to a 32-bit DWORD from losing bits.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, size_t{1} << 30));
    const uint64_t from = static_cast<uint64_t>(offset) + done;
    // Carries the offset of this read, split into halves: 4294967306 becomes high 1, low 10.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(from);
    where.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(h, at + done, want, &got, &where) || got == 0) break;
    done += got;
  }
  return done;
}
