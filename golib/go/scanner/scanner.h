// The Go scanner: turns source text into tokens, inserting semicolons at line ends as the
// language does, and reports lexical errors through a handler. ErrorList collects errors
// with their positions, sorts them and prints them one per line.
#pragma once

#include "golib/errors/errors.h"
#include "golib/go/token/token.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace golib::scanner {

// One error at a resolved position; Error() is "file:line:column: message".
struct Error {
  token::Position Pos;
  std::string Msg;
  std::string Text() const;
};

// Errors in order of arrival, until sorted.
class ErrorList {
public:
  // At most this many errors, each on a line of its own, are kept by AddLimited.
  static constexpr int kDefaultLimit = 10;

  void Add(token::Position pos, std::string msg);
  // Adds unless all is false and either the error is on the line of the previous one or
  // kDefaultLimit errors are already kept; returns false once the limit is reached, when
  // a reader should stop.
  bool AddLimited(token::Position pos, std::string msg, bool all);
  void Reset() { errors_.clear(); }
  int Len() const { return static_cast<int>(errors_.size()); }
  const std::vector<Error>& Errors() const { return errors_; }

  // By file name, line, column, then message.
  void Sort();
  // Sorts and keeps only the first error of each line.
  void RemoveMultiples();
  // "no errors", the single error, or the first and "(and N more errors)".
  std::string Text() const;
  // Null when empty, else an error whose text is Text().
  error Err() const;

private:
  std::vector<Error> errors_;
};

// The errors of an error that ErrorList::Err made, else null.
const std::vector<Error>* ErrorsOf(const error& err);

// Writes err one line per error when it came from an ErrorList, else its text and a newline.
void PrintError(std::ostream& out, const error& err);

using ErrorHandler = std::function<void(const token::Position&, const std::string&)>;

enum Mode : unsigned {
  ScanComments = 1,    // return comments as COMMENT tokens
  DontInsertSemis = 2, // no automatic semicolons
};

// A token; lit views the source (or, for a text the scanner changed, the scanner's own
// copy) and stays valid until the next Scan. line is the physical line of pos, as the
// file's line table has it (File::Line), without a look-up.
struct Scanned {
  token::Pos pos = token::NoPos;
  int line = 0;
  token::Token tok = token::Token::EOF_;
  std::string_view lit;
};

// The NUL bytes the scanner reads past the end of a text (see Scanner::text_).
inline constexpr size_t kPadding = 8;

// A text followed by kPadding NUL bytes, which the scanner reads in place (InitPadded),
// eight bytes at a time, with no copy. Only this class lays out that room, so no caller can
// promise padding that is not there.
class PaddedSource {
public:
  PaddedSource() : PaddedSource(std::string()) {}
  // text, padded where it lies (a copy only when its room is too short).
  explicit PaddedSource(std::string text) : text_(std::move(text)), size_(text_.size()) {
    text_.append(kPadding, '\0');
  }
  // A text of at most size bytes written straight into its room, which is not cleared first:
  // fill(room) writes up to room.size() = size + 1 bytes and says how many it wrote (one more
  // than size tells a reader that the file grew; that byte lies in the padding, which is
  // cleared after the text).
  template <typename Fill> static PaddedSource Read(size_t size, Fill&& fill) {
    static_assert(kPadding >= 1);
    PaddedSource s(std::make_unique_for_overwrite<char[]>(size + kPadding));
    s.size_ = std::min(static_cast<size_t>(fill(std::span<char>(s.data_.get(), size + 1))), size);
    std::memset(s.data_.get() + s.size_, 0, size + kPadding - s.size_);
    return s;
  }
  std::string_view View() const { return {data_ ? data_.get() : text_.data(), size_}; }

private:
  explicit PaddedSource(std::unique_ptr<char[]> data) : data_(std::move(data)) {}
  std::string text_;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

class Scanner {
public:
  // Scans src as the contents of file (whose size must be src's length). The file's line
  // table is set from src here. The scanner works on a copy of src with kPadding NULs after it.
  void Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode = 0);
  // The same for a padded text, read where it lies, with no copy: it must stay unchanged
  // while it is scanned.
  void InitPadded(token::File* file, const PaddedSource& src, ErrorHandler err, unsigned mode = 0);
  // The next token: identifiers, keywords, literals and comments carry their text as lit;
  // an automatic semicolon has lit "\n" (also at the end of the text), a written one ";".
  Scanned Scan();
  // The same into t.
  void Scan(Scanned& t);
  int ErrorCount() const { return error_count_; }

private:
  void Start(token::File* file, std::string_view src, ErrorHandler err, unsigned mode, bool padded);
  // The character state (ch_ at offset_, rd_offset_ after it) serves the routines that
  // read one character at a time; Scan and the text scanners work on the bytes and set it
  // where they stop (Load, Stop). Every character is read once, in order: a NUL, a bad
  // encoding or a BOM in the middle is reported when it is read, as the character after a
  // token is read before the token is returned.
  void Next();
  void NextRune();
  // Decodes the character at byte i (its width into width), reporting it if it is bad.
  char32_t DecodeAt(size_t i, int& width);
  int RuneWidth(size_t i);
  // Makes the character at byte i (the end past the text) the current one; the newlines
  // before it must have been counted (PassNewline).
  void Load(size_t i);
  // The same where the next token starts, for Scan: of a plain ASCII character (not a NUL)
  // only the offset is kept, since reading it reports nothing; Scan reads its byte.
  void Stop(size_t i);
  [[gnu::noinline]] void ReadRuneAt(size_t i);
  // A newline ends just before next: counts the line that starts there.
  void PassNewline(size_t next);
  // Where the text scanners go on after a routine of the character state: at the current
  // character, unless it was decoded (and reported) already.
  size_t ResumeOffset() const;
  // Moves over the bytes after ch_ of a class (see scanner.cc: one with no newline, NUL or
  // non-ASCII byte), leaving ch_ on the last of them. ch_ must not be a newline.
  void SkipRun(uint8_t byte_class);
  void Fail(int offset, const std::string& msg);
  void SkipWhitespace();
  // The tokens Scan leaves to routines of their own, each given where the token starts
  // and entered in tail position (see Scan).
  [[gnu::noinline]] void ScanOther(Scanned& t, size_t i);
  [[gnu::noinline]] void ScanWordToken(Scanned& t, size_t i);
  [[gnu::noinline]] void ScanCommentToken(Scanned& t, size_t offs);
  [[gnu::noinline]] void ScanStringToken(Scanned& t, size_t offs);
  [[gnu::noinline]] void ScanRawStringToken(Scanned& t, size_t offs);
  [[gnu::noinline]] void ScanRuneToken(Scanned& t, size_t offs);
  [[gnu::noinline]] void ScanNumberToken(Scanned& t, size_t offs);
  // An identifier from offs whose ASCII start ends at end, before a character that is not.
  [[gnu::noinline]] void ScanIdentifierRest(Scanned& t, size_t offs, size_t end);
  // The comment, string or raw string at byte offs; the character after it is read.
  std::string_view ScanComment(size_t offs);
  std::string_view ScanString(size_t offs);
  std::string_view ScanRawString(size_t offs);
  void UpdateLineInfo(int next, int offs, std::string_view text);
  bool FindLineEnd();
  static void SetSemicolon(Scanned& t) {
    t.tok = token::Token::SEMICOLON;
    t.lit = "\n";
  }
  token::Token ScanNumber(std::string_view& lit);
  void ScanDigits(int base, int& invalid, bool& separators);
  bool ScanEscape(char32_t quote);
  std::string_view ScanRune();

  token::File* file_ = nullptr;
  int base_ = 0;      // the file's base
  int file_size_ = 0; // and its size
  std::string_view src_;
  // src_'s bytes followed by kPadding NUL bytes: a NUL ends every loop over them, and a
  // word read at any offset up to the end stays within them, so those loops need no look
  // at the end. The caller's text (InitPadded) or padded_.
  const char* text_ = nullptr;
  std::string padded_; // the copy Init makes
  std::string own_;    // the text of the last token the scanner changed
  ErrorHandler err_;
  unsigned mode_ = 0;
  bool semis_ = true; // semicolons are inserted (no DontInsertSemis)

  char32_t ch_ = 0;   // current character, -1 (as char32_t) at the end
  int offset_ = 0;    // offset of ch_
  int rd_offset_ = 0; // offset after ch_
  int line_ = 1;      // the line of offset_
  bool insert_semi_ = false;
  int error_count_ = 0;
};

inline constexpr char32_t kEnd = static_cast<char32_t>(-1);

} // namespace golib::scanner
