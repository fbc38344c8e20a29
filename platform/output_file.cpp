/*
 * Collects an output's bytes in memory and drives the steps each system supplies: examine the
 * name, open a stream or a temporary file, then place or remove it. open_output must succeed
 * before write_output is called, and finish_output or abandon_output ends the output; the
 * destructor abandons one that is still open. The problem field links the calls: once a write has
 * failed, write_output takes no more bytes and finish_output has the temporary file removed
 * instead of renamed.
 */
#include "platform/output_file.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/output_steps.h"
#include "platform/path_names.h"

namespace {

// Fewer, larger writes. The buffer starts small and doubles as it fills: a
// small picture then needs no more heap than the program already has (growing
// it and giving it back are two more calls), and a large one still goes out
// 64 KiB at a time.
constexpr size_t kFirstBufferBytes = size_t{1} << 14;
constexpr size_t kBufferBytes = size_t{1} << 16;


// False means the limit is reached or the heap refused. The old buffer and its bytes are then
// untouched, so write_output can flush them instead.
bool grow_buffer(OutputFile& out) {
  if (out.capacity >= kBufferBytes) return false;
  std::unique_ptr<uint8_t[]> larger(new (std::nothrow) uint8_t[2 * out.capacity]);
  if (larger == nullptr) return false;
  std::memcpy(larger.get(), out.buffer.get(), out.buffered);
  out.buffer = std::move(larger);
  out.capacity *= 2;
  return true;
}


bool flush_buffer(OutputFile& out) {
  const bool ok = write_descriptor(out.descriptor, out.buffer.get(), out.buffered);
  // Cleared even when the write failed: those bytes are lost, and the recorded problem keeps later
  // calls from writing past the gap.
  out.buffered = 0;
  if (!ok) out.problem = OutputProblem::cannot_write;
  return ok;
}

}  // namespace

const char* output_problem_text(OutputProblem problem) {
  switch (problem) {
    case OutputProblem::none: return "ok";
    case OutputProblem::same_as_input: return "output is the same file as an input";
    case OutputProblem::dangling_link: return "output is a symbolic link that leads to no file";
    case OutputProblem::not_a_file: return "output is neither a regular file, a character device nor a FIFO";
    case OutputProblem::no_reader: return "output is a FIFO that no one reads";
    case OutputProblem::cannot_create: return "output cannot be created";
    case OutputProblem::cannot_write: return "output could not be written";
    case OutputProblem::invented_link: return "output name chosen by the program is a symbolic link";
    case OutputProblem::invented_not_file: return "output name chosen by the program is not a regular file";
    case OutputProblem::no_directory: return "output's directory does not exist";
  }
  return "unknown";
}

std::string output_refusal_text(std::string_view name, OutputProblem problem) {
  if (problem != OutputProblem::no_directory) return output_problem_text(problem);
  // The slash stays in the text: for "frames/a.png" rfind gives 6, and the first 7 characters are
  // "frames/".
  return "directory " + std::string(name.substr(0, name.rfind('/') + 1)) + " does not exist";
}

OutputProblem check_output(std::string_view name, NameOrigin origin) { return examine_target(name, origin).problem; }

bool is_stream_output(std::string_view name) {
  // Examined as a typed name, since an invented one is never a stream. A refused name answers
  // false.
  const OutputTarget t = examine_target(name, NameOrigin::typed);
  return t.problem == OutputProblem::none && t.stream;
}

OutputFile::~OutputFile() {
  if (descriptor >= 0) abandon_output(*this);
}

bool open_output(std::string_view name, OutputFile& out, NameOrigin origin) {
  // An object that still holds an open output gives it up first, or its descriptor and cleanup
  // slot would be lost when they are overwritten.
  if (out.descriptor >= 0) abandon_output(out);
  out.problem = OutputProblem::none;
  out.stream = false;
  out.target.clear();
  out.temp.clear();
  out.buffered = 0;
  // Comes before anything is created, so that an interrupt finds the handlers in place.
  install_cleanup_once();
  const OutputTarget t = examine_target(name, origin);
  if (t.problem != OutputProblem::none) {
    out.problem = t.problem;
    return false;
  }
  if (!(t.stream ? open_stream(t, out) : open_temporary(t, out))) return false;
  out.capacity = kFirstBufferBytes;
  out.buffer.reset(new (std::nothrow) uint8_t[out.capacity]);
  if (out.buffer == nullptr) {
    // The descriptor, and for a file the temporary name, exist by now and must be undone.
    abandon_output(out);
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  return true;
}

bool write_output(OutputFile& out, const void* bytes, size_t size) {
  if (out.descriptor < 0 || out.problem != OutputProblem::none) return false;
  const auto* from = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    // A full buffer tries to grow first and is written out only when it cannot. With 40000 bytes
    // for a new output, 16384 are copied, the buffer grows to 32768, another 16384 are copied, it
    // grows to 65536, and the last 7232 fit without any write.
    if (out.buffered == out.capacity && !grow_buffer(out) && !flush_buffer(out)) return false;
    const size_t room = out.capacity - out.buffered;
    const size_t n = size < room ? size : room;
    std::memcpy(out.buffer.get() + out.buffered, from, n);
    out.buffered += n;
    from += n;
    size -= n;
  }
  return true;
}

bool finish_output(OutputFile& out) {
  if (out.descriptor < 0) return false;
  const bool flushed = out.problem == OutputProblem::none && flush_buffer(out);
  // Called even after a failure, because the descriptor must be closed and the temporary file
  // removed in either case.
  const bool ok = close_and_place(out, flushed);
  if (!ok && out.problem == OutputProblem::none) out.problem = OutputProblem::cannot_write;
  out.buffer.reset();
  return ok;
}

void abandon_output(OutputFile& out) {
  close_and_remove(out);
  out.buffer.reset();
  out.buffered = 0;
}

OutputProblem write_output_file(std::string_view name, std::span<const uint8_t> bytes, NameOrigin origin) {
  OutputFile out;
  if (!open_output(name, out, origin)) return out.problem;
  // Neither result is needed here: a failure stays in out.problem, and finish_output acts on it.
  write_output(out, bytes.data(), bytes.size());
  finish_output(out);
  return out.problem;
}
