// The top of every command's main: whatever escapes the run (no memory, a
// library's exception) ends it with status 1 and one line, never an abort.
// An output being written is abandoned on the way out, so nothing partial
// is left.
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "base/text_escape.h"

template <typename Run>
int run_command(const char* program, Run run) noexcept {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& e) {
    // The text may hold a name from a data file.
    try {
      std::fprintf(stderr, "%s: %s\n", program, escaped_text(e.what()).c_str());
    } catch (...) {
      std::fprintf(stderr, "%s: failed\n", program);
    }
  } catch (...) {
    std::fprintf(stderr, "%s: failed\n", program);
  }
  return 1;
}

// A problem that leaves the output and the status as they are: one line
// "<program>: warning: <text>"; an empty text says nothing.
inline void print_warning(std::FILE* err, const char* program, const std::string& text) {
  if (!text.empty()) std::fprintf(err, "%s: warning: %s\n", program, text.c_str());
}
