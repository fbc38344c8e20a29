/*
 * Checks three ways of making a string fit to show, each with a table of inputs and exact outputs.
 * escaped_text turns spaces and bytes outside printable ASCII into hex escapes, cut_quoted_text
 * keeps spaces but limits the length, and shell_quoted makes one shell word.
 */
#include "base/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapedText, ControlSpaceAndHighBytesBecomeHexTheRestStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // The text with a zero byte is built with its length, since a plain literal would end at that
  // byte.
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

// A quoted text is cut only when its escaped form passes the limit, and never
// inside an escape.
TEST(CutQuotedText, LongTextIsCutAtWholeEscapesWithItsLengthShown) {
  const std::string limit(kMaxQuotedBytes, 'a');
  const std::string cut = "\u2026 (";
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  // The limit is 200 bytes of escaped text, and the ellipsis with the length comes on top. 196
  // letters and a four-byte escape fit exactly; with 197 the escape is dropped, and the 198 shown
  // counts the bytes before escaping.
  const Case cases[] = {
      {"short, escaped, space kept", "z\x1b]2;pwned\x07 x.lib", "z\\x1b]2;pwned\\x07 x.lib"},
      {"exactly at the limit", limit, limit},
      {"one byte past it", limit + "b", limit + cut + "201 bytes)"},
      {"escapes at the limit, whole",
       std::string(kMaxQuotedBytes - 4, 'a') + "\n", std::string(kMaxQuotedBytes - 4, 'a') + "\\x0a"},
      {"an escape that does not fit is left out whole",
       std::string(kMaxQuotedBytes - 3, 'a') + "\n", std::string(kMaxQuotedBytes - 3, 'a') + cut + "198 bytes)"},
      {"a megabyte", std::string(1 << 20, '\xff'),
       [] {
         std::string s;
         for (size_t i = 0; i < kMaxQuotedBytes / 4; ++i) s += "\\xff";
         return s;
       }() + cut + "1048576 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_quoted_text(c.text), c.shown) << c.what;
}

}  // namespace

TEST(ShellQuoted, PlainWordsStayEverythingElseIsQuoted) {
  // An empty text still needs quotes to remain a word. An apostrophe closes the quotes, follows as
  // \' and opens them again.
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"race1", "race1"},
      {"data/scenery-1.lib", "data/scenery-1.lib"},
      {"a,b:c=d@e%f+g", "a,b:c=d@e%f+g"},
      {"", "''"},
      {"my race", "'my race'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"*.lib", "'*.lib'"},
      {"a\nb", "'a\nb'"},
      {"~user", "'~user'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_quoted(c.text), c.quoted) << c.text;
}
