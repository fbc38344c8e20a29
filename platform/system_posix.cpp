#include "platform/system.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#if defined(__SSE2__) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
// clang's C++ does not know the header's _Bool; it asks the CPU itself.
#include <sys/platform/x86.h>
#define POLYSNAP_LIBC_CPU_FEATURES 1
#endif

// Mapping a page changes nothing in it, so the partly used first and last
// pages are mapped too; from about 16 pages on one call beats a fault each.
// Kernels without the call map them on first touch as before.
void prefault_pages([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#if defined(MADV_POPULATE_WRITE)
  constexpr size_t kWorthIt = size_t{64} << 10;
  if (size < kWorthIt) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(block) / page * page;
  const auto end = (reinterpret_cast<uintptr_t>(block) + size + page - 1) / page * page;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
}

// The C library has already asked the CPU at start-up; asking again costs a
// round of CPUID instructions, which trap to the hypervisor on a virtual machine.
bool cpu_has_avx() {
#if defined(POLYSNAP_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX);
#elif defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

bool is_terminal(std::FILE* stream) { return ::isatty(fileno(stream)) != 0; }

std::vector<std::string> command_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}
