/*
 * Merges objects so that lines and points held under a suffixed name return to the object they
 * belong to. join_part_objects works by name and changes the scene it is given; joined_object
 * works by owner index and returns a copy. Both rely on append_object to renumber what they add.
 */
#include <map>

#include "shapetool/interchange.h"

namespace {

// The name of the object a part object belongs to; empty when it is none.
std::string owner_of(const std::string& name) {
  for (const std::string_view suffix : {kLinesObjectSuffix, kPointsObjectSuffix})
    if (name.size() > suffix.size() && name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
  return std::string();
}

}  // namespace

void append_object(ImportObject& into, const ImportObject& from) {
  // Both counts are taken before anything is appended: with 8 vertices present, an added corner 2
  // becomes 10, and face starts shift by the old corner count.
  const uint32_t base = static_cast<uint32_t>(into.vertices.size());
  const uint32_t first = static_cast<uint32_t>(into.corners.size());
  into.vertices.insert(into.vertices.end(), from.vertices.begin(), from.vertices.end());
  for (uint32_t c : from.corners) into.corners.push_back(c + base);
  for (ImportFace f : from.faces) {
    f.first += first;
    into.faces.push_back(f);
  }
}

void join_part_objects(ReadScene& scene) {
  std::map<std::string, size_t> owners;  // by name: its place among the kept objects
  std::vector<ReadObject> kept;
  for (ReadObject& o : scene.objects) {
    const std::string owner = owner_of(o.object.name);
    if (owner.empty()) {
      owners.try_emplace(o.object.name, kept.size());
      kept.push_back(std::move(o));
      continue;
    }
    // A part met before any object of its owner's name takes that name and is kept as the object
    // later parts join.
    auto [at, added] = owners.try_emplace(owner, kept.size());
    if (added) {
      o.object.name = owner;
      kept.push_back(std::move(o));
      continue;
    }
    append_object(kept[at->second].object, o.object);
  }
  scene.objects = std::move(kept);
}

ImportObject joined_object(const ReadScene& scene, size_t entry) {
  ImportObject joined = scene.objects[entry].object;
  for (size_t i = entry + 1; i < scene.objects.size(); ++i) {
    const ReadObject& part = scene.objects[i];
    if (part.owner == static_cast<int>(entry)) append_object(joined, part.object);
  }
  return joined;
}
