#include "platform/mouse.h"

#include <gtest/gtest.h>

namespace {

bool same(MouseState a, MouseState b) { return a.x == b.x && a.y == b.y && a.buttons == b.buttons; }

TEST(PointerBatch, APressIsLatchedForOnePanelCall) {
  PointerBatch batch;
  EXPECT_TRUE(same(end_pointer_batch(&batch), MouseState{-1, -1, 0}));

  // Press and release in one batch: one call sees the left button down.
  pointer_moved(&batch, 100, 24);
  pointer_button(&batch, kLeftButton, true);
  pointer_button(&batch, kLeftButton, false);
  EXPECT_TRUE(same(end_pointer_batch(&batch), MouseState{100, 24, 1}));
  EXPECT_TRUE(same(end_pointer_batch(&batch), MouseState{100, 24, 0}));

  // A held button stays down across batches; other buttons add their bits.
  pointer_button(&batch, kLeftButton, true);
  EXPECT_EQ(end_pointer_batch(&batch).buttons, 1);
  pointer_moved(&batch, 120, 25);
  pointer_button(&batch, kRightButton, true);
  EXPECT_TRUE(same(end_pointer_batch(&batch), MouseState{120, 25, 3}));
  pointer_button(&batch, kLeftButton, false);
  EXPECT_EQ(end_pointer_batch(&batch).buttons, 2);
}

}  // namespace
