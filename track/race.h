// Race directories: a track file, one replay file and one frame file per
// player, and "players.cfg" with the players' names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/shape_loader.h"

inline constexpr int kMaxPlayers = 50;
inline constexpr const char* kPlayersFile = "players.cfg";
// "players.cfg" is read this far at most, lines included; 50 players' names
// fit many times over.
inline constexpr size_t kPlayersFileLimit = size_t{1} << 20;
inline constexpr size_t kFrameRecordBytes = 1120;
inline constexpr int64_t kFrameHeaderBytes = 2;
inline constexpr double kFrameAngle = 3.1415900000000003;
// Where a frame record keeps the car: x, z and y as 32-bit numbers in
// 1/32768ths, then yaw, pitch and roll as 16-bit ones.
inline constexpr size_t kRecordX = 338;
inline constexpr size_t kRecordZ = 342;
inline constexpr size_t kRecordY = 346;
inline constexpr size_t kRecordYaw = 362;
inline constexpr size_t kRecordPitch = 364;
inline constexpr size_t kRecordRoll = 366;
inline constexpr double kPositionScale = 32768.0;
// Replays run at this many frames a second.
inline constexpr int32_t kReplayFramesPerSecond = 20;
// The car of player k carries the id kCarIdBase + k.
inline constexpr int16_t kCarIdBase = 1000;

struct PlayerRecord {
  std::string name;
  std::string replay_file;
  std::string frame_file;
  std::string car_code;  // four bytes; those the replay file does not reach are 0
  uint8_t paint_job;
  int32_t frame_handle;
  std::string frame_path;  // shown; the file opened is race_file_path(frame_file)
};

// Set by whoever starts a race scene.
extern std::string race_directory;
extern int16_t first_car_shape;
extern int32_t replay_frame;

extern PlayerRecord players[kMaxPlayers + 1];  // 1 to 50
extern int8_t player_count;
extern int32_t replay_last_frame;

// A player's car shape that did not load, and why.
struct CarShapeFailure {
  int player;
  std::string file;  // car_shape_file of the player's code, as the race names it
  LoadStatus status;
};

struct RaceLoad {
  const char* limit;  // nullptr, or the first capacity that stopped a part of the load:
                      // "1000 objects", "50 players", "30 cars" or a car shape that
                      // does not fit the scene store
  std::vector<CarShapeFailure> car_shape_failures;  // in player order
};

// Race directory, a backslash and the name: the path as the race's records
// show it (frame_path).
std::string race_path(std::string_view file_name);
// The path that is opened: the race directory as the user typed it, its
// backslashes meaning "/", then "/" and the name exactly as listed. A
// backslash inside the name is part of the name, so the file opened is
// always the one listed inside the race directory.
std::string race_file_path(std::string_view file_name);

// The car shape file of a car code: "ST" + code + ".3SH".
std::string car_shape_file(std::string_view car_code);
// Where that file is found in the data directory (find_named_file), or
// an empty path, which opens nothing. A code that could make the name a path
// (one holding "/", "\", ".." or a byte below 0x20, NUL included) finds none.
std::string car_shape_path(std::string_view car_code);

// Last-frame index of a frame file of that length.
int32_t last_frame_index(int64_t file_length);

// Loads the track, the players with their frame files and car shapes, the
// cars, and "players.cfg". Appends to what earlier calls made.
RaceLoad load_race();

// Applies "players.cfg" from the race directory.
void read_players_cfg();
// The same for its text.
void apply_players_cfg(std::string_view text);

// Moves every player's car to the record `replay_frame` of its frame file.
void place_cars_at_frame();

// What a run over a frame range keeps of the frame files, all players
// together; a range that needs more reads the rest per frame.
inline constexpr size_t kKeptFrameBytes = size_t{64} << 20;
// Reads once what frames first..last need of every player's frame file, so
// place_cars_at_frame takes those records from memory: the cars then show
// the files as they were now. Within `limit` bytes, shared evenly between
// the players; a record beyond a player's share is read per frame, as
// without this call. Until reset_race_state.
void keep_frame_records(int32_t first, int32_t last, size_t limit = kKeptFrameBytes);
struct CarObject;
// The car of a player, or nullptr.
CarObject* car_of_player(int player);
// Sets a car from one frame record.
void set_car_from_record(CarObject& car, const uint8_t (&record)[kFrameRecordBytes]);

// Players, frame counters and race settings back to their start values.
void reset_race_state();
