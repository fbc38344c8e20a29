// Every file shapetool writes goes through here: each under a temporary
// name beside its target, renamed over it only once all are complete, so a
// failure leaves no partial file and the old one stays.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct OutputFile {
  std::string path;
  std::string bytes;
};

// False with a one-line reason naming the file. A target that exists must
// be a regular file (a link to one is followed); a dangling link is refused.
bool write_output_files(const std::vector<OutputFile>& files, std::string& error);
