/*
 * Opens and reads inputs through POSIX descriptors. open_input fills the InputFile only once the
 * descriptor has proved to be a regular file; read_input then reads at explicit offsets, so calls
 * on one file do not depend on each other's position.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/input_file.h"
#include "platform/path_names.h"

bool open_input(std::string_view path, InputFile& file) {
  file = InputFile{};
  if (path.empty() || !name_has_no_nul(path)) return false;
  const std::string name(path);
  // O_NONBLOCK keeps a FIFO without writer from holding the open.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  file.descriptor = fd;  // closed by `file` from here on, should remembering throw
  file.size = static_cast<int64_t>(info.st_size);
  remember_input(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
  return true;
}

size_t read_input(const InputFile& file, int64_t offset, void* out, size_t count) {
  if (file.descriptor < 0 || offset < 0) return 0;
  auto* at = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    // Each request is at most 1 GiB, which keeps the count within what one pread can return; the
    // loop fetches the rest.
    const size_t want = std::min<size_t>(count - done, size_t{1} << 30);
    const ssize_t got = ::pread(file.descriptor, at + done, want, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // End of file and an error both end the read, keeping what came before.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

