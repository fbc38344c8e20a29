// Line splitting, trimming, case and digits shared by the text files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The next line of `text` from `position`, which it moves past the line's
// end. Lines end at CR, LF or CR LF; a last line without an end still
// counts. False when no line is left.
bool next_text_line(std::string_view text, size_t& position, std::string_view& line);

// Without the space characters at both ends (other blanks stay).
std::string_view trim_spaces(std::string_view text);

char lower_ascii(char c);
std::string lower_ascii(std::string_view text);

// The value of a hexadecimal digit of either case, -1 for anything else.
int hex_digit(char c);
