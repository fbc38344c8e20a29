/*
 * Spells bytes outside 0x21 to 0x7E as \xHH with lowercase digits, so a space becomes \x20; a
 * backslash passes through as it is.
 */
#include "scene/text_escape.h"

std::string escaped_text(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '\\';
      out += 'x';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}
