// The import reader: a byte-at-a-time scanner of the package clause and the import
// declarations. It stops at the first byte that cannot belong to them and returns what it
// read, so that the caller can evaluate the constraint comments of the head without
// reading the rest of the file.
#include "cmd/go/internal/imports/imports.h"

#include "golib/runtime/panic.h"

#include <array>
#include <span>
#include <string_view>

namespace imports {

using golib::error;
using golib::Result;

const error errSyntax = golib::errors::New("syntax error");
const error errNUL = golib::errors::New("unexpected NUL in input");
const error errNoProgress = golib::errors::New("multiple Read calls return no data or error");

namespace {

bool isIdent(unsigned char c) {
  return ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') || ('0' <= c && c <= '9') || c == '_' ||
         c >= 0x80;
}

// After an error every look-ahead returns 0; a caller that keeps asking is looping.
constexpr int kMaxCallsAfterError = 10000;

class importReader {
public:
  // Reads r in blocks of its own: the reader takes the head a byte at a time, and a call into
  // a buffered reader per byte cost more than the rest of the scan.
  explicit importReader(golib::io::Reader& r) : r_(r) {
    // A leading byte-order mark is not part of the source.
    while (len_ < 3 && !rerr_)
      fill();
    // The text read is mostly a part of the first block: room for all of it at once spares
    // growing the string byte by byte.
    buf.reserve(len_);
    if (len_ >= 3 && std::string_view(block_.data(), 3) == "\xEF\xBB\xBF")
      pos_ = 3;
  }

  std::string buf;
  error err;
  bool eof = false;

  // One byte, appended to buf; 0 at the end of input or on an error.
  unsigned char readByte() {
    if (pos_ == len_) {
      pos_ = len_ = 0;
      while (pos_ == len_ && !rerr_)
        fill();
      if (pos_ == len_) {
        if (rerr_ == golib::io::ErrEOF)
          eof = true;
        else if (!err)
          err = rerr_;
        return 0;
      }
    }
    unsigned char c = static_cast<unsigned char>(block_[pos_++]);
    buf.push_back(static_cast<char>(c));
    if (c == 0 && !err)
      err = errNUL;
    return c;
  }

  // The next byte without consuming it, after space and comments when skipSpace.
  unsigned char peekByte(bool skipSpace) {
    if (err) {
      if (++nerr_ > kMaxCallsAfterError)
        golib::runtime::Panic("go/build: import reader looping");
      return 0;
    }
    unsigned char c = peek_;
    if (c == 0)
      c = readByte();
    while (skipSpace && !err && !eof) {
      if (c == ' ' || c == '\f' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
        c = readByte();
        continue;
      }
      if (c != '/')
        break;
      c = readByte();
      if (c == '/') {
        c = skipLineComment();
      } else if (c == '*') {
        skipBlockComment();
        c = readByte();
      } else {
        syntaxError();
      }
    }
    peek_ = c;
    return c;
  }

  // Takes the block's bytes b[0..i] (all n of them when i == n, the stop not found in it)
  // into the text read; a NUL stop is an error. False when the block ran out first.
  bool takeThrough(const char* b, size_t n, size_t i) {
    if (i == n) {
      buf.append(b, n);
      pos_ = len_;
      return false;
    }
    buf.append(b, i + 1);
    pos_ += i + 1;
    if (b[i] == 0)
      err = errNUL;
    return true;
  }

  // The rest of a // comment through its newline, as readByte would take it a byte at a time
  // (the heads of most files are mainly comments): the newline, or 0 at the end of input or
  // on an error.
  unsigned char skipLineComment() {
    for (;;) {
      if (pos_ == len_) {
        unsigned char c = readByte();
        if (c == '\n' || err || eof)
          return c;
        continue;
      }
      const char* b = block_.data() + pos_;
      size_t n = len_ - pos_, i = 0;
      while (i < n && b[i] != '\n' && b[i] != 0)
        i++;
      if (!takeThrough(b, n, i))
        continue;
      return static_cast<unsigned char>(b[i]);
    }
  }

  // The rest of a /* comment through its "*\/" in the same way; at the end of input without
  // one it is a syntax error.
  void skipBlockComment() {
    unsigned char prev = 0;
    for (;;) {
      if (pos_ == len_) {
        unsigned char c = readByte();
        if (err)
          return;
        if (eof) {
          syntaxError();
          return;
        }
        if (prev == '*' && c == '/')
          return;
        prev = c;
        continue;
      }
      const char* b = block_.data() + pos_;
      size_t n = len_ - pos_, i = 0;
      for (; i < n; i++) {
        auto c = static_cast<unsigned char>(b[i]);
        if (c == 0 || (prev == '*' && c == '/'))
          break;
        prev = c;
      }
      if (!takeThrough(b, n, i))
        continue;
      return;
    }
  }

  unsigned char nextByte(bool skipSpace) {
    unsigned char c = peekByte(skipSpace);
    peek_ = 0;
    return c;
  }

  void syntaxError() {
    if (!err)
      err = errSyntax;
  }

  void readKeyword(std::string_view kw) {
    peekByte(true);
    for (char want : kw) {
      if (nextByte(false) != static_cast<unsigned char>(want)) {
        syntaxError();
        return;
      }
    }
    if (isIdent(peekByte(false)))
      syntaxError();
  }

  void readIdent() {
    unsigned char c = peekByte(true);
    if (!isIdent(c)) {
      syntaxError();
      return;
    }
    while (isIdent(peekByte(false)))
      peek_ = 0;
  }

  // A quoted import path, appended with its quotes to *out.
  void readString(std::vector<std::string>* out) {
    unsigned char q = nextByte(true);
    // The quote is the last byte read so far.
    size_t start = buf.empty() ? 0 : buf.size() - 1;
    if (q == '`') {
      for (;;) {
        unsigned char c = nextByte(false);
        if (err)
          return;
        if (eof) {
          syntaxError();
          return;
        }
        if (c == '`')
          break;
      }
    } else if (q == '"') {
      for (;;) {
        unsigned char c = nextByte(false);
        if (err)
          return;
        if (eof || c == '\n') {
          syntaxError();
          return;
        }
        if (c == '"')
          break;
        if (c == '\\')
          nextByte(false);
      }
    } else {
      syntaxError();
      return;
    }
    if (out)
      out->push_back(buf.substr(start));
  }

  void readImport(std::vector<std::string>* out) {
    unsigned char c = peekByte(true);
    if (c == '.')
      peek_ = 0;
    else if (isIdent(c))
      readIdent();
    readString(out);
  }

  // Drops the byte that showed the head was over, when the input did not end there.
  void trimLookAhead() {
    if (!err && !eof && !buf.empty())
      buf.pop_back();
  }

private:
  // Appends what one Read gives to the block; a reader that gives nothing many times over
  // is making no progress.
  void fill() {
    for (int i = 0; i < kMaxEmptyReads; ++i) {
      golib::io::IOResult got =
          r_.Read(std::span<char>(block_.data() + len_, block_.size() - len_));
      len_ += got.n;
      if (got.err)
        rerr_ = got.err;
      if (got.n > 0 || rerr_)
        return;
    }
    rerr_ = errNoProgress;
  }

  static constexpr int kMaxEmptyReads = 100;

  golib::io::Reader& r_;
  std::array<char, 4096> block_;
  size_t pos_ = 0, len_ = 0;
  error rerr_; // the reader's error, given once the block is used up
  unsigned char peek_ = 0;
  int nerr_ = 0;
};

} // namespace

Result<std::string> ReadComments(golib::io::Reader& f) {
  importReader r(f);
  r.peekByte(true);
  r.trimLookAhead();
  return {std::move(r.buf), r.err};
}

Result<std::string> ReadImports(golib::io::Reader& f, bool reportSyntaxError,
                                std::vector<std::string>* imports) {
  importReader r(f);
  r.readKeyword("package");
  r.readIdent();
  while (r.peekByte(true) == 'i') {
    r.readKeyword("import");
    if (r.peekByte(true) == '(') {
      r.nextByte(false);
      while (r.peekByte(true) != ')' && !r.err)
        r.readImport(imports);
      r.nextByte(false);
    } else {
      r.readImport(imports);
    }
  }
  r.trimLookAhead();
  if (r.err == errSyntax && !reportSyntaxError) {
    // The whole file goes back, for the parser that will report the error properly.
    r.err = nullptr;
    while (!r.err && !r.eof)
      r.readByte();
  }
  return {std::move(r.buf), r.err};
}

} // namespace imports
