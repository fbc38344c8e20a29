/*
 * Cuts text into lines and trims them as views into the caller's text; lowercasing returns a new
 * string instead.
 */
#include "track/text_lines.h"

bool next_text_line(std::string_view text, size_t& position, std::string_view& line) {
  // An "a", CR LF, LF and "b" give "a", an empty line and "b"; a line end at the very end adds no
  // empty line.
  if (position >= text.size()) return false;
  size_t end = position;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line = text.substr(position, end - position);
  if (end < text.size()) {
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

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}
