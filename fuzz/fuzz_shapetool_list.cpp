// shapetool's listing over arbitrary archive bytes, as text and as JSON,
// written as it goes to a sink. Whatever the bytes, a directory that reads
// is listed in full, and the listing holds one entry at a time, which the
// fuzzer's memory limit watches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "shapetool/archive.h"
#include "shapetool/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  const std::span<const uint8_t> archive(data, size);
  ArchiveDirectory directory;
  std::string error;
  if (!parse_archive_directory(archive, directory, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const bool json : {false, true})
    if (!write_archive_listing(archive, directory, json, sink)) std::abort();
  return 0;
}
