// Directories and names for the loaders. A path the user typed may join its
// parts with backslashes, as race paths do; native_path makes it this
// system's. Every other path here is taken as it is: a backslash inside a
// file's own name is part of that name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The path as this system names it: every backslash becomes "/". Only for
// what the user typed, never for a name that came from a listing or a file.
std::string native_path(std::string_view path);

// For a path the user typed (backslashes allowed).
bool directory_exists(std::string_view path);

// True for a name that is a plain file (after links), not a directory,
// device or pipe.
bool is_plain_file(std::string_view path);

// True for a name that names anything (after links): a file that does not
// open may still be there, as a FIFO, a device or a directory.
bool path_exists(std::string_view path);

// The names (without directory) of the plain, non-hidden files that match
// the pattern's last part, sorted by their bytes so a directory lists the
// same on every machine. The pattern is a directory, "/" and a wildcard
// text: "*" matches any run of characters, "?" one, other letters match
// without regard to ASCII case, and a trailing ".*" also matches a name
// without a ".". Hidden means the name starts with ".". A symbolic link is
// listed only when it leads to a regular file inside the same directory
// (a shared directory may carry links to anywhere). A directory that cannot
// be read lists nothing.
std::vector<std::string> list_files(std::string_view pattern);

// Which symbolic links a named-file lookup takes. A race directory came
// from someone else and may carry links to anywhere: there a link counts
// only when it resolves to a regular file inside that directory, as in
// list_files. The current directory is the user's own: there a link to a
// regular file counts wherever it leads.
enum class LinkRule { inside_only, followed };

// For a file the program names itself: the path of that exact name when it
// is a plain file by the link rule, otherwise of the first such file in the
// same directory (non-hidden, sorted as list_files sorts) whose name equals
// it without regard to ASCII letter case, otherwise an empty path, which
// opens nothing.
std::string find_named_file(std::string_view path, LinkRule links);
