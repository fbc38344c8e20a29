// Tests that need a tool the machine may lack (Pillow, Xvfb, SDL2, a glTF
// library, Chromium, emscripten) skip with one line naming it, unless
// POLYSNAP_REQUIRE_ALL=1 asks that everything run, as CI does.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

inline bool polysnap_require_all() {
  const char* value = std::getenv("POLYSNAP_REQUIRE_ALL");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Use at the top of a test or a fixture's SetUp.
#define POLYSNAP_SKIP_UNLESS(available, reason)                              \
  do {                                                                       \
    if (!(available)) {                                                      \
      if (polysnap_require_all()) {                                          \
        FAIL() << "required by POLYSNAP_REQUIRE_ALL=1: " << (reason);        \
      } else {                                                               \
        GTEST_SKIP() << (reason);                                            \
      }                                                                      \
    }                                                                        \
  } while (0)
