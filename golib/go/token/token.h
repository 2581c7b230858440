// Go's lexical tokens, source positions and file sets. A Pos is a compact position: a
// file's base plus an offset within it, 0 meaning no position; a FileSet hands out the
// bases and resolves a Pos to file name, offset, line and column through each file's
// table of line starts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace golib::token {

// Token kinds with Go's names (EOF_ because the C library owns EOF).
enum class Token : uint8_t {
  ILLEGAL,
  EOF_,
  COMMENT,

  literal_beg,
  IDENT,
  INT,
  FLOAT,
  IMAG,
  CHAR,
  STRING,
  literal_end,

  operator_beg,
  ADD, // +
  SUB, // -
  MUL, // *
  QUO, // /
  REM, // %

  AND,     // &
  OR,      // |
  XOR,     // ^
  SHL,     // <<
  SHR,     // >>
  AND_NOT, // &^

  ADD_ASSIGN, // +=
  SUB_ASSIGN, // -=
  MUL_ASSIGN, // *=
  QUO_ASSIGN, // /=
  REM_ASSIGN, // %=

  AND_ASSIGN,     // &=
  OR_ASSIGN,      // |=
  XOR_ASSIGN,     // ^=
  SHL_ASSIGN,     // <<=
  SHR_ASSIGN,     // >>=
  AND_NOT_ASSIGN, // &^=

  LAND,  // &&
  LOR,   // ||
  ARROW, // <-
  INC,   // ++
  DEC,   // --

  EQL,    // ==
  LSS,    // <
  GTR,    // >
  ASSIGN, // =
  NOT,    // !

  NEQ,      // !=
  LEQ,      // <=
  GEQ,      // >=
  DEFINE,   // :=
  ELLIPSIS, // ...

  LPAREN, // (
  LBRACK, // [
  LBRACE, // {
  COMMA,  // ,
  PERIOD, // .

  RPAREN,    // )
  RBRACK,    // ]
  RBRACE,    // }
  SEMICOLON, // ;
  COLON,     // :
  TILDE,     // ~
  operator_end,

  keyword_beg,
  BREAK,
  CASE,
  CHAN,
  CONST,
  CONTINUE,

  DEFAULT,
  DEFER,
  ELSE,
  FALLTHROUGH,
  FOR,

  FUNC,
  GO,
  GOTO,
  IF,
  IMPORT,

  INTERFACE,
  MAP,
  PACKAGE,
  RANGE,
  RETURN,

  SELECT,
  STRUCT,
  SWITCH,
  TYPE,
  VAR,
  keyword_end,
};

inline constexpr int kTokenCount = static_cast<int>(Token::keyword_end) + 1;

// The token's text: the operator or keyword itself, else its name ("IDENT", "EOF").
std::string String(Token t);

// Binary operator precedences, 1 (||) to 5 (* / ...); 0 for other tokens.
inline constexpr int LowestPrec = 0;
inline constexpr int UnaryPrec = 6;
inline constexpr int HighestPrec = 7;
int Precedence(Token t);

namespace detail {

// The keywords' texts, in the order of their tokens.
inline constexpr int kKeywordCount =
    static_cast<int>(Token::keyword_end) - static_cast<int>(Token::keyword_beg) - 1;
inline constexpr std::string_view kKeywordNames[kKeywordCount] = {
    "break",  "case",        "chan", "const",   "continue", "default", "defer",
    "else",   "fallthrough", "for",  "func",    "go",       "goto",    "if",
    "import", "interface",   "map",  "package", "range",    "return",  "select",
    "struct", "switch",      "type", "var"};

// Keywords by a hash of their first two letters and their length. No two keywords share a
// slot (building the table fails to compile otherwise), so one comparison tells whether an
// identifier of 2 to 11 bytes is the keyword of its slot.
inline constexpr size_t kKeywordSlots = 64;
constexpr size_t KeywordSlot(std::string_view s) {
  return (static_cast<unsigned char>(s[0]) * 4u + static_cast<unsigned char>(s[1]) * 48u +
          s.size()) &
         (kKeywordSlots - 1);
}
inline constexpr std::array<Token, kKeywordSlots> kKeywordOfSlot = [] {
  std::array<Token, kKeywordSlots> t{};
  t.fill(Token::IDENT);
  for (int i = 0; i < kKeywordCount; ++i) {
    Token& slot = t[KeywordSlot(kKeywordNames[i])];
    if (slot != Token::IDENT)
      throw "two keywords share a slot: choose other factors in KeywordSlot";
    slot = static_cast<Token>(static_cast<int>(Token::keyword_beg) + 1 + i);
  }
  return t;
}();

// Whether two texts of n bytes (2 to 16) are the same, by two loads of each that together
// cover them (they overlap below 16): no call, as memcmp of a length not known would be.
inline bool SameShortText(const char* a, const char* b, size_t n) {
  auto same = [a, b, n](auto word) {
    constexpr size_t w = sizeof word;
    decltype(word) a0, b0, a1, b1;
    std::memcpy(&a0, a, w);
    std::memcpy(&b0, b, w);
    std::memcpy(&a1, a + n - w, w);
    std::memcpy(&b1, b + n - w, w);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  };
  if (n >= 8)
    return same(uint64_t{});
  if (n >= 4)
    return same(uint32_t{});
  return same(uint16_t{});
}

} // namespace detail

// The keyword token for an identifier text, else IDENT. Inline: the scanner asks for every
// identifier.
inline Token Lookup(std::string_view ident) {
  // Every keyword has 2 to 11 letters.
  if (ident.size() < 2 || ident.size() > 11)
    return Token::IDENT;
  Token t = detail::kKeywordOfSlot[detail::KeywordSlot(ident)];
  if (t == Token::IDENT)
    return t;
  std::string_view name =
      detail::kKeywordNames[static_cast<int>(t) - static_cast<int>(Token::keyword_beg) - 1];
  return name.size() == ident.size() &&
                 detail::SameShortText(name.data(), ident.data(), ident.size())
             ? t
             : Token::IDENT;
}

bool IsLiteral(Token t);
bool IsOperator(Token t);
bool IsKeyword(Token t);
// Whether name is a Go keyword, an identifier, or an exported identifier.
bool IsKeyword(std::string_view name);
bool IsIdentifier(std::string_view name);
bool IsExported(std::string_view name);

// A compact position within a file set; NoPos (0) is no position.
using Pos = int;
inline constexpr Pos NoPos = 0;
inline bool IsValid(Pos p) {
  return p != NoPos;
}

// A resolved position. Line and column count from 1; the column counts bytes.
struct Position {
  std::string Filename;
  int Offset = 0;
  int Line = 0;
  int Column = 0;

  bool IsValid() const { return Line > 0; }
  // "file:line:column", "file:line" without a column, "line:column" without a file name,
  // "file" or "-" for an invalid position.
  std::string String() const;
  friend bool operator==(const Position&, const Position&) = default;
};

// What a line directive says about the text from Offset on: it continues file Filename
// at Line and Column (0: the columns are unknown).
struct LineInfo {
  int Offset = 0;
  std::string Filename;
  int Line = 0;
  int Column = 0;
};

// One source file of a set: its name, base, size, the offsets where lines start, and the
// alternative positions of line directives.
class File {
public:
  File(std::string name, int base, int size) : name_(std::move(name)), base_(base), size_(size) {}

  const std::string& Name() const { return name_; }
  int Base() const { return base_; }
  int Size() const { return size_; }
  int LineCount() const;

  // Records a line start. Offsets must grow and stay below Size; others are ignored.
  void AddLine(int offset);
  // Replaces the line table; false (and no change) unless the offsets start at 0, grow
  // strictly and stay below Size.
  bool SetLines(std::vector<int> lines);
  // Line starts taken from the text: 0 and every offset after a newline.
  void SetLinesForContent(std::string_view content);
  // Joins a line (from 1) with the next, as if its newline were a blank; false when there
  // is no next line.
  bool MergeLine(int line);
  std::vector<int> Lines() const;
  // The line starts followed by Size() + 1, which ends the last line, with no copy and no
  // lock: valid while the table does not change (AddLine, SetLines, SetLinesForContent,
  // MergeLine), which the reader rules out (the printer reads a file's table after it is
  // parsed and its imports sorted).
  std::span<const int> LineTable() const { return lines_; }
  // The offset where a line (from 1) starts; -1 for a line outside the table.
  int LineStart(int line) const;

  // Records a line directive's position for the text from offset on. Offsets must grow
  // and stay within the file; others are ignored.
  void AddLineInfo(int offset, std::string filename, int line);
  void AddLineColumnInfo(int offset, std::string filename, int line, int column);

  // The Pos of an offset (clamped to 0..Size) and back.
  Pos GetPos(int offset) const { return base_ + std::clamp(offset, 0, size_); }
  int Offset(Pos p) const;
  // The physical line of p.
  int Line(Pos p) const;
  // The position of p, as line directives have it when adjusted, else the physical one.
  Position PositionFor(Pos p, bool adjusted) const;
  Position PositionOf(Pos p) const { return PositionFor(p, true); }

private:
  std::string name_;
  int base_;
  int size_;
  mutable std::mutex mu_;
  int End() const { return size_ + 1; }
  std::vector<int> lines_{0, size_ + 1}; // the line starts, then End()
  std::vector<LineInfo> infos_;
};

// A set of files sharing one Pos space. Safe for use from several threads.
class FileSet {
public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // The base the next file gets.
  int Base() const;
  // Adds a file; base -1 takes Base(). The returned file lives as long as the set. A base
  // below Base() or a negative size gives null.
  File* AddFile(std::string filename, int base, int size);
  // The file holding p, or null.
  File* FileOf(Pos p) const;
  Position PositionFor(Pos p, bool adjusted) const;
  Position PositionOf(Pos p) const { return PositionFor(p, true); }
  std::vector<File*> Files() const;

private:
  mutable std::mutex mu_;
  int base_ = 1;
  std::vector<std::unique_ptr<File>> files_;
};

} // namespace golib::token
