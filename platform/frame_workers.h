// A run over many frames shared between worker processes. Each worker is a
// copy of the caller made once everything the frames need is loaded, so it
// reads exactly what the caller loaded and nothing one worker does reaches
// another. Frames are handed out in order, one at a time, to whichever
// worker is free; what each worker made of a frame comes back to the
// caller, which sees the frames in frame order.
//
// Where processes cannot be copied (the web page, Windows), or with one
// worker, the frames run one after the other in the caller itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// The cores this process may run on, at least 1: the default number of
// workers.
int usable_cores();

// Whether run_frames can use more than one worker here.
bool frame_workers_available();

struct FrameWork {
  int64_t first;
  int64_t last;  // first <= last
  int workers;   // at least 1; more than there are frames are not started
  // Bytes of the picture each frame may hand back; 0 hands none back. At
  // most two pictures per worker are waiting for `done` at any time.
  size_t picture_bytes = 0;
  // In a worker: does the frame, filling `picture` (picture_bytes long) if
  // there is one. Empty when it went well, else the problem.
  std::function<std::string(int64_t frame, std::span<uint8_t> picture)> work;
  // In the caller, once per frame in frame order, up to the first frame that
  // failed: the picture the frame handed back.
  std::function<void(int64_t frame, std::span<const uint8_t> picture)> done;
};

struct FrameFailure {
  int64_t frame = -1;  // -1 when every frame went well
  std::string problem;
};

// Runs work for the frames in order of their numbers. A frame that fails
// stops the run: no frame after it is started, those before it still end.
// Returns the lowest-numbered frame that failed and its problem; a worker
// that ends before it tells how its frame went fails that frame.
FrameFailure run_frames(const FrameWork& job);
