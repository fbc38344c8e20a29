/*
 * Holds the parts of input reading that do not depend on the system: ownership of the descriptor,
 * a bounded read in one call, and the set of opened files. open_input reports each file through
 * remember_input, which stores it only between remember_opened_inputs and forget_opened_inputs.
 */
#include "platform/input_file.h"

#include <algorithm>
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

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
InputFile::InputFile(InputFile&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1)), size(std::exchange(other.size, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (descriptor >= 0) close_descriptor(descriptor);
    descriptor = std::exchange(other.descriptor, -1);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

InputFile::~InputFile() {
  if (descriptor >= 0) close_descriptor(descriptor);
}

bool read_file_bytes(std::string_view path, std::vector<uint8_t>& bytes, size_t limit, int64_t offset) {
  bytes.clear();
  InputFile file;
  if (!open_input(path, file)) return false;
  // The size the file claims bounds the buffer only once it is below the
  // caller's limit; a file that grows meanwhile is read no further.
  const int64_t available = offset >= 0 && offset < file.size ? file.size - offset : 0;
  // With a limit of 100, a size of 250 and an offset of 200, 50 bytes are wanted; an offset at or
  // past the end wants none.
  const size_t want = std::min<uint64_t>(limit, static_cast<uint64_t>(available));
  bytes.resize(want);
  // Cut to what arrived, as the file may have shrunk since it was opened.
  bytes.resize(read_input(file, offset, bytes.data(), want));
  return true;
}

void remember_input(uint64_t device, uint64_t inode) {
  if (remembering) opened_inputs().emplace(device, inode);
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
