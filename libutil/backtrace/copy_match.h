// The match copy shared by the DEFLATE, LZMA and Zstandard decoders (the last for the
// matches its block copies cannot take).
#pragma once

#include <cstddef>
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

} // namespace backtrace
