// Inside the platform layer: what its file calls share about names, and the
// few steps each system does its own way (the _posix.cpp and _windows.cpp
// files; platform/CMakeLists.txt takes one set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// False for a name with a NUL byte, which cannot exist: the C calls would
// see a shorter one.
bool name_has_no_nul(std::string_view path);

struct PathParts {
  std::string directory;  // "." when the path has none, "/" for the root
  std::string name;       // after the last "/" (or "\\" on Windows)
};

PathParts split_path(const std::string& path);

// The path with every link resolved; empty when it cannot be told.
std::string resolved_path(const std::string& path);

// Whether `target` (links resolved) lies below `real_directory` (the same).
bool resolves_inside(const std::string& real_directory, const std::string& target);

// Whether Windows takes `name`, one part of a path, as the file of exactly
// that name: not a device (CON, NUL, COM1 and the rest, also with an
// extension), no stream (":"), no separator or character it refuses, no
// trailing dot or space (which it would drop), not "." or "..".
bool is_windows_file_name(std::string_view name);

// Every name a directory holds but "." and ".."; none when it cannot be read.
std::vector<std::string> directory_names(const std::string& directory);

// A name a listing may give: a plain file, or a link that resolves to a
// regular file, inside `real_directory` (the directory with its links
// resolved) unless links are followed.
bool listable(const std::string& path, const std::string& real_directory, LinkRule links);

// Descriptors of the input and output files.
void close_descriptor(int descriptor);
// Remembers an opened input by its file's identity (device and inode, or
// volume serial and file index) while a command asks for it.
void remember_input(uint64_t device, uint64_t inode);
// Writes all of it; false when the system refused part.
bool write_descriptor(int descriptor, const uint8_t* bytes, size_t size);

#if defined(_WIN32)
// UTF-8 inside, UTF-16 for every file call. An empty result for a name that
// is not UTF-8 opens nothing.
std::wstring wide_text(std::string_view utf8);
std::string utf8_text(std::wstring_view wide);
#endif
