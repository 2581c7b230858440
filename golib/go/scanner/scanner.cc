// The scanner and the error list.
#include "golib/go/scanner/scanner.h"

#include "golib/path/path.h"

#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

namespace golib::scanner {

using token::Token;
namespace {

constexpr char32_t kBOM = 0xFEFF;

// "U+0040 '@'": a code point and, when printable, the character itself.
std::string CodePoint(char32_t r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
  std::string s = buf;
  if (r <= utf8::MaxRune && unicode::IsPrint(static_cast<rune>(r))) {
    s += " '";
    utf8::AppendRune(s, static_cast<rune>(r));
    s += '\'';
  }
  return s;
}

char32_t Lower(char32_t c) {
  return c | 0x20;
}
bool IsDecimal(char32_t c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char32_t c) {
  return IsDecimal(c) || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

// Classes of ASCII bytes, for the loops that pass runs of them without decoding. None holds
// a newline (each starts a line), a NUL or a non-ASCII byte (those are decoded and checked).
enum : uint8_t {
  kLetterByte = 1,     // a letter or '_'
  kIdentByte = 2,      // a letter, '_' or a digit
  kBlankByte = 4,      // white space other than a newline
  kLineTextByte = 8,   // text of a line comment: no control character but a tab
  kBlockTextByte = 16, // text of a general comment that needs no look: neither '*' nor CR
  kStringByte = 32,    // text of an interpreted string: neither '"' nor '\\'
};
constexpr std::array<uint8_t, 256> kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 1; c < utf8::RuneSelf; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (letter)
      t[c] |= kLetterByte;
    if (letter || (c >= '0' && c <= '9'))
      t[c] |= kIdentByte;
    if (c == ' ' || c == '\t' || c == '\r')
      t[c] |= kBlankByte;
    if (c >= ' ' || c == '\t')
      t[c] |= kLineTextByte;
    if (c != '\n' && c != '*' && c != '\r')
      t[c] |= kBlockTextByte;
    if (c != '\n' && c != '"' && c != '\\')
      t[c] |= kStringByte;
  }
  return t;
}();
bool IsAsciiIn(char32_t c, uint8_t byte_class) {
  return c < utf8::RuneSelf && (kByteClass[c] & byte_class);
}

bool IsLetter(char32_t c) {
  if (c < utf8::RuneSelf)
    return kByteClass[c] & kLetterByte;
  return c != kEnd && unicode::IsLetter(static_cast<rune>(c));
}
bool IsDigit(char32_t c) {
  return IsDecimal(c) ||
         (c >= utf8::RuneSelf && c != kEnd && unicode::IsDigit(static_cast<rune>(c)));
}
int DigitVal(char32_t c) {
  if (IsDecimal(c))
    return static_cast<int>(c - '0');
  if (Lower(c) >= 'a' && Lower(c) <= 'f')
    return static_cast<int>(Lower(c) - 'a' + 10);
  return 16;
}

std::string LiteralName(char prefix) {
  switch (prefix) {
  case 'x':
    return "hexadecimal literal";
  case 'o':
  case '0':
    return "octal literal";
  case 'b':
    return "binary literal";
  default:
    return "decimal literal";
  }
}

// The index of the first '_' in a number literal that does not stand between two digits
// (a base prefix counts as a digit), or -1.
int BadSeparator(std::string_view x) {
  bool hex = false;
  char prev = '.'; // '0' after a digit, '_' after a separator, '.' after anything else
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    char p = static_cast<char>(Lower(static_cast<unsigned char>(x[1])));
    if (p == 'x' || p == 'o' || p == 'b') {
      hex = p == 'x';
      prev = '0';
      i = 2;
    }
  }
  for (; i < x.size(); ++i) {
    char c = x[i];
    if (c == '_') {
      if (prev != '0')
        return static_cast<int>(i);
      prev = '_';
    } else if (IsDecimal(static_cast<unsigned char>(c)) ||
               (hex && IsHex(static_cast<unsigned char>(c)))) {
      prev = '0';
    } else {
      if (prev == '_')
        return static_cast<int>(i) - 1;
      prev = '.';
    }
  }
  return prev == '_' ? static_cast<int>(x.size()) - 1 : -1;
}

// Drops carriage returns, except one that would join '*' and '/' and close a general
// comment early.
std::string StripCR(std::string_view s, bool general_comment) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && !(general_comment && out.size() > 2 && out.back() == '*' &&
                          i + 1 < s.size() && s[i + 1] == '/'))
      continue;
    out += s[i];
  }
  return out;
}

class ListError : public ErrorValue {
public:
  explicit ListError(std::vector<scanner::Error> errors) : errors_(std::move(errors)) {}
  std::string Error() const override {
    if (errors_.empty())
      return "no errors";
    std::string s = errors_[0].Text();
    if (errors_.size() > 1)
      s += " (and " + std::to_string(errors_.size() - 1) + " more errors)";
    return s;
  }
  std::string_view TypeName() const override { return "scanner.ErrorList"; }
  const std::vector<scanner::Error>& errors() const { return errors_; }

private:
  std::vector<scanner::Error> errors_;
};

} // namespace

std::string Error::Text() const {
  if (!Pos.Filename.empty() || Pos.IsValid())
    return Pos.String() + ": " + Msg;
  return Msg;
}

void ErrorList::Add(token::Position pos, std::string msg) {
  errors_.push_back({std::move(pos), std::move(msg)});
}

bool ErrorList::AddLimited(token::Position pos, std::string msg, bool all) {
  if (!all) {
    if (!errors_.empty() && errors_.back().Pos.Filename == pos.Filename &&
        errors_.back().Pos.Line == pos.Line)
      return true;
    if (Len() >= kDefaultLimit)
      return false;
  }
  Add(std::move(pos), std::move(msg));
  return all || Len() < kDefaultLimit;
}

void ErrorList::Sort() {
  std::stable_sort(errors_.begin(), errors_.end(), [](const Error& a, const Error& b) {
    return std::tie(a.Pos.Filename, a.Pos.Line, a.Pos.Column, a.Msg) <
           std::tie(b.Pos.Filename, b.Pos.Line, b.Pos.Column, b.Msg);
  });
}

void ErrorList::RemoveMultiples() {
  Sort();
  std::vector<Error> kept;
  for (auto& e : errors_)
    if (kept.empty() || kept.back().Pos.Filename != e.Pos.Filename ||
        kept.back().Pos.Line != e.Pos.Line)
      kept.push_back(std::move(e));
  errors_ = std::move(kept);
}

std::string ErrorList::Text() const {
  return ListError(errors_).Error();
}

const std::vector<Error>* ErrorsOf(const error& err) {
  if (const auto* l = dynamic_cast<const ListError*>(err.get()))
    return &l->errors();
  return nullptr;
}

error ErrorList::Err() const {
  if (errors_.empty())
    return nullptr;
  return MakeError<ListError>(errors_);
}

void PrintError(std::ostream& out, const error& err) {
  std::shared_ptr<const ListError> list;
  if (errors::As(err, &list)) {
    for (const auto& e : list->errors())
      out << e.Text() << '\n';
  } else if (err) {
    out << err.Error() << '\n';
  }
}

void Scanner::Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode) {
  file_ = file;
  base_ = file->Base();
  file_size_ = file->Size();
  src_ = src;
  err_ = std::move(err);
  mode_ = mode;
  ch_ = ' ';
  offset_ = 0;
  rd_offset_ = 0;
  line_ = 1;
  insert_semi_ = false;
  error_count_ = 0;
  Next();
  if (ch_ == kBOM)
    Next();
}

void Scanner::Fail(int offset, const std::string& msg) {
  if (err_)
    err_(file_->PositionOf(file_->GetPos(offset)), msg);
  ++error_count_;
}

// Most characters are ASCII and not a newline: those need no decoding and start no line.
inline void Scanner::Next() {
  if (ch_ != '\n' && rd_offset_ < static_cast<int>(src_.size())) {
    auto c = static_cast<unsigned char>(src_[rd_offset_]);
    if (c != 0 && c < utf8::RuneSelf) {
      offset_ = rd_offset_++;
      ch_ = c;
      return;
    }
  }
  NextRune();
}

inline void Scanner::SkipRun(uint8_t byte_class) {
  const char* s = src_.data();
  size_t n = src_.size();
  size_t i = static_cast<size_t>(rd_offset_);
  while (i < n && (kByteClass[static_cast<unsigned char>(s[i])] & byte_class))
    ++i;
  if (i > static_cast<size_t>(rd_offset_)) {
    offset_ = static_cast<int>(i) - 1;
    rd_offset_ = static_cast<int>(i);
    ch_ = static_cast<unsigned char>(s[i - 1]);
  }
}

void Scanner::NextRune() {
  if (rd_offset_ >= static_cast<int>(src_.size())) {
    offset_ = static_cast<int>(src_.size());
    if (ch_ == '\n')
      file_->AddLine(offset_);
    ch_ = kEnd;
    return;
  }
  offset_ = rd_offset_;
  if (ch_ == '\n') {
    file_->AddLine(offset_);
    ++line_;
  }
  char32_t r = static_cast<unsigned char>(src_[rd_offset_]);
  int width = 1;
  if (r == 0) {
    Fail(offset_, "illegal character NUL");
  } else if (r >= utf8::RuneSelf) {
    auto d = utf8::DecodeRuneInString(src_.substr(rd_offset_));
    r = static_cast<char32_t>(d.r);
    width = d.size;
    if (d.r == utf8::RuneError && d.size == 1)
      Fail(offset_, "illegal UTF-8 encoding");
    else if (r == kBOM && offset_ > 0)
      Fail(offset_, "invalid BOM in the middle of the file");
  }
  rd_offset_ += width;
  ch_ = r;
}

unsigned char Scanner::Peek() const {
  return rd_offset_ < static_cast<int>(src_.size()) ? static_cast<unsigned char>(src_[rd_offset_])
                                                    : 0;
}

inline void Scanner::SkipWhitespace() {
  for (;;) {
    if (IsAsciiIn(ch_, kBlankByte))
      SkipRun(kBlankByte);
    else if (ch_ != '\n' || insert_semi_)
      return;
    Next();
  }
}

std::string_view Scanner::ScanComment() {
  // The first '/' is consumed; ch_ is the second character.
  int offs = offset_ - 1;
  bool cr = false;
  bool general = ch_ == '*';
  if (!general) {
    Next();
    while (ch_ != '\n' && ch_ != kEnd) {
      cr |= ch_ == '\r';
      SkipRun(kLineTextByte);
      Next();
    }
  } else {
    Next();
    bool closed = false;
    while (ch_ != kEnd) {
      if (ch_ == '*') {
        Next();
        if (ch_ == '/') {
          Next();
          closed = true;
          break;
        }
        continue;
      }
      cr |= ch_ == '\r';
      if (ch_ != '\n')
        SkipRun(kBlockTextByte);
      Next();
    }
    if (!closed)
      Fail(offs, "comment not terminated");
  }
  std::string_view lit = src_.substr(offs, offset_ - offs);
  if (!general && lit.starts_with("//line ") && (offs == 0 || src_[offs - 1] == '\n'))
    UpdateLineInfo(offset_ + 1, offs, lit.substr(7));
  else if (general && lit.starts_with("/*line ") && lit.ends_with("*/"))
    UpdateLineInfo(offset_, offs, lit.substr(7, lit.size() - 9));
  if (!cr)
    return lit;
  own_ = StripCR(lit, general);
  return own_;
}

namespace {

// The number after the last colon: the offset of its first digit (0 without a colon),
// its value, and whether it is one.
std::tuple<size_t, int, bool> TrailingDigits(std::string_view text) {
  size_t i = text.rfind(':');
  if (i == std::string_view::npos)
    return {0, 0, false};
  std::string_view digits = text.substr(i + 1);
  long n = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    if (c < '0' || c > '9' || n > (1 << 30)) {
      ok = false;
      break;
    }
    n = n * 10 + (c - '0');
  }
  return {i + 1, static_cast<int>(n), ok};
}

} // namespace

// A line directive "filename:line" or "filename:line:col" gives the text from offset next
// on the position it names; an empty file name with a column keeps the current one, and a
// relative one is taken in the directory of this file.
void Scanner::UpdateLineInfo(int next, int offs, std::string_view text) {
  constexpr int kMaxLineCol = (1 << 30) - 1;
  auto [i, n, ok] = TrailingDigits(text);
  if (i == 0)
    return; // no colon: not a line directive
  if (!ok) {
    Fail(offs + 7 + static_cast<int>(i), "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  int line = n;
  int col = 0;
  auto [i2, n2, ok2] = TrailingDigits(text.substr(0, i - 1));
  if (ok2) {
    line = n2;
    col = n;
    if (col == 0 || col > kMaxLineCol) {
      Fail(offs + 7 + static_cast<int>(i), "invalid column number: " + std::string(text.substr(i)));
      return;
    }
    std::swap(i, i2);
  }
  if (line == 0 || line > kMaxLineCol) {
    Fail(offs + 7 + static_cast<int>(i), "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  std::string filename(text.substr(0, i - 1));
  if (filename.empty() && ok2) {
    filename = file_->PositionFor(file_->GetPos(offs), true).Filename;
  } else if (!filename.empty()) {
    filename = path::Clean(filename);
    if (!path::IsAbs(filename))
      filename = path::Join(path::Dir(file_->Name()), filename);
  }
  file_->AddLineColumnInfo(next, std::move(filename), line, col);
}

bool Scanner::FindLineEnd() {
  // Looks past the comments that start here: true when a newline or the end of the text
  // comes before the next token. The scanner's state is restored afterwards.
  auto saved = std::make_tuple(ch_, offset_, rd_offset_, line_);
  auto saved_errors = error_count_;
  ErrorHandler handler = std::move(err_);
  err_ = nullptr; // errors are reported when the comments are scanned for real
  bool found = false;
  while (ch_ == '/' || ch_ == '*') {
    if (ch_ == '/') {
      found = true;
      break;
    }
    Next();
    bool newline = false;
    while (ch_ != kEnd) {
      char32_t c = ch_;
      if (c == '\n') {
        newline = true;
        break;
      }
      Next();
      if (c == '*' && ch_ == '/') {
        Next();
        break;
      }
    }
    if (newline) {
      found = true;
      break;
    }
    SkipWhitespace();
    if (ch_ == kEnd || ch_ == '\n') {
      found = true;
      break;
    }
    if (ch_ != '/')
      break;
    Next();
  }
  err_ = std::move(handler);
  error_count_ = saved_errors;
  std::tie(ch_, offset_, rd_offset_, line_) = saved;
  return found;
}

inline void Scanner::ScanIdentifier(std::string_view& lit) {
  int offs = offset_;
  // ASCII letters and digits pass in runs; the run stops at any other byte, so after it ch_
  // is a letter or digit only when it is not ASCII.
  do {
    SkipRun(kIdentByte);
    Next();
  } while (ch_ >= utf8::RuneSelf && (IsLetter(ch_) || IsDigit(ch_)));
  lit = std::string_view(src_.data() + offs, static_cast<size_t>(offset_ - offs));
}

void Scanner::ScanDigits(int base, int& invalid, bool& separators) {
  // Sets invalid to the offset of the first digit too large for a base up to 10.
  if (base <= 10) {
    char32_t max = static_cast<char32_t>('0' + base);
    while (IsDecimal(ch_) || ch_ == '_') {
      if (ch_ == '_')
        separators = true;
      else if (ch_ >= max && invalid < 0)
        invalid = offset_;
      Next();
    }
  } else {
    while (IsHex(ch_) || ch_ == '_') {
      separators |= ch_ == '_';
      Next();
    }
  }
}

Token Scanner::ScanNumber(std::string_view& lit) {
  int offs = offset_;
  Token tok = Token::INT;
  int base = 10;
  char prefix = 0;
  int invalid = -1;
  bool separators = false;
  auto has_digits = [this](int from) {
    for (int i = from; i < offset_; ++i)
      if (src_[i] != '_')
        return true;
    return false;
  };
  bool digits = false;

  if (ch_ != '.') {
    if (ch_ == '0') {
      Next();
      switch (Lower(ch_)) {
      case 'x':
        Next();
        base = 16;
        prefix = 'x';
        break;
      case 'o':
        Next();
        base = 8;
        prefix = 'o';
        break;
      case 'b':
        Next();
        base = 2;
        prefix = 'b';
        break;
      default:
        base = 8;
        prefix = '0';
        digits = true; // the leading 0
      }
    }
    int from = offset_;
    ScanDigits(base, invalid, separators);
    digits |= has_digits(from);
  }
  if (ch_ == '.') {
    tok = Token::FLOAT;
    if (prefix == 'o' || prefix == 'b')
      Fail(offset_, "invalid radix point in " + LiteralName(prefix));
    Next();
    int from = offset_;
    ScanDigits(base, invalid, separators);
    digits |= has_digits(from);
  }
  if (!digits)
    Fail(offset_, LiteralName(prefix) + " has no digits");

  char32_t e = Lower(ch_);
  if (e == 'e' || e == 'p') {
    if (e == 'e' && prefix != 0 && prefix != '0')
      Fail(offset_, "'e' exponent requires decimal mantissa");
    else if (e == 'p' && prefix != 'x')
      Fail(offset_, "'p' exponent requires hexadecimal mantissa");
    Next();
    tok = Token::FLOAT;
    if (ch_ == '+' || ch_ == '-')
      Next();
    int from = offset_;
    int ignored = -1;
    ScanDigits(10, ignored, separators);
    if (!has_digits(from))
      Fail(offset_, "exponent has no digits");
  } else if (prefix == 'x' && tok == Token::FLOAT) {
    Fail(offset_, "hexadecimal mantissa requires a 'p' exponent");
  }
  if (ch_ == 'i') {
    tok = Token::IMAG;
    Next();
  }
  lit = src_.substr(offs, offset_ - offs);
  if (tok == Token::INT && invalid >= 0)
    Fail(invalid,
         "invalid digit '" + std::string(1, src_[invalid]) + "' in " + LiteralName(prefix));
  if (separators) {
    int i = BadSeparator(lit);
    if (i >= 0)
      Fail(offs + i, "'_' must separate successive digits");
  }
  return tok;
}

bool Scanner::ScanEscape(char32_t quote) {
  int offs = offset_ - 1; // errors point at the backslash
  int n = 0;
  uint32_t base = 0, max = 0;
  switch (ch_) {
  case 'a':
  case 'b':
  case 'f':
  case 'n':
  case 'r':
  case 't':
  case 'v':
  case '\\':
    Next();
    return true;
  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7':
    n = 3, base = 8, max = 255;
    break;
  case 'x':
    Next();
    n = 2, base = 16, max = 255;
    break;
  case 'u':
    Next();
    n = 4, base = 16, max = utf8::MaxRune;
    break;
  case 'U':
    Next();
    n = 8, base = 16, max = utf8::MaxRune;
    break;
  default:
    if (ch_ == quote) {
      Next();
      return true;
    }
    Fail(offs, ch_ == kEnd ? "escape sequence not terminated" : "unknown escape sequence");
    return false;
  }
  uint32_t x = 0;
  for (; n > 0; --n) {
    uint32_t d = static_cast<uint32_t>(DigitVal(ch_));
    if (d >= base) {
      Fail(offset_, ch_ == kEnd ? "escape sequence not terminated"
                                : "illegal character " + CodePoint(ch_) + " in escape sequence");
      return false;
    }
    x = x * base + d;
    Next();
  }
  if (x > max || (x >= 0xD800 && x < 0xE000)) {
    Fail(offs, "escape is invalid Unicode code point " + CodePoint(x));
    return false;
  }
  return true;
}

std::string_view Scanner::ScanRune() {
  int offs = offset_ - 1;
  bool valid = true;
  int n = 0;
  for (;;) {
    char32_t c = ch_;
    if (c == '\n' || c == kEnd) {
      if (valid) {
        Fail(offs, "rune literal not terminated");
        valid = false;
      }
      break;
    }
    Next();
    if (c == '\'')
      break;
    ++n;
    if (c == '\\' && !ScanEscape('\''))
      valid = false;
  }
  if (valid && n != 1)
    Fail(offs, "illegal rune literal");
  return src_.substr(offs, offset_ - offs);
}

std::string_view Scanner::ScanString() {
  int offs = offset_ - 1;
  for (;;) {
    char32_t c = ch_;
    if (c == '\n' || c == kEnd) {
      Fail(offs, "string literal not terminated");
      break;
    }
    if (c != '"' && c != '\\')
      SkipRun(kStringByte);
    Next();
    if (c == '"')
      break;
    if (c == '\\')
      ScanEscape('"');
  }
  return src_.substr(offs, offset_ - offs);
}

std::string_view Scanner::ScanRawString() {
  int offs = offset_ - 1;
  bool cr = false;
  for (;;) {
    char32_t c = ch_;
    if (c == kEnd) {
      Fail(offs, "raw string literal not terminated");
      break;
    }
    Next();
    if (c == '`')
      break;
    cr |= c == '\r';
  }
  std::string_view lit = src_.substr(offs, offset_ - offs);
  if (!cr)
    return lit;
  own_.clear();
  for (char c : lit)
    if (c != '\r')
      own_ += c;
  return own_;
}

Token Scanner::Switch2(Token t0, Token t1) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  return t0;
}

Token Scanner::Switch3(Token t0, Token t1, char32_t c2, Token t2) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  if (ch_ == c2) {
    Next();
    return t2;
  }
  return t0;
}

Token Scanner::Switch4(Token t0, Token t1, char32_t c2, Token t2, Token t3) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  if (ch_ == c2) {
    Next();
    if (ch_ == '=') {
      Next();
      return t3;
    }
    return t2;
  }
  return t0;
}

// Straight code, no loop: a loop around all of it would have the compiler prepare, at
// every call, for its every path.
void Scanner::Scan(Scanned& t) {
  SkipWhitespace();
  // File::GetPos, without its look at the file and its clamp below 0.
  t.pos = base_ + std::min(offset_, file_size_);
  t.line = line_;
  t.tok = Token::EOF_;
  t.lit = {};
  bool semi = false;
  if (IsLetter(ch_)) {
    ScanIdentifier(t.lit);
    t.tok = t.lit.size() > 1 ? token::Lookup(t.lit) : Token::IDENT;
    semi = t.tok == Token::IDENT || t.tok == Token::BREAK || t.tok == Token::CONTINUE ||
           t.tok == Token::FALLTHROUGH || t.tok == Token::RETURN;
  } else if (IsDecimal(ch_) || (ch_ == '.' && IsDecimal(Peek()))) {
    semi = true;
    t.tok = ScanNumber(t.lit);
  } else {
    char32_t c = ch_;
    Next();
    switch (c) {
    case kEnd:
      if (insert_semi_) {
        insert_semi_ = false;
        return SetSemicolon(t);
      }
      t.tok = Token::EOF_;
      break;
    case '\n':
      // Only reached when a semicolon is due; SkipWhitespace passes other newlines.
      insert_semi_ = false;
      return SetSemicolon(t);
    case '"':
      semi = true;
      t.tok = Token::STRING;
      t.lit = ScanString();
      break;
    case '\'':
      semi = true;
      t.tok = Token::CHAR;
      t.lit = ScanRune();
      break;
    case '`':
      semi = true;
      t.tok = Token::STRING;
      t.lit = ScanRawString();
      break;
    case ':':
      t.tok = Switch2(Token::COLON, Token::DEFINE);
      break;
    case '.':
      t.tok = Token::PERIOD;
      if (ch_ == '.' && Peek() == '.') {
        Next();
        Next();
        t.tok = Token::ELLIPSIS;
      }
      break;
    case ',':
      t.tok = Token::COMMA;
      break;
    case ';':
      t.tok = Token::SEMICOLON;
      t.lit = ";";
      break;
    case '(':
      t.tok = Token::LPAREN;
      break;
    case ')':
      semi = true;
      t.tok = Token::RPAREN;
      break;
    case '[':
      t.tok = Token::LBRACK;
      break;
    case ']':
      semi = true;
      t.tok = Token::RBRACK;
      break;
    case '{':
      t.tok = Token::LBRACE;
      break;
    case '}':
      semi = true;
      t.tok = Token::RBRACE;
      break;
    case '+':
      t.tok = Switch3(Token::ADD, Token::ADD_ASSIGN, '+', Token::INC);
      semi = t.tok == Token::INC;
      break;
    case '-':
      t.tok = Switch3(Token::SUB, Token::SUB_ASSIGN, '-', Token::DEC);
      semi = t.tok == Token::DEC;
      break;
    case '*':
      t.tok = Switch2(Token::MUL, Token::MUL_ASSIGN);
      break;
    case '/':
      if (ch_ == '/' || ch_ == '*') {
        if (insert_semi_ && FindLineEnd()) {
          // The semicolon comes first, at the comment; the comment is scanned next.
          ch_ = '/';
          offset_ = file_->Offset(t.pos);
          rd_offset_ = offset_ + 1;
          insert_semi_ = false;
          return SetSemicolon(t);
        }
        std::string_view comment = ScanComment();
        if (!(mode_ & ScanComments)) {
          insert_semi_ = false;
          return ScanAfterComment(t);
        }
        t.tok = Token::COMMENT;
        t.lit = comment;
      } else {
        t.tok = Switch2(Token::QUO, Token::QUO_ASSIGN);
      }
      break;
    case '%':
      t.tok = Switch2(Token::REM, Token::REM_ASSIGN);
      break;
    case '^':
      t.tok = Switch2(Token::XOR, Token::XOR_ASSIGN);
      break;
    case '<':
      if (ch_ == '-') {
        Next();
        t.tok = Token::ARROW;
      } else {
        t.tok = Switch4(Token::LSS, Token::LEQ, '<', Token::SHL, Token::SHL_ASSIGN);
      }
      break;
    case '>':
      t.tok = Switch4(Token::GTR, Token::GEQ, '>', Token::SHR, Token::SHR_ASSIGN);
      break;
    case '=':
      t.tok = Switch2(Token::ASSIGN, Token::EQL);
      break;
    case '!':
      t.tok = Switch2(Token::NOT, Token::NEQ);
      break;
    case '&':
      if (ch_ == '^') {
        Next();
        t.tok = Switch2(Token::AND_NOT, Token::AND_NOT_ASSIGN);
      } else {
        t.tok = Switch3(Token::AND, Token::AND_ASSIGN, '&', Token::LAND);
      }
      break;
    case '|':
      t.tok = Switch3(Token::OR, Token::OR_ASSIGN, '|', Token::LOR);
      break;
    case '~':
      t.tok = Token::TILDE;
      break;
    default:
      // A BOM in the middle, a NUL and a bad encoding have been reported already.
      if (c != kBOM && c != 0 && !(c == utf8::RuneError && src_[file_->Offset(t.pos)] != '\xef'))
        Fail(file_->Offset(t.pos), "illegal character " + CodePoint(c));
      semi = insert_semi_; // keep the state from before
      t.tok = Token::ILLEGAL;
      own_.clear();
      utf8::AppendRune(own_, static_cast<rune>(c));
      t.lit = own_;
    }
  }
  if (!(mode_ & DontInsertSemis))
    insert_semi_ = semi;
}

void Scanner::ScanAfterComment(Scanned& t) {
  Scan(t);
}

Scanned Scanner::Scan() {
  Scanned t;
  Scan(t);
  return t;
}

} // namespace golib::scanner
