// A "players.cfg" text applied to a fixed set of players.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "track/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  reset_race_state();
  // Two names differ only in case and one starts with a space. They fill players 1 to 4, since the
  // count is raised before it is used as an index.
  const char* replay_files[] = {"DRIVER1.RPL", "two.rpl", "Two.rpl", " x.rpl"};
  for (const char* name : replay_files) {
    PlayerRecord& p = players[++player_count];
    p.replay_file = name;
    p.name = "start";
  }
  apply_players_cfg(std::string_view(reinterpret_cast<const char*>(data), size));
  // The text must not name any slot beyond player_count.
  for (int i = player_count + 1; i <= kMaxPlayers; ++i) {
    if (!players[i].name.empty()) std::abort();
  }
  return 0;
}
