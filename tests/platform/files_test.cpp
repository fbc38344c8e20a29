#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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
  EXPECT_EQ(list_files(dir + "\\*"), all);
  EXPECT_EQ(list_files(dir + "/*.*"), all);  // "*.*" takes names without "." too
  EXPECT_EQ(list_files(dir + "\\*.RPL"), (std::vector<std::string>{"A.RPL", "b.rpl"}));
  EXPECT_EQ(list_files(dir + "\\?.bin"), (std::vector<std::string>{"B.BIN", "a.bin"}));
  EXPECT_TRUE(list_files(dir + "/missing\\*").empty());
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
  for (const Case& c : cases) EXPECT_EQ(list_files(dir + "\\" + c.pattern), c.names) << c.pattern;
}

TEST_F(FilesTest, NamedFilePrefersExactNameThenFirstCaseInsensitiveMatch) {
  file("Players.CFG", "upper");
  file("players.Cfg", "lower");
  std::filesystem::create_directory(dir + "/STXLAT.CFG");
  EXPECT_EQ(find_named_file(dir + "\\players.cfg"), dir + "/Players.CFG");  // "P" sorts before "p"
  file("players.cfg", "exact");
  EXPECT_EQ(find_named_file(dir + "\\players.cfg"), dir + "/players.cfg");
  // A directory is never the file, whatever its name.
  EXPECT_EQ(open_for_reading(find_named_file(dir + "\\stxlat.cfg")), nullptr);
  EXPECT_EQ(find_named_file(dir + "\\gone.cfg"), dir + "/gone.cfg");
  EXPECT_EQ(open_for_reading(find_named_file(dir + "\\")), nullptr);

  ScopedCurrentDirectory here(dir);
  EXPECT_EQ(find_named_file("PLAYERS.CFG"), "Players.CFG");
}

TEST_F(FilesTest, ReadsAtOffsetsWithinTheFile) {
  file("data", "0123456789");
  std::FILE* f = open_for_reading(dir + "\\data");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(file_length(f), 10);
  char buffer[8] = {};
  EXPECT_EQ(read_at(f, 6, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(read_at(f, -1, buffer, 8), 0u);
  EXPECT_EQ(read_at(f, 20, buffer, 8), 0u);
  std::fclose(f);

  std::string text;
  EXPECT_TRUE(read_whole_file(dir + "\\data", text, 4));
  EXPECT_EQ(text, "0123");
  EXPECT_FALSE(read_whole_file(dir + "\\nothing", text));
  EXPECT_FALSE(read_whole_file(dir, text));
  std::string with_nul = dir + "/data";
  with_nul += '\0';
  with_nul += "x";
  EXPECT_EQ(open_for_reading(with_nul), nullptr);
  EXPECT_TRUE(directory_exists(dir + "\\"));
  EXPECT_FALSE(directory_exists(dir + "\\data"));
}

}  // namespace
