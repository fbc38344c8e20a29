// Track bytes and a "stxlat.cfg" text from one input: two bytes (little
// endian) give the length of the track part, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scene/scene_store.h"
#include "track/track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  size_t track_size = static_cast<size_t>(data[0] | data[1] << 8);
  if (track_size > size - 2) track_size = size - 2;
  if (track_size > kTrackFileBytes) track_size = kTrackFileBytes;
  const uint8_t* track = data + 2;
  const std::string_view text(reinterpret_cast<const char*>(track + track_size), size - 2 - track_size);

  static TrackGrids grids;
  static TileTable table;
  for (std::string& d : table.description) d.clear();
  read_track_grids(track, track_size, grids);
  read_tile_translation(text, table);
  reset_scene_store();
  const TrackLoad load = place_track_objects(grids, table);
  if (object_count > kMaxObjects || load.objects != object_count) std::abort();
  if (load.limit == nullptr && object_count == kMaxObjects && load.objects > kMaxObjects) std::abort();
  read_height_number(text);
  return 0;
}
