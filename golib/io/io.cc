// The io helpers.
#include "golib/io/io.h"

namespace golib::io {

const error ErrEOF = errors::New("EOF");
const error ErrUnexpectedEOF = errors::New("unexpected EOF");
const error ErrShortWrite = errors::New("short write");

IOResult WriteString(Writer& w, std::string_view s) {
  return w.Write(s);
}

Result<std::string> ReadAll(Reader& r) {
  std::string out;
  // size counts the bytes received, while out.size() is the room made so far; the final resize
  // cuts the unused tail.
  size_t size = 0;
  for (;;) {
    // Keeps at least 512 bytes free for each read: the buffer grows to 512, then 1024, then 2048.
    if (out.size() - size < 512)
      out.resize(out.size() < 512 ? 512 : out.size() * 2);
    IOResult got = r.Read(std::span<char>(out.data() + size, out.size() - size));
    size += got.n;
    if (got.err) {
      out.resize(size);
      if (got.err == ErrEOF)
        return {std::move(out), nullptr};
      return {std::move(out), got.err};
    }
  }
}

IOResult ReadFull(Reader& r, std::span<char> p) {
  size_t n = 0;
  while (n < p.size()) {
    IOResult got = r.Read(p.subspan(n));
    n += got.n;
    if (got.err) {
      // An error that comes with the last byte wanted is dropped, because the request has been
      // met.
      if (n == p.size())
        return {n, nullptr};
      if (got.err == ErrEOF)
        return {n, n == 0 ? ErrEOF : ErrUnexpectedEOF};
      return {n, got.err};
    }
  }
  return {n, nullptr};
}

Result<int64_t> Copy(Writer& dst, Reader& src) {
  char buf[32 * 1024];
  int64_t total = 0;
  for (;;) {
    IOResult got = src.Read(buf);
    // The bytes are written before the error is looked at, since one Read may give both.
    if (got.n > 0) {
      IOResult put = dst.Write(std::string_view(buf, got.n));
      total += static_cast<int64_t>(put.n);
      if (put.err)
        return {total, put.err};
      // A short count without an error would otherwise lose the rest of the buffer unnoticed.
      if (put.n != got.n)
        return {total, ErrShortWrite};
    }
    if (got.err)
      return {total, got.err == ErrEOF ? nullptr : got.err};
  }
}

namespace {

class discard final : public Writer {
public:
  IOResult Write(std::string_view p) override { return {p.size(), nullptr}; }
};

} // namespace

Writer& Discard() {
  static discard d;
  return d;
}

} // namespace golib::io
