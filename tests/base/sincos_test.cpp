/*
 * Holds cr_sin, cr_cos and cr_sincos to exact bit patterns, both on the path they choose
 * themselves and with the accurate path forced. Most expected values come from a text file that is
 * read once and shared by the tests; the special arguments are written out here. Forcing is a
 * per-thread setting that lasts beyond the call, so tests that change it on the main thread must
 * put it back before they end. Results are compared as bits because == takes -0.0 for 0.0.
 */
#include "base/sincos.h"

#include "base/bytes.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/render_job.h"
#include "track/race.h"
#include "track/track.h"

namespace {

uint64_t bits(double d) { return bits_of_double(d); }
double from_bits(uint64_t b) { return double_of_bits(b); }

struct Reference {
  double x;
  uint64_t sin;
  uint64_t cos;
};

// tests/base/sincos_reference.txt, made by tools/sincos_reference.py:
// each value proven correctly rounded by its distance to the midpoints.
const std::vector<Reference>& reference_table() {
  // Built on first use and kept for later tests. A file that cannot be opened gives an empty
  // table, not an error, so a test that loops over it must check its size first.
  static const std::vector<Reference> table = [] {
    std::vector<Reference> out;
    const std::string path = std::string(POLYSNAP_SOURCE_DIR) + "/tests/base/sincos_reference.txt";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return out;
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      uint64_t x, s, c;
      // A line that does not start with three hexadecimal numbers is skipped. The argument is read
      // as bits too, so no decimal conversion can round it.
      if (std::sscanf(line, "%" SCNx64 " %" SCNx64 " %" SCNx64, &x, &s, &c) == 3) out.push_back({from_bits(x), s, c});
    }
    std::fclose(f);
    return out;
  }();
  return table;
}

// Every way to get each result, on this thread's current path.
void expect_all_match(const Reference& r, const char* path) {
  double s, c;
  cr_sincos(r.x, &s, &c);
  EXPECT_EQ(bits(s), r.sin) << path << " cr_sincos sin of " << std::hexfloat << r.x;
  EXPECT_EQ(bits(c), r.cos) << path << " cr_sincos cos of " << std::hexfloat << r.x;
  EXPECT_EQ(bits(cr_sin(r.x)), r.sin) << path << " cr_sin of " << std::hexfloat << r.x;
  EXPECT_EQ(bits(cr_cos(r.x)), r.cos) << path << " cr_cos of " << std::hexfloat << r.x;
}

// Forces the accurate path for a scope, and ends that even when an ASSERT returns early. The
// destructor sets false, not the earlier value, so these do not nest.
class ForcedAccuratePath {
 public:
  ForcedAccuratePath() { cr_force_accurate_path(true); }
  ~ForcedAccuratePath() { cr_force_accurate_path(false); }
};

TEST(SinCos, MatchesTheReferenceTableOnBothPaths) {
  const std::vector<Reference>& table = reference_table();
  ASSERT_GT(table.size(), 10000u) << "tests/base/sincos_reference.txt is missing or short";
  for (const Reference& r : table) expect_all_match(r, "fast");
  // Named so that it lasts to the end of the test; an unnamed temporary would be gone before the
  // loop below.
  const ForcedAccuratePath forced;
  for (const Reference& r : table) expect_all_match(r, "accurate");
}

TEST(SinCos, ReferenceTableHoldsEveryAngleConstantOfTheEngine) {
  std::set<uint64_t> angles;
  // Looked up by bits, so an angle counts only when that very double is in the table, not a near
  // one.
  for (const Reference& r : reference_table()) angles.insert(bits(r.x));
  for (const double a : {kObjectYaw, kCameraPitch, kQuarterTurn, kTrackAngle, kFrameAngle, -6.283, -0.5, -0.2}) {
    EXPECT_TRUE(angles.count(bits(a)) && angles.count(bits(-a))) << std::hexfloat << a;
  }
}

TEST(SinCos, SpecialArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double x : {inf, -inf, nan, -nan}) {
    double s, c;
    cr_sincos(x, &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c) && std::isnan(cr_sin(x)) && std::isnan(cr_cos(x))) << x;
  }
  struct Case {
    double x;
    double sin;
    double cos;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double min_normal = std::numeric_limits<double>::min();
  // Doubles just below 1 are 2^-53 apart and cos x is about 1 - x*x/2. At x = 2^-26.5 the drop is
  // 2^-54, half a step, and at sqrt(3) * 2^-26.5 it is one and a half, so the neighbouring doubles
  // on either side of each point round differently.
  const Case cases[] = {
      {0.0, 0.0, 1.0},
      {-0.0, -0.0, 1.0},
      {tiny, tiny, 1.0},
      {-tiny, -tiny, 1.0},
      {min_normal, min_normal, 1.0},
      {-min_normal, -min_normal, 1.0},
      // Below 2^-26 sin x is x; cos x leaves 1 only above 2^-26.5 and
      // steps again at sqrt(3) * 2^-26.5.
      {0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-1},
      {0x1.6a09e667f3bccp-27, 0x1.6a09e667f3bccp-27, 1.0},
      {0x1.6a09e667f3bcdp-27, 0x1.6a09e667f3bcdp-27, 0x1.fffffffffffffp-1},
      {-0x1.6a09e667f3bcdp-27, -0x1.6a09e667f3bcdp-27, 0x1.fffffffffffffp-1},
      {0x1.3988e1409212ep-26, 0x1.3988e1409212ep-26, 0x1.fffffffffffffp-1},
      {0x1.3988e1409212fp-26, 0x1.3988e1409212fp-26, 0x1.ffffffffffffep-1},
  };
  for (const Case& k : cases) {
    for (const bool forced : {false, true}) {
      cr_force_accurate_path(forced);
      double s, c;
      cr_sincos(k.x, &s, &c);
      EXPECT_EQ(bits(s), bits(k.sin)) << std::hexfloat << k.x << (forced ? " accurate" : "");
      EXPECT_EQ(bits(c), bits(k.cos)) << std::hexfloat << k.x << (forced ? " accurate" : "");
      EXPECT_EQ(bits(cr_sin(k.x)), bits(k.sin)) << std::hexfloat << k.x;
      EXPECT_EQ(bits(cr_cos(k.x)), bits(k.cos)) << std::hexfloat << k.x;
    }
  }
  // A failed EXPECT does not leave the test, so this reset is still reached.
  cr_force_accurate_path(false);
}

// The engine will render on several threads: forcing the accurate path on
// one must leave another's calls on the fast path, and both right.
TEST(SinCos, ForcingTheAccuratePathIsPerThread) {
  const std::vector<Reference>& table = reference_table();
  ASSERT_FALSE(table.empty());
  unsigned long long forced_count = 0;
  unsigned long long other_count = 0;
  int forced_wrong = 0;
  int other_wrong = 0;
  // Mismatches are counted here and checked after the joins. Each thread writes only to its own
  // count and wrong, so no lock is needed.
  auto run = [&](bool force, unsigned long long& count, int& wrong) {
    cr_force_accurate_path(force);
    const unsigned long long before = cr_accurate_path_count();
    for (size_t i = 0; i < table.size(); i += 7) {
      const Reference& r = table[i];
      if (bits(cr_sin(r.x)) != r.sin || bits(cr_cos(r.x)) != r.cos) ++wrong;
    }
    count = cr_accurate_path_count() - before;
  };
  // std::thread copies its arguments, so std::ref is needed for the results to reach the variables
  // above.
  std::thread a(run, true, std::ref(forced_count), std::ref(forced_wrong));
  std::thread b(run, false, std::ref(other_count), std::ref(other_wrong));
  a.join();
  b.join();
  EXPECT_EQ(forced_wrong, 0);
  EXPECT_EQ(other_wrong, 0);
  // Nearly every result of the forced thread came from the accurate path
  // (not tiny arguments), few of the other's.
  EXPECT_GT(forced_count, table.size() / 7);
  // With 14000 entries each thread makes 4000 calls: over 2000 must be counted on the forced
  // thread and under 200 on the other.
  EXPECT_LT(other_count, table.size() / 70);
}

}  // namespace
