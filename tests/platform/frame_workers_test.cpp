// Frames shared between workers: pictures come back whole and in frame
// order, a failure gives the lowest failing frame, and a worker that dies
// fails its frame instead of hanging the run.
#include "platform/frame_workers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Later frames finish sooner, so they come back out of order.
void take_time(int64_t frame) { ::usleep(static_cast<useconds_t>(((frame * 37) % 5) * 2000)); }

// Frame and offset both count, so bytes from the wrong frame or a shifted picture show up: frame 3
// starts 93, 94, frame 4 starts 124. The cast wraps at 256; writer and checker share the formula,
// so they wrap alike.
uint8_t picture_byte(int64_t frame, size_t i) { return static_cast<uint8_t>(frame * 31 + static_cast<int64_t>(i)); }

TEST(FrameWorkers, UsableCoresIsAtLeastOne) { EXPECT_GE(usable_cores(), 1); }

TEST(FrameWorkers, PicturesComeBackInFrameOrder) {
  for (const int workers : {1, 2, 3, 8}) {
    // Both ends are included: 3 to 40 is 38 frames. Starting above 0 catches a mix-up of frame
    // number and position in the run.
    FrameWork job{.first = 3, .last = 40, .workers = workers, .picture_bytes = 4096, .work = {}, .done = {}};
    job.work = [](int64_t frame, std::span<uint8_t> picture) {
      take_time(frame);
      for (size_t i = 0; i < picture.size(); ++i) picture[i] = picture_byte(frame, i);
      return std::string();
    };
    std::vector<int64_t> seen;
    bool pictures_whole = true;
    // This may change locals by reference because it runs in the calling process. The work may run
    // in another one, so it hands back results only through the span and the returned string.
    job.done = [&](int64_t frame, std::span<const uint8_t> picture) {
      seen.push_back(frame);
      // The size is checked too, since an empty span would pass the byte loop below.
      pictures_whole = pictures_whole && picture.size() == 4096;
      for (size_t i = 0; i < picture.size(); ++i) pictures_whole = pictures_whole && picture[i] == picture_byte(frame, i);
    };
    const FrameFailure failure = run_frames(job);
    EXPECT_EQ(failure.frame, -1) << workers << ": " << failure.problem;
    std::vector<int64_t> all;
    for (int64_t f = 3; f <= 40; ++f) all.push_back(f);
    EXPECT_EQ(seen, all) << workers;
    EXPECT_TRUE(pictures_whole) << workers;
  }
}

TEST(FrameWorkers, TheLowestFailingFrameStopsTheRun) {
  struct Case {
    int workers;
    size_t picture_bytes;
  };
  for (const Case c : {Case{1, 0}, Case{3, 0}, Case{4, 64}, Case{8, 64}}) {
    FrameWork job{.first = 0, .last = 60, .workers = c.workers, .picture_bytes = c.picture_bytes, .work = {}, .done = {}};
    job.work = [](int64_t frame, std::span<uint8_t>) {
      // Frame 12 fails sooner than frame 7.
      ::usleep(frame == 7 ? 30000 : 1000);
      // An empty string means success. Frame 12 reports after about 1 ms and frame 7 after 30 ms,
      // yet 7 must win.
      return frame == 7 || frame == 12 || frame == 30 ? "bad " + std::to_string(frame) : std::string();
    };
    std::vector<int64_t> seen;
    job.done = [&](int64_t frame, std::span<const uint8_t>) { seen.push_back(frame); };
    const FrameFailure failure = run_frames(job);
    EXPECT_EQ(failure.frame, 7) << c.workers;
    EXPECT_EQ(failure.problem, "bad 7") << c.workers;
    // With several workers, frames after 7 may already be finished, but they must not reach done.
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6})) << c.workers;
  }
}

TEST(FrameWorkers, AWorkerThatDiesFailsItsFrame) {
  if (!frame_workers_available()) GTEST_SKIP() << "one worker, in this process";
  for (const size_t picture_bytes : {size_t{0}, size_t{256}}) {
    FrameWork job{.first = 0, .last = 30, .workers = 3, .picture_bytes = picture_bytes, .work = {}, .done = {}};
    job.work = [](int64_t frame, std::span<uint8_t>) {
      // Ends the worker before it can return any text, so the problem has to come from run_frames
      // itself. Without the skip above, this would end the test program.
      if (frame == 9) ::_exit(3);
      ::usleep(1000);
      return std::string();
    };
    std::set<int64_t> seen;
    job.done = [&](int64_t frame, std::span<const uint8_t>) { seen.insert(frame); };
    const FrameFailure failure = run_frames(job);
    EXPECT_EQ(failure.frame, 9) << picture_bytes;
    EXPECT_NE(failure.problem.find("frame 9"), std::string::npos) << failure.problem;
    // Frames 0 to 8 make nine; the set leaves their order unchecked.
    EXPECT_EQ(seen.size(), 9u) << picture_bytes;
  }
}

}  // namespace
