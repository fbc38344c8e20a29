#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/input_file.h"
#include "platform/output_steps.h"
#include "platform/path_names.h"

namespace {

// Temporary names the signal handlers remove. Only these fixed buffers are
// touched from a handler. A slot's buffer is the template mkstemp fills in,
// so at any moment it names the file being made or no file at all.
constexpr int kCleanupSlots = 8;
char cleanup_names[kCleanupSlots][PATH_MAX];
volatile sig_atomic_t cleanup_used[kCleanupSlots];

mode_t new_file_mode = 0644;

extern "C" void remove_temporary_files(int signal_number) {
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (cleanup_used[i] != 0) ::unlink(cleanup_names[i]);
  }
  // Ended by the signal itself once the handler returns, with the status a
  // caller expects of it.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void install_handlers_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  new_file_mode = 0666 & ~mask;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the caller ignores (nohup) or handles itself stays so.
    if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction act{};
    act.sa_handler = remove_temporary_files;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

int free_cleanup_slot() {
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (cleanup_used[i] == 0) return i;
  }
  return -1;
}

void release_slot(OutputFile& out) {
  if (out.cleanup_slot >= 0) cleanup_used[out.cleanup_slot] = 0;
  out.cleanup_slot = -1;
}

struct Target {
  OutputProblem problem;
  bool exists;
  bool stream;
  std::string path;  // links resolved when the name is one
  struct stat info;
};

// A name without "/" is in the current directory, which is there.
bool parent_is_directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  struct stat info;
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An invented name is taken only as nothing or a regular file, never
// through a link.
Target examine_invented(std::string_view name) {
  Target t{OutputProblem::none, false, false, std::string(name), {}};
  if (::lstat(t.path.c_str(), &t.info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) {
      t.problem = OutputProblem::cannot_create;
    } else if (!parent_is_directory(t.path)) {
      t.problem = OutputProblem::no_directory;
    }
    return t;
  }
  t.exists = true;
  if (S_ISLNK(t.info.st_mode)) {
    t.problem = OutputProblem::invented_link;
  } else if (!S_ISREG(t.info.st_mode)) {
    t.problem = OutputProblem::invented_not_file;
  } else if (is_opened_input(static_cast<uint64_t>(t.info.st_dev), static_cast<uint64_t>(t.info.st_ino))) {
    t.problem = OutputProblem::same_as_input;
  }
  return t;
}

Target examine(std::string_view name, NameOrigin origin) {
  Target t{OutputProblem::none, false, false, std::string(name), {}};
  if (name.empty() || !name_has_no_nul(name)) {
    t.problem = OutputProblem::cannot_create;
    return t;
  }
  if (origin == NameOrigin::invented) return examine_invented(name);
  if (name == "-") {
    t.stream = true;
    return t;
  }
  if (::stat(t.path.c_str(), &t.info) != 0) {
    struct stat link;
    if (errno == ELOOP || (errno == ENOENT && ::lstat(t.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))) {
      // Creating a file wherever a planted link points is how a link
      // attack works.
      t.problem = OutputProblem::dangling_link;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      t.problem = OutputProblem::cannot_create;
    } else if (!parent_is_directory(t.path)) {
      t.problem = OutputProblem::no_directory;
    }
    return t;
  }
  t.exists = true;
  if (S_ISCHR(t.info.st_mode) || S_ISFIFO(t.info.st_mode)) {
    t.stream = true;
    return t;
  }
  if (!S_ISREG(t.info.st_mode)) {
    t.problem = OutputProblem::not_a_file;
    return t;
  }
  if (is_opened_input(static_cast<uint64_t>(t.info.st_dev), static_cast<uint64_t>(t.info.st_ino))) {
    t.problem = OutputProblem::same_as_input;
    return t;
  }
  struct stat link;
  if (::lstat(t.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const std::string resolved = resolved_path(t.path);
    if (resolved.empty()) {
      t.problem = OutputProblem::cannot_create;
      return t;
    }
    t.path = resolved;
  }
  return t;
}

}  // namespace

bool open_stream(const OutputTarget& t, OutputFile& out) {
  int fd = -1;
  if (t.path == "-") {
    fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else {
    fd = ::open(t.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
      out.problem = OutputProblem::no_reader;
      return false;
    }
    // Once open, a slow reader is waited for like any pipe.
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (fd < 0) {
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  out.descriptor = fd;
  out.stream = true;
  out.target = t.path;
  return true;
}

bool open_temporary(const OutputTarget& t, OutputFile& out) {
  if (t.exists && ::access(t.path.c_str(), W_OK) != 0) {
    // An existing target must be one the caller may write, as if it were
    // truncated in place.
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  const int slot = free_cleanup_slot();
  const PathParts parts = split_path(t.path);
  std::string base = parts.name;
  if (base.size() > 200) base.resize(200);
  const std::string pattern = parts.directory + "/." + base + ".XXXXXX";
  if (slot < 0 || pattern.size() >= PATH_MAX) {
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  char* name = cleanup_names[slot];
  std::memcpy(name, pattern.c_str(), pattern.size() + 1);
  cleanup_used[slot] = 1;
  const int fd = ::mkostemp(name, O_CLOEXEC);
  if (fd < 0) {
    cleanup_used[slot] = 0;
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  out.cleanup_slot = slot;
  out.descriptor = fd;
  out.temp = name;
  out.target = t.path;
  // The picture is never readable by more people than the file it replaces,
  // not even for a moment: mkstemp made it 0600.
  if (t.exists) {
    // Changing an owner journals the inode; a new file usually has the
    // owner and group already.
    struct stat made;
    if (::geteuid() == 0 &&
        (::fstat(fd, &made) != 0 || made.st_uid != t.owner || made.st_gid != t.group) &&
        ::fchown(fd, t.owner, t.group) != 0) {
      errno = 0;  // the file stays ours, never anyone else's
    }
    ::fchmod(fd, t.mode & 0777);
  } else {
    ::fchmod(fd, new_file_mode);
  }
  return true;
}

OutputTarget examine_target(std::string_view name, NameOrigin origin) {
  const Target t = examine(name, origin);
  return OutputTarget{t.problem, t.exists, t.stream, t.path, static_cast<uint32_t>(t.info.st_mode),
                      static_cast<uint32_t>(t.info.st_uid), static_cast<uint32_t>(t.info.st_gid)};
}

void install_cleanup_once() { install_handlers_once(); }

bool close_and_place(OutputFile& out, bool ok) {
  if (::close(out.descriptor) != 0) ok = false;
  out.descriptor = -1;
  if (!out.stream) {
    if (ok && ::rename(out.temp.c_str(), out.target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(out.temp.c_str());
    release_slot(out);
  }
  return ok;
}

void close_and_remove(OutputFile& out) {
  if (out.descriptor >= 0) ::close(out.descriptor);
  out.descriptor = -1;
  if (!out.stream && !out.temp.empty()) ::unlink(out.temp.c_str());
  release_slot(out);
}
