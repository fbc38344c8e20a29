// The texts that name a full table ("1000 objects"), built at compile time
// from the capacity itself, so a changed capacity never prints an old number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

template <size_t N>
struct CapacityNoun {
  char text[N];
  constexpr CapacityNoun(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

constexpr size_t decimal_digits(int64_t v) {
  size_t n = 1;
  for (; v >= 10; v /= 10) ++n;
  return n;
}

template <int64_t kCount, CapacityNoun kNoun>
inline constexpr auto kCapacityText = [] {
  static_assert(kCount > 0);
  constexpr size_t kDigits = decimal_digits(kCount);
  std::array<char, kDigits + 1 + sizeof kNoun.text> t{};
  int64_t v = kCount;
  for (size_t i = kDigits; i > 0; --i, v /= 10) t[i - 1] = static_cast<char>('0' + v % 10);
  t[kDigits] = ' ';
  for (size_t i = 0; i < sizeof kNoun.text; ++i) t[kDigits + 1 + i] = kNoun.text[i];
  return t;
}();

// "<count> <noun>", for as long as the program runs.
template <int64_t kCount, CapacityNoun kNoun>
constexpr const char* capacity_text() {
  return kCapacityText<kCount, kNoun>.data();
}
