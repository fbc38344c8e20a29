/*
 * Runs polysnap in-process through run_command and checks its exit status, both output streams and
 * the files it leaves. The fixture moves the whole process into an empty directory before a test
 * and back out afterwards, so relative names mean the same place in the arguments, the assertions
 * and the files a test creates. The cases cover requests for help, input that cannot be opened and
 * input that is also the output.
 */
#include "driver/polysnap.h"

#include "driver/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/command_run.h"

namespace {

namespace fs = std::filesystem;

using Outcome = CommandRun;

Outcome run(const std::vector<std::string>& args) { return run_command(run_polysnap, args); }

// Each test runs in a scratch directory of its own, as polysnap reads
// "defmat.txt" from the current directory and writes next to its input.
class Polysnap : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("polysnap_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again with the same test name, so anything an earlier run left
    // under this path is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Step out before deleting, since the working directory belongs to the whole process and would
    // otherwise be one that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_;
  fs::path dir_;
};

const char kUsage[] = "\nUsage: polysnap <shape_file> [paintjob] [width [height]]\n\n";

TEST_F(Polysnap, UsageForHelpAndNoArguments) {
  // The old help requests keep the old text; -h and --help exactly are the
  // option, with the options listed.
  const std::vector<std::vector<std::string>> requests = {{}, {"/?"}, {"--HELP"}, {""}, {"--"}, {"--", "--help"}};
  for (const auto& args : requests) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kUsage);
    EXPECT_EQ(o.err, "");
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"-h", "car.3sh"}, {"--turn", "5", "--help"}, {"-o", "x.tga", "-h", "car.3sh"}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kSnapHelp);
    EXPECT_EQ(o.err, "");
  }
}

TEST_F(Polysnap, ShapeFileThatCannotBeOpened) {
  fs::create_directory("adir");
  // An empty name counts as a shape file once another argument follows it; alone it gets the usage
  // text.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"missing.3sh"}, "missing.3sh"},
      {{"adir"}, "adir"},
      {{"", "3"}, ""},
  };
  for (const auto& [args, name] : cases) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "\nCould not open file " + name + "\n\n");
  }
  EXPECT_FALSE(fs::exists("missing.tga"));
}

TEST_F(Polysnap, RefusesToOverwriteItsInput) {
  { std::ofstream("car.tga") << "not a picture"; }
  // The block above has closed its stream, so the text is on disk before polysnap looks at it.
  const Outcome o = run({"car.tga"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("car.tga"), std::string::npos);
  std::ifstream in("car.tga");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "not a picture");
}

}  // namespace
