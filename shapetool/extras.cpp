/*
 * Carries an entry's raw bytes through text and back, as base64 strings in a fixed order: header,
 * name, record, trailing, then the digest as it stands. extras_texts and extras_from_texts must
 * keep the same order, since the fields are told apart by position alone. One field that fails to
 * decode rejects the whole set.
 */
#include "shapetool/extras.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64_encode(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (n > 1) v |= uint32_t{bytes[i + 1]} << 8;
    if (n > 2) v |= bytes[i + 2];
    // n bytes give n + 1 letters and the rest padding: the single byte 0x4D becomes TQ==.
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64_decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int d;
      // Padding counts only in the last two places of the last group, and no letter may follow it.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        d = 0;
        ++pad;
      } else {
        if (pad > 0) return std::nullopt;
        // The length of 64 leaves out the array's closing NUL, so a NUL byte in the text is
        // rejected.
        const char* at = std::char_traits<char>::find(kAlphabet, 64, c);
        if (at == nullptr) return std::nullopt;
        d = static_cast<int>(at - kAlphabet);
      }
      v = (v << 6) | static_cast<uint32_t>(d);
    }
    out.push_back(static_cast<uint8_t>(v >> 16));
    // Padding says how many bytes are real: TQ== yields one, a single = yields two.
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

std::string digest_text(uint64_t digest) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

ExtrasTexts extras_texts(const EntryExtras& extras, const std::string& digest) {
  return {base64_encode({extras.header.begin(), extras.header.end()}), base64_encode({extras.name.begin(), extras.name.end()}),
          base64_encode(extras.record), base64_encode(extras.trailing), digest};
}

std::optional<EntryExtras> extras_from_texts(const ExtrasTexts& texts) {
  const auto header = base64_decode(texts[0]), name = base64_decode(texts[1]), record = base64_decode(texts[2]),
             trailing = base64_decode(texts[3]);
  if (!header || header->size() != 4 || !name || name->size() != 4 || !record || !trailing) return std::nullopt;
  // Paint job, unit and scale are not among the texts and are not set here; the digest is copied,
  // not compared with the record.
  EntryExtras e;
  std::copy(header->begin(), header->end(), e.header.begin());
  std::copy(name->begin(), name->end(), e.name.begin());
  e.record = *record;
  e.trailing = *trailing;
  e.digest = texts[4];
  return e;
}
