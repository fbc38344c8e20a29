/*
 * Writes files through the output functions into a scratch directory and then looks at what the
 * file system holds: contents, mode, owner, links and leftover names. The fixture gives each test
 * a new directory, a fixed umask and an empty memory of opened inputs, because the last two belong
 * to the whole process. Most cases use write_output_file in one call; others go through
 * open_output, write_output and finish_output to stop between the steps. Tests that need a
 * resource limit or a deadly signal fork, so that only the child is affected and the parent
 * inspects the directory afterwards.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/input_file.h"
#include "tests/support/optional_tool.h"
#include "tests/support/race_builder.h"

namespace {

// A file that cannot be opened gives an empty string, just like an empty file, so callers check
// existence separately where it matters. On a FIFO the open blocks until a writer comes.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows links, so for a link this is the mode of its target. A failed stat gives 0, which no
// case expects as a mode.
mode_t mode_of(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct OutputFileTest : ::testing::Test {
  void SetUp() override {
    dir = make_scratch_directory("ps_output_");
    // With this mask a file created as 0666 comes out as 0644, the mode the cases expect, whatever
    // the user's own umask is.
    old_umask = ::umask(022);
    // Inputs remembered by an earlier test in the same process must not influence this one.
    forget_opened_inputs();
  }
  void TearDown() override {
    ::umask(old_umask);
    forget_opened_inputs();
    remove_directory_tree(dir);
  }
  // Names in the directory besides those a case set up: leftovers.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir)) all.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare with a fixed list.
    std::sort(all.begin(), all.end());
    return all;
  }
  std::string dir;
  mode_t old_umask = 0;
};

const std::string kPicture = "new picture bytes";
// Only a view: the string must outlive the span.
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Each case sets up the name "out" (or leaves it absent), writes kPicture to
// it, and states the outcome, what "out" holds afterwards and its mode.
TEST_F(OutputFileTest, TargetsOfEveryKind) {
  // The set-up is a plain function pointer, so its lambdas cannot capture and receive the
  // directory as an argument.
  struct Case {
    const char* what;
    void (*set_up)(const std::string& dir);
    OutputProblem problem;
    const char* after;  // contents of "out" afterwards; nullptr: it must not exist
    mode_t mode;        // 0: not checked
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"new file", [](const std::string&) {}, OutputProblem::none, "new picture bytes", 0644, {"out"}},
      {"0600 file keeps its mode",
       [](const std::string& d) {
         // chmod is not subject to the umask, so the old mode is exactly 0600 and differs from the
         // 0644 of a new file.
         write_file(d + "/out", "old");
         ::chmod((d + "/out").c_str(), 0600);
       },
       OutputProblem::none, "new picture bytes", 0600, {"out"}},
      {"0640 file keeps its mode",
       [](const std::string& d) {
         write_file(d + "/out", "old");
         ::chmod((d + "/out").c_str(), 0640);
       },
       OutputProblem::none, "new picture bytes", 0640, {"out"}},
      {"link to a file: its target replaced, the link kept",
       [](const std::string& d) {
         // The link text is relative and resolves in the link's own directory. The mode checked
         // later is that of "real".
         write_file(d + "/real", "old");
         ::symlink("real", (d + "/out").c_str());
       },
       OutputProblem::none, "new picture bytes", 0644, {"out", "real"}},
      {"dangling link refused",
       [](const std::string& d) { ::symlink("planted", (d + "/out").c_str()); }, OutputProblem::dangling_link,
       nullptr, 0, {"out"}},
      {"link loop refused", [](const std::string& d) { ::symlink("out", (d + "/out").c_str()); },
       OutputProblem::dangling_link, nullptr, 0, {"out"}},
      {"directory refused", [](const std::string& d) { ::mkdir((d + "/out").c_str(), 0755); },
       OutputProblem::not_a_file, nullptr, 0, {"out"}},
      {"FIFO without reader refused at once",
       [](const std::string& d) { ::mkfifo((d + "/out").c_str(), 0600); }, OutputProblem::no_reader, nullptr, 0,
       {"out"}},
      {"leftover temporary names do not block",
       [](const std::string& d) {
         // Occupies out.tmp0 to out.tmp119. The empty list of names in this case turns off the
         // directory comparison.
         for (int i = 0; i < 120; ++i) write_file(d + "/out.tmp" + std::to_string(i), "");
       },
       OutputProblem::none, "new picture bytes", 0644, {}},
      {"missing directory", [](const std::string&) {}, OutputProblem::no_directory, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty directory, so nothing from the case before can satisfy or
    // spoil its checks.
    remove_directory_tree(dir);
    std::filesystem::create_directories(dir);
    c.set_up(dir);
    // This case is picked by its text, so the two strings must change together. The directory
    // "none" is never created.
    const std::string name = std::string(c.what) == "missing directory" ? dir + "/none/out" : dir + "/out";
    EXPECT_EQ(write_output_file(name, bytes_of(kPicture)), c.problem);
    struct stat info;
    // stat follows links: a link to a file counts as a file, while a dangling link or a loop makes
    // stat fail.
    const bool is_file = ::stat((dir + "/out").c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (c.after != nullptr) {
      EXPECT_TRUE(is_file);
      EXPECT_EQ(contents(dir + "/out"), c.after);
    } else {
      EXPECT_FALSE(is_file);
    }
    if (c.mode != 0) {
      EXPECT_EQ(mode_of(dir + "/out"), c.mode);
    }
    // An empty list means not checked, not an empty directory.
    if (!c.names.empty()) {
      EXPECT_EQ(names(), c.names);
    }
  }
}

// A name the program made up: only nothing or a regular file is written;
// whatever a link there points at stays as it was.
TEST_F(OutputFileTest, InventedNamesAreNeverFollowed) {
  struct Case {
    const char* what;
    void (*set_up)(const std::string& dir);
    OutputProblem problem;
    const char* after;  // contents of "out" afterwards, not followed; nullptr: no regular file there
  };
  const Case cases[] = {
      {"new file", [](const std::string&) {}, OutputProblem::none, "new picture bytes"},
      {"regular file replaced", [](const std::string& d) { write_file(d + "/out", "old"); }, OutputProblem::none,
       "new picture bytes"},
      {"link to a file",
       [](const std::string& d) {
         write_file(d + "/real", "old");
         ::symlink("real", (d + "/out").c_str());
       },
       OutputProblem::invented_link, nullptr},
      {"link to nothing", [](const std::string& d) { ::symlink("planted", (d + "/out").c_str()); },
       OutputProblem::invented_link, nullptr},
      {"link to a character device", [](const std::string& d) { ::symlink("/dev/null", (d + "/out").c_str()); },
       OutputProblem::invented_link, nullptr},
      {"directory", [](const std::string& d) { ::mkdir((d + "/out").c_str(), 0755); },
       OutputProblem::invented_not_file, nullptr},
      {"FIFO", [](const std::string& d) { ::mkfifo((d + "/out").c_str(), 0600); }, OutputProblem::invented_not_file,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remove_directory_tree(dir);
    std::filesystem::create_directories(dir);
    c.set_up(dir);
    const std::string name = dir + "/out";
    // The check must give the same answer as the write that follows it.
    EXPECT_EQ(check_output(name, NameOrigin::invented), c.problem);
    EXPECT_EQ(write_output_file(name, bytes_of(kPicture), NameOrigin::invented), c.problem);
    struct stat info;
    // lstat looks at the name itself. With stat, the link to "real" would count as a regular file
    // and hide that the name is still a link.
    const bool is_file = ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    EXPECT_EQ(is_file, c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(contents(name), c.after);
    }
    if (std::filesystem::exists(dir + "/real")) {
      EXPECT_EQ(contents(dir + "/real"), "old");
    }
    // Opening the dangling link for creation would have made this file.
    EXPECT_FALSE(std::filesystem::exists(dir + "/planted"));
    // The iterator leaves out "." and "..", so a leading dot can only be a leftover.
    for (const std::string& n : names()) EXPECT_NE(n[0], '.') << "temporary file left: " << n;
  }
  // An input of this run is no more replaced under an invented name.
  write_file(dir + "/in", "input");
  // Must come before the open, as only inputs opened from here on are remembered.
  remember_opened_inputs();
  {
    // Goes out of scope before the write, so the refusal has to rest on what was remembered, not
    // on a variable still in use.
    InputFile in;
    ASSERT_TRUE(open_input(dir + "/in", in));
  }
  EXPECT_EQ(write_output_file(dir + "/in", bytes_of(kPicture), NameOrigin::invented), OutputProblem::same_as_input);
  EXPECT_EQ(contents(dir + "/in"), "input");
}

TEST_F(OutputFileTest, LinkStaysALinkAndOnlyItsTargetChanges) {
  write_file(dir + "/real", "old");
  ASSERT_EQ(::symlink("real", (dir + "/out").c_str()), 0);
  EXPECT_EQ(write_output_file(dir + "/out", bytes_of(kPicture)), OutputProblem::none);
  struct stat link;
  // lstat is needed to see the link; stat would report the file behind it.
  ASSERT_EQ(::lstat((dir + "/out").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(contents(dir + "/real"), kPicture);
}

TEST_F(OutputFileTest, FifoWithReaderIsWrittenAsAStream) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Blocks in its open until a writer appears, so it needs its own thread.
  std::thread reader([&] { received = contents(fifo); });
  // The reader's open may come after ours: try until it is there.
  OutputProblem problem = OutputProblem::no_reader;
  // At most 2000 tries with a pause of 1 ms, so a broken write ends in a failed check after some
  // seconds instead of an endless loop.
  for (int i = 0; i < 2000 && problem == OutputProblem::no_reader; ++i) {
    problem = write_output_file(fifo, bytes_of(kPicture));
    if (problem == OutputProblem::no_reader) ::usleep(1000);
  }
  // If no write ever got through, the reader still waits in its open and the join would hang.
  // Opening and closing the write end gives it an end of file.
  if (problem != OutputProblem::none) ::close(::open(fifo.c_str(), O_WRONLY));  // lets the reader end
  // The join has to precede the look at received, which the other thread fills.
  reader.join();
  EXPECT_EQ(problem, OutputProblem::none);
  EXPECT_EQ(received, kPicture);
  struct stat info;
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(OutputFileTest, OpenedInputsAreNeverReplaced) {
  write_file(dir + "/input", "input bytes");
  ASSERT_EQ(::symlink("input", (dir + "/via_link").c_str()), 0);
  // A hard link shares the inode but not the name, so comparing paths would not recognise it as
  // the input.
  ASSERT_EQ(::link((dir + "/input").c_str(), (dir + "/hard").c_str()), 0);
  EXPECT_EQ(check_output(dir + "/input"), OutputProblem::none);
  {
    InputFile in;
    ASSERT_TRUE(open_input(dir + "/input", in));
  }
  EXPECT_EQ(check_output(dir + "/input"), OutputProblem::none);  // not remembering yet
  remember_opened_inputs();
  {
    InputFile in;
    ASSERT_TRUE(open_input(dir + "/input", in));
  }
  for (const char* name : {"input", "via_link", "hard"}) {
    EXPECT_EQ(check_output(dir + "/" + name), OutputProblem::same_as_input) << name;
    EXPECT_EQ(write_output_file(dir + "/" + name, bytes_of(kPicture)), OutputProblem::same_as_input) << name;
  }
  EXPECT_EQ(contents(dir + "/input"), "input bytes");
  EXPECT_EQ(names(), (std::vector<std::string>{"hard", "input", "via_link"}));
}

// SIGXFSZ is ignored, so a file size limit fails the write like a full disk
// and the old file stays.
TEST_F(OutputFileTest, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
  write_file(dir + "/out", "old");
  // The limit cannot be raised again by an ordinary process, so it is set in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The 200000 bytes below are ten times this limit, so the write has to fail part way.
    struct rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(200000, 'x');
    // _exit skips the fixture's TearDown, which would otherwise delete the directory the parent is
    // about to inspect.
    _exit(write_output_file(dir + "/out", bytes_of(big)) == OutputProblem::cannot_write ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(contents(dir + "/out"), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"out"}));
}

TEST_F(OutputFileTest, TerminatingSignalsRemoveTheTemporaryFile) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    write_file(dir + "/out", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      OutputFile out;
      // Codes 3 and 4 mark a failed open and a signal that did not kill; either one fails the
      // parent's WIFSIGNALED check.
      if (!open_output(dir + "/out", out)) _exit(3);
      const std::string part(100000, 'x');
      write_output(out, part.data(), part.size());
      ::raise(sig);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must still die of the signal itself, so that its parent sees the true cause; a
    // clean-up followed by a normal exit would not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(contents(dir + "/out"), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"out"}));
  }
}

// Pieces of every kind of size, across the buffer's growth and its flushes,
// arrive whole and in order.
TEST_F(OutputFileTest, PiecesArriveInOrderAcrossBufferGrowthAndFlushes) {
  std::string expected;
  OutputFile out;
  ASSERT_TRUE(open_output(dir + "/out", out));
  // The running total goes 1, 16384, 16386, 56386, stays there for the empty piece, then 126386,
  // 191922, 191929 and 391929. It meets 16384 exactly once and then steps over it.
  for (const size_t size : {size_t{1}, size_t{16383}, size_t{2}, size_t{40000}, size_t{0}, size_t{70000},
                            size_t{65536}, size_t{7}, size_t{200000}}) {
    std::string piece(size, '\0');
    // The value follows from the position in the whole file and repeats every 251 bytes. Losing or
    // doubling a block of 16384 bytes shifts the pattern by 69 and shows up.
    for (size_t i = 0; i < size; ++i) piece[i] = static_cast<char>((expected.size() + i) * 7 % 251);
    ASSERT_TRUE(write_output(out, piece.data(), piece.size()));
    expected += piece;
  }
  ASSERT_TRUE(finish_output(out));
  EXPECT_EQ(contents(dir + "/out"), expected);
}

TEST_F(OutputFileTest, AbandonedOutputLeavesNothing) {
  write_file(dir + "/out", "old");
  {
    OutputFile out;
    ASSERT_TRUE(open_output(dir + "/out", out));
    // The result is ignored, since only the destruction of an unfinished output matters here.
    write_output(out, "partial", 7);
  }  // never finished
  EXPECT_EQ(contents(dir + "/out"), "old");
  EXPECT_EQ(names(), (std::vector<std::string>{"out"}));
}

TEST_F(OutputFileTest, RootKeepsTheReplacedFilesOwnerAndGroup) {
  POLYSNAP_SKIP_UNLESS(::geteuid() == 0, "needs root to give a file another owner");
  write_file(dir + "/out", "old");
  ASSERT_EQ(::chown((dir + "/out").c_str(), 4321, 8765), 0);
  // Unlike the 0644 a new file would get, so a mode that was not carried over shows.
  ASSERT_EQ(::chmod((dir + "/out").c_str(), 0604), 0);
  EXPECT_EQ(write_output_file(dir + "/out", bytes_of(kPicture)), OutputProblem::none);
  struct stat info;
  ASSERT_EQ(::stat((dir + "/out").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(contents(dir + "/out"), kPicture);
}

}  // namespace
