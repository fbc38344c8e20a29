// The integer syntax shared by the command line and the text files: leading
// spaces skipped, "&H", "&O" or "&B" (either case) for hexadecimal, octal or
// binary digits, otherwise an optional sign before decimal digits; reading
// stops at the first character that does not fit, and no digits read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The value with every digit accumulated modulo 2^64 (so its low bits are
// exact however long the digits run). `used`, when given, receives the
// number of characters consumed (0 when there was no number).
int64_t read_integer_text(std::string_view text, size_t* used = nullptr);
