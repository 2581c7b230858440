// Word-at-a-time byte tricks of the Go source layer, one copy of each: the scanner and the
// printer pass text eight bytes at a time up to the next byte that needs a look, and copy
// short texts in two overlapping moves, with no call and no loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace golib::swar {

inline constexpr uint64_t kOnes = 0x0101010101010101;
inline constexpr uint64_t kHighs = kOnes * 0x80;
inline constexpr uint64_t kLows = ~kHighs; // the low seven bits of every byte

// Eight bytes from p, the byte at p the word's lowest.
inline uint64_t Load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return std::endian::native == std::endian::little ? w : __builtin_bswap64(w);
}

// The masks below set the high bit of exactly the bytes of a word they hold for: sums of
// the low seven bits carry into no other byte, so the first byte set is the first that
// holds (FirstByte).

// Bytes whose low seven bits are at least c (1 <= c <= 0x80).
constexpr uint64_t LowAtLeast(uint64_t w, unsigned c) {
  return ((w & kLows) + (0x80 - c) * kOnes) & kHighs;
}
// Bytes below c (c <= 0x80), or not ASCII.
constexpr uint64_t BelowOrHigh(uint64_t w, unsigned c) {
  return (w | ~LowAtLeast(w, c)) & kHighs;
}
// Bytes equal to b.
constexpr uint64_t EqualTo(uint64_t w, unsigned char b) {
  uint64_t v = w ^ (b * kOnes);
  return ~(LowAtLeast(v, 1) | v) & kHighs;
}
// False where no byte is below c (c <= 0x80); true also for some words that hold none (a
// byte at or above 0x80 may make it so). Cheaper than a mask: a filter before one.
constexpr bool MayHoldBelow(uint64_t w, unsigned c) {
  return ((w - c * kOnes) & ~w & kHighs) != 0;
}

// The index of the first byte that is not zero (a byte a mask sets) in a word from Load.
constexpr size_t FirstByte(uint64_t w) {
  return static_cast<size_t>(std::countr_zero(w)) / 8;
}

// Copies n <= 16 bytes with no loop: from 4 bytes on as the first and the last word of the
// largest size that fits, which overlap where n is not twice that size; below, as the
// first, middle and last byte.
inline void CopyShort(char* d, const char* s, size_t n) {
  auto two = [d, s, n](auto word) {
    decltype(word) a, b;
    std::memcpy(&a, s, sizeof a);
    std::memcpy(&b, s + n - sizeof b, sizeof b);
    std::memcpy(d, &a, sizeof a);
    std::memcpy(d + n - sizeof b, &b, sizeof b);
  };
  if (n >= 8)
    two(uint64_t{});
  else if (n >= 4)
    two(uint32_t{});
  else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

} // namespace golib::swar
