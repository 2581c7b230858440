// The match copies shared by the DEFLATE, LZMA and Zstandard decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace backtrace {

// Copies a match of length bytes from distance back; the caller has checked both.
inline void copy_match(unsigned char* out, size_t distance, size_t length) {
  const unsigned char* from = out - distance;
  if (distance >= length) {
    memcpy(out, from, length);
  } else if (distance == 1) {
    memset(out, *from, length);
  } else {
    // Overlapping: each chunk of at most distance bytes reads only bytes already written.
    while (length > 0) {
      size_t chunk = length < distance ? length : distance;
      memcpy(out, from, chunk);
      out += chunk;
      length -= chunk;
    }
  }
}

// The rarer forms of copy_match_within, out of line so that a decoder's loop makes no call
// on its common path (a call costs the loop the registers the callee may clobber).
// A match closer than 8 bytes first gets its first 8 bytes one at a time (each reads a byte
// already in place); the source then steps back to the start of a whole number of periods
// at least 8 bytes behind, from where 8-byte blocks read only what earlier ones wrote. Long
// runs of one byte are left to memset.
[[gnu::noinline, gnu::cold]] inline void
copy_match_slow(unsigned char* out, size_t distance, size_t length, const unsigned char* limit) {
  const unsigned char* from = out - distance;
  size_t room = static_cast<size_t>(limit - out);
  if (distance >= 8 && room >= length + 8) {
    for (size_t i = 0; i < length; i += 8)
      memcpy(out + i, from + i, 8);
  } else if (distance > 0 && distance < 8 && (distance > 1 || length <= 32) &&
             room >= length + 16) {
    // The smallest multiple of the distance that is at least 8.
    static constexpr unsigned char period_span[8] = {0, 8, 8, 9, 8, 10, 12, 14};
    if (distance >= length) {
      // All of it stands before out: one 8-byte load, then one store.
      uint64_t block;
      memcpy(&block, from, 8);
      memcpy(out, &block, 8);
      return;
    }
    for (size_t i = 0; i < 8; ++i)
      out[i] = from[i];
    from = out + 8 - period_span[distance];
    out += 8;
    for (size_t i = 8; i < length; i += 8, out += 8, from += 8)
      memcpy(out, from, 8);
  } else {
    copy_match(out, distance, length);
  }
}

// The same copy for an output that may be written up to limit, past the match's end: the
// bytes beyond are rewritten later. Matches from 16 bytes back move in blocks of 16, and a
// block never reads bytes that it or a later block writes. The caller has checked that the
// match itself stays below limit.
[[gnu::always_inline]] inline void copy_match_within(unsigned char* out, size_t distance,
                                                     size_t length, const unsigned char* limit) {
  if (__builtin_expect(distance >= 16 && static_cast<size_t>(limit - out) >= length + 16, 1)) {
    const unsigned char* from = out - distance;
    memcpy(out, from, 16);
    for (size_t i = 16; i < length; i += 16)
      memcpy(out + i, from + i, 16);
  } else {
    copy_match_slow(out, distance, length, limit);
  }
}

} // namespace backtrace
