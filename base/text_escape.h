// Text that came from a data file, made safe to show: in a listing of one
// record per line with fields between spaces, and in a one-line message.
#pragma once

#include <string>
#include <string_view>

// Each byte 0x00 to 0x20 (space included) and 0x7F to 0xFF as "\xHH", two
// lower-case hex digits; every other byte as it is. The backslash itself
// stays as it is, so race paths keep reading "race\NAME.BIN".
std::string escaped_text(std::string_view text);

// The same with the space kept, for text that sits inside a message of
// words rather than in a field between spaces.
std::string escaped_message_text(std::string_view text);

// Longer quoted text is cut to this many bytes in a message.
inline constexpr size_t kQuotedTextLimit = 200;

// Text quoted in a one-line message: escaped as escaped_message_text does,
// and when longer than kQuotedTextLimit bytes, its first kQuotedTextLimit
// bytes followed by "…" and the full length, as in "abc…(1048576 bytes)".
std::string cut_quoted_text(std::string_view text);
