/*
 * Writes a group of files in two passes, so that a target is replaced whole by a rename and not
 * written in place. The first pass resolves each path and writes its bytes to a temporary file
 * beside the target; the second renames them in the order given, and starts only if the first had
 * no failure. A list of pending pairs links the passes and tells the last loop what to delete.
 */
#include "driver/shapetool/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// An empty temporary means the rename is done; one still named is deleted at the end.
struct Pending {
  std::string target;
  std::string temporary;
};

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the bytes go: the path, or the regular file a link at it names.
bool resolve_target(const std::string& path, std::string& target, mode_t& mode, std::string& error) {
  struct stat link_info;
  if (lstat(path.c_str(), &link_info) != 0) {
    if (errno != ENOENT) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
    target = path;
    return true;
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    error = path + ": is a link to nothing; refused";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": not a regular file; refused";
    return false;
  }
  mode = info.st_mode & 07777;
  if (S_ISLNK(link_info.st_mode)) {
    char resolved[PATH_MAX];
    // A rename onto the link would replace the link itself, so the target becomes the file it
    // leads to.
    if (realpath(path.c_str(), resolved) == nullptr) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    target = resolved;
  } else {
    target = path;
  }
  return true;
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_output_files(const std::vector<OutputFile>& files, std::string& error) {
  // While temporary files exist, the signals that end a run wait, so none
  // is left behind; a file too large fails the write instead of killing.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, s);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  signal(SIGXFSZ, SIG_IGN);

  std::vector<Pending> pending;
  bool ok = true;
  for (const OutputFile& file : files) {
    Pending p;
    mode_t mode = 0;
    if (!resolve_target(file.path, p.target, mode, error)) {
      ok = false;
      break;
    }
    // The temporary shares the target's directory because rename cannot cross file systems.
    // mkstemp writes the name it chose over the X's.
    std::string name = directory_of(p.target) + "/." + base_of(p.target) + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      error = file.path + ": cannot create a file there: " + std::strerror(errno);
      ok = false;
      break;
    }
    p.temporary = name;
    pending.push_back(p);
    // mkstemp creates the file as 0600, so the resolved mode is set here.
    const bool written = fchmod(fd, mode) == 0 && write_all(fd, file.bytes);
    // close may change errno, so the write's own error is kept first.
    const int saved = errno;
    if (close(fd) != 0 || !written) {
      error = file.path + ": write failed: " + std::strerror(written ? errno : saved);
      ok = false;
      break;
    }
  }
  for (size_t i = 0; ok && i < pending.size(); ++i) {
    if (rename(pending[i].temporary.c_str(), pending[i].target.c_str()) != 0) {
      error = files[i].path + ": cannot replace the file: " + std::strerror(errno);
      ok = false;
    } else {
      pending[i].temporary.clear();
    }
  }
  for (const Pending& p : pending)
    if (!p.temporary.empty()) unlink(p.temporary.c_str());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}
