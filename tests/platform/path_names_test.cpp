// The path checks the platform layer makes of names from data, on every
// system, so that Windows' rules are held here too and not only under Wine.
#include "platform/path_names.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsFileName, DevicesStreamsAndDroppedEndingsNameNoFile) {
  struct Case {
    const char* name;
    bool file;
  };
  const Case cases[] = {
      {"players.txt", true}, {"CONSOLE", true}, {"COM10", true}, {"LPT", true}, {"nul_", true},
      {"x.nul", true}, {"a b", true}, {"\xC3\xA9t\xC3\xA9.3sh", true}, {".hidden", true},
      // devices, in any case, with an extension, with spaces before it
      {"NUL", false}, {"nul", false}, {"Con", false}, {"PRN", false}, {"AUX.3sh", false}, {"nul.tar.gz", false},
      {"COM1", false}, {"com9.txt", false}, {"LPT0", false}, {"COM\xC2\xB9", false}, {"CONIN$", false},
      {"conout$.x", false}, {"NUL .txt", false},
      // what Windows would drop or read another way
      {"players.txt.", false}, {"players.txt ", false}, {"..", false}, {".", false}, {"", false},
      {"file:stream", false}, {"C:secret", false}, {"..\\secret", false}, {"a/b", false}, {"a*", false},
      {"a?", false}, {"a|b", false}, {"a\"b", false}, {"a<b", false}, {"a\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_windows_file_name(c.name), c.file) << c.name;
}

// A link or junction in a race directory counts only when what it resolves
// to lies below the directory (Debian's Wine makes no junctions: this is
// the rule's own test).
TEST(ResolvesInside, OnlyBelowTheDirectoryItself) {
  struct Case {
    const char* directory;
    const char* target;
    bool inside;
  };
  const Case cases[] = {
      {"C:/races/one", "C:/races/one/players.txt", true},
      {"C:/races/one", "C:/races/one/sub/players.txt", true},
      {"/", "/etc/passwd", true},
      {"C:/races/one", "C:/races/one", false},
      {"C:/races/one", "C:/races/one2/players.txt", false},
      {"C:/races/one", "C:/races/players.txt", false},
      {"C:/races/one", "D:/races/one/players.txt", false},
      {"C:/races/one", "//server/share/races/one/players.txt", false},
      {"C:/races/one", "", false},
      {"", "C:/races/one/players.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(resolves_inside(c.directory, c.target), c.inside) << c.directory << " " << c.target;
}

}  // namespace
