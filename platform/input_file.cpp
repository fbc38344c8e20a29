/*
 * Opens regular files, reads them at explicit offsets, and keeps a process-wide set of device and
 * inode pairs for files opened while remembering is on. open_input hands the descriptor to an
 * InputFile, read_input reads through it, and read_file_bytes joins the two for one bounded read.
 * The set and its flag are shared without a lock.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <utility>

#include "platform/path_names.h"

namespace {

bool remembering = false;

std::set<std::pair<uint64_t, uint64_t>>& opened_inputs() {
  static std::set<std::pair<uint64_t, uint64_t>> inputs;
  return inputs;
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), size(std::exchange(other.size, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = std::exchange(other.descriptor, -1);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

InputFile::~InputFile() {
  if (descriptor >= 0) ::close(descriptor);
}

bool open_input(std::string_view path, InputFile& file) {
  // Closes the old descriptor first, so a failed open leaves -1 and size 0.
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
  // Device and inode identify the file itself, so another link to it matches too.
  if (remembering) opened_inputs().emplace(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino));
  return true;
}

size_t read_input(const InputFile& file, int64_t offset, void* out, size_t count) {
  if (file.descriptor < 0 || offset < 0) return 0;
  auto* at = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    const size_t want = std::min<size_t>(count - done, size_t{1} << 30);
    const ssize_t got = ::pread(file.descriptor, at + done, want, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop; the caller sees only a short count.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool read_file_bytes(std::string_view path, std::vector<uint8_t>& bytes, size_t limit, int64_t offset) {
  bytes.clear();
  InputFile file;
  if (!open_input(path, file)) return false;
  // The size the file claims bounds the buffer only once it is below the
  // caller's limit; a file that grows meanwhile is read no further.
  const int64_t available = offset >= 0 && offset < file.size ? file.size - offset : 0;
  // With size 100, offset 90 and limit 64 this is 10; at offset 100 it is 0, and the call still
  // succeeds with no bytes.
  const size_t want = std::min<uint64_t>(limit, static_cast<uint64_t>(available));
  bytes.resize(want);
  // Cuts the buffer to what arrived, should the file have shrunk since it was opened.
  bytes.resize(read_input(file, offset, bytes.data(), want));
  return true;
}

bool is_opened_input(uint64_t device, uint64_t inode) { return opened_inputs().count({device, inode}) != 0; }

void remember_opened_inputs() {
  opened_inputs().clear();
  remembering = true;
}

void forget_opened_inputs() {
  remembering = false;
  opened_inputs().clear();
}
