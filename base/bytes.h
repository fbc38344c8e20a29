// Little-endian integers in bytes: one small reader over bytes held in
// memory, and the writers that lay them down.
//
// The reader, over bytes held in memory,
// shared by every binary loader: what a loader fetched from its file is
// parsed here. A read past the end delivers zeros, moves nothing and marks
// the reader failed, so a loader can read a whole record and test once at
// the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool failed;
};

inline ByteReader byte_reader(std::span<const uint8_t> bytes) {
  return ByteReader{bytes.data(), bytes.size(), 0, false};
}

inline size_t bytes_left(const ByteReader& in) { return in.size - in.pos; }

// True when n more bytes can be read; marks the reader failed otherwise.
inline bool need_bytes(ByteReader& in, size_t n) {
  if (in.failed || n > bytes_left(in)) {
    in.failed = true;
    return false;
  }
  return true;
}

// Moves to an absolute offset; one outside 0..size fails the reader. The
// offset is 64-bit so that a file's sums of signed fields can be passed
// without narrowing.
inline bool seek_to(ByteReader& in, int64_t offset) {
  if (in.failed || offset < 0 || static_cast<uint64_t>(offset) > in.size) {
    in.failed = true;
    return false;
  }
  in.pos = static_cast<size_t>(offset);
  return true;
}

inline void skip_bytes(ByteReader& in, size_t n) {
  if (need_bytes(in, n)) in.pos += n;
}

inline uint8_t read_u8(ByteReader& in) {
  if (!need_bytes(in, 1)) return 0;
  return in.data[in.pos++];
}

inline int8_t read_i8(ByteReader& in) { return static_cast<int8_t>(read_u8(in)); }

inline uint16_t read_u16(ByteReader& in) {
  if (!need_bytes(in, 2)) return 0;
  const uint8_t* p = in.data + in.pos;
  in.pos += 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline int16_t read_i16(ByteReader& in) { return static_cast<int16_t>(read_u16(in)); }

inline uint32_t read_u32(ByteReader& in) {
  if (!need_bytes(in, 4)) return 0;
  const uint8_t* p = in.data + in.pos;
  in.pos += 4;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t read_i32(ByteReader& in) { return static_cast<int32_t>(read_u32(in)); }

// A double's bits and back, as memcpy gives them (every build has it; not
// every one has std::bit_cast).
inline uint64_t bits_of_double(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double double_of_bits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Fixed places in a buffer the caller has sized.
inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline void put_u16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Appended to a growing buffer.
inline void append_u8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }

inline void append_u16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void append_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
