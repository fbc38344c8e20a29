#include "scene/byte_reader.h"

#include <cstdio>
#include <filesystem>

bool read_file_bytes(const std::string& file_name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::error_code error;
  if (std::filesystem::is_directory(file_name, error)) return false;
  // stdio, not streams: the streams' locale machinery would be most of the
  // web build's size.
  std::FILE* in = std::fopen(file_name.c_str(), "rb");
  if (in == nullptr) return false;
  // The size comes from the end position, so a device that never ends is
  // read as empty rather than forever.
  const long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
  bool ok = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  }
  std::fclose(in);
  if (!ok) bytes.clear();
  return ok;
}
