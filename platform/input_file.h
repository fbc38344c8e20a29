// The one way the programs read a file's bytes. Every input may come from a
// stranger: it is opened without blocking, must be a regular file, and is
// read only as far as the caller bounds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// An open input, closed when it goes out of scope, also when an exception
// passes; moving hands the descriptor on.
struct InputFile {
  int descriptor = -1;
  int64_t size = 0;

  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
};

// Opens a regular file for reading. A FIFO, device, socket or directory
// does not open, as a missing file does not, and nothing blocks on one: the
// type is taken from the open descriptor, not from an earlier look at the
// name. Once a command has asked for it, each file that opens is remembered
// (device and inode) among the opened inputs, so that no output of the run
// replaces it.
// Whatever `file` held before is closed first.
bool open_input(std::string_view path, InputFile& file);

// Up to `count` bytes from `offset`; the number that arrived. Nothing
// arrives from a negative offset.
size_t read_input(const InputFile& file, int64_t offset, void* out, size_t count);

// Opens, reads at most `limit` bytes from `offset` and closes; false when
// the file does not open. `bytes` holds what arrived.
bool read_file_bytes(std::string_view path, std::vector<uint8_t>& bytes, size_t limit, int64_t offset = 0);

// A command calls this at its start (or holds a RememberedInputs); it
// forgets what an earlier run in the same process remembered. Off by
// default, because a program that reads back what it wrote (a test, a fuzz
// target) would have its next write refused, and in a long run a deleted
// input's inode number comes back.
void remember_opened_inputs();
// Stops remembering and forgets what was remembered.
void forget_opened_inputs();
// Remembers for as long as it lives: one command's run.
struct RememberedInputs {
  RememberedInputs() { remember_opened_inputs(); }
  ~RememberedInputs() { forget_opened_inputs(); }
  RememberedInputs(const RememberedInputs&) = delete;
  RememberedInputs& operator=(const RememberedInputs&) = delete;
};
// Whether a file (device and inode) was opened as an input while remembering.
bool is_opened_input(uint64_t device, uint64_t inode);
