// Text that came from a data file, made safe to show: in a listing of one
// record per line with fields between spaces, and in a one-line message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Each byte 0x00 to 0x20 (space included) and 0x7F to 0xFF as "\xHH", two
// lower-case hex digits; every other byte as it is. The backslash itself
// stays as it is, so race paths keep reading "race\NAME.BIN".
std::string escaped_text(std::string_view text);

// The same with the space kept, for text that sits inside a message of
// words rather than in a field between spaces.
std::string escaped_message_text(std::string_view text);

// The most bytes of escaped text one message quotes, so that a message stays
// one short line whatever a file or a user named.
inline constexpr size_t kMaxQuotedBytes = 200;

// escaped_message_text, cut when longer than kMaxQuotedBytes: as many whole
// escapes as fit in kMaxQuotedBytes bytes, then "… (N bytes)" with N the
// length of the text before escaping.
std::string cut_quoted_text(std::string_view text);

// The text as one word for a POSIX shell: as it is when it holds only
// letters, digits and _ - + . , / : = @ %, else in single quotes (a quote
// inside as '\'').
std::string shell_quoted(std::string_view text);
