#include "base/capacity_text.h"

#include <gtest/gtest.h>

#include "scene/scene_store.h"

namespace {

TEST(CapacityText, CountThenNounAtEveryDigitWidth) {
  EXPECT_STREQ((capacity_text<1, "car">()), "1 car");
  EXPECT_STREQ((capacity_text<10, "cars">()), "10 cars");
  EXPECT_STREQ((capacity_text<kMaxObjects, "objects">()), "1000 objects");
  EXPECT_STREQ((capacity_text<kMaxShapeVertices, "vertices">()), "100000 vertices");
  // One text per capacity and noun, whoever asks for it.
  EXPECT_EQ((capacity_text<kMaxShapes, "shapes">()), (capacity_text<512, "shapes">()));
}

}  // namespace
