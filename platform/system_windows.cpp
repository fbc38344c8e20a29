#include "platform/system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/path_names.h"

// Windows maps a fresh block's pages on first touch; there is no cheaper
// call for a block of the heap.
void prefault_pages(void*, size_t) {}

bool cpu_has_avx() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::vector<std::string> command_arguments(int, char**) {
  SetConsoleOutputCP(CP_UTF8);
  // "\n" stays one byte: pictures on "-o -", listings and messages are the
  // same bytes as on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8_text(wide[i]));
  LocalFree(wide);
  return arguments;
}
