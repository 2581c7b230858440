// Go's bufio: a buffered Reader and Writer of a chosen size. A line longer than the
// reader's buffer gives ErrBufferFull from ReadSlice (and a prefix from ReadLine), so a
// caller with a fixed buffer can report or skip it.
#pragma once

#include "golib/builtin.h"
#include "golib/errors/errors.h"
#include "golib/io/io.h"

#include <string>
#include <string_view>
#include <vector>

namespace golib::bufio {

extern const error ErrBufferFull;        // "bufio: buffer full"
extern const error ErrNegativeCount;     // "bufio: negative count"
extern const error ErrInvalidUnreadByte; // "bufio: invalid use of UnreadByte"
extern const error ErrInvalidUnreadRune; // "bufio: invalid use of UnreadRune"

inline constexpr size_t defaultBufSize = 4096;

class Reader final : public io::Reader {
public:
  // The buffer holds at least 16 bytes.
  explicit Reader(io::Reader& rd, size_t size = defaultBufSize);

  io::IOResult Read(std::span<char> p) override;
  Result<byte> ReadByte();
  error UnreadByte();
  struct RuneResult {
    rune r;
    int size;
    error err;
  };
  RuneResult ReadRune();
  error UnreadRune();
  // The next n bytes without advancing; fewer with an error when they are not there
  // (ErrBufferFull when n exceeds the buffer).
  Result<std::string_view> Peek(size_t n);
  // Up to and including delim, as a view into the buffer valid until the next read;
  // ErrBufferFull with the full buffer when delim is not within it.
  Result<std::string_view> ReadSlice(char delim);
  // One line without its end ("\n" or "\r\n"); is_prefix when the buffer filled first.
  struct LineResult {
    std::string_view line;
    bool is_prefix;
    error err;
  };
  LineResult ReadLine();
  // Up to and including delim, however long; err set when the input ended first.
  Result<std::string> ReadString(char delim);
  Result<size_t> Discard(size_t n);
  size_t Buffered() const { return w_ - r_; }
  size_t Size() const { return buf_.size(); }
  void Reset(io::Reader& rd);

private:
  void fill();
  error read_err();

  std::vector<char> buf_;
  io::Reader* rd_;
  size_t r_ = 0, w_ = 0;
  error err_;
  int last_byte_ = -1;
  int last_rune_size_ = -1;
};

class Writer final : public io::Writer {
public:
  explicit Writer(io::Writer& wr, size_t size = defaultBufSize);

  io::IOResult Write(std::string_view p) override;
  io::IOResult WriteString(std::string_view s) { return Write(s); }
  error WriteByte(char c);
  io::IOResult WriteRune(rune r);
  error Flush();
  size_t Available() const { return buf_.size() - n_; }
  size_t Buffered() const { return n_; }
  size_t Size() const { return buf_.size(); }
  void Reset(io::Writer& wr);

private:
  std::vector<char> buf_;
  io::Writer* wr_;
  size_t n_ = 0;
  error err_;
};

} // namespace golib::bufio
