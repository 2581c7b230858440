// The scanner and the error list.
#include "golib/go/scanner/scanner.h"

#include "golib/go/swar.h"

#include "golib/path/path.h"

#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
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
// a NUL or a non-ASCII byte (those are decoded and checked), and only kSpaceByte a newline.
enum : uint8_t {
  kLetterByte = 1, // a letter or '_'
  kIdentByte = 2,  // a letter, '_' or a digit
  kBlankByte = 4,  // white space other than a newline
  kSpaceByte = 8,  // white space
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
      t[c] |= kBlankByte | kSpaceByte;
    if (c == '\n')
      t[c] |= kSpaceByte;
  }
  return t;
}();
bool IsAsciiIn(char32_t c, uint8_t byte_class) {
  return c < utf8::RuneSelf && (kByteClass[c] & byte_class);
}

// Text that runs to a closing byte (comments, strings) is passed eight bytes at a time
// (swar.h): the first byte a mask sets is the first byte that needs a look.

// The offset of the first byte from i on that is a control character below 0x0E (NUL, tab,
// newline and carriage return among them), not ASCII, or one of the closing bytes (0: none).
// s is a padded text (see Scanner::text_): its NUL after the end stops the search there.
template <unsigned char Close1, unsigned char Close2 = 0> size_t FindStop(const char* s, size_t i) {
  for (;; i += 8) {
    uint64_t x = swar::Load(s + i);
    uint64_t m = swar::BelowOrHigh(x, 0x0E) | swar::EqualTo(x, Close1);
    if constexpr (Close2 != 0)
      m |= swar::EqualTo(x, Close2);
    if (m)
      return i + swar::FirstByte(m);
  }
}

// The offset of the first byte from i on that is not an ASCII letter, digit or '_', in a
// padded text. (Identifiers are short: the tests of a word at a time cost them more than
// they save.)
inline size_t IdentifierEnd(const char* s, size_t i) {
  while (kByteClass[static_cast<unsigned char>(s[i])] & kIdentByte)
    ++i;
  return i;
}

// Whether an identifier, keyword or operator token lets a newline after it end the
// statement. Scan takes it with & semis_, not &&, which would be a branch taken one way or
// the other at random.
constexpr std::array<bool, token::kTokenCount> kSemiAfterWord = [] {
  std::array<bool, token::kTokenCount> t{};
  for (Token tok : {Token::IDENT, Token::BREAK, Token::CONTINUE, Token::FALLTHROUGH, Token::RETURN,
                    Token::RPAREN, Token::RBRACK, Token::RBRACE, Token::INC, Token::DEC})
    t[static_cast<int>(tok)] = true;
  return t;
}();

// The operators and punctuation, by their first byte: the token of the byte alone (ILLEGAL
// for a byte that begins none, or one Scan leaves to its switch) and whether it may begin a
// longer one: with '=' after it, or one of two second bytes ('=' where there is none).
struct Operator {
  Token one = Token::ILLEGAL;
  bool longer = false;
  Token with_eq = Token::ILLEGAL;
  unsigned char second = '=', other = '=';
  Token two = Token::ILLEGAL, other_two = Token::ILLEGAL;
};
constexpr std::array<Operator, 128> kOperators = [] {
  std::array<Operator, 128> t{};
  t[','].one = Token::COMMA;
  t['('].one = Token::LPAREN;
  t[')'].one = Token::RPAREN;
  t['['].one = Token::LBRACK;
  t[']'].one = Token::RBRACK;
  t['{'].one = Token::LBRACE;
  t['}'].one = Token::RBRACE;
  t['~'].one = Token::TILDE;
  t[':'] = {Token::COLON, true, Token::DEFINE};
  t['*'] = {Token::MUL, true, Token::MUL_ASSIGN};
  t['%'] = {Token::REM, true, Token::REM_ASSIGN};
  t['^'] = {Token::XOR, true, Token::XOR_ASSIGN};
  t['='] = {Token::ASSIGN, true, Token::EQL};
  t['!'] = {Token::NOT, true, Token::NEQ};
  t['+'] = {Token::ADD, true, Token::ADD_ASSIGN, '+', '=', Token::INC};
  t['-'] = {Token::SUB, true, Token::SUB_ASSIGN, '-', '=', Token::DEC};
  t['|'] = {Token::OR, true, Token::OR_ASSIGN, '|', '=', Token::LOR};
  t['&'] = {Token::AND, true, Token::AND_ASSIGN, '&', '^', Token::LAND, Token::AND_NOT};
  t['<'] = {Token::LSS, true, Token::LEQ, '<', '-', Token::SHL, Token::ARROW};
  t['>'] = {Token::GTR, true, Token::GEQ, '>', '=', Token::SHR};
  return t;
}();

// The operators of two bytes that '=' may follow for a third.
constexpr std::array<Token, token::kTokenCount> kThirdEq = [] {
  std::array<Token, token::kTokenCount> t{};
  t[static_cast<int>(Token::SHL)] = Token::SHL_ASSIGN;
  t[static_cast<int>(Token::SHR)] = Token::SHR_ASSIGN;
  t[static_cast<int>(Token::AND_NOT)] = Token::AND_NOT_ASSIGN;
  return t;
}();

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
  Start(file, src, std::move(err), mode, false);
}

void Scanner::InitPadded(token::File* file, const PaddedSource& src, ErrorHandler err,
                         unsigned mode) {
  Start(file, src.View(), std::move(err), mode, true);
}

void Scanner::Start(token::File* file, std::string_view src, ErrorHandler err, unsigned mode,
                    bool padded) {
  file_ = file;
  base_ = file->Base();
  file_size_ = file->Size();
  // Positions stay within the file: what lies past its size is not scanned.
  src_ = src.substr(0, static_cast<size_t>(std::max(file_size_, 0)));
  if (padded && src_.size() == src.size()) {
    text_ = src_.data();
  } else {
    padded_.reserve(src_.size() + kPadding);
    padded_.assign(src_);
    padded_.append(kPadding, '\0');
    text_ = padded_.data();
  }
  // The line table, at once: one pass for newlines costs less than a record at each.
  file->SetLinesForContent(src_);
  err_ = std::move(err);
  mode_ = mode;
  semis_ = !(mode & DontInsertSemis);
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
void Scanner::Next() {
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

void Scanner::SkipRun(uint8_t byte_class) {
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

char32_t Scanner::DecodeAt(size_t i, int& width) {
  char32_t r = static_cast<unsigned char>(src_[i]);
  width = 1;
  if (r == 0) {
    Fail(static_cast<int>(i), "illegal character NUL");
  } else if (r >= utf8::RuneSelf) {
    auto d = utf8::DecodeRuneInString(src_.substr(i));
    r = static_cast<char32_t>(d.r);
    width = d.size;
    if (d.r == utf8::RuneError && d.size == 1)
      Fail(static_cast<int>(i), "illegal UTF-8 encoding");
    else if (r == kBOM && i > 0)
      Fail(static_cast<int>(i), "invalid BOM in the middle of the file");
  }
  return r;
}

int Scanner::RuneWidth(size_t i) {
  int width;
  DecodeAt(i, width);
  return width;
}

void Scanner::NextRune() {
  if (rd_offset_ >= static_cast<int>(src_.size())) {
    offset_ = static_cast<int>(src_.size());
    ch_ = kEnd;
    return;
  }
  offset_ = rd_offset_;
  line_ += ch_ == '\n';
  int width;
  ch_ = DecodeAt(static_cast<size_t>(rd_offset_), width);
  rd_offset_ += width;
}

// Plain ASCII: neither a NUL nor a byte that begins a multi-byte character.
static bool IsPlainAscii(unsigned char c) {
  return static_cast<unsigned char>(c - 1) < utf8::RuneSelf - 1;
}

void Scanner::Load(size_t i) {
  if (IsPlainAscii(static_cast<unsigned char>(text_[i]))) {
    ch_ = static_cast<unsigned char>(text_[i]);
    offset_ = static_cast<int>(i);
    rd_offset_ = offset_ + 1;
    return;
  }
  ReadRuneAt(i);
}

void Scanner::Stop(size_t i) {
  if (IsPlainAscii(static_cast<unsigned char>(text_[i]))) {
    offset_ = static_cast<int>(i);
    return;
  }
  ReadRuneAt(i);
}

void Scanner::ReadRuneAt(size_t i) {
  rd_offset_ = static_cast<int>(std::min(i, src_.size()));
  ch_ = ' '; // the newlines before i are counted
  NextRune();
}

void Scanner::PassNewline(size_t next) {
  // A newline that ends the text starts no line.
  line_ += next < src_.size();
}

size_t Scanner::ResumeOffset() const {
  if (ch_ == kEnd)
    return src_.size();
  // A character that is not ASCII, or a NUL, has been decoded and reported already.
  return ch_ != 0 && ch_ < utf8::RuneSelf ? static_cast<size_t>(offset_)
                                          : static_cast<size_t>(rd_offset_);
}

void Scanner::SkipWhitespace() {
  for (;;) {
    if (IsAsciiIn(ch_, kBlankByte))
      SkipRun(kBlankByte);
    else if (ch_ != '\n' || insert_semi_)
      return;
    Next();
  }
}

std::string_view Scanner::ScanComment(size_t offs) {
  const char* s = text_;
  size_t n = src_.size();
  bool general = s[offs + 1] == '*';
  bool cr = false;
  size_t i = offs + 2;
  if (!general) {
    for (;;) {
      i = FindStop<'\n'>(s, i);
      if (i >= n || s[i] == '\n')
        break;
      auto c = static_cast<unsigned char>(s[i]);
      if (c == 0 || c >= utf8::RuneSelf) {
        i += RuneWidth(i);
      } else {
        cr |= c == '\r';
        ++i;
      }
    }
  } else {
    bool closed = false;
    for (;;) {
      i = FindStop<'*'>(s, i);
      if (i >= n)
        break;
      auto c = static_cast<unsigned char>(s[i]);
      if (c == '*') {
        ++i;
        if (i < n && s[i] == '/') {
          ++i;
          closed = true;
          break;
        }
      } else if (c == '\n') {
        PassNewline(++i);
      } else if (c == 0 || c >= utf8::RuneSelf) {
        i += RuneWidth(i);
      } else {
        cr |= c == '\r';
        ++i;
      }
    }
    if (!closed)
      Fail(static_cast<int>(offs), "comment not terminated");
  }
  Stop(i);
  std::string_view lit = src_.substr(offs, i - offs);
  int o = static_cast<int>(offs);
  if (!general && lit.starts_with("//line ") && (offs == 0 || s[offs - 1] == '\n'))
    UpdateLineInfo(offset_ + 1, o, lit.substr(7));
  else if (general && lit.starts_with("/*line ") && lit.ends_with("*/"))
    UpdateLineInfo(offset_, o, lit.substr(7, lit.size() - 9));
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

void Scanner::ScanIdentifierRest(Scanned& t, size_t offs, size_t end) {
  Load(end);
  while (ch_ >= utf8::RuneSelf && (IsLetter(ch_) || IsDigit(ch_))) {
    SkipRun(kIdentByte);
    Next();
  }
  t.lit = src_.substr(offs, static_cast<size_t>(offset_) - offs);
  t.tok = token::Lookup(t.lit);
  insert_semi_ = kSemiAfterWord[static_cast<int>(t.tok)] & semis_;
}

std::string_view Scanner::ScanString(size_t offs) {
  const char* s = text_;
  size_t n = src_.size();
  size_t i = offs + 1;
  for (;;) {
    i = FindStop<'"', '\\'>(s, i);
    auto c = i < n ? static_cast<unsigned char>(s[i]) : '\n';
    if (c == '"') {
      ++i;
      break;
    }
    if (c == '\n') {
      Fail(static_cast<int>(offs), "string literal not terminated");
      break;
    }
    if (c == '\\') {
      Load(i + 1);
      ScanEscape('"');
      i = ResumeOffset();
    } else if (c == 0 || c >= utf8::RuneSelf) {
      i += RuneWidth(i);
    } else {
      ++i;
    }
  }
  Stop(i);
  return src_.substr(offs, i - offs);
}

std::string_view Scanner::ScanRawString(size_t offs) {
  const char* s = text_;
  size_t n = src_.size();
  size_t i = offs + 1;
  bool cr = false;
  for (;;) {
    i = FindStop<'`'>(s, i);
    if (i >= n) {
      Fail(static_cast<int>(offs), "raw string literal not terminated");
      break;
    }
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '`') {
      ++i;
      break;
    }
    if (c == '\n') {
      PassNewline(++i);
    } else if (c == 0 || c >= utf8::RuneSelf) {
      i += RuneWidth(i);
    } else {
      cr |= c == '\r';
      ++i;
    }
  }
  Stop(i);
  std::string_view lit = src_.substr(offs, i - offs);
  if (!cr)
    return lit;
  own_.clear();
  for (char c : lit)
    if (c != '\r')
      own_ += c;
  return own_;
}

// The current character begins a token the fast path of Scan leaves alone: the end, a NUL,
// a character that is not ASCII or one that begins no token. i is where it starts.
void Scanner::ScanOther(Scanned& t, size_t i) {
  // A character that is not plain ASCII at offset_ has been read already.
  if (i != static_cast<size_t>(offset_) || IsPlainAscii(static_cast<unsigned char>(text_[i])))
    Load(i);
  if (IsLetter(ch_))
    return ScanIdentifierRest(t, i, IdentifierEnd(text_, rd_offset_));
  char32_t c = ch_;
  Next();
  if (c == kEnd) {
    t.tok = Token::EOF_;
    t.lit = {};
    if (insert_semi_) {
      insert_semi_ = false;
      SetSemicolon(t);
    }
    return;
  }
  // A BOM in the middle, a NUL and a bad encoding have been reported already.
  if (c != kBOM && c != 0 && !(c == utf8::RuneError && src_[i] != '\xef'))
    Fail(static_cast<int>(i), "illegal character " + CodePoint(c));
  // The semicolon state stays as it was.
  t.tok = Token::ILLEGAL;
  own_.clear();
  utf8::AppendRune(own_, static_cast<rune>(c));
  t.lit = own_;
}

// A comment at offs (its two bytes seen), or the semicolon due before it.
void Scanner::ScanCommentToken(Scanned& t, size_t offs) {
  if (insert_semi_) {
    bool line_end = src_[offs + 1] == '/';
    if (!line_end) {
      Load(offs + 1);
      line_end = FindLineEnd();
    }
    if (line_end) {
      // The semicolon comes first, at the comment; the comment is scanned next.
      Stop(offs);
      insert_semi_ = false;
      return SetSemicolon(t);
    }
  }
  std::string_view comment = ScanComment(offs);
  insert_semi_ = false;
  if (!(mode_ & ScanComments))
    return Scan(t);
  t.tok = Token::COMMENT;
  t.lit = comment;
}

void Scanner::ScanStringToken(Scanned& t, size_t offs) {
  t.tok = Token::STRING;
  t.lit = ScanString(offs);
  insert_semi_ = semis_;
}

void Scanner::ScanRawStringToken(Scanned& t, size_t offs) {
  t.tok = Token::STRING;
  t.lit = ScanRawString(offs);
  insert_semi_ = semis_;
}

void Scanner::ScanRuneToken(Scanned& t, size_t offs) {
  Load(offs + 1);
  t.tok = Token::CHAR;
  t.lit = ScanRune();
  insert_semi_ = semis_;
}

void Scanner::ScanNumberToken(Scanned& t, size_t offs) {
  // Most numbers are decimal integers ("0", "42") followed by a byte that neither continues
  // nor changes the literal: those need no look at bases, separators or exponents.
  const char* s = text_;
  if (s[offs] != '.') {
    size_t e = offs + 1;
    if (s[offs] != '0')
      while (IsDecimal(static_cast<unsigned char>(s[e])))
        ++e;
    auto after = static_cast<unsigned char>(s[e]);
    if (!(kByteClass[after] & kIdentByte) && after != '.') {
      t.tok = Token::INT;
      t.lit = src_.substr(offs, e - offs);
      insert_semi_ = semis_;
      return Stop(e);
    }
  }
  Load(offs);
  t.tok = ScanNumber(t.lit);
  insert_semi_ = semis_;
}

// An identifier or keyword at i. Apart from Scan, whose other paths then need fewer
// registers, so that it saves none.
void Scanner::ScanWordToken(Scanned& t, size_t i) {
  const char* s = text_;
  size_t e = IdentifierEnd(s, i + 1);
  auto after = static_cast<unsigned char>(s[e]);
  if (after >= utf8::RuneSelf)
    return ScanIdentifierRest(t, i, e);
  t.lit = std::string_view(src_.data() + i, e - i);
  t.tok = token::Lookup(t.lit);
  insert_semi_ = kSemiAfterWord[static_cast<int>(t.tok)] & semis_;
  if (after == 0) // a NUL or the end
    return ReadRuneAt(e);
  offset_ = static_cast<int>(e);
}

// The common tokens, those of ASCII text, are decided here from their bytes, and every
// other path leaves by a call in tail position: this routine then keeps its few values in
// registers that need no saving.
void Scanner::Scan(Scanned& t) {
  const char* s = text_;
  size_t i = static_cast<size_t>(offset_);
  // The end reads as a NUL, which like every byte that is not plain ASCII goes to ScanOther.
  auto at = [s](size_t j) { return static_cast<unsigned char>(s[j]); };
  // White space; a newline too, unless a semicolon is due there.
  unsigned char c = at(i);
  for (; kByteClass[c] & kSpaceByte; c = at(++i)) {
    if (c == '\n') {
      if (insert_semi_)
        break;
      PassNewline(i + 1);
    }
  }
  t.pos = base_ + static_cast<int>(i);
  t.line = line_;
  if (!IsPlainAscii(c))
    return ScanOther(t, i);
  if (kByteClass[c] & kLetterByte)
    return ScanWordToken(t, i);
  // Operators and punctuation, most of the other tokens, from a table and a few tests
  // that mostly go one way: the jump through the switch below, with its many targets, is
  // hard to predict.
  const Operator& op = kOperators[c];
  if (op.one != Token::ILLEGAL) {
    Token tok = op.one;
    size_t len = 1;
    if (op.longer) {
      unsigned char d = at(i + 1);
      if (d == '=') {
        tok = op.with_eq;
        len = 2;
      } else if (d == op.second || d == op.other) {
        tok = d == op.second ? op.two : op.other_two;
        len = 2;
        if (Token three = kThirdEq[static_cast<int>(tok)];
            three != Token::ILLEGAL && at(i + 2) == '=') {
          tok = three;
          len = 3;
        }
      }
    }
    t.tok = tok;
    t.lit = {};
    insert_semi_ = kSemiAfterWord[static_cast<int>(tok)] & semis_;
    return Stop(i + len);
  }
  switch (c) {
  case '\n':
    // Only reached when a semicolon is due.
    PassNewline(i + 1);
    insert_semi_ = false;
    SetSemicolon(t);
    return Stop(i + 1);
  case '"':
    return ScanStringToken(t, i);
  case '`':
    return ScanRawStringToken(t, i);
  case '\'':
    return ScanRuneToken(t, i);
  case '.':
    if (IsDecimal(at(i + 1)))
      return ScanNumberToken(t, i);
    t.tok = Token::PERIOD;
    t.lit = {};
    insert_semi_ = false;
    if (at(i + 1) == '.' && at(i + 2) == '.') {
      t.tok = Token::ELLIPSIS;
      return Stop(i + 3);
    }
    return Stop(i + 1);
  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
  case '5':
  case '6':
  case '7':
  case '8':
  case '9':
    return ScanNumberToken(t, i);
  case '/':
    if (at(i + 1) == '/' || at(i + 1) == '*')
      return ScanCommentToken(t, i);
    t.tok = at(i + 1) == '=' ? Token::QUO_ASSIGN : Token::QUO;
    t.lit = {};
    insert_semi_ = false;
    return Stop(i + (t.tok == Token::QUO_ASSIGN ? 2 : 1));
  case ';':
    t.tok = Token::SEMICOLON;
    t.lit = ";";
    insert_semi_ = false;
    return Stop(i + 1);
  default:
    // Characters that begin no token.
    return ScanOther(t, i);
  }
}

Scanned Scanner::Scan() {
  Scanned t;
  Scan(t);
  return t;
}

} // namespace golib::scanner
