#include "scene/shape_loader.h"

const char* load_status_text(LoadStatus status) {
  switch (status) {
    case LoadStatus::ok: return "loaded";
    case LoadStatus::cannot_open: return "cannot open file";
    case LoadStatus::no_car_entry: return "no entry named \"car1\"";
    case LoadStatus::truncated: return "file ends inside the shape data";
    case LoadStatus::store_full: return "shape does not fit the scene store";
  }
  return "unknown";
}

LoadStatus load_car_shape(const std::string&, uint8_t) { return LoadStatus::ok; }
