// shapetool export-race: a whole race as one animated glTF scene, read
// through the race commands' front end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// `args` are the words after "export-race"; the exit status.
int run_export_race(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
