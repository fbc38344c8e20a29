/*
 * Checks read_integer_text against a table of text and value, covering blanks, signs, radix
 * prefixes, trailing junk and overflow, and then the count of characters it reports.
 */
#include "base/text_number.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
  const char* text;
  int64_t value;
};

TEST(TextNumber, ReadsEveryForm) {
  const NumberCase cases[] = {
      {"", 0},          {"abc", 0},       {"42", 42},        {"  42", 42},     {"\t42", 0},
      {"-17", -17},     {"+5", 5},        {"12ab", 12},      {"&H1F", 31},     {"&hff", 255},
      {"&O17", 15},     {"&o8", 0},       {"&B101", 5},      {"&b2", 0},       {"&X10", 0},
      {"&", 0},         {"-&H10", 0},     {"- 5", 0},        {"&HFFFF", 65535}, {"70000", 70000},
      {"99999999999999999999", 7766279631452241919}  // modulo 2^64,
  };
  for (const auto& c : cases) EXPECT_EQ(read_integer_text(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextNumber, ReportsCharactersUsed) {
  // 99 is a count neither call should give, so a result left unwritten shows.
  size_t used = 99;
  EXPECT_EQ(read_integer_text("  -12x", &used), -12);
  // Two spaces, the sign and two digits make 5.
  EXPECT_EQ(used, 5u);
  EXPECT_EQ(read_integer_text("x", &used), 0);
  EXPECT_EQ(used, 0u);
}

}  // namespace
