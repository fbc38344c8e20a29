// Names of files as text: the folder, the last part, the extension. Only '/'
// separates folders here; a backslash is part of a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when `name` ends in `lower_tail` (given in lower case), in any case.
bool has_extension(std::string_view name, std::string_view lower_tail);

// Where the last part's extension starts (its dot), or npos when the last
// part has none: a dot in a folder's name does not count.
size_t extension_dot(std::string_view path);

// The path without the last part's extension.
std::string without_extension(std::string_view path);

// The folder a path names its file in ("" for none, "/" for the root).
std::string directory_of(std::string_view path);

// The last part of a path.
std::string base_of(std::string_view path);
