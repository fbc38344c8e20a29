// The one way the programs write a named output. Whatever is at the name
// is either replaced whole or written as a stream; it is never damaged:
//
// - nothing, or a regular file (also through a symbolic link, which stays):
//   the bytes go to a new temporary file beside the file, created with its
//   permission bits (and, as root, its owner and group), and are renamed
//   over it only once complete. A failure leaves the old file as it was.
//   A new file gets the mode 0666 less the umask.
// - a character device or FIFO, and "-" for standard output: written in
//   place as a stream. A FIFO without a reader is refused, never waited for.
// - a symbolic link to nothing (or a loop), or anything else (directory,
//   socket, block device): refused.
// - a file that was opened as an input in this run: refused.
//
// A name the program makes up itself (NameOrigin::invented: an OBJ's .mtl,
// numbered and F12 pictures) was not chosen by the user, so whoever made the
// folder would choose where a link there leads. At such a name only nothing
// or a regular file is written; a symbolic link (to anything) and every
// other kind of file are refused. The rename then replaces the name itself,
// so a link planted after the check is replaced, never followed.
//
// SIGINT, SIGTERM and SIGHUP remove an unfinished temporary file before the
// program ends as the signal says; SIGXFSZ is ignored, so a file size limit
// is a failed write like a full disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

enum class OutputProblem : uint8_t {
  none,
  same_as_input,
  dangling_link,
  not_a_file,
  no_reader,
  cannot_create,
  cannot_write,
  invented_link,
  invented_not_file,
  no_directory,  // the folder the name is in does not exist
};

// Who chose an output's name: the user, whose links are followed, or the
// program.
enum class NameOrigin : uint8_t { typed, invented };

// One short lower-case reason, to follow "<program>: <name>: ".
const char* output_problem_text(OutputProblem problem);

// The same after the name, saying which folder is missing for no_directory:
// "directory frames/ does not exist".
std::string output_refusal_text(std::string_view name, OutputProblem problem);

// What open_output would refuse before it creates anything; a FIFO's reader
// is not tested (only opening it can tell). For checking every output name
// of a run before the first is written.
OutputProblem check_output(std::string_view name, NameOrigin origin = NameOrigin::typed);

// Whether open_output would write `name` as a stream: "-", or a character
// device or FIFO (after links).
bool is_stream_output(std::string_view name);

struct OutputFile {
  int descriptor = -1;
  int cleanup_slot = -1;  // where the signal handlers find the temporary name
  bool stream = false;
  std::string target;  // the file that is replaced, links resolved
  std::string temp;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  size_t buffered = 0;
  OutputProblem problem = OutputProblem::none;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // abandons an output that was not finished
};

// False with out.problem set when the name is refused or cannot be created.
bool open_output(std::string_view name, OutputFile& out, NameOrigin origin = NameOrigin::typed);
// Buffered; false once any write has failed (out.problem is cannot_write).
bool write_output(OutputFile& out, const void* bytes, size_t size);
// Writes what is buffered, closes, and renames the temporary file over the
// target. False when any of it failed; the target is then left as it was.
bool finish_output(OutputFile& out);
// Closes and removes the temporary file; the target is left as it was.
void abandon_output(OutputFile& out);

// The whole of `bytes` to `name`, by the rules above.
OutputProblem write_output_file(std::string_view name, std::span<const uint8_t> bytes,
                                NameOrigin origin = NameOrigin::typed);
