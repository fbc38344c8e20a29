/*
 * Draws a range of frames in forked processes, or in the caller when it cannot fork or needs only
 * one worker. Caller and workers share one anonymous mapping with the frame counters, a note per
 * worker of the frame it is drawing, and the picture slots. Each worker also has a socket pair: it
 * sends a short message per frame, and the caller sends a slot number back once that picture is
 * used. The caller puts the messages back in frame order before calling `done`, and the end of a
 * socket tells it that a worker has ended.
 */
#include "platform/frame_workers.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>

#if (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
#define POLYSNAP_FORKED_WORKERS 1
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

namespace {

// One buffer serves every frame and is not cleared between them, so `work` sees the previous
// picture in it and `done` must not keep the span. Exceptions pass to the caller here, unlike in a
// worker.
FrameFailure run_in_caller(const FrameWork& job) {
  std::vector<uint8_t> picture(job.picture_bytes);
  for (int64_t f = job.first; f <= job.last; ++f) {
    std::string problem = job.work(f, picture);
    if (!problem.empty()) return FrameFailure{f, std::move(problem)};
    job.done(f, picture);
  }
  return FrameFailure{};
}

}  // namespace

#if POLYSNAP_FORKED_WORKERS

namespace {

// Two pictures per worker: one being drawn while the other waits for the
// caller.
constexpr int kSlotsPerWorker = 2;

struct SharedCounters {
  std::atomic<int64_t> next;        // the next frame to hand out
  std::atomic<int64_t> stop_after;  // no frame above it is started
};
// Then one of these per worker: the frame it is drawing, or -1.
using Drawing = std::atomic<int64_t>;
// An atomic that fell back on a lock would keep that lock in each process's own memory, where it
// guards nothing shared.
static_assert(std::atomic<int64_t>::is_always_lock_free, "the counters are shared between processes");

// What a worker tells of one frame; `problem_size` bytes of text follow.
struct Told {
  int64_t frame;
  int32_t slot;  // -1 when no picture comes back
  uint32_t problem_size;
};

bool send_all(int fd, const void* bytes, size_t size) {
  const auto* at = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished reader into an error return; a SIGPIPE would end the process
    // by default.
    const ssize_t sent = ::send(fd, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// False at the end of the stream or on an error.
bool receive_all(int fd, void* bytes, size_t size) {
  auto* at = static_cast<uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t got = ::recv(fd, at, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Lowers the value and never raises it. A failed exchange reloads `now`, so the loop also ends
// when another process has gone lower: failures at 7 and 5 leave 5 in either order.
void lower_to(std::atomic<int64_t>& value, int64_t to) {
  int64_t now = value.load();
  while (to < now && !value.compare_exchange_weak(now, to)) {
  }
}

// An exception that got past would unwind into the copied stack of run_frames and its callers. As
// text it takes the same way back as an ordinary problem.
std::string work_quietly(const FrameWork& job, int64_t frame, std::span<uint8_t> picture) {
  // Nothing may leave a worker but its own exit.
  try {
    return job.work(frame, picture);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (...) {
    return "the frame failed";
  }
}

[[noreturn]] void be_worker(const FrameWork& job, int index, int fd, SharedCounters* shared, Drawing* drawing,
                            uint8_t* pictures, pid_t caller) {
#if defined(__linux__)
  // A worker whose caller is gone stops, and its handlers remove what it
  // left unfinished.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  // The caller may have died before the death signal was set up, and then no signal comes; a
  // changed parent shows it.
  if (::getppid() != caller) ::_exit(1);
  std::vector<int32_t> free_slots;
  if (job.picture_bytes > 0)
    for (int s = 0; s < kSlotsPerWorker; ++s) free_slots.push_back(index * kSlotsPerWorker + s);
  for (;;) {
    int32_t slot = -1;
    if (job.picture_bytes > 0) {
      // The slot is taken before a frame number, so a worker waiting here owes no frame and can
      // stop when the stream ends.
      if (free_slots.empty()) {
        int32_t back = -1;
        if (!receive_all(fd, &back, sizeof back)) break;
        free_slots.push_back(back);
      }
      slot = free_slots.back();
      free_slots.pop_back();
    }
    // Each number is handed out once, in rising order, so when a frame fails every lower one has
    // already been taken. The counter may run past `last`; the test below catches that.
    const int64_t frame = shared->next.fetch_add(1);
    if (frame > job.last || frame > shared->stop_after.load()) break;
    drawing[index].store(frame);
    std::span<uint8_t> picture;
    if (slot >= 0) picture = std::span<uint8_t>(pictures + static_cast<size_t>(slot) * job.picture_bytes, job.picture_bytes);
    const std::string problem = work_quietly(job, frame, picture);
    // Lowered before the message goes out, so other workers stop without waiting for the caller to
    // read it.
    if (!problem.empty()) lower_to(shared->stop_after, frame);
    std::vector<uint8_t> message(sizeof(Told) + problem.size());
    const Told told{frame, slot, static_cast<uint32_t>(problem.size())};
    std::memcpy(message.data(), &told, sizeof told);
    std::memcpy(message.data() + sizeof told, problem.data(), problem.size());
    const bool told_it = send_all(fd, message.data(), message.size());
    // Cleared only after the message is sent: a worker that dies while drawing leaves its frame
    // number behind for the caller to read.
    drawing[index].store(-1);
    if (!told_it || !problem.empty()) break;
  }
  ::_exit(0);
}

struct Heard {
  int32_t slot;
  std::string problem;
};

}  // namespace

int usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the cores this process may use, which can be fewer than the machine
  // has. Should the call fail, the count of online cores stands in, at most 1024.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(std::min<long>(online, 1024)) : 1;
}

bool frame_workers_available() { return true; }

FrameFailure run_frames(const FrameWork& job) {
  const int64_t frames = job.last - job.first + 1;
  // Three frames with eight workers asked for start three; a single frame runs in the caller.
  const int workers = static_cast<int>(std::min<int64_t>(std::max(job.workers, 1), frames));
  if (workers <= 1) return run_in_caller(job);

  const size_t picture_area = static_cast<size_t>(workers) * kSlotsPerWorker * job.picture_bytes;
  const size_t counters = sizeof(SharedCounters) + static_cast<size_t>(workers) * sizeof(Drawing);
  // Rounds up to a multiple of 64 so the pictures start clear of the counters: 88 bytes of
  // counters put them at 128.
  const size_t pictures_at = (counters + 63) / 64 * 64;
  const size_t mapped = pictures_at + picture_area;
  void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return run_in_caller(job);
  auto* shared = new (map) SharedCounters{};
  shared->next.store(job.first);
  shared->stop_after.store(job.last);
  auto* drawing = reinterpret_cast<Drawing*>(static_cast<uint8_t*>(map) + sizeof(SharedCounters));
  for (int w = 0; w < workers; ++w) new (&drawing[w]) Drawing{-1};
  uint8_t* pictures = static_cast<uint8_t*>(map) + pictures_at;

  std::vector<int> caller_end(static_cast<size_t>(workers), -1);
  std::vector<int> worker_end(static_cast<size_t>(workers), -1);
  for (int w = 0; w < workers; ++w) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) break;
    caller_end[static_cast<size_t>(w)] = pair[0];
    worker_end[static_cast<size_t>(w)] = pair[1];
  }
  // A worker ends through _exit, but one that called exit() would write
  // what is buffered once more.
  std::fflush(nullptr);
  const pid_t caller = ::getpid();
  std::vector<pid_t> started;
  std::vector<int> listening;  // caller ends of running workers, by worker
  for (int w = 0; w < workers; ++w) {
    if (worker_end[static_cast<size_t>(w)] < 0) break;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A copy of another worker's end left open here would keep that socket alive after its
      // worker died, and the caller would never see the stream end.
      for (int v = 0; v < workers; ++v) {
        if (caller_end[static_cast<size_t>(v)] >= 0) ::close(caller_end[static_cast<size_t>(v)]);
        if (v != w && worker_end[static_cast<size_t>(v)] >= 0) ::close(worker_end[static_cast<size_t>(v)]);
      }
      be_worker(job, w, worker_end[static_cast<size_t>(w)], shared, drawing, pictures, caller);
    }
    // Fewer workers than planned still finish the run, since frames are handed out from the shared
    // counter and not divided beforehand.
    if (pid < 0) break;
    started.push_back(pid);
    listening.push_back(caller_end[static_cast<size_t>(w)]);
  }
  // The caller drops its copies of the worker ends for the same reason, and both ends of pairs
  // that got no worker.
  for (size_t w = 0; w < caller_end.size(); ++w) {
    if (worker_end[w] >= 0) ::close(worker_end[w]);
    if (w >= listening.size() && caller_end[w] >= 0) ::close(caller_end[w]);
  }

  FrameFailure failure;
  if (started.empty()) {
    ::munmap(map, mapped);
    return run_in_caller(job);
  }

  std::map<int64_t, Heard> waiting;  // told, not yet given to `done`
  int64_t next_done = job.first;
  std::vector<pollfd> polled;
  for (const int fd : listening) polled.push_back(pollfd{fd, POLLIN, 0});
  size_t open = polled.size();
  const auto fail = [&](int64_t frame, std::string problem) {
    // Several frames may fail, in any order of arrival; the lowest is kept. SHUT_WR closes only
    // the caller's sending side, so workers can still report the frames they are drawing.
    lower_to(shared->stop_after, frame);
    if (failure.frame < 0 || frame < failure.frame) failure = FrameFailure{frame, std::move(problem)};
    // Every frame below it is out already: a worker waiting for a picture
    // slot would only start one above it.
    for (const int fd : listening) ::shutdown(fd, SHUT_WR);
  };
  // Gives `done` the unbroken run of frames from next_done on. If 5 is told before 4 it waits,
  // then both go out once 4 arrives. It stops at the failed frame, whose picture is never handed
  // on.
  const auto hand_on = [&] {
    for (auto it = waiting.find(next_done); it != waiting.end(); it = waiting.find(next_done)) {
      if (failure.frame >= 0 && next_done >= failure.frame) return;
      const int32_t slot = it->second.slot;
      std::span<const uint8_t> picture;
      if (slot >= 0) picture = std::span<const uint8_t>(pictures + static_cast<size_t>(slot) * job.picture_bytes, job.picture_bytes);
      job.done(next_done, picture);
      // The slot goes back to the worker that owns it, which may have ended.
      if (slot >= 0) send_all(listening[static_cast<size_t>(slot / kSlotsPerWorker)], &slot, sizeof slot);
      waiting.erase(it);
      ++next_done;
    }
  };
  while (open > 0) {
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& p : polled) {
      if (p.fd < 0 || p.revents == 0) continue;
      Told told{};
      std::string problem;
      bool heard = receive_all(p.fd, &told, sizeof told);
      if (heard) {
        problem.resize(told.problem_size);
        heard = receive_all(p.fd, problem.data(), problem.size());
      }
      const size_t w = static_cast<size_t>(&p - polled.data());
      if (!heard) {
        // A worker ends by itself only between frames.
        int status = 0;
        while (::waitpid(started[w], &status, 0) < 0 && errno == EINTR) {
        }
        // Already reaped, so the last loop must not wait for this pid again.
        started[w] = -1;
        const int64_t frame = drawing[w].load();
        // Exit status 0 with no frame noted is the normal end. Otherwise the noted frame is the
        // lost one, or, when none is noted, the next one due.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || frame >= 0) {
          const int64_t lost = frame >= 0 ? frame : next_done;
          fail(lost, "frame " + std::to_string(lost) + ": its worker ended before it was done");
        }
        // poll skips a negative descriptor. The entry stays in place because its position is the
        // worker's index into `started` and `drawing`.
        p.fd = -1;
        --open;
        continue;
      }
      // Recorded before hand_on runs, so a failed frame is not taken for a finished one. The text
      // is copied here because the next line moves it.
      if (!problem.empty()) fail(told.frame, problem);
      waiting[told.frame] = Heard{told.slot, std::move(problem)};
    }
    hand_on();
  }
  // Closing comes before waiting: should poll have failed with workers still running, their next
  // send or receive now fails and they exit, so the wait ends.
  for (const int fd : listening) ::close(fd);
  for (const pid_t pid : started) {
    if (pid < 0) continue;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::munmap(map, mapped);
  // A frame below every failure that no worker told of: its worker ended
  // while drawing it.
  const int64_t told_up_to = failure.frame >= 0 ? failure.frame - 1 : job.last;
  // After a full run over 0 to 9 next_done is 10 and nothing is missing. With a failure at 9 and
  // next_done still 6, frame 6 is the one reported.
  if (next_done <= told_up_to) {
    return FrameFailure{next_done, "frame " + std::to_string(next_done) + ": its worker ended before it was done"};
  }
  return failure;
}

#else

int usable_cores() { return 1; }

bool frame_workers_available() { return false; }

FrameFailure run_frames(const FrameWork& job) { return run_in_caller(job); }

#endif
