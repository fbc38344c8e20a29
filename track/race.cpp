/*
 * Loads a race directory into the player and car tables and moves the cars to the records of a
 * replay frame. load_race makes players from the replay files, pairs frame files with them by
 * name, appends their cars and lets "players.cfg" rename the players. place_cars_at_frame then
 * gets a player's record from memory if keep_frame_records put it there, otherwise from the file,
 * and hands it to set_car_from_record. Players count from 1, and k ties together players[k],
 * kept_frames[k] and the car with id kCarIdBase + k. race_directory, data_directory and
 * first_car_shape must be set before load_race.
 */
#include "track/race.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "base/path_text.h"

#include "platform/files.h"
#include "platform/input_file.h"
#include "base/bytes.h"
#include "base/capacity_text.h"
#include "scene/scene_store.h"
#include "scene/shape_loader.h"
#include "base/text_lines.h"
#include "track/track.h"

std::string race_directory;
int16_t first_car_shape;
int32_t replay_frame;

PlayerRecord players[kMaxPlayers + 1];
int8_t player_count;
int32_t replay_last_frame;

namespace {


// A player's frame file as keep_frame_records read it: its length then, and
// what arrived of the `window` bytes from `start`.
struct KeptFrames {
  // `kept` says that keep_frame_records handled this player, `opened` that the file could be
  // opened then. Kept but not opened makes place_cars_at_frame leave the car where it is instead
  // of trying the file again.
  bool kept;
  bool opened;
  int64_t length;
  int64_t start;
  int64_t window;
  std::vector<uint8_t> bytes;
};

KeptFrames kept_frames[kMaxPlayers + 1];

// Where the record of `frame` starts in a frame file of that length; it may
// start before the file or run past its end.
int64_t record_offset(int64_t frame, int64_t length) {
  // A file of 2242 bytes has last index 1: frame 1 starts at 2 + 1120 = 1122 and ends with the
  // file, and frame 5 falls back to 2242 - 1120, the same record. With 500 bytes, frame 5 starts
  // at -620.
  return frame <= last_frame_index(length) ? kFrameHeaderBytes + static_cast<int64_t>(kFrameRecordBytes) * frame
                                           : length - static_cast<int64_t>(kFrameRecordBytes);
}

// Record bytes outside the file read as 0, never as a previous player's.
void read_record(const InputFile& file, int64_t offset, uint8_t (&record)[kFrameRecordBytes]) {
  std::memset(record, 0, sizeof record);
  // At offset -620 the first 620 record bytes stay 0 and the file's start fills the rest, so
  // fields keep their place in the record.
  const int64_t skipped = offset < 0 ? -offset : 0;
  if (skipped < static_cast<int64_t>(kFrameRecordBytes)) {
    read_input(file, offset + skipped, record + skipped, kFrameRecordBytes - static_cast<size_t>(skipped));
  }
}

// The same record from what was kept, when the window holds all of it that
// the file reached then.
bool kept_record(const KeptFrames& kept, int64_t frame, uint8_t (&record)[kFrameRecordBytes]) {
  const int64_t offset = record_offset(frame, kept.length);
  const int64_t from = std::max<int64_t>(offset, 0);
  const int64_t to = offset + static_cast<int64_t>(kFrameRecordBytes);
  const int64_t arrived_end = kept.start + static_cast<int64_t>(kept.bytes.size());
  // Fewer bytes than the window asked for: the file ended there.
  const bool file_ended = arrived_end < kept.start + kept.window;
  // The window must cover the record, unless the file ended inside the window: then the missing
  // bytes stay 0, as read_record leaves them.
  if (from < kept.start || (to > kept.start + kept.window && !file_ended)) return false;
  std::memset(record, 0, sizeof record);
  for (int64_t at = from; at < std::min(to, arrived_end); ++at) {
    record[at - offset] = kept.bytes[static_cast<size_t>(at - kept.start)];
  }
  return true;
}

// Cuts four characters, so a name must first have passed has_extension for ".rpl" or ".bin", as
// load_race sees to.
std::string without_known_extension(const std::string& name) { return name.substr(0, name.size() - 4); }

void make_player(const std::string& replay_file) {
  PlayerRecord& p = players[++player_count];
  p = PlayerRecord{};
  p.name = without_known_extension(replay_file);
  p.replay_file = replay_file;
  uint8_t head[5] = {};
  std::vector<uint8_t> bytes;
  read_file_bytes(race_file_path(replay_file), bytes, sizeof head);
  std::copy(bytes.begin(), bytes.end(), head);
  p.car_code.assign(reinterpret_cast<const char*>(head), 4);
  // Wraps in 8 bits: 0 becomes 1 and 255 becomes 0. A replay file shorter than five bytes gives
  // paint job 1.
  p.paint_job = static_cast<uint8_t>(head[4] + 1);
}

void pair_frame_file(const std::string& frame_file) {
  const std::string wanted = lower_ascii(without_known_extension(frame_file));
  for (int k = 1; k <= player_count; ++k) {
    // Case is ignored, and only the first player of that name gets the file.
    if (lower_ascii(players[k].name) != wanted) continue;
    InputFile file;
    if (!open_input(race_file_path(frame_file), file)) return;
    players[k].frame_file = frame_file;
    players[k].frame_handle = file.descriptor;
    // The longest frame file sets the last frame of the whole replay.
    replay_last_frame = std::max(replay_last_frame, last_frame_index(file.size));
    players[k].frame_path = race_path(frame_file);
    return;
  }
}

}  // namespace

CarObject* car_of_player(int player) {
  for (int j = 1; j <= car_count; ++j) {
    if (cars[j].car_id == kCarIdBase + player) return &cars[j];
  }
  return nullptr;
}

std::string race_path(std::string_view file_name) {
  std::string path = race_directory;
  path += '\\';
  path += file_name;
  return path;
}

std::string race_file_path(std::string_view file_name) {
  std::string path = native_path(race_directory);
  path += '/';
  path += file_name;
  return path;
}

std::string car_shape_file(std::string_view car_code) {
  std::string name = "ST";
  name += car_code;
  name += ".3SH";
  return name;
}

std::string car_shape_path(std::string_view car_code) {
  // A code that could name a path names no car shape file.
  if (car_code.find("..") != std::string_view::npos) return std::string();
  for (const char c : car_code) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // too. A replay file of fewer than four bytes leaves NULs in the code, so it ends here.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::string();
  }
  return find_named_file(data_file_path(car_shape_file(car_code)), LinkRule::followed);
}

int32_t last_frame_index(int64_t file_length) {
  // Taking off 3, not just the 2 header bytes, makes a count into a last index: 2242 bytes hold
  // two records and give 2239 / 1120 = 1. One leftover byte counts as a further frame, so 2243
  // gives 2. An empty file gives 0, because the division truncates.
  const int64_t last = (file_length - 3) / static_cast<int64_t>(kFrameRecordBytes);
  return static_cast<int32_t>(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX));
}

RaceLoad load_race() {
  RaceLoad result{nullptr, {}};
  const auto note = [&result](const char* limit) {
    if (result.limit == nullptr && limit != nullptr) result.limit = limit;
  };

  std::string track_file;
  for (const std::string& name : list_files(race_file_path("*"))) {
    if (has_extension(name, ".trk")) {
      track_file = name;
      break;
    }
  }
  note(load_track(track_file.empty() ? std::string() : race_file_path(track_file)).limit);

  const int first_new = player_count + 1;
  for (const std::string& name : list_files(race_file_path("*.*"))) {
    if (!has_extension(name, ".rpl")) continue;
    if (player_count >= kMaxPlayers) {
      note(capacity_text<kMaxPlayers, "players">());
      break;
    }
    make_player(name);
  }

  // A second pass, since a frame file may be listed before the replay file of its player. It must
  // run before read_players_cfg, which replaces the names that the pairing compares.
  for (const std::string& name : list_files(race_file_path("*.*"))) {
    if (has_extension(name, ".bin")) pair_frame_file(name);
  }

  for (int k = first_new; k <= player_count; ++k) {
    const LoadStatus status = load_car_shape(car_shape_path(players[k].car_code), players[k].paint_job);
    if (status == LoadStatus::store_full) note("car shape does not fit the scene store");
    if (status != LoadStatus::ok) {
      result.car_shape_failures.push_back(CarShapeFailure{k, car_shape_file(players[k].car_code), status});
    }
    CarObject* car = append_car();
    if (car == nullptr) {
      note(capacity_text<kMaxCars, "cars">());
      continue;
    }
    *car = CarObject{};
    // Relies on the car shapes standing in player order from first_car_shape: if that is 117 and
    // first_new is 1, player 3 gets shape 119.
    car->shape = static_cast<int16_t>(first_car_shape + (k - first_new));
    car->car_id = static_cast<int16_t>(kCarIdBase + k);
  }

  read_players_cfg();
  return result;
}

void read_players_cfg() {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(find_named_file(race_file_path(kPlayersFile), LinkRule::inside_only), bytes, kPlayersFileLimit)) return;
  apply_players_cfg(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void apply_players_cfg(std::string_view text) {
  int current = 0;
  size_t position = 0;
  std::string_view line;
  while (next_text_line(text, position, line)) {
    if (!line.empty() && line.back() == ':') {
      const std::string_view header = trim_spaces(line.substr(0, line.size() - 1));
      for (int k = 1; k <= player_count; ++k) {
        // Headers are compared with the replay file name, case included, not with the name that
        // this function changes.
        if (players[k].replay_file == header) {
          current = k;
          break;
        }
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (current == 0) continue;
    if (lower_ascii(trim_spaces(line.substr(0, equals))) != "name") continue;
    players[current].name = std::string(trim_spaces(line.substr(equals + 1)));
  }
}

void set_car_from_record(CarObject& car, const uint8_t (&record)[kFrameRecordBytes]) {
  ByteReader in = byte_reader(record);
  // The reads below run on from one field to the next without a seek, so these fields must be
  // adjacent.
  static_assert(kRecordZ == kRecordX + 4 && kRecordY == kRecordZ + 4);
  static_assert(kRecordPitch == kRecordYaw + 2 && kRecordRoll == kRecordPitch + 2);
  seek_to(in, kRecordX);
  const int32_t x = read_i32(in);
  const int32_t z = read_i32(in);
  const int32_t y = read_i32(in);
  seek_to(in, kRecordYaw);
  const int16_t a = read_i16(in);
  const int16_t b = read_i16(in);
  const int16_t c = read_i16(in);
  // 98304 gives 98304 / 32768 - 1 = 2.0 for x and y, but 3.0 for z, which is not shifted.
  car.x = x / kPositionScale - 1.0;
  car.z = z / kPositionScale;
  car.y = y / kPositionScale - 1.0;
  // 512 steps are about half a turn, so 1024 gives 6.28318 - 6.283, a yaw near 0.
  car.yaw = (a * kFrameAngle) / 512 - 6.283;
  car.pitch = (b * kFrameAngle) / 512;
  car.roll = (c * kFrameAngle) / 512;
}

void place_cars_at_frame() {
  uint8_t record[kFrameRecordBytes];
  const int64_t frame = std::max<int32_t>(replay_frame, 0);
  for (int i = 1; i <= player_count; ++i) {
    CarObject* car = car_of_player(i);
    if (car == nullptr || players[i].frame_file.empty()) continue;
    const KeptFrames& kept = kept_frames[i];
    if (kept.kept && !kept.opened) continue;
    if (!kept.kept || !kept_record(kept, frame, record)) {
      InputFile file;
      if (!open_input(race_file_path(players[i].frame_file), file)) continue;
      read_record(file, record_offset(frame, file.size), record);
    }
    set_car_from_record(*car, record);
  }
}

void keep_frame_records(int32_t first, int32_t last, size_t limit) {
  int with_files = 0;
  for (int i = 1; i <= player_count; ++i) with_files += players[i].frame_file.empty() ? 0 : 1;
  if (with_files == 0) return;
  const size_t share = limit / static_cast<size_t>(with_files);
  const int64_t from_frame = std::max<int32_t>(first, 0);
  const int64_t to_frame = std::max<int32_t>(last, 0);
  for (int i = 1; i <= player_count; ++i) {
    if (players[i].frame_file.empty()) continue;
    KeptFrames& kept = kept_frames[i];
    kept = KeptFrames{true, false, 0, 0, 0, {}};
    InputFile file;
    if (!open_input(race_file_path(players[i].frame_file), file)) continue;
    kept.opened = true;
    kept.length = file.size;
    // The records frames first..last read: those up to the file's last
    // frame in order, and past it the one that ends the file.
    const int64_t last_index = last_frame_index(file.size);
    int64_t start = INT64_MAX;
    int64_t end = INT64_MIN;
    // With 3 records in 3362 bytes the last index is 2, and frames 1 to 5 need bytes 1122 to 3362;
    // the record that ends the file, from 2242, already lies inside. A range that starts past the
    // last index needs that record alone.
    if (from_frame <= last_index) {
      start = record_offset(from_frame, file.size);
      end = record_offset(std::min(to_frame, last_index), file.size) + static_cast<int64_t>(kFrameRecordBytes);
    }
    if (to_frame > last_index) {
      start = std::min(start, record_offset(to_frame, file.size));
      end = std::max(end, file.size);
    }
    start = std::max<int64_t>(start, 0);
    // When `last` is below `first` the end can come before the start; an empty window then keeps
    // the unsigned cast below from wrapping.
    end = std::max(end, start);
    kept.start = start;
    kept.window = static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(end - start), share));
    kept.bytes.resize(static_cast<size_t>(kept.window));
    // Shrinks to the bytes that arrived; kept_record takes a size below the window as the end of
    // the file.
    kept.bytes.resize(read_input(file, start, kept.bytes.data(), kept.bytes.size()));
  }
}

void reset_race_state() {
  // kept_frames is looked up by player number alone, so records left here would be shown for the
  // next race's players.
  for (KeptFrames& kept : kept_frames) kept = KeptFrames{};
  for (PlayerRecord& p : players) p = PlayerRecord{};
  player_count = 0;
  replay_last_frame = 0;
  race_directory.clear();
  data_directory.clear();
  first_car_shape = 0;
  replay_frame = 0;
}
