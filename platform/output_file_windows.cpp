/*
 * Carries out the output steps with Win32 calls: it inspects what a name leads to, writes to a
 * temporary file beside the target, and puts that file in the target's place once its descriptor
 * is closed. Each temporary name sits in a slot that the console handler can read, from its
 * creation until the file is placed or removed, so at most eight such files can be in progress.
 * Paths are held as UTF-8 and widened for the system calls. The two open functions expect a target
 * that examine_target found no problem with.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/input_file.h"
#include "platform/output_steps.h"
#include "platform/path_names.h"

namespace {

// Looking at a file with this mode does not keep other programs from reading, writing, renaming or
// deleting it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Temporary names the console handler removes. It runs on a thread of its
// own while the program goes on writing: a slot is filled before it is
// marked used.
constexpr int kCleanupSlots = 8;
// Room for 1040 characters with the ending zero; open_temporary refuses a longer name, since a cut
// one would make the handler delete the wrong file.
wchar_t cleanup_names[kCleanupSlots][MAX_PATH * 4];
// Atomic because two threads use it: a handler that sees the mark also sees the name written
// before it.
std::atomic<int> cleanup_used[kCleanupSlots];

BOOL WINAPI remove_temporary_files(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    // Opened with FILE_SHARE_DELETE: gone once the program's handle closes,
    // which ending it does.
    for (int i = 0; i < kCleanupSlots; ++i)
      if (cleanup_used[i].load() != 0) DeleteFileW(cleanup_names[i]);
  }
  return FALSE;  // the program then ends as Ctrl+C ends it
}

void install_handler_once() {
  // Every open_output call comes through here, and registering again would add the handler to the
  // console's list once more.
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(remove_temporary_files, TRUE);
}

void release_slot(OutputFile& out) {
  // A stream, or an output that never opened, holds slot -1 and has nothing to release.
  if (out.cleanup_slot >= 0) cleanup_used[out.cleanup_slot].store(0);
  out.cleanup_slot = -1;
}

// Only finds a slot; open_temporary marks it once the file exists. The result is -1 when all are
// in use.
int free_cleanup_slot() {
  for (int i = 0; i < kCleanupSlots; ++i)
    if (cleanup_used[i].load() == 0) return i;
  return -1;
}

using Target = OutputTarget;

bool parent_is_directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  // The slash is kept for the sake of drive roots: "C:/a.png" asks about "C:/", while "C:" alone
  // would mean the current directory on that drive.
  const std::wstring parent = wide_text(slash == 0 ? "/" : path.substr(0, slash + 1));
  if (parent.empty()) return false;
  const DWORD a = GetFileAttributesW(parent.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Devices and pipes are streams Windows would write into, and never what
// a picture is meant for: only "-" is written as a stream.
Target examine(std::string_view name, NameOrigin origin) {
  Target t{OutputProblem::none, false, false, std::string(name)};
  if (name == "-" && origin == NameOrigin::typed) {
    t.stream = true;
    return t;
  }
  const std::wstring wide = wide_text(name);
  if (wide.empty()) {
    t.problem = OutputProblem::cannot_create;
    return t;
  }
  // Backup semantics is what lets CreateFileW open a directory, so that one can be recognized
  // below. For an invented name the link itself is opened, not what it leads to.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (origin == NameOrigin::invented ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Saved at once, because the next call may overwrite it.
    const DWORD error = GetLastError();
    const DWORD a = GetFileAttributesW(wide.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // The name has attributes of its own although it could not be opened through: a link whose
      // target cannot be reached.
      t.problem = OutputProblem::dangling_link;
    } else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      t.problem = OutputProblem::cannot_create;
    } else if (!parent_is_directory(t.path)) {
      t.problem = OutputProblem::no_directory;
    } else if (!is_windows_file_name(split_path(t.path).name)) {
      // Nothing is there yet, but Windows would not create exactly this name. "a.png." for example
      // would lose its last dot and become another file.
      t.problem = OutputProblem::cannot_create;
    }
    return t;
  }
  t.exists = true;
  BY_HANDLE_FILE_INFORMATION info;
  // Consoles, pipes and devices fail the first test. The info structure is filled only when disk
  // is true, so the branches after the first may read it.
  const bool disk = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!disk) {
    t.problem = origin == NameOrigin::invented ? OutputProblem::invented_not_file : OutputProblem::not_a_file;
  } else if (origin == NameOrigin::invented && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Comes before the directory test, because a link to a folder carries both attributes.
    t.problem = OutputProblem::invented_link;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    t.problem = origin == NameOrigin::invented ? OutputProblem::invented_not_file : OutputProblem::not_a_file;
  } else if (is_opened_input(info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow)) {
    // Volume serial and file index identify the file itself, so an input is recognized under
    // another path or a hard link too.
    t.problem = OutputProblem::same_as_input;
  } else if (!is_windows_file_name(split_path(t.path).name)) {
    t.problem = OutputProblem::cannot_create;
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // As a file without write permission is on Linux.
    t.problem = OutputProblem::cannot_create;
  } else if (origin == NameOrigin::typed && (GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // The opened handle followed the link, so the name is asked again for its own attributes. With
    // the resolved path, the temporary file is made beside the real file and the link stays.
    t.path = resolved_path(t.path);
    if (t.path.empty()) t.problem = OutputProblem::cannot_create;
  }
  return t;
}

}  // namespace

bool open_stream(const OutputTarget& t, OutputFile& out) {
  // The output's bytes go past stdio, so text still held there would otherwise come out after
  // them.
  std::fflush(stdout);
  // A duplicate, so that closing the output leaves the program's own stdout open.
  const int fd = _dup(_fileno(stdout));
  if (fd < 0) {
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  _setmode(fd, _O_BINARY);
  out.descriptor = fd;
  out.stream = true;
  out.target = t.path;
  return true;
}

bool open_temporary(const OutputTarget& t, OutputFile& out) {
  const int slot = free_cleanup_slot();
  const PathParts parts = split_path(t.path);
  std::string base = parts.name;
  // Leaves room for the dot in front and a suffix of at most 31 characters, 232 bytes in all.
  if (base.size() > 200) base.resize(200);
  if (slot < 0) {
    out.problem = OutputProblem::cannot_create;
    return false;
  }
  // A name no one else is making: the process and a counter.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    // In process 4660 (hexadecimal 1234) with the counter at 0, "out/a.png" gets the temporary
    // name "out/.a.png.1234.0". The counter lives on between calls, so each attempt has a new
    // number.
    std::snprintf(suffix, sizeof suffix, ".%lx.%u", GetCurrentProcessId(), counter++);
    const std::string temp = parts.directory + "/." + base + suffix;
    const std::wstring wide = wide_text(temp);
    if (wide.empty() || wide.size() >= MAX_PATH * 4) break;
    // CREATE_NEW fails on a name that exists, so no other file is overwritten. Sharing only
    // deletion lets the console handler remove the file while other programs cannot open it to
    // read or write.
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Only a taken name is worth another number; other errors would most likely repeat.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    wide.copy(cleanup_names[slot], wide.size());
    cleanup_names[slot][wide.size()] = L'\0';
    cleanup_used[slot].store(1);
    // From here a valid descriptor owns the handle, and _close ends both. If none could be made,
    // the handle must be closed by itself.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(wide.c_str());
      cleanup_used[slot].store(0);
      break;
    }
    out.cleanup_slot = slot;
    out.descriptor = fd;
    out.temp = temp;
    out.target = t.path;
    return true;
  }
  out.problem = OutputProblem::cannot_create;
  return false;
}

OutputTarget examine_target(std::string_view name, NameOrigin origin) {
  return examine(name, origin);
}

void install_cleanup_once() { install_handler_once(); }

bool close_and_place(OutputFile& out, bool ok) {
  // Closed before the file is moved, since it was shared only for deletion while open. A failed
  // close counts as a failed output.
  if (_close(out.descriptor) != 0) ok = false;
  out.descriptor = -1;
  if (!out.stream) {
    const std::wstring temp = wide_text(out.temp);
    const std::wstring target = wide_text(out.target);
    if (ok) {
      // ReplaceFileW keeps the target's attributes and security; a new
      // name has none to keep.
      const DWORD a = GetFileAttributesW(target.c_str());
      // ReplaceFileW needs an existing target, so a new name is moved into place instead. The move
      // may still replace a file that appeared since the check.
      ok = a != INVALID_FILE_ATTRIBUTES
               ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
               : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }
    // Deleted before the slot is released, so that an interrupt in between still finds the name.
    if (!ok) DeleteFileW(temp.c_str());
    release_slot(out);
  }
  return ok;
}

void close_and_remove(OutputFile& out) {
  if (out.descriptor >= 0) _close(out.descriptor);
  // The destructor and open_output take -1 as nothing left to abandon.
  out.descriptor = -1;
  if (!out.stream && !out.temp.empty()) DeleteFileW(wide_text(out.temp).c_str());
  release_slot(out);
}
