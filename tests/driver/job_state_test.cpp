// Jobs in one long-lived process: each starts from the same state whatever
// ran before it, and keeps no picture once its caller is done with it.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/polyscene.h"
#include "driver/polysnap.h"
#include "platform/input_file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/command_run.h"
#include "tests/support/golden_cases.h"
#include "tests/support/race_builder.h"

#if defined(__SANITIZE_ADDRESS__)
// Declared here: GCC's runtime has it, but GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const std::string kSource = POLYSNAP_SOURCE_DIR;

const GoldenCase& golden(const std::string& name) {
  for (const GoldenCase& c : golden_cases()) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no golden case " << name;
  return golden_cases().front();
}

void expect_golden(const std::string& name) {
  const GoldenCase& c = golden(name);
  std::vector<uint8_t> made;
  std::string error;
  ASSERT_TRUE(render_golden(kSource, c, &made, &error)) << name << ": " << error;
  std::vector<uint8_t> kept;
  ASSERT_TRUE(read_file_bytes(golden_path(kSource, c), kept, SIZE_MAX));
  EXPECT_TRUE(made == kept) << name << " differs from its golden after the jobs before it";
}

// A race that loads, a library that does not, and a car that does not.
void run_other_jobs(const std::string& work, const std::string& size) {
  ScopedCurrentDirectory here(kSource + "/examples/race");
  const std::string out = work + "/race.tga";
  EXPECT_EQ(run_command(run_polyscene, {"--frame", "60", "--size", size, "--follow", "2", "-o", out, "race1",
                                        "scenery1.lib", "scenery2.lib"})
                .status,
            0);
  EXPECT_EQ(run_command(run_polyscene, {"-o", out, "race1", "scenery1.lib", "missing.lib"}).status, 1);
  EXPECT_EQ(run_command(run_polysnap, {"scenery1.lib", "3", size.substr(0, size.find('x'))}).status, 1);
}

TEST(JobState, CarJobDrawsItsGoldenWhateverRanBefore) {
  const std::string work = make_scratch_directory("ps_job_state_");
  expect_golden("race_f060_follow");
  expect_golden("car_pj1_320x200");  // after a race
  run_other_jobs(work, "200x150");
  expect_golden("car_pj3_640x480");  // after failed loads
  expect_golden("car_17x200");
  expect_golden("car_pj1_320x200");  // after a car of another size
  expect_golden("panel_320x140");
  expect_golden("race_f000_high");  // a race after cars and a panel
  remove_directory_tree(work);
}

// Bytes the allocator holds for the program now.
size_t allocated_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Every job's picture is released once its job is done, failures included:
// a thousand rounds hold no more than the first few.
TEST(JobState, ManyJobsHoldFlatMemory) {
  const std::string work = make_scratch_directory("ps_job_memory_");
  std::vector<uint8_t> car;
  ASSERT_TRUE(read_file_bytes(kSource + "/examples/car.3sh", car, SIZE_MAX));
  std::vector<uint8_t> defmat;
  ASSERT_TRUE(read_file_bytes(kSource + "/examples/defmat.txt", defmat, SIZE_MAX));
  ASSERT_TRUE(write_bytes_file(work + "/car.3sh", car) && write_bytes_file(work + "/defmat.txt", defmat));
  const auto round = [&](int i) {
    run_other_jobs(work, "48x36");
    ScopedCurrentDirectory here(work);
    // Mixed sizes, so a kept picture would not hide in a freed one's place.
    const std::string width = std::to_string(40 + i % 7 * 9);
    EXPECT_EQ(run_command(run_polysnap, {"car.3sh", "2", width, "30"}).status, 0);
  };
  for (int i = 0; i < 10; ++i) round(i);
  const size_t settled = allocated_bytes();
  for (int i = 10; i < 1000 && !HasFailure(); ++i) round(i);
  const size_t after = allocated_bytes();
  EXPECT_LT(after, settled + (size_t{256} << 10)) << "held " << settled << " bytes after 10 rounds, " << after
                                                  << " after 1000";
  remove_directory_tree(work);
}

}  // namespace
