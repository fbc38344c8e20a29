// Every file shapetool writes goes through the platform's output writer;
// the files of one export are all written before any replaces its target.
#pragma once

#include <string>
#include <vector>

#include "platform/output_file.h"

struct OutputBytes {
  std::string path;
  std::string bytes;
  NameOrigin origin = NameOrigin::typed;  // invented: the .mtl beside an OBJ
};

// False with a one-line reason naming the file.
bool write_output_files(const std::vector<OutputBytes>& files, std::string& error);
