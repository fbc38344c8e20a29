#include "base/text_escape.h"

namespace {

// Bytes below `lowest_kept` and from 0x7F on become "\xHH".
std::string escaped_below(std::string_view text, unsigned char lowest_kept) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < lowest_kept || byte >= 0x7F) {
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

}  // namespace

std::string escaped_text(std::string_view text) { return escaped_below(text, 0x21); }

std::string escaped_message_text(std::string_view text) { return escaped_below(text, 0x20); }

std::string cut_quoted_text(std::string_view text) {
  if (text.size() <= kQuotedTextLimit) return escaped_message_text(text);
  return escaped_message_text(text.substr(0, kQuotedTextLimit)) + "\xE2\x80\xA6(" + std::to_string(text.size()) +
         " bytes)";
}
