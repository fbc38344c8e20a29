/*
 * Checks the line reader and the small character helpers beside it; lines_of calls next_text_line
 * until it returns false, with position carrying the place between calls.
 */
#include "base/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t position = 0;
  std::string_view line;
  while (next_text_line(text, position, line)) lines.emplace_back(line);
  return lines;
}

TEST(TextLines, EndAtCrLfOrCrLf) {
  EXPECT_EQ(lines_of("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The ends are LF, CR, CR LF, LF, CR: five empty lines from six bytes.
  EXPECT_EQ(lines_of("\n\r\r\n\n\r"), (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_EQ(lines_of("x\n"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(lines_of("").empty());
  EXPECT_EQ(trim_spaces("  a\tb \t "), "a\tb \t");
  EXPECT_EQ(lower_ascii("AbZ\xC4"), "abz\xC4");
}

// '/', ':' and '@' sit right beside the digit and capital ranges in ASCII.
TEST(TextLines, HexDigitsOfEitherCase) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}};
  for (const auto& c : cases) EXPECT_EQ(hex_digit(c.c), c.value) << c.c;
}

}  // namespace
