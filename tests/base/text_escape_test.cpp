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

}  // namespace
