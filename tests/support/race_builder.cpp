/*
 * Composes the binary files of a race as strings and puts them on disk in temporary folders. The
 * byte builders touch no file, so a caller can chain one of them into write_file. Scratch
 * directories come from make_scratch_directory, and program_scratch_directory keeps one of them in
 * a static until exit. ScopedCurrentDirectory changes the state of the whole process, so it should
 * end before its directory is removed.
 */
#include "tests/support/race_builder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "track/race.h"

namespace {

// Low byte first: 0x1234 in two bytes becomes 34 12. It overwrites in place, so offset + size must
// lie within the string.
void put_le(std::string& bytes, size_t offset, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string track_file_bytes(const TrackCells& cells) {
  std::string bytes(1801, '\0');
  // k = 31 is column 2 in both grids, but tile row 29 and terrain row 2, since the grids run in
  // opposite row order; byte 900 stays zero.
  for (int k = 0; k < 900; ++k) {
    bytes[k] = static_cast<char>(cells.tile[k % 30 + 1][30 - k / 30]);
    bytes[901 + k] = static_cast<char>(cells.terrain[k % 30 + 1][k / 30 + 1]);
  }
  return bytes;
}

std::string replay_file_bytes(std::string_view car_code, uint8_t stored_paint_job) {
  std::string bytes(car_code);
  // Pads a short code with zeros and cuts a long one to four, so the paint job lands at byte 4
  // either way.
  bytes.resize(4, '\0');
  bytes += static_cast<char>(stored_paint_job);
  return bytes;
}

std::string frame_record_bytes(const FrameFields& fields, uint8_t fill) {
  std::string record(kFrameRecordBytes, static_cast<char>(fill));
  // The casts to unsigned keep a negative field's two's complement bits: -1 is stored as FF FF FF
  // FF.
  put_le(record, kRecordX, static_cast<uint32_t>(fields.x), 4);
  put_le(record, kRecordZ, static_cast<uint32_t>(fields.z), 4);
  put_le(record, kRecordY, static_cast<uint32_t>(fields.y), 4);
  put_le(record, kRecordYaw, static_cast<uint16_t>(fields.yaw), 2);
  put_le(record, kRecordPitch, static_cast<uint16_t>(fields.pitch), 2);
  put_le(record, kRecordRoll, static_cast<uint16_t>(fields.roll), 2);
  return record;
}

std::string frame_file_bytes(const std::vector<FrameFields>& frames) {
  std::string bytes(2, '\0');
  for (const FrameFields& f : frames) bytes += frame_record_bytes(f);
  return bytes;
}

std::string make_scratch_directory(std::string_view prefix) {
  // A new directory no other run has: create_directory fails on one that is
  // there.
  static std::random_device seed;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(seed()));
    const std::filesystem::path dir = base / (std::string(prefix) + suffix);
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) return dir.generic_string();
  }
  std::abort();
}

void remove_directory_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

const std::string& program_scratch_directory(std::string_view prefix) {
  // Left for the program's end, so files made while it runs stay valid.
  static const std::string* dir = [prefix] {
    const std::string* made = new std::string(make_scratch_directory(prefix));
    // Later calls ignore their prefix, so the exit handler can pass an empty one. The string is
    // not deleted, so the reference holds even while exit handlers run.
    std::atexit([] { remove_directory_tree(program_scratch_directory({})); });
    return made;
  }();
  return *dir;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : previous(std::filesystem::current_path().string()) {
  // If this throws, the destructor does not run and the old directory is still current.
  std::filesystem::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  // The error_code form keeps a failure from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::current_path(previous, ec);
}

bool extend_file(const std::string& path, uint64_t size) {
#if defined(_WIN32)
  // The C library's truncate takes 32 bits here.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
#else
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
#endif
}
