/*
 * Runs commands in two ways: run_command calls an entry point in this process and collects what it
 * writes through two temporary files, while run_program starts a separate program and waits for
 * it, leaving its output uncaught.
 */
#include "tests/support/command_run.h"

namespace {

std::string text_of(std::FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  // The command leaves the position at the end of its output, and C also asks for a reposition
  // between writing and reading a stream.
  std::rewind(file);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

CommandRun run_command(CommandMain command, const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = command(args, out, err);
  return CommandRun{status, text_of(out), text_of(err)};
}

#if defined(_WIN32)
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

int run_program(const std::string& program, const std::vector<std::string>& args) {
#if defined(_WIN32)
  // Windows hands a program one command line: each argument is quoted, and
  // none of ours holds a quote.
  const std::string path = program + ".exe";
  std::vector<std::string> quoted{"\"" + path + "\""};
  for (const std::string& a : args) quoted.push_back("\"" + a + "\"");
  // Holds pointers into the strings of quoted, which therefore must not grow after this.
  std::vector<const char*> argv;
  for (const std::string& q : quoted) argv.push_back(q.c_str());
  argv.push_back(nullptr);
  return static_cast<int>(::_spawnv(_P_WAIT, path.c_str(), argv.data()));
#else
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execv(program.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}
