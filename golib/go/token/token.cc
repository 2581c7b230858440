// Token names and classes, positions, files and file sets.
#include "golib/go/token/token.h"

#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace golib::token {
namespace {

// Tokens get their text from an array and their class from the order of the enum; positions are
// resolved through sorted tables. A FileSet gives its files rising, disjoint ranges of Pos. FileOf
// finds the file by binary search, then File::PositionFor searches its line starts and, if asked,
// its line directives. The line table starts with 0 and ends with End(), which is no line: methods
// that change the table keep both, and the others count on them.
constexpr std::array<std::string_view, kTokenCount> kNames = [] {
  std::array<std::string_view, kTokenCount> n{};
  auto set = [&n](Token t, std::string_view s) { n[static_cast<int>(t)] = s; };
  set(Token::ILLEGAL, "ILLEGAL");
  set(Token::EOF_, "EOF");
  set(Token::COMMENT, "COMMENT");
  set(Token::IDENT, "IDENT");
  set(Token::INT, "INT");
  set(Token::FLOAT, "FLOAT");
  set(Token::IMAG, "IMAG");
  set(Token::CHAR, "CHAR");
  set(Token::STRING, "STRING");
  set(Token::ADD, "+");
  set(Token::SUB, "-");
  set(Token::MUL, "*");
  set(Token::QUO, "/");
  set(Token::REM, "%");
  set(Token::AND, "&");
  set(Token::OR, "|");
  set(Token::XOR, "^");
  set(Token::SHL, "<<");
  set(Token::SHR, ">>");
  set(Token::AND_NOT, "&^");
  set(Token::ADD_ASSIGN, "+=");
  set(Token::SUB_ASSIGN, "-=");
  set(Token::MUL_ASSIGN, "*=");
  set(Token::QUO_ASSIGN, "/=");
  set(Token::REM_ASSIGN, "%=");
  set(Token::AND_ASSIGN, "&=");
  set(Token::OR_ASSIGN, "|=");
  set(Token::XOR_ASSIGN, "^=");
  set(Token::SHL_ASSIGN, "<<=");
  set(Token::SHR_ASSIGN, ">>=");
  set(Token::AND_NOT_ASSIGN, "&^=");
  set(Token::LAND, "&&");
  set(Token::LOR, "||");
  set(Token::ARROW, "<-");
  set(Token::INC, "++");
  set(Token::DEC, "--");
  set(Token::EQL, "==");
  set(Token::LSS, "<");
  set(Token::GTR, ">");
  set(Token::ASSIGN, "=");
  set(Token::NOT, "!");
  set(Token::NEQ, "!=");
  set(Token::LEQ, "<=");
  set(Token::GEQ, ">=");
  set(Token::DEFINE, ":=");
  set(Token::ELLIPSIS, "...");
  set(Token::LPAREN, "(");
  set(Token::LBRACK, "[");
  set(Token::LBRACE, "{");
  set(Token::COMMA, ",");
  set(Token::PERIOD, ".");
  set(Token::RPAREN, ")");
  set(Token::RBRACK, "]");
  set(Token::RBRACE, "}");
  set(Token::SEMICOLON, ";");
  set(Token::COLON, ":");
  set(Token::TILDE, "~");
  // The texts come from the table Lookup compares with, so both directions agree. Range markers
  // such as literal_beg get no text and stay empty.
  for (int i = 0; i < detail::kKeywordCount; ++i)
    n[static_cast<int>(Token::keyword_beg) + 1 + i] = detail::kKeywordNames[i];
  return n;
}();

// Both ends are left out, since lo and hi are markers and not members of the class.
bool Between(Token t, Token lo, Token hi) {
  return static_cast<int>(lo) < static_cast<int>(t) && static_cast<int>(t) < static_cast<int>(hi);
}

} // namespace

std::string String(Token t) {
  int i = static_cast<int>(t);
  // The bound keeps a value past the enum from reading outside kNames. A marker's empty text ends
  // the same way: literal_beg, the fourth enumerator, gives "token(3)".
  if (i >= 0 && i < kTokenCount && !kNames[i].empty())
    return std::string(kNames[i]);
  return "token(" + std::to_string(i) + ")";
}

int Precedence(Token t) {
  switch (t) {
  case Token::LOR:
    return 1;
  case Token::LAND:
    return 2;
  case Token::EQL:
  case Token::NEQ:
  case Token::LSS:
  case Token::LEQ:
  case Token::GTR:
  case Token::GEQ:
    return 3;
  case Token::ADD:
  case Token::SUB:
  case Token::OR:
  case Token::XOR:
    return 4;
  case Token::MUL:
  case Token::QUO:
  case Token::REM:
  case Token::SHL:
  case Token::SHR:
  case Token::AND:
  case Token::AND_NOT:
    return 5;
  default:
    return LowestPrec;
  }
}

bool IsLiteral(Token t) {
  return Between(t, Token::literal_beg, Token::literal_end);
}
bool IsOperator(Token t) {
  return Between(t, Token::operator_beg, Token::operator_end);
}
bool IsKeyword(Token t) {
  return Between(t, Token::keyword_beg, Token::keyword_end);
}
bool IsKeyword(std::string_view name) {
  return Lookup(name) != Token::IDENT;
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || IsKeyword(name))
    return false;
  for (size_t i = 0; i < name.size();) {
    auto [r, size] = utf8::DecodeRuneInString(name.substr(i));
    bool letter = r == '_' || unicode::IsLetter(r);
    if (!letter && (i == 0 || !unicode::IsDigit(r)))
      return false;
    if (r == utf8::RuneError && size == 1)
      return false;
    i += size;
  }
  return true;
}

bool IsExported(std::string_view name) {
  auto [r, size] = utf8::DecodeRuneInString(name);
  return size > 0 && unicode::IsUpper(r);
}

std::string Position::String() const {
  std::string s = Filename;
  if (IsValid()) {
    if (!s.empty())
      s += ':';
    s += std::to_string(Line);
    if (Column != 0)
      s += ':' + std::to_string(Column);
  }
  return s.empty() ? "-" : s;
}

int File::LineCount() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(lines_.size()) - 1;
}

void File::AddLine(int offset) {
  std::lock_guard lock(mu_);
  // The entry before the last is the newest line start. The new one overwrites End(), which is
  // then put back: at size 20, AddLine(5) turns {0, 21} into {0, 5, 21}.
  if (offset > lines_[lines_.size() - 2] && offset < size_) {
    lines_.back() = offset;
    lines_.push_back(End());
  }
}

bool File::SetLines(std::vector<int> lines) {
  if (lines.empty() || lines[0] != 0)
    return false;
  // The max lets {0}, the one table an empty file can have, pass when size_ is 0. End() lies past
  // this limit, so it is appended only afterwards.
  for (size_t i = 0; i < lines.size(); ++i)
    if ((i > 0 && lines[i] <= lines[i - 1]) || lines[i] >= std::max(size_, 1))
      return false;
  lines.push_back(End());
  std::lock_guard lock(mu_);
  lines_ = std::move(lines);
  return true;
}

void File::SetLinesForContent(std::string_view content) {
  std::vector<int> lines{0};
  lines.reserve(content.size() / 32 + 2); // Go lines are some 30 bytes long
  // A line starts after every newline but one at the last byte of the file or past it.
  const char* s = content.data();
  // Leaving out the last byte keeps line starts below size_: at size 20 a newline at 18 starts a
  // line at 19, one at 19 starts none. The min stops reads past content.
  size_t end = std::min(content.size(), static_cast<size_t>(std::max(size_, 1) - 1));
  size_t i = 0;
#ifdef __SSE2__
  // Thirty-two bytes at a time, with no call: a mask of the newlines among them, taken bit
  // by bit. Most lines are shorter than what a call to memchr costs to set up.
  const __m128i newline = _mm_set1_epi8('\n');
  auto mask = [&newline](const char* p) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, newline)));
  };
  // Bit k of m stands for byte i + k, and m &= m - 1 drops the lowest bit, so starts come out in
  // rising order. With i = 32 and newlines at bytes 3 and 20 of the block, 36 and 53 are added.
  for (; i + 32 <= end; i += 32)
    for (uint32_t m = mask(s + i) | mask(s + i + 16) << 16; m != 0; m &= m - 1)
      lines.push_back(static_cast<int>(i) + std::countr_zero(m) + 1);
#endif
  // The rest, or all of it without SSE2: memchr passes the text between newlines many bytes
  // at a time.
  while (const void* p = i < end ? std::memchr(s + i, '\n', end - i) : nullptr) {
    i = static_cast<size_t>(static_cast<const char*>(p) - s) + 1;
    lines.push_back(static_cast<int>(i));
  }
  lines.push_back(End());
  std::lock_guard lock(mu_);
  lines_ = std::move(lines);
}

bool File::MergeLine(int line) {
  std::lock_guard lock(mu_);
  // The last line is refused because the entry after it is End(), which must stay. Otherwise
  // lines_[line] is the next line's start: MergeLine(1) on {0, 5, 9, 21} leaves {0, 9, 21}.
  if (line < 1 || line >= static_cast<int>(lines_.size()) - 1)
    return false;
  lines_.erase(lines_.begin() + line);
  return true;
}

std::vector<int> File::Lines() const {
  std::lock_guard lock(mu_);
  return std::vector<int>(lines_.begin(), lines_.end() - 1);
}

int File::LineStart(int line) const {
  std::lock_guard lock(mu_);
  if (line < 1 || line > static_cast<int>(lines_.size()) - 1)
    return -1;
  return lines_[line - 1];
}

int File::Offset(Pos p) const {
  return std::clamp(p - base_, 0, size_);
}

int File::Line(Pos p) const {
  return PositionFor(p, false).Line;
}

void File::AddLineInfo(int offset, std::string filename, int line) {
  AddLineColumnInfo(offset, std::move(filename), line, 1);
}

void File::AddLineColumnInfo(int offset, std::string filename, int line, int column) {
  std::lock_guard lock(mu_);
  // Offsets must rise strictly because PositionFor does a binary search on infos_; of two
  // directives at one offset the first stands.
  if ((infos_.empty() || infos_.back().Offset < offset) && offset >= 0 && offset < size_)
    infos_.push_back({offset, std::move(filename), line, column});
}

Position File::PositionFor(Pos p, bool adjusted) const {
  Position pos;
  if (p == NoPos || p < base_ || p > base_ + size_)
    return pos;
  pos.Filename = name_;
  pos.Offset = p - base_;
  std::lock_guard lock(mu_);
  auto it = std::upper_bound(lines_.begin(), lines_.end() - 1, pos.Offset);
  int index = static_cast<int>(it - lines_.begin()) - 1;
  pos.Line = index + 1;
  pos.Column = pos.Offset - lines_[index] + 1;
  if (!adjusted || infos_.empty())
    return pos;
  auto info = std::upper_bound(infos_.begin(), infos_.end(), pos.Offset,
                               [](int off, const LineInfo& li) { return off < li.Offset; });
  if (info == infos_.begin())
    return pos;
  const LineInfo& alt = *std::prev(info);
  pos.Filename = alt.Filename;
  // The line where the directive's position starts, and the distance from it.
  int base_line = static_cast<int>(std::upper_bound(lines_.begin(), lines_.end() - 1, alt.Offset) -
                                   lines_.begin());
  int d = pos.Line - base_line;
  pos.Line = alt.Line + d;
  if (alt.Column == 0)
    pos.Column = 0; // unknown until the next directive
  else if (d == 0)
    pos.Column = alt.Column + (pos.Offset - alt.Offset);
  return pos;
}

int FileSet::Base() const {
  std::lock_guard lock(mu_);
  return base_;
}

File* FileSet::AddFile(std::string filename, int base, int size) {
  std::lock_guard lock(mu_);
  if (base < 0)
    base = base_;
  // The next base leaves one position past the end, so an end-of-file Pos stays in the file.
  if (base < base_ || size < 0 || base > INT32_MAX - size - 1)
    return nullptr;
  // Bases only grow, so files_ stays sorted for the search in FileOf, and the unique_ptr keeps a
  // File's address when the vector grows.
  files_.push_back(std::make_unique<File>(std::move(filename), base, size));
  base_ = base + size + 1;
  return files_.back().get();
}

File* FileSet::FileOf(Pos p) const {
  std::lock_guard lock(mu_);
  if (p == NoPos)
    return nullptr;
  auto it = std::upper_bound(files_.begin(), files_.end(), p,
                             [](Pos q, const std::unique_ptr<File>& f) { return q < f->Base(); });
  if (it == files_.begin())
    return nullptr;
  File* f = std::prev(it)->get();
  // A caller may pass a base above Base(), which leaves a gap, so a Pos past the end of the file
  // found belongs to none.
  return p <= f->Base() + f->Size() ? f : nullptr;
}

Position FileSet::PositionFor(Pos p, bool adjusted) const {
  // FileOf has let go of the set's mutex before the file's own is taken, so the two are not held
  // together here.
  File* f = FileOf(p);
  return f ? f->PositionFor(p, adjusted) : Position{};
}

std::vector<File*> FileSet::Files() const {
  std::lock_guard lock(mu_);
  std::vector<File*> out;
  for (const auto& f : files_)
    out.push_back(f.get());
  return out;
}

} // namespace golib::token
