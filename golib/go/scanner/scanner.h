// The Go scanner: turns source text into tokens, inserting semicolons at line ends as the
// language does, and reports lexical errors through a handler. ErrorList collects errors
// with their positions, sorts them and prints them one per line.
#pragma once

#include "golib/errors/errors.h"
#include "golib/go/token/token.h"

#include <cstdint>
#include <functional>
#include <ostream>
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

class Scanner {
public:
  // Scans src as the contents of file (whose size must be src's length). The file's line
  // table is filled while scanning.
  void Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode = 0);
  // The next token: identifiers, keywords, literals and comments carry their text as lit;
  // an automatic semicolon has lit "\n" (also at the end of the text), a written one ";".
  Scanned Scan();
  // The same into t.
  void Scan(Scanned& t);
  int ErrorCount() const { return error_count_; }

private:
  // Scan again, after a comment it does not return (not in line: see Scan).
  [[gnu::noinline]] void ScanAfterComment(Scanned& t);
  void Next();
  void NextRune();
  // Moves over the bytes after ch_ of a class (see scanner.cc: no class holds a newline, a
  // NUL or a non-ASCII byte), leaving ch_ on the last of them. ch_ must not be a newline.
  void SkipRun(uint8_t byte_class);
  unsigned char Peek() const;
  void Fail(int offset, const std::string& msg);
  void SkipWhitespace();
  std::string_view ScanComment();
  void UpdateLineInfo(int next, int offs, std::string_view text);
  bool FindLineEnd();
  [[gnu::always_inline]] void ScanIdentifier(std::string_view& lit);
  static void SetSemicolon(Scanned& t) {
    t.tok = token::Token::SEMICOLON;
    t.lit = "\n";
  }
  token::Token ScanNumber(std::string_view& lit);
  void ScanDigits(int base, int& invalid, bool& separators);
  bool ScanEscape(char32_t quote);
  std::string_view ScanRune();
  std::string_view ScanString();
  std::string_view ScanRawString();
  token::Token Switch2(token::Token t0, token::Token t1);
  token::Token Switch3(token::Token t0, token::Token t1, char32_t c2, token::Token t2);
  token::Token Switch4(token::Token t0, token::Token t1, char32_t c2, token::Token t2,
                       token::Token t3);

  token::File* file_ = nullptr;
  int base_ = 0;      // the file's base
  int file_size_ = 0; // and its size
  std::string_view src_;
  std::string own_; // the text of the last token the scanner changed
  ErrorHandler err_;
  unsigned mode_ = 0;

  char32_t ch_ = 0;   // current character, -1 (as char32_t) at the end
  int offset_ = 0;    // offset of ch_
  int rd_offset_ = 0; // offset after ch_
  int line_ = 1;      // the line of offset_
  bool insert_semi_ = false;
  int error_count_ = 0;
};

inline constexpr char32_t kEnd = static_cast<char32_t>(-1);

} // namespace golib::scanner
