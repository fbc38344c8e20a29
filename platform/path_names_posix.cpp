/*
 * Resolves paths and writes to descriptors with POSIX calls, going on after a signal or a partial
 * write until all bytes are out or the system refuses.
 */
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_names.h"

std::string resolved_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!name_has_no_nul(path) || ::realpath(path.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

void close_descriptor(int descriptor) { ::close(descriptor); }

bool write_descriptor(int descriptor, const uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(descriptor, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop could go round without progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
