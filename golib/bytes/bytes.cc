// bytes.Buffer reading.
#include "golib/bytes/bytes.h"

#include <algorithm>
#include <cstring>

namespace golib::bytes {

// Copies out unread bytes from off_ on; once none remain it clears the storage and reports ErrEOF,
// unless p is empty.
io::IOResult Buffer::Read(std::span<char> p) {
  if (off_ >= buf_.size()) {
    Reset();
    return {0, p.empty() ? nullptr : io::ErrEOF};
  }
  size_t n = std::min(p.size(), buf_.size() - off_);
  std::memcpy(p.data(), buf_.data() + off_, n);
  off_ += n;
  return {n, nullptr};
}

} // namespace golib::bytes
