// What only Windows has: devices under any name, names it would read
// another way, read-only files, files others hold open, Ctrl+C. Built into
// the Windows build's platform tests only.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "tests/support/race_builder.h"

namespace {

namespace fs = std::filesystem;

struct WindowsFiles : ::testing::Test {
  void SetUp() override { dir = make_scratch_directory("ps_windows_"); }
  void TearDown() override {
    for (const auto& e : fs::directory_iterator(dir)) SetFileAttributesW(e.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    remove_directory_tree(dir);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename().string());
    return all;
  }
  std::string dir;
};

const std::vector<uint8_t> kBytes = {1, 2, 3, 4};

std::string bytes_of(const std::string& path) {
  std::vector<uint8_t> bytes;
  read_file_bytes(path, bytes, SIZE_MAX);
  return std::string(bytes.begin(), bytes.end());
}

// Devices open under these names in every folder; none is a file to read
// or to replace, and only "-" is written as a stream.
TEST_F(WindowsFiles, DevicesAreNeitherInputsNorOutputs) {
  for (const std::string device : {"NUL", "nul", "NUL.tga", "CON", "conin$", "COM1", "com1.3sh", "LPT1", "AUX.txt", "PRN"}) {
    for (const std::string& name : {device, dir + "/" + device}) {
      std::vector<uint8_t> bytes;
      EXPECT_FALSE(read_file_bytes(name, bytes, 16)) << name;
      EXPECT_FALSE(is_plain_file(name)) << name;
      const OutputProblem problem = write_output_file(name, kBytes);
      EXPECT_NE(problem, OutputProblem::none) << name;
      EXPECT_FALSE(is_stream_output(name)) << name;
    }
  }
  EXPECT_TRUE(is_stream_output("-"));
  EXPECT_TRUE(names().empty());
}

TEST_F(WindowsFiles, APipeIsNoInput) {
  const std::string pipe = "//./pipe/polysnap_" + std::to_string(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  InputFile file;
  EXPECT_FALSE(open_input(pipe, file));
  CloseHandle(server);
}

// Race data names its files; what Windows would take for a device, another
// name or another folder names no file, even where a file of the plain name
// is there.
TEST_F(WindowsFiles, RaceDataNamesOnlyFilesOfExactlyThatName) {
  write_file(dir + "/players.txt", "x");
  write_file(dir + "/secret", "x");
  fs::create_directory(dir + "/race");
  write_file(dir + "/race/players.txt", "x");
  const std::string race = dir + "/race/";
  EXPECT_EQ(find_named_file(race + "players.txt", LinkRule::inside_only), race + "players.txt");
  // The folder itself takes any case here.
  EXPECT_NE(find_named_file(race + "PLAYERS.TXT", LinkRule::inside_only), "");
  for (const std::string name : {"players.txt.", "players.txt ", "players.txt:stream", "NUL", "nul.txt", "CON",
                                 "..\\secret", "..\\players.txt", "C:secret", "\\\\server\\share\\x"}) {
    EXPECT_EQ(find_named_file(race + name, LinkRule::inside_only), "") << name;
  }
  // A typed path may use backslashes; its last part is still held to the name
  // rules.
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(read_file_bytes(race + "players.txt.", bytes, 16));
  EXPECT_TRUE(read_file_bytes(race + "..\\players.txt", bytes, 16));
  EXPECT_EQ(list_files(race + "*"), std::vector<std::string>{"players.txt"});
}

// Replacing a read-only file is refused with the target as it was. The
// refusal is the writer's own: Wine run as root opens such a file for
// writing, and ReplaceFileW would replace it.
TEST_F(WindowsFiles, AReadOnlyTargetIsRefusedAndKept) {
  const std::string target = dir + "/kept.tga";
  write_file(target, "old");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(write_output_file(target, kBytes), OutputProblem::cannot_create);
  EXPECT_EQ(bytes_of(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"kept.tga"});
}

// A file another program holds open without sharing cannot be replaced:
// the write fails whole, the file keeps its bytes, no temporary file stays.
TEST_F(WindowsFiles, ATargetHeldOpenWithoutSharingIsRefusedAndKept) {
  const std::string target = dir + "/held.tga";
  write_file(target, "old");
  const HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_NE(write_output_file(target, kBytes), OutputProblem::none);
  CloseHandle(held);
  EXPECT_EQ(bytes_of(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"held.tga"});
  // Once let go, the same write goes through.
  EXPECT_EQ(write_output_file(target, kBytes), OutputProblem::none);
  EXPECT_EQ(bytes_of(target), std::string("\x01\x02\x03\x04"));
}

// The same file as an input, by volume and file index, under another
// spelling of its name.
TEST_F(WindowsFiles, AnInputUnderAnotherNameIsNoOutput) {
  const std::string input = dir + "/car.3sh";
  write_file(input, "car");
  RememberedInputs run;
  InputFile file;
  ASSERT_TRUE(open_input(input, file));
  std::string other = input;
  for (char& c : other)
    if (c == '/') c = '\\';
  EXPECT_EQ(write_output_file(other, kBytes), OutputProblem::same_as_input);
  EXPECT_EQ(bytes_of(input), "car");
}

// Half of the Ctrl+C case, which tests/windows/ctrl_c.sh runs and
// interrupts (Wine turns SIGINT into Ctrl+C): a large write into
// POLYSNAP_CTRL_C_TARGET that never ends by itself.
TEST(WindowsCtrlC, DISABLED_WritesUntilInterrupted) {
  const char* target = std::getenv("POLYSNAP_CTRL_C_TARGET");
  ASSERT_NE(target, nullptr);
  OutputFile out;
  ASSERT_TRUE(open_output(target, out));
  const std::vector<uint8_t> block(size_t{1} << 20, 7);
  for (;;) {
    write_output(out, block.data(), block.size());
    Sleep(5);
  }
}

}  // namespace
