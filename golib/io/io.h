// Go's io: the Reader and Writer interfaces, EOF, and the helpers over them.
#pragma once

#include "golib/errors/errors.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace golib::io {

extern const error ErrEOF;           // "EOF"
extern const error ErrUnexpectedEOF; // "unexpected EOF"
extern const error ErrShortWrite;    // "short write"

struct IOResult {
  size_t n;
  error err;
};

class Reader {
public:
  virtual ~Reader() = default;
  // Reads up to p.size() bytes; at the end of input gives (0, EOF).
  virtual IOResult Read(std::span<char> p) = 0;
};

class Writer {
public:
  virtual ~Writer() = default;
  // Writes all of p or reports why not.
  virtual IOResult Write(std::string_view p) = 0;
};

IOResult WriteString(Writer& w, std::string_view s);
// Reads until EOF; EOF itself is not an error.
Result<std::string> ReadAll(Reader& r);
// Reads exactly p.size() bytes: EOF when none were read, ErrUnexpectedEOF when some.
IOResult ReadFull(Reader& r, std::span<char> p);
// Copies until EOF; gives the byte count.
Result<int64_t> Copy(Writer& dst, Reader& src);

// A writer that keeps nothing.
Writer& Discard();

} // namespace golib::io
