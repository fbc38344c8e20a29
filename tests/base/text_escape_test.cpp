#include "base/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapedText, ControlSpaceAndHighBytesBecomeHexTheRestStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"Big Red", "Big\\x20Red"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J", "\\x1b[2J"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {"!~", "!~"},  // 0x21 and 0x7E are the first and last shown as they are
      {"\x7f\x80\xff", "\\x7f\\x80\\xff"},
      {"race\\ALPHA.BIN", "race\\ALPHA.BIN"},  // the backslash itself is not escaped
  };
  for (const Case& c : cases) EXPECT_EQ(escaped_text(c.text), c.shown) << c.shown;
}

// Cut before escaping, so an escaped byte is never split and the length
// shown is that of the text itself.
TEST(CutQuotedText, LongTextIsCutWithItsFullLength) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::string limit(kQuotedTextLimit, 'a');
  const Case cases[] = {
      {"", ""},
      {"a b", "a b"},
      {limit, limit},
      {limit + "b", limit + "\xE2\x80\xA6(201 bytes)"},
      {std::string(kQuotedTextLimit - 1, 'a') + "\x1b" + std::string(1 << 20, 'z'),
       std::string(kQuotedTextLimit - 1, 'a') + "\\x1b\xE2\x80\xA6(1048776 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_quoted_text(c.text), c.shown) << c.shown.substr(0, 40);
}

}  // namespace
