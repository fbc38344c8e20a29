// File access for the loaders. Paths may join their parts with a backslash,
// as race paths do; here they reach the same file as with "/".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The path as this system names it: every backslash becomes "/".
std::string native_path(std::string_view path);

bool directory_exists(std::string_view path);

// True for a name that is a plain file (after links), not a directory,
// device or pipe.
bool is_plain_file(std::string_view path);

// The names (without directory) of the plain, non-hidden files that match
// the pattern's last part, sorted by their bytes so a directory lists the
// same on every machine. The pattern is a directory, a separator and a
// wildcard text: "*" matches any run of characters, "?" one, other letters
// match without regard to ASCII case, and a trailing ".*" also matches a name
// without a ".". Hidden means the name starts with ".". A directory that
// cannot be read lists nothing.
std::vector<std::string> list_files(std::string_view pattern);

// For a file the program names itself: the path of that exact name when it
// is a plain file, otherwise of the first listed file in the same directory
// whose name equals it without regard to ASCII letter case, otherwise the
// exact path (which then does not open).
std::string find_named_file(std::string_view path);

// Opens a plain file for binary reading; nullptr for anything else.
std::FILE* open_for_reading(std::string_view path);

// Length of an open file in bytes, -1 when it cannot be told.
int64_t file_length(std::FILE* file);

// Reads up to `count` bytes from `offset`; returns how many arrived.
size_t read_at(std::FILE* file, int64_t offset, void* out, size_t count);

// The whole file, at most `limit` bytes of it; false when it does not open.
bool read_whole_file(std::string_view path, std::string& out, size_t limit = SIZE_MAX);
