/*
 * Reads an integer from the start of a text: spaces, then either an & base prefix or a sign, then
 * digits up to the first one the base lacks.
 */
#include "base/text_number.h"

#include "base/text_lines.h"

int64_t read_integer_text(std::string_view text, size_t* used) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  unsigned base = 10;
  bool negative = false;
  if (i < text.size() && text[i] == '&') {
    const char letter = i + 1 < text.size() ? text[i + 1] : '\0';
    if (letter == 'H' || letter == 'h') {
      base = 16;
    } else if (letter == 'O' || letter == 'o') {
      base = 8;
    } else if (letter == 'B' || letter == 'b') {
      base = 2;
    } else {
      if (used != nullptr) *used = 0;
      return 0;
    }
    i += 2;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t digits_start = i;
  uint64_t value = 0;
  while (i < text.size()) {
    const int d = hex_digit(text[i]);
    if (d < 0 || d >= static_cast<int>(base)) break;
    // Unsigned arithmetic wraps modulo 2^64, so "&HFFFFFFFFFFFFFFFF" comes back as -1.
    value = value * base + static_cast<uint64_t>(d);
    ++i;
  }
  // A lone "-" or "&H" ends here, with nothing counted as used.
  if (i == digits_start) {
    if (used != nullptr) *used = 0;
    return 0;
  }
  if (negative) value = 0 - value;
  if (used != nullptr) *used = i;
  return static_cast<int64_t>(value);
}
