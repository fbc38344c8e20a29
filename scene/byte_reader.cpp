#include "scene/byte_reader.h"

#include <filesystem>
#include <fstream>

bool read_file_bytes(const std::string& file_name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::error_code error;
  if (std::filesystem::is_directory(file_name, error)) return false;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return false;
  // The size comes from the end position, so a device that never ends is
  // read as empty rather than forever.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    bytes.clear();
    return false;
  }
  return true;
}
