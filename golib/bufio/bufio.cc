// Buffered reading and writing.
#include "golib/bufio/bufio.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <cstring>

namespace golib::bufio {

// Puts a byte buffer between callers and an underlying reader or writer. On the reading side the
// bytes from r_ up to w_ are unread; fill() slides them to the front and appends more, and the
// parsing calls repeat it until they have enough. An error that fill() meets waits in err_ until
// read_err() hands it out once, so bytes that arrived before it are not lost. On the writing side
// n_ bytes wait in buf_ until Flush() or a write that does not fit, and an error stays in force
// until Reset().
const error ErrBufferFull = errors::New("bufio: buffer full");
const error ErrNegativeCount = errors::New("bufio: negative count");
const error ErrInvalidUnreadByte = errors::New("bufio: invalid use of UnreadByte");
const error ErrInvalidUnreadRune = errors::New("bufio: invalid use of UnreadRune");

namespace {
constexpr size_t min_read_buffer_size = 16;
constexpr int max_consecutive_empty_reads = 100;
const error err_no_progress = errors::New("multiple Read calls return no data or error");
} // namespace

Reader::Reader(io::Reader& rd, size_t size)
    : buf_(std::max(size, min_read_buffer_size)), rd_(&rd) {}

void Reader::Reset(io::Reader& rd) {
  rd_ = &rd;
  r_ = w_ = 0;
  err_ = nullptr;
  last_byte_ = last_rune_size_ = -1;
}

void Reader::fill() {
  // With r_ = 10 and w_ = 16, the 6 unread bytes move to index 0 and w_ becomes 6. This is what
  // ends the life of views handed out earlier.
  if (r_ > 0) {
    std::memmove(buf_.data(), buf_.data() + r_, w_ - r_);
    w_ -= r_;
    r_ = 0;
  }
  // A source may return neither bytes nor an error; after 100 such results in a row the reader
  // gives up instead of spinning. Callers make sure there is free room first, since a full buffer
  // would pass an empty span.
  for (int i = max_consecutive_empty_reads; i > 0; --i) {
    io::IOResult got = rd_->Read(std::span<char>(buf_.data() + w_, buf_.size() - w_));
    w_ += got.n;
    if (got.err) {
      err_ = got.err;
      return;
    }
    if (got.n > 0)
      return;
  }
  err_ = err_no_progress;
}

error Reader::read_err() {
  error e = err_;
  err_ = nullptr;
  return e;
}

io::IOResult Reader::Read(std::span<char> p) {
  // An empty request reports a waiting error only once the buffered bytes are used up.
  if (p.empty())
    return {0, Buffered() > 0 ? nullptr : read_err()};
  if (r_ == w_) {
    if (err_)
      return {0, read_err()};
    if (p.size() >= buf_.size()) {
      // Large read into an empty buffer: straight into p.
      io::IOResult got = rd_->Read(p);
      if (got.n > 0) {
        last_byte_ = static_cast<unsigned char>(p[got.n - 1]);
        last_rune_size_ = -1;
      }
      return got;
    }
    r_ = w_ = 0;
    // One source read instead of fill()'s loop, so Read hands on whatever a single call yields. An
    // error that comes with data is kept for a later call.
    io::IOResult got = rd_->Read(std::span<char>(buf_.data(), buf_.size()));
    if (got.n == 0)
      return {0, got.err};
    w_ += got.n;
    if (got.err)
      err_ = got.err;
  }
  size_t n = std::min(p.size(), w_ - r_);
  std::memcpy(p.data(), buf_.data() + r_, n);
  r_ += n;
  last_byte_ = static_cast<unsigned char>(buf_[r_ - 1]);
  last_rune_size_ = -1;
  return {n, nullptr};
}

Result<byte> Reader::ReadByte() {
  last_rune_size_ = -1;
  while (r_ == w_) {
    if (err_)
      return {0, read_err()};
    fill();
  }
  byte c = static_cast<byte>(buf_[r_++]);
  last_byte_ = c;
  return {c, nullptr};
}

error Reader::UnreadByte() {
  if (last_byte_ < 0 || (r_ == 0 && w_ > 0))
    return ErrInvalidUnreadByte;
  if (r_ > 0) {
    --r_;
  } else {
    // Both indexes are 0, as after a large Read that bypassed a fresh buffer, so the byte takes
    // slot 0 and w_ grows to cover it.
    w_ = 1;
  }
  buf_[r_] = static_cast<char>(last_byte_);
  last_byte_ = -1;
  last_rune_size_ = -1;
  return nullptr;
}

Reader::RuneResult Reader::ReadRune() {
  // Stops early once a whole rune is buffered: a lone 0xC3 needs another fill, an 'h' does not.
  // After an error, or with a full buffer, the bytes are decoded as they stand.
  while (r_ + utf8::UTFMax > w_ &&
         !utf8::FullRuneInString(std::string_view(buf_.data() + r_, w_ - r_)) && !err_ &&
         w_ - r_ < buf_.size())
    fill();
  last_rune_size_ = -1;
  if (r_ == w_)
    return {0, 0, read_err()};
  utf8::Decoded d = utf8::DecodeRuneInString(std::string_view(buf_.data() + r_, w_ - r_));
  r_ += static_cast<size_t>(d.size);
  last_byte_ = static_cast<unsigned char>(buf_[r_ - 1]);
  last_rune_size_ = d.size;
  return {d.r, d.size, nullptr};
}

error Reader::UnreadRune() {
  if (last_rune_size_ < 0 || r_ < static_cast<size_t>(last_rune_size_))
    return ErrInvalidUnreadRune;
  // The rune's bytes are still in the buffer, so stepping back is enough. ReadByte, Peek and
  // Discard set last_rune_size_ to -1, which rules this out after them.
  r_ -= static_cast<size_t>(last_rune_size_);
  last_byte_ = -1;
  last_rune_size_ = -1;
  return nullptr;
}

Result<std::string_view> Reader::Peek(size_t n) {
  last_byte_ = last_rune_size_ = -1;
  while (w_ - r_ < n && w_ - r_ < buf_.size() && !err_)
    fill();
  // Nothing is consumed here, and an error waiting in err_ is left for a later call.
  if (n > buf_.size())
    return {std::string_view(buf_.data() + r_, w_ - r_), ErrBufferFull};
  error e;
  size_t avail = w_ - r_;
  if (avail < n) {
    n = avail;
    e = read_err();
    if (!e)
      e = ErrBufferFull;
  }
  return {std::string_view(buf_.data() + r_, n), e};
}

Result<std::string_view> Reader::ReadSlice(char delim) {
  size_t search_from = 0;
  std::string_view line;
  error e;
  for (;;) {
    // Taken afresh on each pass because fill() may move the bytes. search_from counts from r_, so
    // it stays right after the move and searched bytes are not scanned again.
    const char* base = buf_.data() + r_;
    const void* hit = std::memchr(base + search_from, delim, w_ - r_ - search_from);
    if (hit) {
      size_t len = static_cast<const char*>(hit) - base + 1;
      line = std::string_view(base, len);
      r_ += len;
      break;
    }
    // Checked only after the search, so a delimiter that arrived before the error still ends a
    // normal slice.
    if (err_) {
      line = std::string_view(base, w_ - r_);
      r_ = w_;
      e = read_err();
      break;
    }
    // A full buffer means r_ is 0 and w_ is the size, so the view covers the whole buffer, and all
    // of it counts as consumed.
    if (Buffered() >= buf_.size()) {
      r_ = w_;
      line = std::string_view(buf_.data(), buf_.size());
      e = ErrBufferFull;
      break;
    }
    search_from = w_ - r_;
    fill();
  }
  if (!line.empty()) {
    last_byte_ = static_cast<unsigned char>(line.back());
    last_rune_size_ = -1;
  }
  return {line, e};
}

Reader::LineResult Reader::ReadLine() {
  auto [line, e] = ReadSlice('\n');
  if (e == ErrBufferFull) {
    // A "\r\n" split across the buffer's end: keep the '\r' for the next call.
    if (!line.empty() && line.back() == '\r') {
      --r_;
      line.remove_suffix(1);
    }
    return {line, true, nullptr};
  }
  if (line.empty()) {
    if (e)
      line = {};
    return {line, false, e};
  }
  // A last line without '\n' is returned as a success; the next call asks the source again and
  // meets the end there.
  e = nullptr;
  if (line.back() == '\n') {
    size_t drop = 1;
    if (line.size() > 1 && line[line.size() - 2] == '\r')
      drop = 2;
    line.remove_suffix(drop);
  }
  return {line, false, nullptr};
}

Result<std::string> Reader::ReadString(char delim) {
  std::string out;
  for (;;) {
    auto [piece, e] = ReadSlice(delim);
    // Copied before the next ReadSlice, which may overwrite the view. ErrBufferFull only means
    // that another piece follows.
    out.append(piece);
    if (e != ErrBufferFull)
      return {std::move(out), e};
  }
}

Result<size_t> Reader::Discard(size_t n) {
  last_byte_ = last_rune_size_ = -1;
  size_t remain = n;
  for (;;) {
    size_t skip = std::min(Buffered(), remain);
    r_ += skip;
    remain -= skip;
    // Tested before err_, so a discard that is fully met leaves a waiting error for the next read.
    if (remain == 0)
      return {n, nullptr};
    if (err_)
      return {n - remain, read_err()};
    fill();
  }
}

Writer::Writer(io::Writer& wr, size_t size) : buf_(size == 0 ? defaultBufSize : size), wr_(&wr) {}

void Writer::Reset(io::Writer& wr) {
  wr_ = &wr;
  n_ = 0;
  err_ = nullptr;
}

error Writer::Flush() {
  if (err_)
    return err_;
  if (n_ == 0)
    return nullptr;
  io::IOResult put = wr_->Write(std::string_view(buf_.data(), n_));
  if (put.n < n_ && !put.err)
    put.err = io::ErrShortWrite;
  if (put.err) {
    // After a partial write the unsent tail moves to the front: with 8 bytes held and 3 written, 5
    // remain and n_ becomes 5.
    if (put.n > 0 && put.n < n_)
      std::memmove(buf_.data(), buf_.data() + put.n, n_ - put.n);
    n_ -= std::min(put.n, n_);
    err_ = put.err;
    return err_;
  }
  n_ = 0;
  return nullptr;
}

io::IOResult Writer::Write(std::string_view p) {
  size_t written = 0;
  while (p.size() > Available() && !err_) {
    size_t n;
    if (n_ == 0) {
      // Large write into an empty buffer: straight through.
      io::IOResult put = wr_->Write(p);
      n = put.n;
      err_ = put.err;
    } else {
      // Tops up the buffer before flushing. These bytes count as written once copied, even if the
      // flush then fails.
      n = Available();
      std::memcpy(buf_.data() + n_, p.data(), n);
      n_ += n;
      Flush();
    }
    written += n;
    p.remove_prefix(n);
  }
  if (err_)
    return {written, err_};
  std::memcpy(buf_.data() + n_, p.data(), p.size());
  n_ += p.size();
  return {written + p.size(), nullptr};
}

error Writer::WriteByte(char c) {
  if (err_)
    return err_;
  if (Available() == 0 && Flush())
    return err_;
  buf_[n_++] = c;
  return nullptr;
}

io::IOResult Writer::WriteRune(rune r) {
  char tmp[utf8::UTFMax];
  return Write(std::string_view(tmp, utf8::EncodeRune(tmp, r)));
}

} // namespace golib::bufio
