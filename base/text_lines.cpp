/*
 * Text helpers without state of their own: the caller keeps the position that line splitting
 * advances, and the returned views point into the caller's text.
 */
#include "base/text_lines.h"

bool next_text_line(std::string_view text, size_t& position, std::string_view& line) {
  // An end of line at the very end of the text opens no further empty line: "a\n" yields just "a".
  if (position >= text.size()) return false;
  size_t end = position;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line = text.substr(position, end - position);
  if (end < text.size()) {
    // Steps over the CR of a CR LF pair, which would otherwise count as two line ends.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    ++end;
  }
  position = end;
  return true;
}

std::string_view trim_spaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lower_ascii(c);
  return lower;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
