#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <utility>

#include "platform/input_file.h"
#include "tests/support/race_builder.h"

namespace {

struct FilesTest : ::testing::Test {
  void SetUp() override { dir = make_scratch_directory("ps_files_"); }
  void TearDown() override { remove_directory_tree(dir); }
  void file(const std::string& name, std::string_view bytes = "x") { write_file(dir + "/" + name, bytes); }
  std::string dir;
};

TEST_F(FilesTest, ListsPlainVisibleFilesSortedByBytes) {
  for (const char* name : {"b.rpl", "A.RPL", "a.bin", "B.BIN", "_x", "noext", ".hidden.rpl"}) file(name);
  std::filesystem::create_directory(dir + "/dir.rpl");
  ASSERT_EQ(::mkfifo((dir + "/pipe.bin").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir + "/dir.rpl").c_str(), (dir + "/link.rpl").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "/_x").c_str(), (dir + "/link.bin").c_str()), 0);

  const std::vector<std::string> all{"A.RPL", "B.BIN", "_x", "a.bin", "b.rpl", "link.bin", "noext"};
  EXPECT_EQ(list_files(dir + "/*"), all);
  EXPECT_EQ(list_files(dir + "/*.*"), all);  // "*.*" takes names without "." too
  EXPECT_EQ(list_files(dir + "/*.RPL"), (std::vector<std::string>{"A.RPL", "b.rpl"}));
  EXPECT_EQ(list_files(dir + "/?.bin"), (std::vector<std::string>{"B.BIN", "a.bin"}));
  EXPECT_TRUE(list_files(dir + "/missing/*").empty());
}

// A shared race directory may carry links to anywhere: only those that end
// at a regular file inside it are listed.
TEST_F(FilesTest, LinksAreListedOnlyWhenTheyStayInside) {
  const std::string race = dir + "/race";
  std::filesystem::create_directories(race + "/sub");
  write_file(race + "/real.rpl", "x");
  write_file(race + "/sub/deep.rpl", "x");
  write_file(dir + "/outside.rpl", "secret");
  struct Link {
    const char* name;
    const char* target;
  };
  for (const Link& l : {Link{"in.rpl", "real.rpl"}, Link{"abs_in.rpl", ""}, Link{"deep_in.rpl", "sub/deep.rpl"},
                        Link{"up.rpl", "../outside.rpl"}, Link{"abs_out.rpl", "/etc/passwd"},
                        Link{"to_dir.rpl", "sub"}, Link{"dangling.rpl", "gone.rpl"}, Link{"loop.rpl", "loop.rpl"},
                        Link{"via_up.rpl", "../race/real.rpl"}}) {
    const std::string target = std::string(l.target).empty() ? race + "/real.rpl" : l.target;
    ASSERT_EQ(::symlink(target.c_str(), (race + "/" + l.name).c_str()), 0) << l.name;
  }
  EXPECT_EQ(list_files(race + "/*.rpl"),
            (std::vector<std::string>{"abs_in.rpl", "deep_in.rpl", "in.rpl", "real.rpl", "via_up.rpl"}));
  // The same through a linked race directory.
  ASSERT_EQ(::symlink("race", (dir + "/race_link").c_str()), 0);
  EXPECT_EQ(list_files(dir + "/race_link/*.rpl").size(), 5u);
  EXPECT_EQ(find_named_file(race + "/up.rpl", LinkRule::inside_only), "");
  EXPECT_EQ(find_named_file(race + "/in.rpl", LinkRule::inside_only), race + "/in.rpl");
}

// A backslash inside a listed name is part of the name; listing does not
// turn it into a path.
TEST_F(FilesTest, BackslashesInNamesArePartOfTheName) {
  file("\\..\\..\\outside\\key.rpl");
  file("plain.rpl");
  EXPECT_EQ(list_files(dir + "/*.rpl"), (std::vector<std::string>{"\\..\\..\\outside\\key.rpl", "plain.rpl"}));
  EXPECT_TRUE(list_files(dir + "\\*.rpl").empty());  // the pattern is taken as it is too
  EXPECT_EQ(native_path("a\\b\\c.rpl"), "a/b/c.rpl");
  EXPECT_TRUE(directory_exists(dir + "\\"));  // what the user types may use backslashes
}

TEST_F(FilesTest, WildcardMatching) {
  for (const char* name : {"abc", "abc.d", "a.b.c", "xyz"}) file(name);
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a*", {"a.b.c", "abc", "abc.d"}},
      {"*.c", {"a.b.c"}},
      {"*c", {"a.b.c", "abc"}},
      {"a*c*", {"a.b.c", "abc", "abc.d"}},
      {"???", {"abc", "xyz"}},
      {"ABC", {"abc"}},
      {"abc.*", {"abc", "abc.d"}},
      {"x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(list_files(dir + "/" + c.pattern), c.names) << c.pattern;
}

TEST_F(FilesTest, NamedFilePrefersExactNameThenFirstCaseInsensitiveMatch) {
  file("Players.CFG", "upper");
  file("players.Cfg", "lower");
  std::filesystem::create_directory(dir + "/STXLAT.CFG");
  EXPECT_EQ(find_named_file(dir + "/players.cfg", LinkRule::inside_only), dir + "/Players.CFG");  // "P" sorts before "p"
  file("players.cfg", "exact");
  EXPECT_EQ(find_named_file(dir + "/players.cfg", LinkRule::inside_only), dir + "/players.cfg");
  // A directory is never the file, whatever its name; nothing found opens nothing.
  EXPECT_EQ(find_named_file(dir + "/stxlat.cfg", LinkRule::inside_only), "");
  EXPECT_EQ(find_named_file(dir + "/gone.cfg", LinkRule::inside_only), "");
  EXPECT_EQ(find_named_file(dir + "/", LinkRule::inside_only), "");

  ScopedCurrentDirectory here(dir);
  EXPECT_EQ(find_named_file("PLAYERS.CFG", LinkRule::followed), "Players.CFG");
}

// The current directory is the user's: its links are followed wherever they
// lead, by the exact name and by the case-blind match alike, but only to a
// regular file. Inside a race the same links count for nothing.
TEST_F(FilesTest, CurrentDirectoryLinksAreFollowedRaceLinksAreNot) {
  std::filesystem::create_directories(dir + "/elsewhere/sub");
  std::filesystem::create_directory(dir + "/here");
  write_file(dir + "/elsewhere/stxlat.cfg", "x");
  write_file(dir + "/elsewhere/car.3sh", "x");
  struct Link {
    const char* name;
    const char* target;
  };
  for (const Link& l : {Link{"stxlat.cfg", "../elsewhere/stxlat.cfg"}, Link{"STCAR.3SH", "../elsewhere/car.3sh"},
                        Link{"to_dir.cfg", "../elsewhere/sub"}, Link{"dangling.cfg", "../elsewhere/gone"}}) {
    ASSERT_EQ(::symlink(l.target, (dir + "/here/" + l.name).c_str()), 0) << l.name;
  }
  ScopedCurrentDirectory here(dir + "/here");
  EXPECT_EQ(find_named_file("stxlat.cfg", LinkRule::followed), "stxlat.cfg");
  EXPECT_EQ(find_named_file("STcar.3sh", LinkRule::followed), "STCAR.3SH");
  EXPECT_EQ(find_named_file("to_dir.cfg", LinkRule::followed), "");
  EXPECT_EQ(find_named_file("dangling.cfg", LinkRule::followed), "");
  for (const char* name : {"stxlat.cfg", "STcar.3sh", "STCAR.3SH"})
    EXPECT_EQ(find_named_file(name, LinkRule::inside_only), "") << name;
}

// Inputs open without blocking and only as regular files; reads stay
// within the file and the caller's bound.
TEST_F(FilesTest, InputsAreRegularFilesReadWithinBounds) {
  file("data", "0123456789");
  InputFile f;
  ASSERT_TRUE(open_input(dir + "/data", f));
  EXPECT_EQ(f.size, 10);
  char buffer[8] = {};
  EXPECT_EQ(read_input(f, 6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(read_input(f, -1, buffer, 8), 0u);
  EXPECT_EQ(read_input(f, 20, buffer, 8), 0u);

  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_file_bytes(dir + "/data", bytes, 4));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123");
  EXPECT_TRUE(read_file_bytes(dir + "/data", bytes, 100, 7));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "789");

  // A sparse file far larger than memory costs only what is asked for.
  ASSERT_EQ(::truncate((dir + "/data").c_str(), int64_t{1} << 40), 0);
  EXPECT_TRUE(read_file_bytes(dir + "/data", bytes, 1000));
  EXPECT_EQ(bytes.size(), 1000u);

  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);  // no writer: would block a plain open
  std::string with_nul = dir + "/data";
  with_nul += '\0';
  for (const std::string& refused : {dir + "/fifo", dir, dir + "/nothing", std::string("/dev/zero"),
                                     std::string("/dev/null"), with_nul, std::string()}) {
    EXPECT_FALSE(open_input(refused, f)) << refused;
    EXPECT_FALSE(read_file_bytes(refused, bytes, 10)) << refused;
    EXPECT_TRUE(bytes.empty());
  }
  EXPECT_FALSE(directory_exists(dir + "/data"));
}

bool is_open(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

// An input closes itself however its scope is left, an exception included;
// moving hands it on, and opening again closes what was held.
TEST_F(FilesTest, InputsCloseThemselves) {
  file("data", "0123456789");
  int fd = -1;
  try {
    InputFile f;
    ASSERT_TRUE(open_input(dir + "/data", f));
    fd = f.descriptor;
    ASSERT_TRUE(is_open(fd));
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_FALSE(is_open(fd));

  InputFile a;
  ASSERT_TRUE(open_input(dir + "/data", a));
  fd = a.descriptor;
  InputFile b = std::move(a);
  EXPECT_EQ(a.descriptor, -1);
  EXPECT_EQ(b.descriptor, fd);
  EXPECT_EQ(b.size, 10);
  EXPECT_FALSE(open_input(dir + "/missing", b));
  EXPECT_FALSE(is_open(fd));
  EXPECT_EQ(b.descriptor, -1);
}

}  // namespace
