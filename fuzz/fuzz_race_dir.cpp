// A whole race directory (which is also the current directory, so that
// "stxlat.cfg" and car shape files can come from the input too).
// Input: the replay frame (4 bytes, little endian), then files, each a name
// length byte, the name, a 2-byte length and the data; length 0xFFFF makes a
// directory of that name instead.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "scene/scene_store.h"
#include "tests/support/race_builder.h"
#include "track/race.h"
#include "track/race_scene.h"
#include "view/engine_state.h"
#include "track/scene_dump.h"

namespace {

// The current directory is entered only while an input runs, so the
// fuzzer's own files land where it expects.
const std::string& scratch() { return program_scratch_directory("ps_fuzz_race_"); }

// Names the system refuses (a directory of that name, say) are skipped.
void put_file(const std::string& name, const uint8_t* bytes, size_t length) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(bytes, 1, length, file);
  std::fclose(file);
}

void empty_scratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 200000) return 0;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch());
  empty_scratch();
  const int32_t frame =
      static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
  size_t at = 4;
  for (int files = 0; files < 80 && at < size; ++files) {
    const size_t name_length = data[at++];
    if (at + name_length + 2 > size) break;
    std::string name(reinterpret_cast<const char*>(data + at), name_length);
    at += name_length;
    size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
    at += 2;
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    const bool directory = length == 0xFFFF;
    if (directory) length = 0;
    if (length > size - at) length = size - at;
    if (name.empty() || name == "." || name == "..") {
      at += length;
      continue;
    }
    if (directory) {
      ::mkdir(name.c_str(), 0700);
    } else {
      put_file(name, data + at, length);
    }
    at += length;
  }

  reset_engine_state();
  race_directory.assign(1, '.');
  first_car_shape = static_cast<int16_t>(shape_count + 1);
  load_race();
  replay_frame = frame;
  place_cars_at_frame();
  if (player_count > kMaxPlayers || car_count > kMaxCars || object_count > kMaxObjects) std::abort();
  for (int j = 1; j <= car_count; ++j) {
    if (cars[j].car_id != kCarIdBase + j) std::abort();
  }
  static std::FILE* null_out = std::fopen("/dev/null", "w");
  write_scene_dump(null_out);
  std::filesystem::current_path(previous);
  return 0;
}
