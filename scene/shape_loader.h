// Shape resource archives and the car shape loader.
#pragma once

#include <cstdint>
#include <string>

enum class LoadStatus : uint8_t {
  ok,
  cannot_open,
  no_car_entry,
  truncated,
  store_full,
};

// A short text for the status, for messages.
const char* load_status_text(LoadStatus status);

// Appends the archive's "car1" entry as the next shape. Anything but ok
// leaves the scene store as it was.
LoadStatus load_car_shape(const std::string& file_name, uint8_t paint_job);
