// Go's bytes.Buffer: a growable byte buffer that is both a Writer and a Reader. The
// functions of Go's bytes package on byte strings are those of golib::strings, which work
// on std::string_view bytes alike.
#pragma once

#include "golib/io/io.h"

#include <string>
#include <string_view>

namespace golib::bytes {

class Buffer final : public io::Reader, public io::Writer {
public:
  Buffer() = default;
  explicit Buffer(std::string initial) : buf_(std::move(initial)) {}

  io::IOResult Write(std::string_view p) override {
    buf_.append(p);
    return {p.size(), nullptr};
  }
  io::IOResult WriteString(std::string_view s) { return Write(s); }
  void WriteByte(char c) { buf_.push_back(c); }
  io::IOResult Read(std::span<char> p) override;
  // The unread bytes.
  std::string_view Bytes() const { return std::string_view(buf_).substr(off_); }
  std::string String() const { return std::string(Bytes()); }
  size_t Len() const { return buf_.size() - off_; }
  void Reset() {
    buf_.clear();
    off_ = 0;
  }
  void Truncate(size_t n) { buf_.resize(off_ + n); }

private:
  std::string buf_;
  size_t off_ = 0;
};

} // namespace golib::bytes
