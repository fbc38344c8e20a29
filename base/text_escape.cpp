/*
 * Makes text printable through one escaping loop, whose lowest kept byte decides whether a space
 * survives, and separately quotes words for a shell. The cut form gives that loop a byte limit and
 * learns from the count of consumed bytes whether anything was left out.
 */
#include "base/text_escape.h"

#include <algorithm>
#include <cstdint>

namespace {

// Bytes below `lowest_kept` and from 0x7F on become "\xHH". The text stops
// before the byte whose escape would pass `most` bytes; *taken is how many
// bytes of `text` it holds.
std::string escaped_below(std::string_view text, unsigned char lowest_kept, size_t most = SIZE_MAX,
                          size_t* taken = nullptr) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() < most ? text.size() : most);
  size_t count = 0;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 on would be negative and break both the comparisons
    // and the kHex index.
    const auto byte = static_cast<unsigned char>(c);
    const bool escaped = byte < lowest_kept || byte >= 0x7F;
    // With 198 bytes out and a limit of 200, an escape needs 4 and ends the text, so no escape is
    // split.
    if (out.size() + (escaped ? 4 : 1) > most) break;
    ++count;
    if (escaped) {
      out += '\\';
      out += 'x';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  if (taken != nullptr) *taken = count;
  return out;
}

}  // namespace

std::string escaped_text(std::string_view text) { return escaped_below(text, 0x21); }

std::string escaped_message_text(std::string_view text) { return escaped_below(text, 0x20); }

std::string cut_quoted_text(std::string_view text) {
  size_t taken = 0;
  const std::string out = escaped_below(text, 0x20, kMaxQuotedBytes, &taken);
  // Compares source bytes, since escaping lengthens the text: 60 bytes of 0x01 stop at 50 taken,
  // which fill 200.
  if (taken == text.size()) return out;
  return out + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

std::string shell_quoted(std::string_view text) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-+.,/:=@%").find(c) != std::string_view::npos;
  };
  // Empty text must become '' or the shell would see no word.
  if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
