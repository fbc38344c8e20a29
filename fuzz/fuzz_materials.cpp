// The material reader over arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scene/materials.h"
#include "scene/scene_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  load_materials_from_text(std::string_view(reinterpret_cast<const char*>(data), size));
  // Whatever the text says, each loaded material needs a top colour byte of 0xFF, a pattern no
  // higher than kPatternTrans and identical shades. 0xFF102030 passes, 0x00102030 aborts.
  for (int m = 0; m < kLoadedMaterials; ++m) {
    const Material& material = materials[m];
    if ((material.colour[0] >> 24) != 0xFF || material.pattern > kPatternTrans) std::abort();
    for (uint32_t shade : material.colour) {
      if (shade != material.colour[0]) std::abort();
    }
  }
  // Materials past the loaded range must still be zero, however long the text is.
  for (int m = kLoadedMaterials; m < kMaterialCount; ++m) {
    if (materials[m].colour[0] != 0 || materials[m].pattern != 0) std::abort();
  }
  return 0;
}
