// Distinct keys numbered in the order first met, for welding and for
// dropping copies without a node per key.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

// Every bit of h moved into every other, so that low bits make a slot.
inline uint64_t spread_bits(uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

// Open addressing kept at most half full; a slot holds a key's number plus
// one, 0 for none. Sized for `expected` keys, it grows past them.
template <typename Key>
struct FirstSeen {
  std::vector<Key> keys;
  std::vector<uint64_t> hashes;  // by number, to place the keys again on growing
  std::vector<uint32_t> slots;

  explicit FirstSeen(size_t expected) : slots(std::bit_ceil(2 * expected + 2)) {
    keys.reserve(expected);
    hashes.reserve(expected);
  }

  // The key's number, and true when it is new; `hash` is spread_bits of
  // what tells keys apart.
  std::pair<uint32_t, bool> insert(const Key& key, uint64_t hash) {
    if (2 * (keys.size() + 1) > slots.size()) grow();
    uint32_t& slot = slot_for(key, hash);
    if (slot != 0) return {slot - 1, false};
    keys.push_back(key);
    hashes.push_back(hash);
    slot = static_cast<uint32_t>(keys.size());
    return {slot - 1, true};
  }

 private:
  uint32_t& slot_for(const Key& key, uint64_t hash) {
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      uint32_t& slot = slots[at];
      if (slot == 0 || keys[slot - 1] == key) return slot;
    }
  }
  void grow() {
    slots.assign(2 * slots.size(), 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t n = 0; n < keys.size(); ++n) {
      size_t at = hashes[n] & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = n + 1;
    }
  }
};
