// The printer walks the tree and emits tokens, comments and white space into one buffer.
// White space is held back until the next token, so that the comments that come before
// that token in the source can be placed within it; positions of the source guide line
// breaks (kept, at most one blank line) and the placement of comments. The buffer then
// passes through the tab writer (columns) and a trimmer (trailing blanks, escapes).
#include "golib/go/printer/printer.h"

#include "golib/go/printer/tabwriter.h"

#include "golib/go/build/constraint/constraint.h"
#include "golib/go/swar.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace golib::printer {
namespace detail {
// Read once by each printer.
std::atomic<bool> short_path{true};
void SetShortPath(bool on) {
  short_path = on;
}
} // namespace detail

namespace {

using namespace ast;
using token::NoPos;
using token::Pos;

// A position the printer tracks: the file (by its base), offset, line and column. Cheaper
// than a token::Position, which carries the file name.
struct Position {
  int File = 0;
  int Offset = 0;
  int Line = 0;
  int Column = 0;
  bool IsValid() const { return Line > 0; }
};
using token::Token;

constexpr int kInfinity = 1 << 30;
constexpr int kMaxNewlines = 2;

enum WhiteSpace : char {
  kIgnore = 0,
  kBlank = ' ',
  kVtab = '\v',
  kNewline = '\n',
  kFormfeed = '\f',
  kIndent = '>',
  kUnindent = '<',
};

enum PMode : int {
  kNoExtraBlank = 1,     // no extra blank after a /*-style comment
  kNoExtraLinebreak = 2, // no extra line break after a /*-style comment
};

enum ExprListMode : unsigned { kCommaTerm = 1, kNoIndent = 2 };
enum ParamMode { kFuncParam, kFuncTParam, kTypeTParam };

int NLimit(int n) {
  return std::min(n, kMaxNewlines);
}

template <typename T> T* As(Node* n) {
  return n && n->Kind() == T::kKind ? static_cast<T*>(n) : nullptr;
}
template <typename T> const T* As(const Node* n) {
  return n && n->Kind() == T::kKind ? static_cast<const T*>(n) : nullptr;
}

// The bytes the trimmer and the size measure stop at.
constexpr auto kTrimmerBytes = [] {
  std::array<bool, 256> t{};
  for (char c : {' ', '\t', '\v', '\n', '\f', kEscape})
    t[static_cast<unsigned char>(c)] = true;
  return t;
}();
bool IsTrimmerByte(char c) {
  return kTrimmerBytes[static_cast<unsigned char>(c)];
}

// The printer's text. A token comes a few bytes at a time, so appends are done in line.
// Room is taken with new[], which leaves it unwritten: a large reserve maps pages only as
// they fill.
class Buffer {
public:
  void Reserve(size_t n) {
    if (n > cap_)
      Grow(n - size_);
  }
  void Put(char c) {
    if (size_ == cap_)
      Grow(1);
    data_[size_++] = c;
  }
  // A few bytes (a line end, an indent) as one word, written whole: room for it is kept.
  void Put(char c, size_t n) {
    if (cap_ - size_ < std::max(n, sizeof(uint64_t)))
      Grow(std::max(n, sizeof(uint64_t)));
    if (n <= sizeof(uint64_t)) {
      uint64_t w = swar::kOnes * static_cast<unsigned char>(c);
      std::memcpy(data_.get() + size_, &w, sizeof w);
    } else {
      std::fill_n(data_.get() + size_, n, c);
    }
    size_ += n;
  }
  void Put(std::string_view s) {
    if (cap_ - size_ < s.size())
      Grow(s.size());
    Copy(data_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  // Text of at most kPadded bytes that kPadded bytes may be read from: while the room
  // lasts, all kPadded are copied (a fixed copy, no call), and the size counts only s.
  static constexpr size_t kPadded = 16;
  void PutPadded(std::string_view s) {
    if (cap_ - size_ < kPadded) {
      Put(s);
      return;
    }
    std::memcpy(data_.get() + size_, s.data(), kPadded);
    size_ += s.size();
  }
  void Swap(Buffer& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(cap_, other.cap_);
  }
  std::string_view View() const { return {data_.get(), size_}; }
  char* Data() { return data_.get(); }
  size_t Size() const { return size_; }
  // Writing in place: Room() bytes may be written at Data() + Size(), then counted.
  size_t Room() const { return cap_ - size_; }
  void Advance(size_t n) { size_ += n; }
  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }

private:
  // Most texts put are a name or a token of a few bytes: copied in line (swar.h).
  static void Copy(char* d, const char* s, size_t n) {
    if (n > 16)
      std::memcpy(d, s, n);
    else
      swar::CopyShort(d, s, n);
  }
  [[gnu::noinline]] void Grow(size_t more) {
    size_t cap = std::max({cap_ * 2, size_ + more, size_t{256}});
    std::unique_ptr<char[]> data(new char[cap]);
    std::copy_n(data_.get(), size_, data.get());
    data_ = std::move(data);
    cap_ = cap;
  }

  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
};

// White space held back until the next token. Most often it is nothing or one blank, which
// a token asks on every print: that is one comparison (an empty buffer's first byte may be
// read, and a blank after nothing pending is written without a branch).
class PendingSpace {
public:
  PendingSpace() = default;
  PendingSpace(PendingSpace&& other) noexcept { swap(other); }
  PendingSpace& operator=(PendingSpace&& other) noexcept {
    swap(other);
    return *this;
  }
  ~PendingSpace() {
    if (cap_ > 0)
      delete[] data_;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char& operator[](size_t i) { return data_[i]; }
  char operator[](size_t i) const { return data_[i]; }
  char* begin() { return data_; }
  char* end() { return data_ + size_; }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }
  // Nothing pending, or one blank.
  bool AtMostOneBlank() const { return size_ <= static_cast<size_t>(data_[0] == ' '); }
  void push_back(char c) {
    if (size_ == cap_)
      Grow();
    data_[size_++] = c;
  }
  void clear() { size_ = 0; }
  void EraseFront(size_t n) {
    std::memmove(data_, data_ + n, size_ - n);
    size_ -= n;
  }
  void swap(PendingSpace& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(cap_, other.cap_);
  }

private:
  [[gnu::noinline]] void Grow() {
    size_t cap = std::max<size_t>(cap_ * 2, 16);
    char* data = new char[cap];
    std::copy_n(data_, size_, data);
    if (cap_ > 0)
      delete[] data_;
    data_ = data;
    cap_ = cap;
  }
  static inline char no_room_[1] = {0}; // read (never written) before any room is taken
  char* data_ = no_room_;
  size_t size_ = 0, cap_ = 0;
};

// Without the tab writer, its cell and section ends become tabs and line ends (escaped text
// aside) before the trimmer sees them.
void Untab(char* data, size_t n) {
  bool escaped = false;
  for (size_t i = 0; i < n; ++i) {
    if (data[i] == kEscape)
      escaped = !escaped;
    else if (!escaped && data[i] == '\v')
      data[i] = '\t';
    else if (!escaped && data[i] == '\f')
      data[i] = '\n';
  }
}

bool HasControl(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < ' ')
      return true;
  return false;
}

// The size of what Trim makes of data, or -1 when that does not fit on one line: a line
// break, or any other control character left after trimming (a tab between words, or one
// inside a literal), which breaks an alignment section as a line break would.
int TrimmedLineSize(std::string_view data) {
  size_t size = 0, space = 0;
  bool tab = false; // the pending blanks hold a tab
  size_t i = 0;
  auto text = [&](std::string_view t) {
    if (tab || HasControl(t))
      return false;
    size += space + t.size();
    space = 0;
    return true;
  };
  while (i < data.size()) {
    char b = data[i];
    if (b == kEscape) {
      size_t e = data.find(kEscape, i + 1);
      size_t end = e == std::string_view::npos ? data.size() : e;
      if (!text(data.substr(i + 1, end - i - 1)))
        return -1;
      i = end + 1;
      continue;
    }
    if (b == ' ' || b == '\t' || b == '\v') {
      tab = tab || b != ' ';
      ++space;
      ++i;
      continue;
    }
    if (b == '\n' || b == '\f')
      return -1;
    size_t start = i;
    while (i < data.size() && !IsTrimmerByte(data[i]))
      ++i;
    if (!text(data.substr(start, i - start)))
      return -1;
  }
  return static_cast<int>(std::min<size_t>(size, kInfinity));
}

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ')
      return false;
  return true;
}

std::string_view CommonPrefix(std::string_view a, std::string_view b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i] &&
         (static_cast<unsigned char>(a[i]) <= ' ' || a[i] == '*'))
    ++i;
  return a.substr(0, i);
}

std::string_view TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\n' ||
                     s[end - 1] == '\r' || s[end - 1] == '\f' || s[end - 1] == '\v'))
    --end;
  return s.substr(0, end);
}

// Removes the indentation the lines of a /*-style comment share, keeping a column of
// stars and the closing */ aligned with the opening. After an opening line of its own,
// the text keeps one step (a tab, or up to three blanks) of what it shares, so that it
// stands a step in from the comment.
void StripCommonPrefix(std::vector<std::string>& lines) {
  if (lines.size() <= 1)
    return;
  std::string prefix;
  bool prefix_set = false;
  if (lines.size() > 2) {
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
      if (IsBlank(lines[i])) {
        lines[i].clear();
      } else {
        if (!prefix_set) {
          prefix = lines[i];
          prefix_set = true;
        }
        prefix = std::string(CommonPrefix(prefix, lines[i]));
      }
    }
  }
  if (!prefix_set)
    prefix = std::string(CommonPrefix(lines.back(), lines.back()));
  bool line_of_stars = false;
  if (size_t star = prefix.find('*'); star != std::string::npos) {
    prefix = prefix.substr(0, star);
    if (!prefix.empty() && prefix.back() == ' ')
      prefix.pop_back();
    line_of_stars = true;
  } else {
    const std::string& first = lines[0];
    if (IsBlank(std::string_view(first).substr(std::min<size_t>(2, first.size())))) {
      size_t i = prefix.size();
      for (int n = 0; n < 3 && i > 0 && prefix[i - 1] == ' '; ++n)
        --i;
      if (i == prefix.size() && i > 0 && prefix[i - 1] == '\t')
        --i;
      prefix.resize(i);
    } else {
      std::string suffix(first.size(), '\0');
      size_t n = 2;
      while (n < first.size() && static_cast<unsigned char>(first[n]) <= ' ') {
        suffix[n] = first[n];
        ++n;
      }
      if (n > 2 && suffix[2] == '\t') {
        suffix = suffix.substr(2, n - 2);
      } else {
        suffix[0] = ' ';
        suffix[1] = ' ';
        suffix.resize(n);
      }
      if (prefix.size() >= suffix.size() &&
          prefix.compare(prefix.size() - suffix.size(), suffix.size(), suffix) == 0)
        prefix.resize(prefix.size() - suffix.size());
    }
  }
  std::string& last = lines.back();
  std::string closing = "*/";
  size_t at = last.find(closing);
  if (IsBlank(std::string_view(last).substr(0, at == std::string::npos ? last.size() : at))) {
    if (line_of_stars)
      closing = " */";
    last = prefix + closing;
  } else {
    prefix = std::string(CommonPrefix(prefix, last));
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty())
      continue;
    lines[i] = lines[i].substr(std::min(prefix.size(), lines[i].size()));
  }
}

// StripCommonPrefix for a comment whose lines after the first are written at indent tabs.
// The next printing reads those tabs as shared indentation, and what it strips can differ
// from what this one did (text that shared nothing gains a step, text aligned with the
// first line's moves to the indent's column); the lines are taken as that printing would
// take them, until they stay as they are, so that printing again changes nothing.
// The rounds end: a round changes only the white space before each line's text, taking
// away what the lines share and giving back at most a step (up to three blanks or a tab),
// so the lines can take only a few forms, and the rounds stop at the first form that comes
// again. Over the third-party corpus and the printer's fuzz corpus one round at most
// changes anything, and the next finds the lines as they are.
void StripCommentLines(std::vector<std::string>& lines, int indent) {
  StripCommonPrefix(lines);
  if (indent <= 0 || lines.size() <= 1)
    return;
  std::string tabs(indent, '\t');
  auto same = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 1; i < a.size(); ++i)
      if (TrimRight(a[i]) != TrimRight(b[i]))
        return false;
    return true;
  };
  std::vector<std::vector<std::string>> seen;
  for (;;) {
    std::vector<std::string> again(lines.size());
    again[0] = lines[0];
    for (size_t i = 1; i < lines.size(); ++i)
      if (std::string_view text = TrimRight(lines[i]); !text.empty())
        again[i] = tabs + std::string(text);
    StripCommonPrefix(again);
    if (same(again, lines))
      return;
    for (const auto& s : seen)
      if (same(again, s))
        return;
    seen.push_back(std::move(lines));
    lines = std::move(again);
  }
}

// The literal as printed; a number is rewritten in x (kept by the caller, so that its
// room serves every literal).
std::string_view NormalizedNumber(const BasicLit* lit, std::string& x) {
  std::string_view v = lit->Value;
  if ((lit->Kind_ != Token::INT && lit->Kind_ != Token::FLOAT && lit->Kind_ != Token::IMAG) ||
      v.size() < 2)
    return v;
  x = v;
  std::string_view pre = std::string_view(x).substr(0, 2);
  auto lower_last = [&x](char upper, char lower) {
    size_t i = x.rfind(upper);
    if (i != std::string::npos)
      x[i] = lower;
  };
  if (pre == "0X") {
    x[1] = 'x';
    lower_last('P', 'p');
  } else if (pre == "0x") {
    lower_last('P', 'p');
  } else if (pre == "0O") {
    x[1] = 'o';
  } else if (pre == "0B") {
    x[1] = 'b';
  } else if (pre != "0o" && pre != "0b") {
    size_t e = x.rfind('E');
    if (e != std::string::npos) {
      x[e] = 'e';
    } else if (x.back() == 'i' && x.find_first_of(".e") == std::string::npos) {
      // Leading zeros of an integer imaginary literal go.
      size_t i = x.find_first_not_of("0_");
      x = i == std::string::npos ? "" : x.substr(i);
      if (x == "i")
        x = "0i";
    }
  }
  return x;
}

// Whether "name x" would read as one expression (as "P *T" reads as P*T).
bool CombinesWithName(const Expr* x) {
  for (auto* b = As<BinaryExpr>(x); b; b = As<BinaryExpr>(x)) {
    if (IsTypeElem(b->Y))
      return false;
    x = b->X;
  }
  if (auto* s = As<StarExpr>(x))
    return !IsTypeElem(s->X);
  return false;
}

Expr* StripParensAlways(Expr* x) {
  while (auto* p = As<ParenExpr>(x))
    x = p->X;
  return x;
}

bool IsTypeName(const Expr* x) {
  if (As<Ident>(x))
    return true;
  if (auto* s = As<SelectorExpr>(x))
    return IsTypeName(s->X);
  return false;
}

// Parentheses of a control clause go, unless they protect a composite literal of a type
// name.
Expr* StripParens(Expr* x) {
  auto* px = As<ParenExpr>(x);
  if (!px)
    return x;
  bool strip = true;
  Inspect(px->X, [&strip](Node* n) {
    if (!n)
      return false;
    if (n->Kind() == NodeKind::ParenExpr)
      return false;
    if (auto* c = As<CompositeLit>(n)) {
      if (IsTypeName(c->Type))
        strip = false;
      return false;
    }
    return true;
  });
  return strip ? StripParens(px->X) : x;
}

int Prec(Token t) {
  return token::Precedence(t);
}

// What the spacing of a binary expression depends on: whether operators of precedence 4
// and 5 occur in it, and the highest precedence a blank must separate (`*/`, `&&`, `++`).
struct BinaryFlags {
  bool has4 = false, has5 = false;
  int max_problem = 0;
};

void WalkBinary(const BinaryExpr* e, BinaryFlags& f);

// The operator of e and its right operand.
void WalkOwn(const BinaryExpr* e, BinaryFlags& f) {
  switch (Prec(e->Op)) {
  case 4:
    f.has4 = true;
    break;
  case 5:
    f.has5 = true;
    break;
  default:
    break;
  }
  switch (e->Y->Kind()) {
  case NodeKind::BinaryExpr:
    if (auto* r = static_cast<const BinaryExpr*>(e->Y); Prec(r->Op) > Prec(e->Op))
      WalkBinary(r, f); // bounded: each step to the right climbs in precedence
    break;
  case NodeKind::StarExpr:
    if (e->Op == Token::QUO)
      f.max_problem = 5; // `*/`
    break;
  case NodeKind::UnaryExpr: {
    // The two operators written together: `/*`, `&&`, `&^`; `++`, `--`.
    Token op = e->Op, un = static_cast<const UnaryExpr*>(e->Y)->Op;
    if ((op == Token::QUO && un == Token::MUL) ||
        (op == Token::AND && (un == Token::AND || un == Token::XOR)))
      f.max_problem = 5;
    else if (op == un && (op == Token::ADD || op == Token::SUB))
      f.max_problem = std::max(f.max_problem, 4);
    break;
  }
  default:
    break;
  }
}

// e and, down its left operands in a loop (a chain may be as long as the file), each
// operator of the same or a higher precedence.
void WalkBinary(const BinaryExpr* e, BinaryFlags& f) {
  for (;;) {
    WalkOwn(e, f);
    auto* l = As<BinaryExpr>(e->X);
    if (!l || Prec(l->Op) < Prec(e->Op))
      return;
    e = l;
  }
}

int CutoffOf(const BinaryFlags& f, int depth) {
  if (f.max_problem > 0)
    return f.max_problem + 1;
  if (f.has4 && f.has5)
    return depth == 1 ? 5 : 4;
  return depth == 1 ? 6 : 4;
}

int DiffPrec(const Expr* x, int prec) {
  auto* b = As<BinaryExpr>(x);
  return !b || prec != Prec(b->Op) ? 1 : 0;
}

int ReduceDepth(int depth) {
  return std::max(depth - 1, 1);
}

// The doc comment of n, of kind k.
const CommentGroup* GetDoc(const Node* n, NodeKind k) {
  switch (k) {
  case NodeKind::Field:
    return static_cast<const Field*>(n)->Doc;
  case NodeKind::ImportSpec:
    return static_cast<const ImportSpec*>(n)->Doc;
  case NodeKind::ValueSpec:
    return static_cast<const ValueSpec*>(n)->Doc;
  case NodeKind::TypeSpec:
    return static_cast<const TypeSpec*>(n)->Doc;
  case NodeKind::GenDecl:
    return static_cast<const GenDecl*>(n)->Doc;
  case NodeKind::FuncDecl:
    return static_cast<const FuncDecl*>(n)->Doc;
  case NodeKind::File:
    return static_cast<const File*>(n)->Doc;
  default:
    return nullptr;
  }
}

// The token of d, of kind k.
Token DeclToken(const Decl* d, NodeKind k) {
  if (k == NodeKind::GenDecl)
    return static_cast<const GenDecl*>(d)->Tok;
  if (k == NodeKind::FuncDecl)
    return Token::FUNC;
  return Token::ILLEGAL;
}

// Node sizes by node: open addressing over a table that only grows. Clear is one step (a new
// generation makes every slot free), as it runs once per declaration.
class SizeTable {
public:
  // The slot of n, added with value v when n has none; whether it was added.
  std::pair<int*, bool> TryAdd(const Node* n, int v) {
    if ((used_ + 1) * 2 > slots_.size())
      Grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(n) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.gen != gen_) {
        s = {n, v, gen_};
        ++used_;
        return {&s.value, true};
      }
      if (s.node == n)
        return {&s.value, false};
    }
  }
  void Set(const Node* n, int v) { *TryAdd(n, v).first = v; }
  void Clear() {
    ++gen_;
    used_ = 0;
  }

private:
  struct Slot {
    const Node* node = nullptr;
    int value = 0;
    unsigned gen = 0;
  };
  static size_t Hash(const Node* n) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(n) >> 3) * 0x9E3779B97F4A7C15ull >> 17);
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    unsigned live = gen_;
    gen_ = 1;
    used_ = 0;
    for (const Slot& s : old)
      if (s.gen == live)
        TryAdd(s.node, s.value);
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  unsigned gen_ = 1; // slots start at generation 0: free
};

// What a printer shares with the printers it starts to measure nodes: the sizes found so
// far and the line starts of the file being printed.
struct Shared {
  SizeTable sizes;
  int file_base = 0, file_size = -1;
  std::span<const int> lines; // line starts, from 0, rising, then the file's size + 1
  // For each block of 1 << kBlockShift bytes of the file, the line holding its first byte: a
  // look-up goes from there over the few lines the block holds, however far it jumps.
  static constexpr int kBlockShift = 6;
  std::vector<int> block_lines;
  size_t last_line = 0;   // the index of the line found last
  int line_begin = 0;     // its first offset
  unsigned line_size = 0; // and how many offsets it holds (none before a file is entered)
  // The file's comments, for measuring printers (which print none): a field list with a
  // comment inside opens out, and its size must say so.
  std::span<CommentGroup* const> comments;
  // The buffers of measuring printers that ended, for the next ones (they nest).
  struct Spare {
    Buffer output;
    PendingSpace wsbuf;
  };
  std::vector<Spare> spares;
};

// The room to reserve for the printed text of a file: about as long as the source,
// escapes and padding added. A large file (a generated table may double in length) gets
// twice its size: such reserves are mapped pages, and those never written cost nothing;
// a small one gets a little more than its size, from the heap, whose pages are in use.
constexpr size_t kLargeFile = 1 << 20;
size_t OutputReserve(const token::File& f) {
  auto size = static_cast<size_t>(f.Size());
  return size >= kLargeFile ? size * 2 : size / 8 * 9 + 64;
}

class Printer {
public:
  Printer(const Config& cfg, const token::FileSet& fset, Shared* shared)
      : cfg_(cfg), fset_(fset), shared_(shared), sizes_(&shared->sizes) {
    pos_ = {0, 0, 1, 1};
    out_ = {0, 0, 1, 1};
  }

  Buffer output;
  // When set, the text goes on to it between declarations, so output holds only the
  // declaration being printed.
  TabWriter* sink = nullptr;

  void PrintNode(const Node* node) {
    if (auto* f = As<File>(node)) {
      comments_.assign(f->Comments.begin(), f->Comments.end());
      shared_->comments = comments_;
      // With a sink, only one declaration's worth of the reserve is written.
      if (const token::File* tf = fset_.FileOf(f->Pos()))
        output.Reserve(OutputReserve(*tf));
    }
    NextComment();
    Print(const_cast<Node*>(node));
    implied_semi_ = false; // the end acts like a newline
    Position end{0, kInfinity, kInfinity, 0};
    Flush(end, Token::EOF_);
  }

private:
  // Positions. Most look-ups fall on the line of the previous one: answered in line.
  Position PosFor(Pos p) {
    const Shared& c = *shared_;
    // The line's offsets lie within the file (NoPos lies before every file).
    int offset = p - c.file_base;
    if (static_cast<unsigned>(offset) - static_cast<unsigned>(c.line_begin) < c.line_size)
      return {c.file_base, offset, static_cast<int>(c.last_line) + 1, offset - c.line_begin + 1};
    return PosForLine(p);
  }
  // A look-up off the line found last.
  [[gnu::noinline]] Position PosForLine(Pos p) {
    Shared& c = *shared_;
    int offset = p - c.file_base;
    // Outside the file (or before any file is entered, at a size of -1): enter p's file.
    // NoPos, which lies before every file, is in none.
    if (static_cast<unsigned>(offset) >= static_cast<unsigned>(c.file_size + 1)) {
      if (!EnterFile(p))
        return {};
      offset = p - c.file_base;
    }
    const int* starts = c.lines.data();
    size_t index = c.last_line;
    // Most look-ups that leave the line found last fall on the line after it.
    if (!(starts[index + 1] <= offset && offset < starts[index + 2])) {
      // From the line of offset's block: two steps without a branch (past the last line,
      // the start after it stops them) cover most blocks; only a run of short lines loops.
      index =
          static_cast<size_t>(c.block_lines[static_cast<size_t>(offset >> Shared::kBlockShift)]);
      index += static_cast<size_t>(starts[index + 1] <= offset);
      index += static_cast<size_t>(starts[index + 1] <= offset);
      while (starts[index + 1] <= offset)
        ++index;
    } else {
      ++index;
    }
    c.last_line = index;
    c.line_begin = starts[index];
    c.line_size = static_cast<unsigned>(starts[index + 1] - starts[index]);
    return {c.file_base, offset, static_cast<int>(index) + 1, offset - starts[index] + 1};
  }
  // Makes the file holding p the one looked in; false where p lies in none.
  [[gnu::noinline]] bool EnterFile(Pos p) {
    const token::File* f = fset_.FileOf(p);
    if (!f)
      return false;
    Shared& c = *shared_;
    c.file_base = f->Base();
    c.file_size = f->Size();
    // The size + 1 at its end ends the last line and every search over the starts.
    c.lines = f->LineTable();
    // A block's first byte lies on the line after the starts at or before it: each start
    // past the first counts in the first block whose first byte it does not follow, and the
    // counts are summed over the blocks (two loops without a branch that depends on the
    // text; the last entry counts the starts of no block).
    size_t blocks = static_cast<size_t>(c.file_size >> Shared::kBlockShift) + 1;
    c.block_lines.assign(blocks + 1, 0);
    constexpr int kBlockRest = (1 << Shared::kBlockShift) - 1;
    for (size_t i = 1; i + 1 < c.lines.size(); ++i) {
      auto b = static_cast<size_t>((c.lines[i] + kBlockRest) >> Shared::kBlockShift);
      ++c.block_lines[std::min(b, blocks)];
    }
    for (size_t b = 1; b < blocks; ++b)
      c.block_lines[b] += c.block_lines[b - 1];
    c.last_line = 0;
    c.line_size = 0;
    return true;
  }
  int LineFor(Pos p) { return PosFor(p).Line; }
  // The offset alone: within the file looked in, no line is looked up (and the line found
  // last, most often the next token's, stays).
  int OffsetFor(Pos p) {
    const Shared& c = *shared_;
    int offset = p - c.file_base;
    // Before any file is entered (a size of -1), none is in it.
    if (static_cast<unsigned>(offset) < static_cast<unsigned>(c.file_size + 1))
      return offset;
    return PosFor(p).Offset;
  }
  void SetPos(Pos p) {
    if (token::IsValid(p))
      pos_ = PosFor(p);
  }

  // Output primitives.
  static constexpr size_t kSinkChunk = 64 * 1024;
  // After a text: where it ended, for the comments that may come next. They ask only its
  // file and line, so only those are copied, each on its own: a copy of the whole position
  // would read back, as one, what the text has just added to its offset and column.
  void MarkLast() {
    last_.File = pos_.File;
    last_.Line = pos_.Line;
  }
  bool NothingWritten() const { return output.Empty() && !passed_on_; }
  void WriteIndent() {
    static constexpr auto kTabs = [] {
      std::array<char, Buffer::kPadded> t{};
      t.fill('\t');
      return t;
    }();
    int n = cfg_.Indent + indent_;
    auto tabs = static_cast<size_t>(std::max(n, 0));
    if (tabs <= kTabs.size())
      output.PutPadded({kTabs.data(), tabs});
    else
      output.Put('\t', tabs);
    pos_.Offset += n;
    pos_.Column += n;
    out_.Column += n;
  }
  // Most bytes are one blank or tab in the middle of a line.
  void WriteByte(char ch, int n) {
    if (measure_done_)
      return;
    if (n != 1 || end_alignment_ || out_.Column == 1 || ch == '\n' || ch == '\f') {
      WriteBytes(ch, n);
      return;
    }
    output.Put(ch);
    ++pos_.Offset;
    ++pos_.Column;
    ++out_.Column;
  }
  [[gnu::noinline]] void WriteBytes(char ch, int n) { PutBytes(ch, n); }
  // The line breaks of pending white space are written in line.
  void PutBytes(char ch, int n) {
    if (end_alignment_) {
      if (ch == '\t' || ch == '\v') {
        ch = ' ';
      } else if (ch == '\n' || ch == '\f') {
        ch = '\f';
        end_alignment_ = false;
      }
    }
    if (out_.Column == 1)
      WriteIndent();
    if (n == 1)
      output.Put(ch); // most often: no fill
    else
      output.Put(ch, static_cast<size_t>(n));
    pos_.Offset += n;
    if (ch == '\n' || ch == '\f') {
      if (measure_limit_ >= 0)
        measure_done_ = true;
      pos_.Line += n;
      out_.Line += n;
      pos_.Column = 1;
      out_.Column = 1;
      return;
    }
    pos_.Column += n;
    out_.Column += n;
  }
  void WriteString(const Position& pos, std::string_view s, bool is_lit,
                                          bool padded = false) {
    if (measure_done_)
      return;
    if (out_.Column == 1)
      WriteIndent();
    if (pos.IsValid())
      pos_ = pos;
    if (is_lit || measure_limit_ >= 0) {
      WriteText(s, is_lit);
      return;
    }
    // Tokens and names hold neither line breaks nor Escape bytes.
    if (padded)
      output.PutPadded(s);
    else
      output.Put(s);
    int n = static_cast<int>(s.size());
    pos_.Offset += n;
    pos_.Column += n;
    out_.Column += n;
    MarkLast();
  }
  // Literals and comments, and all text while measuring.
  // A literal goes between Escape bytes only where the tab writer would read some of it as
  // cell or line ends (or it is empty, which makes a cell that is not): elsewhere the tab
  // writer and the trimmer take it as they take it escaped, as it begins and ends with a
  // byte that is no blank.
  [[gnu::noinline]] void WriteText(std::string_view s, bool is_lit) {
    int nlines = 0;
    size_t li = 0;
    bool escapes = false, escape = is_lit && s.empty(), ends_line = false;
    auto next = [&s](size_t i) { return FindTabWriterControl(s.data(), s.size(), i); };
    for (size_t i = is_lit ? next(0) : s.size(); i < s.size(); i = next(i + 1)) {
      char c = s[i];
      escape = true;
      if (c == kEscape) {
        escapes = true;
      } else if (c == '\n' || c == '\f') {
        end_alignment_ = true;
        ends_line = true;
        if (c == '\n') { // escaped, a form feed is text: the output line goes on
          ++nlines;
          li = i;
        }
      }
    }
    if (escape)
      output.Put(kEscape);
    output.Put(s);
    if (measure_limit_ >= 0) {
      if (ends_line)
        measure_done_ = true;
      // Text with Escape bytes of its own may lose bytes in the trimmer: count no further.
      if (escapes)
        measure_limit_ = kInfinity;
      CheckMeasure(static_cast<int>(s.size()));
    }
    pos_.Offset += static_cast<int>(s.size());
    if (nlines > 0) {
      pos_.Line += nlines;
      out_.Line += nlines;
      int c = static_cast<int>(s.size() - li);
      pos_.Column = c;
      out_.Column = c;
    } else {
      pos_.Column += static_cast<int>(s.size());
      out_.Column += static_cast<int>(s.size());
    }
    if (escape)
      output.Put(kEscape);
    MarkLast();
  }

  // Comments.
  void NextComment() {
    while (cindex_ < comments_.size()) {
      CommentGroup* c = comments_[cindex_++];
      if (!c->List.empty()) {
        comment_ = c;
        comment_offset_ = OffsetFor(c->List[0]->Pos());
        comment_newline_ = CommentsHaveNewline(c->List);
        return;
      }
    }
    comment_ = nullptr;
    comment_offset_ = kInfinity;
  }
  bool CommentsHaveNewline(std::span<Comment* const> list) {
    int line = list.size() > 1 ? LineFor(list[0]->Pos()) : 0; // a lone comment needs none
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0 && LineFor(list[i]->Pos()) != line)
        return true;
      std::string_view t = list[i]->Text;
      if (t.size() >= 2 && (t[1] == '/' || t.find('\n') != std::string::npos))
        return true;
    }
    return false;
  }
  bool CommentBefore(const Position& next) const {
    return comment_offset_ < next.Offset && (!implied_semi_ || !comment_newline_);
  }
  // Whether a comment of the file starts between open and close: what the printing finds
  // inside brackets, asked where the comments are not printed (by a measuring printer).
  bool CommentInside(Pos open, Pos close) const {
    auto all = shared_->comments;
    auto it = std::upper_bound(all.begin(), all.end(), open,
                               [](Pos p, const CommentGroup* g) { return p < g->Pos(); });
    return it != all.end() && (*it)->Pos() < close;
  }
  int CommentSizeBefore(const Position& next) {
    auto saved = std::make_tuple(cindex_, comment_, comment_offset_, comment_newline_);
    int size = 0;
    while (CommentBefore(next)) {
      for (const Comment* c : comment_->List)
        size += static_cast<int>(c->Text.size());
      NextComment();
    }
    std::tie(cindex_, comment_, comment_offset_, comment_newline_) = saved;
    return size;
  }

  // A run of comments while it is printed: the comment printed last, and whether the line
  // break before one on a line of its own added a blank line (at the top level, where the
  // source had none), which for the next printing is a line break waiting after it.
  struct CommentRun {
    const Comment* prev = nullptr;
    bool blank_line_added = false;
  };

  void WriteCommentPrefix(const Comment* c, const Position& pos, const Position& next,
                          CommentRun& run, Token tok) {
    const Comment* prev = run.prev;
    if (NothingWritten())
      return;
    if (pos.IsValid() && pos.File != last_.File) {
      WriteByte('\f', kMaxNewlines);
      return;
    }
    // A comment behind the line printing has reached was put off (a line break before it
    // would have ended a statement the next token continues) or follows a multi-line
    // comment that sorting imports moved to the same place: it goes on the line of what
    // went out before it, as a comment after that.
    bool behind = pos.IsValid() && pos.Line < last_.Line;
    if ((pos.Line == last_.Line || behind) && (!prev || prev->Text[1] != '/')) {
      // On the line of the last item: at least one separator.
      bool has_sep = false;
      if (!prev) {
        size_t j = 0;
        for (size_t i = 0; i < wsbuf_.size(); ++i) {
          char ch = wsbuf_[i];
          if (ch == kBlank) {
            wsbuf_[i] = kIgnore;
            continue;
          }
          if (ch == kVtab) {
            has_sep = true;
            continue;
          }
          if (ch == kIndent)
            continue;
          j = i;
          break;
        }
        WriteWhitespace(j);
      }
      // A vertical tab pending is the separator already.
      if (!has_sep)
        WriteByte(CommentSeparator(c, pos, next, tok, run, true), 1);
    } else {
      // On another line: at least one line break.
      bool dropped_linebreak = false, took_linebreak = false;
      size_t j = 0;
      for (size_t i = 0; i < wsbuf_.size(); ++i) {
        char ch = wsbuf_[i];
        if (ch == kBlank || ch == kVtab) {
          wsbuf_[i] = kIgnore;
          continue;
        }
        if (ch == kIndent)
          continue;
        if (ch == kUnindent) {
          if (i + 1 < wsbuf_.size() && wsbuf_[i + 1] == kUnindent)
            continue;
          // A comment in the column of the closing token goes out at that token's level,
          // but in a block at the level inside. One that ends on the token's line has the
          // token after it, not below it: their columns say nothing (printed again, the
          // comment starts its line, left of the token).
          if (tok != Token::RBRACE && pos.Column == next.Column && LineFor(c->End()) < next.Line)
            continue;
        } else if (ch == kNewline || ch == kFormfeed) {
          wsbuf_[i] = kIgnore;
          dropped_linebreak = !prev;
          took_linebreak = true;
        }
        j = i;
        break;
      }
      WriteWhitespace(j);
      int n = 0;
      if (pos.IsValid() && last_.IsValid())
        n = std::max(pos.Line - last_.Line, 0);
      // A later comment on a line of its own takes the line break the next printing
      // finds before it (below).
      if (!took_linebreak)
        run.blank_line_added = false;
      if (indent_ == 0 && dropped_linebreak) {
        // The blank line this adds before the comment is, for the next printing, a line
        // break before the comment beside the one it takes.
        run.blank_line_added = n > 0;
        ++n;
      }
      if (n == 0 && prev && prev->Text[1] == '/')
        n = 1;
      if (n > 0)
        WriteByte('\f', NLimit(n));
    }
  }

  void WriteComment(const Comment* c) {
    std::string_view text = c->Text;
    Position pos = PosFor(c->Pos());
    int saved_indent = indent_;
    // A line directive must stay in the first column. It is told by the text as written,
    // without trailing blanks, as the next reading tells it ("//line " alone is no
    // directive, and "//line" is indented like other comments).
    bool reads_as_directive = TrimRight(text).starts_with("//line ");
    bool line_directive = reads_as_directive && (!pos.IsValid() || pos.Column == 1);
    if (line_directive)
      indent_ = 0;
    // One that reads as a directive but was none (a carriage return before it, which the
    // printing drops) keeps off the first column with a blank, or the next reading would
    // take it for one.
    else if (reads_as_directive && indent_ == 0 && pos_.Column == 1)
      WriteByte(' ', 1);
    if (text.size() > 1 && text[1] == '/') {
      WriteString(pos, TrimRight(text), true);
    } else {
      std::vector<std::string> lines;
      size_t start = 0;
      for (;;) {
        size_t nl = text.find('\n', start);
        lines.emplace_back(
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
          break;
        start = nl + 1;
      }
      if (pos.IsValid() && pos.Column == 1 && indent_ > 0)
        for (size_t i = 1; i < lines.size(); ++i)
          lines[i] = "   " + lines[i];
      StripCommentLines(lines, indent_);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
          WriteByte('\f', 1);
          pos = pos_;
        }
        if (!lines[i].empty())
          WriteString(pos, TrimRight(lines[i]), true);
      }
    }
    if (line_directive)
      indent_ = saved_indent;
  }

  std::pair<bool, bool> WriteCommentSuffix(bool needs_linebreak) {
    bool wrote_newline = false, dropped_ff = false;
    for (char& ch : wsbuf_) {
      switch (ch) {
      case kBlank:
      case kVtab:
        ch = kIgnore;
        break;
      case kNewline:
      case kFormfeed:
        if (needs_linebreak) {
          needs_linebreak = false;
          wrote_newline = true;
        } else {
          if (ch == kFormfeed)
            dropped_ff = true;
          ch = kIgnore;
        }
        break;
      default:
        break;
      }
    }
    WriteWhitespace(wsbuf_.size());
    if (needs_linebreak) {
      WriteByte('\n', 1);
      wrote_newline = true;
    }
    return {wrote_newline, dropped_ff};
  }

  bool ContainsLinebreak() const {
    for (char ch : wsbuf_)
      if (ch == kNewline || ch == kFormfeed)
        return true;
    return false;
  }

  // Kept out of line: the per-token path stays small where no comment is near.
  [[gnu::noinline]] std::pair<bool, bool> IntersperseComments(const Position& next, Token tok) {
    CommentRun run;
    while (CommentBefore(next)) {
      for (const Comment* c : comment_->List) {
        WriteCommentPrefix(c, PosFor(c->Pos()), next, run, tok);
        WriteComment(c);
        run.prev = c;
      }
      NextComment();
    }
    const Comment* last = run.prev;
    if (!last)
      return {false, false};
    char sep = CommentSeparator(last, PosFor(last->Pos()), next, tok, run, false);
    if (sep == ' ')
      WriteByte(' ', 1);
    return WriteCommentSuffix(sep == '\n');
  }

  // The one place a comment's separator is decided, once what follows the comment in the
  // output is known (the rest of the run, the white space pending, the next token): before
  // a comment on the line of what went out before it (`before`: a blank or a tab), or after
  // the run's last comment (a blank, a line break, or 0 for none). The rule:
  // - The printed line ends after the run before the end of the file and before a closing
  //   brace that goes on a line of its own. It also ends before a token that a comment is
  //   kept off from by a blank (not a comma, nor a parenthesis or bracket closing a list)
  //   where a line break waits (pending, or the blank line the run added before its first
  //   comment) at the statement level, outside a one-line body.
  // - Before a comment: a blank for a /*-style one on the next token's line where the line
  //   does not end after the run and no line break waits after the comment before it (one
  //   that took a line break: the statement after a blank line). Otherwise the tab of a
  //   comment at a line's end, which lines it up with the comments around it, as the next
  //   printing finds it. A //-style one has more after it only where sorting imports moved
  //   it to a closing parenthesis's line, which the printed text puts on the next line.
  // - After the run's last comment: a line break after a //-style one or where the line
  //   ends before the end of the file or a closing brace. For a /*-style one of one line on
  //   the line of a token it is kept off from, a line break where one waits, a blank
  //   otherwise. Else none, and the line breaks of the source follow: a comment of more
  //   lines ends below its first line, where what follows it stands (its first line is the
  //   token's only where sorting imports moved it there).
  char CommentSeparator(const Comment* c, const Position& pos, const Position& next, Token tok,
                        const CommentRun& run, bool before) const {
    bool block = c->Text[1] == '*';
    bool closes = tok == Token::EOF_ || (tok == Token::RBRACE && !(mode_ & kNoExtraLinebreak));
    bool kept_off = !(mode_ & kNoExtraBlank) && tok != Token::COMMA &&
                    (tok != Token::RPAREN || prev_open_ == Token::LPAREN) &&
                    (tok != Token::RBRACK || prev_open_ == Token::LBRACK);
    bool pending = ContainsLinebreak();
    bool waits = kept_off && (pending || run.blank_line_added) && !(mode_ & kNoExtraLinebreak) &&
                 level_ == 0;
    if (before) {
      bool more_on_line = block && pos.Line == next.Line && !closes && !waits;
      return more_on_line && !(run.prev && pending) ? ' ' : '\t';
    }
    bool on_token_line =
        block && pos.Line == next.Line && kept_off && c->Text.find('\n') == std::string_view::npos;
    if (!block || closes || (on_token_line && waits))
      return '\n';
    return on_token_line ? ' ' : 0;
  }

  void WriteWhitespace(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      char ch = wsbuf_[i];
      switch (ch) {
      case kIgnore:
        break;
      case kIndent:
        ++indent_;
        break;
      case kUnindent:
        indent_ = std::max(indent_ - 1, 0);
        break;
      case kNewline:
      case kFormfeed:
        // A line break followed by a correcting unindent: the unindent goes first (labels).
        if (i + 1 < n && wsbuf_[i + 1] == kUnindent) {
          wsbuf_[i] = kUnindent;
          wsbuf_[i + 1] = kFormfeed;
          --i;
          break;
        }
        if (!measure_done_)
          PutBytes(ch, 1);
        break;
      default:
        WriteByte(ch, 1);
      }
    }
    if (n == wsbuf_.size())
      wsbuf_.clear();
    else
      wsbuf_.EraseFront(n);
  }

  std::pair<bool, bool> Flush(const Position& next, Token tok) {
    if (CommentBefore(next))
      return IntersperseComments(next, tok);
    FlushWhitespace();
    return {false, false};
  }
  void FlushWhitespace() {
    // Most often one blank is pending, or nothing.
    if (wsbuf_.size() == 1 && wsbuf_[0] == kBlank) {
      WriteByte(' ', 1);
      wsbuf_.clear();
    } else if (!wsbuf_.empty()) {
      WriteWhitespace(wsbuf_.size());
    }
  }

  // The print operation, one item at a time. After each token, prev_open_ says whether it
  // was an opening parenthesis or bracket, for the comments before the next token.
  void Ws(WhiteSpace x) {
    if (x == kIgnore)
      return;
    wsbuf_.push_back(x);
    if (x == kNewline || x == kFormfeed)
      implied_semi_ = false;
    last_tok_ = Token::ILLEGAL;
  }
  void ToggleMode(int m) { mode_ ^= m; }
  static bool MayCombine(Token prev, char next) {
    switch (prev) {
    case Token::INT:
      return next == '.';
    case Token::ADD:
      return next == '+';
    case Token::SUB:
      return next == '-';
    case Token::QUO:
      return next == '*';
    case Token::LSS:
      return next == '-' || next == '<';
    case Token::AND:
      return next == '&' || next == '^';
    default:
      return false;
    }
  }
  void Emit(std::string_view data, bool is_lit, bool implied_semi,
                                   bool padded = false) {
    if (measure_done_)
      return;
    Position next = pos_;
    if (CommentBefore(next))
      implied_semi = EmitComments(next, implied_semi);
    else
      FlushWhitespace();
    if (line_ptr_) {
      *line_ptr_ = out_.Line;
      line_ptr_ = nullptr;
    }
    WriteString(next, data, is_lit, padded);
    implied_semi_ = implied_semi;
  }
  // The comments before a token at next, and the line breaks from the last of them to it
  // (white space alone never leaves the output above the token's line); what the token
  // then implies.
  [[gnu::noinline]] bool EmitComments(const Position& next, bool implied_semi) {
    auto [wrote_newline, dropped_ff] = IntersperseComments(next, last_tok_);
    if (!implied_semi_) {
      int n = NLimit(next.Line - pos_.Line);
      if (wrote_newline && n == kMaxNewlines)
        n = kMaxNewlines - 1;
      if (n > 0) {
        WriteByte(dropped_ff ? '\f' : '\n', n);
        implied_semi = false;
      }
    }
    return implied_semi;
  }
  static bool ImpliesSemi(Token t) {
    switch (t) {
    case Token::BREAK:
    case Token::CONTINUE:
    case Token::FALLTHROUGH:
    case Token::RETURN:
    case Token::INC:
    case Token::DEC:
    case Token::RPAREN:
    case Token::RBRACK:
    case Token::RBRACE:
      return true;
    default:
      return false;
    }
  }
  // Token texts, made once, each padded to Buffer::kPadded bytes (the longest is
  // "fallthrough", or "token(255)" for a value no token has), with what MayCombine and
  // ImpliesSemi say of them: the tokens a text may combine with are bits of after.
  struct Spelling {
    std::array<char, Buffer::kPadded> text{};
    size_t size = 0;
    bool implied = false;
    uint8_t combines = 0;        // the bits of the tokens after which a blank must separate it
    Token open = Token::ILLEGAL; // what prev_open_ becomes after it
  };
  struct Spellings {
    std::array<Spelling, 256> tokens; // every value a Token can hold
    std::array<uint8_t, 256> after{}; // a bit for each token that may combine with the next
  };
  static const Spellings& TokenSpellings() {
    static const auto* spellings = [] {
      auto* v = new Spellings;
      constexpr Token kCombining[] = {Token::INT, Token::ADD, Token::SUB,
                                      Token::QUO, Token::LSS, Token::AND};
      for (size_t k = 0; k < std::size(kCombining); ++k)
        v->after[static_cast<uint8_t>(kCombining[k])] = static_cast<uint8_t>(1u << k);
      for (size_t i = 0; i < v->tokens.size(); ++i) {
        auto t = static_cast<Token>(i);
        std::string s = token::String(t);
        Spelling& sp = v->tokens[i];
        sp.size = std::min(s.size(), sp.text.size());
        std::copy_n(s.data(), sp.size, sp.text.data());
        sp.implied = ImpliesSemi(t);
        if (t == Token::LPAREN || t == Token::LBRACK)
          sp.open = t;
        for (size_t k = 0; k < std::size(kCombining); ++k)
          if (MayCombine(kCombining[k], sp.text[0]))
            sp.combines |= static_cast<uint8_t>(1u << k);
      }
      return v;
    }();
    return *spellings;
  }
  // Most tokens and names go out in the middle of a line, with no comment before them and
  // at most one blank pending (or one that must separate them from the token before):
  // that case is written here in a few steps, without a call; any other takes Emit.
  bool TakesShortPath() const {
    // A comment that the implied semicolon holds back still takes the long way.
    if (!short_path_ || measure_done_ || comment_offset_ < pos_.Offset || out_.Column == 1 ||
        !pos_.IsValid() || line_ptr_ || output.Room() <= Buffer::kPadded)
      return false;
    // A blank that must separate a token from the one before comes with nothing pending
    // (white space pending clears the token before).
    return wsbuf_.AtMostOneBlank();
  }
  // The room is there, and s may be read for Buffer::kPadded bytes where padded. The token
  // keeps its position: the blank before it moves only the output column.
  void PutShort(std::string_view s, bool blank, bool implied_semi,
                                       bool padded = true) {
    char* at = output.Data() + output.Size();
    // The blank, if any, is written anyway and counted only where it is there.
    size_t space = blank | !wsbuf_.empty();
    *at = ' ';
    wsbuf_.clear();
    std::memcpy(at + space, s.data(), padded ? Buffer::kPadded : s.size());
    output.Advance(space + s.size());
    out_.Column += static_cast<int>(space);
    pos_.Offset += static_cast<int>(s.size());
    pos_.Column += static_cast<int>(s.size());
    out_.Column += static_cast<int>(s.size());
    MarkLast();
    implied_semi_ = implied_semi;
    CheckMeasure(static_cast<int>(s.size())); // a blank does not count
  }
  const Spellings& spellings_ = TokenSpellings(); // looked up once, not on every token
  void Tok(Token t) {
    const Spellings& all = spellings_;
    const Spelling& sp = all.tokens[static_cast<uint8_t>(t)];
    bool blank = sp.combines & all.after[static_cast<uint8_t>(last_tok_)];
    if (!TakesShortPath()) {
      EmitTok(t, blank);
      return;
    }
    PutShort({sp.text.data(), sp.size}, blank, sp.implied);
    last_tok_ = t;
    prev_open_ = sp.open;
  }
  [[gnu::noinline]] void EmitTok(Token t, bool blank) {
    const Spelling& sp = spellings_.tokens[static_cast<uint8_t>(t)];
    if (blank) {
      wsbuf_.clear();
      wsbuf_.push_back(kBlank);
    }
    last_tok_ = t;
    Emit({sp.text.data(), sp.size}, false, sp.implied, true);
    prev_open_ = sp.open;
  }
  void Name(const Ident* id) {
    std::string_view name = id->Name;
    size_t n = name.size();
    if (n == 0 || n > Buffer::kPadded || !TakesShortPath()) {
      EmitName(name);
      return;
    }
    // A copy that may be read for kPadded bytes.
    std::array<char, Buffer::kPadded> text{};
    swar::CopyShort(text.data(), name.data(), n);
    PutShort({text.data(), n}, false, true);
    last_tok_ = Token::IDENT;
    prev_open_ = Token::ILLEGAL;
  }
  [[gnu::noinline]] void EmitName(std::string_view name) {
    last_tok_ = Token::IDENT;
    Emit(name, false, true);
    prev_open_ = Token::ILLEGAL;
  }
  void Lit(const BasicLit* lit) {
    last_tok_ = lit->Kind_;
    std::string_view text =
        cfg_.Mode & NormalizeNumbers ? NormalizedNumber(lit, number_) : lit->Value.view();
    // A literal that the tab writer takes as it is goes the short way too.
    if (!text.empty() && output.Room() > text.size() + Buffer::kPadded && TakesShortPath() &&
        !HasTabWriterControl(text))
      PutShort(text, false, true, false);
    else
      Emit(text, true, true);
    prev_open_ = Token::ILLEGAL;
  }
  void Str(std::string_view s) {
    last_tok_ = Token::STRING;
    Emit(s, true, true);
    prev_open_ = Token::ILLEGAL;
  }

  int Linebreak(int line, int min, WhiteSpace ws, bool new_section) {
    int n = std::max(NLimit(line - pos_.Line), min);
    int nbreaks = 0;
    if (n > 0) {
      Ws(ws);
      if (new_section) {
        Ws(kFormfeed);
        --n;
        nbreaks = 2;
      }
      nbreaks += n;
      for (; n > 0; --n)
        Ws(kNewline);
    }
    return nbreaks;
  }
  void RecordLine(int* line) { line_ptr_ = line; }
  int LinesFrom(int line) const { return out_.Line - line; }

  // Sizes.
  // The size of a node printed alone on one line, or max_size + 1 when it takes more room or
  // lines. A node's size depends on the node alone (each kind of caller asks with its own fixed
  // limit), so it is kept, and measuring stops as soon as the answer is known.
  int NodeSize(const Node* n, int max_size) {
    if (measure_done_)
      return max_size + 1; // nothing of this printer's output counts any more; keep nothing
    int size = max_size + 1;
    // The kind, asked for once, serves every test below.
    NodeKind k = n->Kind();
    if (k == NodeKind::Ident || k == NodeKind::BasicLit) {
      // Names and literals are measured at once: keeping them would cost more.
      int known = SizeWithoutPrinting(n, k);
      return known <= max_size ? known : size;
    }
    // So are expressions on one line whose size follows from their parts.
    if (IsExprKind(k)) {
      auto* x = static_cast<const Expr*>(n);
      if (int line = LineFor(x->Pos()); line > 0)
        if (int flat = FlatSizeOf(x, k, token::LowestPrec, 1, line); flat >= 0)
          return flat <= max_size ? flat : size;
    }
    auto [known_size, added] = sizes_->TryAdd(n, size);
    if (!added)
      return *known_size;
    // Measuring the parts may add entries (and move this one).
    if (int known = SizeWithoutPrinting(n, k); known >= 0) {
      if (known <= max_size)
        sizes_->Set(n, size = known);
      return size;
    }
    Config cfg;
    cfg.Mode = RawFormat;
    cfg.Tabwidth = 0;
    Printer sub(cfg, fset_, shared_);
    sub.measure_limit_ = max_size;
    if (!shared_->spares.empty()) {
      Shared::Spare& spare = shared_->spares.back();
      sub.output.Swap(spare.output);
      sub.wsbuf_.swap(spare.wsbuf);
      shared_->spares.pop_back();
    }
    sub.PrintNode(n);
    int text = sub.measure_done_ ? -1 : TrimmedLineSize(sub.output.View());
    if (text >= 0 && text <= max_size) {
      size = text;
      sizes_->Set(n, size);
    }
    Shared::Spare& spare = shared_->spares.emplace_back();
    sub.output.Clear();
    sub.wsbuf_.clear();
    spare.output.Swap(sub.output);
    spare.wsbuf.swap(sub.wsbuf_);
    return size;
  }
  void CheckMeasure(int more) {
    if (measure_limit_ < 0)
      return;
    measured_ += more;
    if (measured_ > measure_limit_)
      measure_done_ = true;
  }
  // The limit lists measure their elements and keys with.
  static constexpr int kListMax = 1000000;

  // The size of an operand or type printed from names alone, with no blank and no line
  // break: a name, a literal, a selector of a name on the name's line, and *T, []T, [N]T,
  // [...]T and map[K]V of these; -1 for anything else.
  int NameSize(const Expr* x) {
    switch (x->Kind()) {
    case NodeKind::Ident:
      return static_cast<int>(static_cast<const Ident*>(x)->Name.size());
    case NodeKind::BasicLit: {
      std::string_view v = static_cast<const BasicLit*>(x)->Value;
      return HasControl(v) ? -1 : static_cast<int>(v.size());
    }
    case NodeKind::SelectorExpr: {
      auto* s = static_cast<const SelectorExpr*>(x);
      auto* id = As<Ident>(s->X);
      if (!id)
        return -1;
      int line = LineFor(id->Pos());
      if (line <= 0 || LineFor(s->Sel->Pos()) != line)
        return -1;
      return static_cast<int>(id->Name.size() + 1 + s->Sel->Name.size());
    }
    case NodeKind::StarExpr: {
      int elt = NameSize(static_cast<const StarExpr*>(x)->X);
      return elt < 0 ? -1 : 1 + elt;
    }
    case NodeKind::ArrayType: {
      auto* a = static_cast<const ArrayType*>(x);
      int len = 0;
      if (auto* e = As<Ellipsis>(a->Len); e && !e->Elt)
        len = 3;
      else if (a->Len)
        len = a->Len->Kind() == NodeKind::BasicLit ? NameSize(a->Len) : -1;
      int elt = NameSize(a->Elt);
      return len < 0 || elt < 0 ? -1 : 2 + len + elt;
    }
    case NodeKind::MapType: {
      auto* m = static_cast<const MapType*>(x);
      int key = NameSize(m->Key), value = NameSize(m->Value);
      return key < 0 || value < 0 ? -1 : 5 + key + value; // "map[" and "]"
    }
    default:
      return -1;
    }
  }
  // The size of x written from its parts where all of it stands on one line of the source,
  // as a measuring printer prints it at precedence prec and depth; -1 where that is not
  // known without printing. On one line, lists print as "a, b", selectors and operators
  // break no line, and only a blank rule of the operators needs the depth. No size is kept:
  // a list asks for each of its elements once.
  bool OnLine(Pos p, int line) { return token::IsValid(p) && LineFor(p) == line; }
  static int TokenSize(Token t) {
    return static_cast<int>(TokenSpellings().tokens[static_cast<uint8_t>(t)].size);
  }
  // Whether x, printed at prec, begins with an operator (which may fuse with one before it).
  static bool BeginsWithOperator(const Expr* x, int prec) {
    switch (x->Kind()) {
    case NodeKind::UnaryExpr:
    case NodeKind::StarExpr:
      return token::UnaryPrec >= prec;
    case NodeKind::BinaryExpr: {
      auto* b = static_cast<const BinaryExpr*>(x);
      return Prec(b->Op) >= prec && BeginsWithOperator(b->X, Prec(b->Op));
    }
    default:
      return false;
    }
  }
  int FlatListSize(std::span<Expr* const> list, int depth, int line) {
    // ExprList prints a list on one line where it ends on the line it begins.
    if (LineFor(list.back()->End()) != line)
      return -1;
    int size = 2 * static_cast<int>(list.size()) - 2; // each ", "
    for (const Expr* e : list) {
      int elt = FlatSize(e, token::LowestPrec, depth, line);
      if (elt < 0)
        return -1;
      size += elt;
    }
    return size;
  }
  int FlatSize(const Expr* x, int prec, int depth, int line) {
    return FlatSizeOf(x, x->Kind(), prec, depth, line);
  }
  // x, of kind k.
  int FlatSizeOf(const Expr* x, NodeKind k, int prec, int depth, int line) {
    // Every position the printer takes stands on the line: the line breaks it decides from
    // them (between elements, before a selector or an operand) are none. A node that
    // begins with an operand takes the operand's position, looked at there.
    auto sum = [](std::initializer_list<int> parts) {
      int size = 0;
      for (int p : parts) {
        if (p < 0 || p >= kListMax)
          return -1;
        size += p;
      }
      return size;
    };
    switch (k) {
    case NodeKind::Ident: {
      auto* id = static_cast<const Ident*>(x);
      return OnLine(id->NamePos, line) ? static_cast<int>(id->Name.size()) : -1;
    }
    case NodeKind::BasicLit: {
      auto* lit = static_cast<const BasicLit*>(x);
      if (!OnLine(lit->ValuePos, line))
        return -1;
      std::string_view v = lit->Value;
      for (char c : v)
        if (static_cast<unsigned char>(c) < ' ' || c == kEscape)
          return -1;
      return static_cast<int>(v.size());
    }
    case NodeKind::ParenExpr: {
      auto* p = static_cast<const ParenExpr*>(x);
      if (As<ParenExpr>(p->X))
        return FlatSize(p->X, token::LowestPrec, depth, line);
      if (!OnLine(p->Lparen, line) || !OnLine(p->Rparen, line))
        return -1;
      return sum({2, FlatSize(p->X, token::LowestPrec, ReduceDepth(depth), line)});
    }
    case NodeKind::SelectorExpr: {
      auto* s = static_cast<const SelectorExpr*>(x);
      // After a number, the period would be read as part of it: the printer adds a blank.
      if (As<BasicLit>(s->X) || !OnLine(s->Sel->NamePos, line))
        return -1;
      return sum({FlatSize(s->X, token::HighestPrec, depth, line), 1,
                  static_cast<int>(s->Sel->Name.size())});
    }
    case NodeKind::TypeAssertExpr: {
      auto* t = static_cast<const TypeAssertExpr*>(x);
      if (As<BasicLit>(t->X) || !OnLine(t->Lparen, line) || !OnLine(t->Rparen, line))
        return -1;
      int type = t->Type ? FlatSize(t->Type, token::LowestPrec, 1, line) : 4; // "type"
      return sum({FlatSize(t->X, token::HighestPrec, depth, line), 3, type});
    }
    case NodeKind::IndexExpr: {
      auto* i = static_cast<const IndexExpr*>(x);
      if (!OnLine(i->Lbrack, line) || !OnLine(i->Rbrack, line))
        return -1;
      return sum({FlatSize(i->X, token::HighestPrec, 1, line), 2,
                  FlatSize(i->Index, token::LowestPrec, depth + 1, line)});
    }
    case NodeKind::IndexListExpr: {
      auto* i = static_cast<const IndexListExpr*>(x);
      if (i->Indices.empty() || !OnLine(i->Lbrack, line) || !OnLine(i->Rbrack, line))
        return -1;
      return sum({FlatSize(i->X, token::HighestPrec, 1, line), 2,
                  FlatListSize(i->Indices, depth + 1, line)});
    }
    case NodeKind::CallExpr: {
      auto* c = static_cast<const CallExpr*>(x);
      NodeKind f = c->Fun->Kind();
      if (f == NodeKind::FuncType || f == NodeKind::ChanType || token::IsValid(c->Ellipsis) ||
          !OnLine(c->Lparen, line) || !OnLine(c->Rparen, line))
        return -1;
      if (c->Args.size() > 1)
        ++depth;
      int args = c->Args.empty() ? 0 : FlatListSize(c->Args, depth, line);
      return sum({FlatSize(c->Fun, token::HighestPrec, depth, line), 2, args});
    }
    case NodeKind::StarExpr: {
      auto* s = static_cast<const StarExpr*>(x);
      if (!OnLine(s->Star, line))
        return -1;
      int paren = token::UnaryPrec < prec ? 2 : 0;
      return sum({paren, 1, FlatSize(s->X, token::LowestPrec, 1, line)});
    }
    case NodeKind::UnaryExpr: {
      auto* u = static_cast<const UnaryExpr*>(x);
      if (!OnLine(u->OpPos, line) || BeginsWithOperator(u->X, token::UnaryPrec))
        return -1;
      // In parentheses it is printed anew, at depth 1.
      bool paren = token::UnaryPrec < prec;
      int blank = u->Op == Token::RANGE ? 1 : 0;
      return sum({paren ? 2 : 0, TokenSize(u->Op), blank,
                  FlatSize(u->X, token::UnaryPrec, paren ? 1 : depth, line)});
    }
    case NodeKind::BinaryExpr:
      return FlatBinarySize(static_cast<const BinaryExpr*>(x), prec, std::max(depth, 1), line);
    case NodeKind::KeyValueExpr: {
      auto* kv = static_cast<const KeyValueExpr*>(x);
      if (!kv->Key || !kv->Value || !OnLine(kv->Colon, line))
        return -1;
      return sum({FlatSize(kv->Key, token::LowestPrec, 1, line), 2,
                  FlatSize(kv->Value, token::LowestPrec, 1, line)});
    }
    case NodeKind::CompositeLit: {
      auto* c = static_cast<const CompositeLit*>(x);
      if ((!c->Type && c->Elts.empty()) || !OnLine(c->Lbrace, line) || !OnLine(c->Rbrace, line))
        return -1;
      int type = c->Type ? FlatSize(c->Type, token::HighestPrec, depth, line) : 0;
      int elts = c->Elts.empty() ? 0 : FlatListSize(c->Elts, 1, line);
      return sum({type, 2, elts});
    }
    case NodeKind::ArrayType: {
      auto* a = static_cast<const ArrayType*>(x);
      if (!OnLine(a->Lbrack, line))
        return -1;
      int len = 0;
      if (auto* e = As<Ellipsis>(a->Len))
        len = e->Elt || LineFor(e->Pos()) != line ? -1 : 3;
      else if (a->Len)
        len = FlatSize(a->Len, token::LowestPrec, 1, line);
      return sum({2, len, FlatSize(a->Elt, token::LowestPrec, 1, line)});
    }
    case NodeKind::MapType: {
      auto* m = static_cast<const MapType*>(x);
      if (!OnLine(m->Map, line))
        return -1;
      return sum({5, FlatSize(m->Key, token::LowestPrec, 1, line),
                  FlatSize(m->Value, token::LowestPrec, 1, line)});
    }
    case NodeKind::StructType:
    case NodeKind::InterfaceType: {
      // Only the empty ones: "struct{}", "interface{}".
      bool is_struct = k == NodeKind::StructType;
      const FieldList* fields = is_struct ? static_cast<const StructType*>(x)->Fields
                                          : static_cast<const InterfaceType*>(x)->Methods;
      if (!OnLine(x->Pos(), line) || !fields || !fields->List.empty() ||
          !OnLine(fields->Opening, line) || !OnLine(fields->Closing, line) ||
          CommentInside(x->Pos(), fields->Closing))
        return -1;
      return is_struct ? 8 : 11;
    }
    default:
      return -1;
    }
  }
  // A chain of one precedence as BinaryExprOf prints it, its blanks from the same rules.
  int FlatBinarySize(const BinaryExpr* x, int prec1, int depth, int line) {
    int prec = Prec(x->Op);
    if (prec < prec1) {
      int inner = FlatBinarySize(x, token::LowestPrec, ReduceDepth(depth), line);
      return inner < 0 ? -1 : inner + 2;
    }
    constexpr size_t kMaxChain = 16;
    std::array<const BinaryExpr*, kMaxChain> chain;
    size_t n = 0;
    for (const BinaryExpr* b = x; b && Prec(b->Op) == prec; b = As<BinaryExpr>(b->X)) {
      if (n == kMaxChain)
        return -1;
      chain[n++] = b;
    }
    BinaryFlags flags;
    const BinaryExpr* last = chain[n - 1];
    if (auto* l = As<BinaryExpr>(last->X); l && Prec(l->Op) > prec)
      WalkBinary(l, flags);
    int size = FlatSize(last->X, prec, depth + DiffPrec(last->X, prec), line);
    for (size_t i = n; i-- > 0 && size >= 0;) {
      const BinaryExpr* b = chain[i];
      WalkOwn(b, flags);
      // An operand that begins with an operator may fuse with this one: the printer decides.
      if (!OnLine(b->OpPos, line) || BeginsWithOperator(b->Y, prec + 1))
        return -1;
      int y = FlatSize(b->Y, prec + 1, depth + 1, line);
      if (y < 0 || y >= kListMax || size >= kListMax)
        return -1;
      size += (prec < CutoffOf(flags, depth) ? 2 : 0) + TokenSize(b->Op) + y;
    }
    return size;
  }
  // Whether printing x surely breaks a line: a list whose first element stands on a line
  // after its opening bracket, a function literal whose body goes on lines of its own, or
  // such a part printed first.
  bool SurelyBreaks(const Expr* x) { return SurelyBreaksOf(x, x->Kind()); }
  // x, of kind k.
  bool SurelyBreaksOf(const Expr* x, NodeKind k) {
    auto first_below = [this](Pos open, std::span<Expr* const> list) {
      if (list.empty() || !token::IsValid(open))
        return false;
      int line = LineFor(open), first = LineFor(list[0]->Pos());
      return 0 < line && line < first;
    };
    switch (k) {
    case NodeKind::CompositeLit: {
      auto* c = static_cast<const CompositeLit*>(x);
      return first_below(c->Lbrace, c->Elts) || (!c->Elts.empty() && SurelyBreaks(c->Elts[0]));
    }
    case NodeKind::CallExpr: {
      auto* c = static_cast<const CallExpr*>(x);
      return SurelyBreaks(c->Fun) || first_below(c->Lparen, c->Args) ||
             (!c->Args.empty() && SurelyBreaks(c->Args[0]));
    }
    case NodeKind::FuncLit: {
      const BlockStmt* b = static_cast<const FuncLit*>(x)->Body;
      if (!b)
        return false;
      bool lines = token::IsValid(b->Lbrace) && token::IsValid(b->Rbrace) &&
                   LineFor(b->Lbrace) != LineFor(b->Rbrace);
      return lines || b->List.size() > 5; // as BodySize decides
    }
    case NodeKind::KeyValueExpr: {
      auto* kv = static_cast<const KeyValueExpr*>(x);
      return kv->Key && kv->Value && SurelyBreaks(kv->Value);
    }
    case NodeKind::UnaryExpr:
      return SurelyBreaks(static_cast<const UnaryExpr*>(x)->X);
    case NodeKind::StarExpr:
      return SurelyBreaks(static_cast<const StarExpr*>(x)->X);
    case NodeKind::ParenExpr:
      return SurelyBreaks(static_cast<const ParenExpr*>(x)->X);
    case NodeKind::SelectorExpr:
      return SurelyBreaks(static_cast<const SelectorExpr*>(x)->X);
    case NodeKind::IndexExpr:
      return SurelyBreaks(static_cast<const IndexExpr*>(x)->X);
    default:
      return false;
    }
  }

  // The size of what a list of elements on one line prints ("a, b"), the parts measured as
  // lists measure them; kInfinity past every limit.
  int OneLineListSize(std::span<Expr* const> list) {
    int size = 2 * static_cast<int>(list.size()) - 2; // each ", "
    for (const Expr* e : list) {
      int elt = NodeSize(e, kListMax);
      if (elt > kListMax || size > kListMax)
        return kInfinity; // past every limit: as good as more than one line
      size += elt;
    }
    return size;
  }

  // The size of a list written on one line between brackets at open and close ("(a, b)"),
  // each element passing ok; -1 where it is not on one line or an element does not pass.
  template <typename Ok>
  int BracketedSize(Pos open, std::span<Expr* const> list, Pos close, Ok ok) {
    int line = LineFor(open);
    if (line <= 0 || LineFor(close) != line)
      return -1;
    if (list.empty())
      return 2;
    if (LineFor(list[0]->Pos()) != line || LineFor(list.back()->End()) != line)
      return -1;
    for (const Expr* e : list)
      if (!ok(e))
        return -1;
    int size = OneLineListSize(list);
    return size > kListMax ? kInfinity : 2 + size;
  }

  // The size of the shapes whose text follows from their parts: names and literals (a
  // measuring printer does not normalise numbers), types and selectors of names, key-value
  // pairs, calls of a name or selector with such arguments and composite literals of such
  // types (or none), written on one line with elements of these shapes (a list prints as
  // "a, b"). kInfinity for more than one line; -1 for every other node. The parts are
  // measured with the limit lists use for them, so what is kept for them stays the same.
  // n, of kind k.
  int SizeWithoutPrinting(const Node* n, NodeKind k) {
    if (IsExprKind(k) && SurelyBreaksOf(static_cast<const Expr*>(n), k))
      return kInfinity;
    return KnownShapeSize(n, k);
  }
  static bool IsExprKind(NodeKind k) { return NodeKind::BadExpr <= k && k <= NodeKind::ChanType; }
  int KnownShapeSize(const Node* n, NodeKind k) {
    switch (k) {
    case NodeKind::SelectorExpr:
    case NodeKind::ArrayType:
    case NodeKind::MapType:
      return NameSize(static_cast<const Expr*>(n));
    case NodeKind::CallExpr: {
      auto* c = static_cast<const CallExpr*>(n);
      NodeKind f = c->Fun->Kind();
      if ((f != NodeKind::Ident && f != NodeKind::SelectorExpr) || token::IsValid(c->Ellipsis))
        return -1;
      int fun = NameSize(c->Fun);
      if (fun < 0)
        return -1;
      int args = BracketedSize(c->Lparen, c->Args, c->Rparen,
                               [this](const Expr* a) { return NameSize(a) >= 0; });
      return args < 0 ? -1 : args > kListMax ? kInfinity : fun + args;
    }
    case NodeKind::Ident:
      return static_cast<int>(static_cast<const Ident*>(n)->Name.size());
    case NodeKind::BasicLit: {
      std::string_view v = static_cast<const BasicLit*>(n)->Value;
      return HasControl(v) ? kInfinity : static_cast<int>(v.size());
    }
    case NodeKind::KeyValueExpr: {
      auto* kv = static_cast<const KeyValueExpr*>(n);
      if (!kv->Key || !kv->Value)
        return -1;
      int key = NodeSize(kv->Key, kListMax);
      int value = NodeSize(kv->Value, kListMax);
      return key > kListMax || value > kListMax ? kInfinity : key + 2 + value;
    }
    case NodeKind::CompositeLit: {
      auto* c = static_cast<const CompositeLit*>(n);
      // A type printed in operand position may gain parentheses: names, selectors, arrays
      // and maps do not.
      int type = 0;
      if (c->Type) {
        NodeKind t = c->Type->Kind();
        if (t != NodeKind::Ident && t != NodeKind::SelectorExpr && t != NodeKind::ArrayType &&
            t != NodeKind::MapType)
          return -1;
        type = NameSize(c->Type);
      } else if (c->Elts.empty()) {
        return -1;
      }
      if (type < 0)
        return -1;
      int elts = BracketedSize(c->Lbrace, c->Elts, c->Rbrace, [](const Expr* e) {
        NodeKind k = e->Kind();
        return k == NodeKind::Ident || k == NodeKind::BasicLit || k == NodeKind::KeyValueExpr ||
               k == NodeKind::CompositeLit;
      });
      return elts < 0 ? -1 : elts > kListMax ? kInfinity : type + elts;
    }
    default:
      return -1;
    }
  }
  int NumLines(const Node* n) {
    Pos from = n->Pos(), to = n->End();
    if (token::IsValid(from) && token::IsValid(to))
      return LineFor(to) - LineFor(from) + 1;
    return kInfinity;
  }
  int BodySize(const BlockStmt* b, int max_size) {
    Pos pos1 = b->Lbrace, pos2 = b->Rbrace; // a block's position is its brace's
    if (token::IsValid(pos1) && token::IsValid(pos2) && LineFor(pos1) != LineFor(pos2))
      return max_size + 1;
    if (b->List.size() > 5)
      return max_size + 1;
    int size = CommentSizeBefore(PosFor(pos2));
    for (size_t i = 0; i < b->List.size(); ++i) {
      if (size > max_size)
        break;
      if (i > 0)
        size += 2;
      size += NodeSize(b->List[i], max_size);
    }
    return size;
  }
  // The width printed since start, at start_col of output line start_line; none (infinite)
  // where the source or the printed text has left that line (a header that printing broke
  // over lines is one the next printing finds on many).
  int DistanceFrom(Pos start, int start_col, int start_line) {
    if (token::IsValid(start) && pos_.IsValid() && PosFor(start).Line == pos_.Line &&
        out_.Line == start_line)
      return out_.Column - start_col;
    return kInfinity;
  }

  // Lists.
  void IdentList(std::span<Ident* const> list, bool indent) {
    if (list.size() == 1) {
      Operand(list[0], token::LowestPrec, 1); // as ExprList prints one name
      return;
    }
    // Most lists of names are short: they are copied on the stack.
    constexpr size_t kShortList = 8;
    std::array<Expr*, kShortList> short_list;
    std::vector<Expr*> long_list;
    std::span<Expr*> xlist;
    if (list.size() > kShortList) {
      long_list.assign(list.begin(), list.end());
      xlist = long_list;
    } else {
      std::copy(list.begin(), list.end(), short_list.begin());
      xlist = std::span(short_list.data(), list.size());
    }
    ExprList(NoPos, xlist, 1, indent ? 0 : kNoIndent, NoPos, false);
  }

  void ExprList(Pos prev0, std::span<Expr* const> list, int depth, unsigned mode, Pos next0,
                bool incomplete) {
    (void)incomplete;
    if (list.empty())
      return;
    // One element with no positions around it (a result, a value, a name): nothing breaks
    // or aligns it.
    if (list.size() == 1 && prev0 == NoPos && next0 == NoPos) {
      Operand(list[0], token::LowestPrec, depth);
      return;
    }
    ExprListAfter(PosFor(prev0), list, depth, mode, next0);
  }
  // The same after a token at prev (invalid for none), whose position the caller has.
  void ExprListAfter(const Position& prev, std::span<Expr* const> list, int depth, unsigned mode,
                     Pos next0) {
    if (list.empty())
      return;
    NodeKind first = list[0]->Kind();
    int line = LineFor(StartOf(list[0], first));
    int end_line = LineFor(list.back()->End());
    if (prev.IsValid() && prev.Line == line && line == end_line) {
      OperandOf(list[0], first, token::LowestPrec, depth);
      for (size_t i = 1; i < list.size(); ++i) {
        NodeKind kind = list[i]->Kind();
        SetPos(StartOf(list[i], kind));
        Tok(Token::COMMA);
        Ws(kBlank);
        OperandOf(list[i], kind, token::LowestPrec, depth);
      }
      // A list on its opening token's line gets its closing token right after the last
      // element, with no comma; but a comment on a later line that goes out before the
      // closing token puts a line break after the last element, where it would end a
      // statement: the comma keeps the list open across it.
      if ((mode & kCommaTerm) && token::IsValid(next0) && CommentBefore(PosFor(next0)) &&
          LineFor(comment_->List[0]->Pos()) > end_line)
        Tok(Token::COMMA);
      return;
    }
    Position next = PosFor(next0);
    WhiteSpace ws = (mode & kNoIndent) ? kIgnore : kIndent;
    int prev_break = -1;
    int first_out_line = out_.Line;
    if (prev.IsValid() && prev.Line < line && Linebreak(line, 0, ws, true) > 0) {
      ws = kIgnore;
      prev_break = 0;
    }
    // Sizes decide only how a line break between elements is made, and how a pair before
    // one is aligned: a list with no break between its elements measures nothing. Without
    // the positions of the tokens around it (generated code) sizes count for nothing either.
    bool measure = false;
    if (prev.IsValid() && next.IsValid()) {
      int end = prev.Line;
      for (size_t i = 0; i < list.size() && !measure; ++i) {
        int begin = LineFor(list[i]->Pos());
        measure = 0 < end && end < begin;
        end = LineFor(list[i]->End());
      }
    }
    int size = 0;
    double lnsum = 0;
    int count = 0;
    int prev_line = prev.Line;
    for (size_t i = 0; i < list.size(); ++i) {
      if (measure_done_)
        return; // a measure that ended: nothing more counts
      Expr* x = list[i];
      NodeKind kind = x->Kind();
      line = LineFor(StartOf(x, kind));
      bool use_ff = true;
      int prev_size = size;
      constexpr int kInf = kListMax;
      auto* pair = kind == NodeKind::KeyValueExpr ? static_cast<KeyValueExpr*>(x) : nullptr;
      size = 0;
      if (measure && (size = NodeSize(x, kInf)) <= kInf) {
        if (pair)
          size = NodeSize(pair->Key, kInf);
      } else {
        size = 0;
      }
      if (prev_size > 0 && size > 0) {
        constexpr int kSmall = 40;
        if (count == 0 || (prev_size <= kSmall && size <= kSmall)) {
          use_ff = false;
        } else {
          constexpr double r = 2.5;
          double geomean = std::exp(lnsum / count);
          double ratio = size / geomean;
          use_ff = r * ratio <= 1 || r <= ratio;
        }
      }
      bool needs_linebreak = 0 < prev_line && prev_line < line;
      if (i > 0) {
        if (!needs_linebreak)
          SetPos(StartOf(x, kind));
        Tok(Token::COMMA);
        bool needs_blank = true;
        if (needs_linebreak) {
          int nbreaks = Linebreak(line, 0, ws, use_ff || prev_break + 1 < static_cast<int>(i));
          if (nbreaks > 0) {
            ws = kIgnore;
            prev_break = static_cast<int>(i);
            needs_blank = false;
          }
          if (nbreaks > 1) {
            lnsum = 0;
            count = 0;
          }
        }
        if (needs_blank)
          Ws(kBlank);
      }
      if (list.size() > 1 && pair && size > 0 && needs_linebreak) {
        Operand(pair->Key, token::LowestPrec, 1);
        SetPos(pair->Colon);
        Tok(Token::COLON);
        Ws(kVtab);
        Operand(pair->Value, token::LowestPrec, 1);
      } else {
        OperandOf(x, kind, token::LowestPrec, depth);
      }
      if (size > 0) {
        lnsum += std::log(static_cast<double>(size));
        ++count;
      }
      prev_line = LineFor(x->End());
    }
    // A list that went out on the line it started on (a closing brace inside it was
    // printed on its element's line) is one on a single line: the closing token follows
    // at once, as it does when printed again.
    if ((mode & kCommaTerm) && next.IsValid() && pos_.Line < next.Line &&
        !(prev.IsValid() && prev.Line == LineFor(StartOf(list[0], first)) &&
          out_.Line == first_out_line)) {
      Tok(Token::COMMA);
      if (ws == kIgnore && !(mode & kNoIndent))
        Ws(kUnindent);
      Ws(kFormfeed);
      return;
    }
    if (ws == kIgnore && !(mode & kNoIndent))
      Ws(kUnindent);
  }

  void Parameters(const FieldList* fields, ParamMode mode) {
    Token open = Token::LPAREN, close = Token::RPAREN;
    if (mode != kFuncParam) {
      open = Token::LBRACK;
      close = Token::RBRACK;
    }
    SetPos(fields->Opening);
    Tok(open);
    if (!fields->List.empty()) {
      int prev_line = LineFor(fields->Opening);
      WhiteSpace ws = kIndent;
      for (size_t i = 0; i < fields->List.size(); ++i) {
        const Field* par = fields->List[i];
        // The field's position (its first name's, or its type's), looked up once for its line
        // and for the comma before it.
        Pos par_pos = par->Names.empty() ? par->Type->Pos() : par->Names[0]->NamePos;
        Position par_beg = PosFor(par_pos);
        int par_line_beg = par_beg.Line;
        int par_line_end = LineFor(par->Type->End());
        bool needs_linebreak = 0 < prev_line && prev_line < par_line_beg;
        if (i > 0) {
          if (!needs_linebreak && token::IsValid(par_pos))
            pos_ = par_beg;
          Tok(Token::COMMA);
        }
        if (needs_linebreak && Linebreak(par_line_beg, 0, ws, true) > 0)
          ws = kIgnore;
        else if (i > 0)
          Ws(kBlank);
        if (!par->Names.empty()) {
          IdentList(par->Names, ws == kIndent);
          Ws(kBlank);
        }
        TypeOperand(par->Type);
        prev_line = par_line_end;
      }
      int closing = LineFor(fields->Closing);
      if (0 < prev_line && prev_line < closing) {
        Tok(Token::COMMA);
        Linebreak(closing, 0, kIgnore, true);
      } else if (mode == kTypeTParam && fields->NumFields() == 1 &&
                 CombinesWithName(StripParensAlways(fields->List[0]->Type))) {
        Tok(Token::COMMA);
      }
      if (ws == kIgnore)
        Ws(kUnindent);
    }
    SetPos(fields->Closing);
    Tok(close);
  }

  // A parameter's or result's type, without the parentheses around it; the kind found on the
  // way serves the printing.
  void TypeOperand(Expr* x) {
    NodeKind k = x->Kind();
    while (k == NodeKind::ParenExpr) {
      x = static_cast<ParenExpr*>(x)->X;
      k = x->Kind();
    }
    OperandOf(x, k, token::LowestPrec, 1);
  }

  void Signature(const FuncType* sig) {
    if (sig->TypeParams)
      Parameters(sig->TypeParams, kFuncTParam);
    if (sig->Params) {
      Parameters(sig->Params, kFuncParam);
    } else {
      Tok(Token::LPAREN);
      Tok(Token::RPAREN);
    }
    const FieldList* res = sig->Results;
    int n = res ? res->NumFields() : 0;
    if (n > 0) {
      Ws(kBlank);
      if (n == 1 && res->List[0]->Names.empty()) {
        TypeOperand(res->List[0]->Type);
        return;
      }
      Parameters(res, kFuncParam);
    }
  }

  // A method's signature without "func"; a tree built otherwise may hold another type.
  void MethodType(ast::Expr* t) {
    if (auto* ft = As<FuncType>(t))
      Signature(ft);
    else
      PExpr(t);
  }

  static int IdentListSize(std::span<Ident* const> list, int max_size) {
    int size = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0)
        size += 2;
      size += RuneCount(list[i]->Name);
      if (size >= max_size)
        break;
    }
    return size;
  }
  static int RuneCount(std::string_view s) {
    int n = 0;
    for (char c : s)
      n += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return n;
  }

  bool IsOneLineFieldList(std::span<Field* const> list) {
    if (list.size() != 1)
      return false;
    const Field* f = list[0];
    if (f->Tag || f->Comment)
      return false;
    constexpr int kMax = 30;
    int names = IdentListSize(f->Names, kMax);
    if (names > 0)
      names = 1;
    int type = NodeSize(f->Type, kMax);
    return names + type <= kMax;
  }

  void FieldListOf(const FieldList* fields, bool is_struct) {
    Pos lbrace = fields->Opening, rbrace = fields->Closing;
    const auto& list = fields->List;
    // A measuring printer prints no comments but must find the ones that open the list
    // out (from where the printing stands, after the keyword), or the size it gives is the
    // one of a line the printing does not write.
    Pos from = pos_.IsValid() ? pos_.File + pos_.Offset : lbrace;
    bool has_comments =
        measure_limit_ >= 0 ? CommentInside(from, rbrace) : CommentBefore(PosFor(rbrace));
    bool src_is_one_line =
        token::IsValid(lbrace) && token::IsValid(rbrace) && LineFor(lbrace) == LineFor(rbrace);
    if (!has_comments && src_is_one_line) {
      if (list.empty()) {
        SetPos(lbrace);
        Tok(Token::LBRACE);
        SetPos(rbrace);
        Tok(Token::RBRACE);
        return;
      }
      if (IsOneLineFieldList(list)) {
        SetPos(lbrace);
        Tok(Token::LBRACE);
        Ws(kBlank);
        const Field* f = list[0];
        if (is_struct) {
          for (size_t i = 0; i < f->Names.size(); ++i) {
            if (i > 0) {
              Tok(Token::COMMA);
              Ws(kBlank);
            }
            PExpr(f->Names[i]);
          }
          if (!f->Names.empty())
            Ws(kBlank);
          PExpr(f->Type);
        } else if (!f->Names.empty()) {
          PExpr(f->Names[0]);
          MethodType(f->Type);
        } else {
          PExpr(f->Type);
        }
        Ws(kBlank);
        SetPos(rbrace);
        Tok(Token::RBRACE);
        return;
      }
    }
    Ws(kBlank);
    SetPos(lbrace);
    Tok(Token::LBRACE);
    Ws(kIndent);
    if (has_comments || !list.empty())
      Ws(kFormfeed);
    if (is_struct) {
      WhiteSpace sep = list.size() == 1 ? kBlank : kVtab;
      int line = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        const Field* f = list[i];
        if (i > 0)
          Linebreak(LineFor(f->Pos()), 1, kIgnore, LinesFrom(line) > 0);
        RecordLine(&line);
        if (!f->Names.empty()) {
          IdentList(f->Names, false);
          Ws(sep);
          PExpr(f->Type);
        } else {
          PExpr(f->Type);
        }
        if (f->Tag) {
          if (!f->Names.empty() && sep == kVtab)
            Ws(sep);
          Ws(sep);
          PExpr(f->Tag);
        }
        if (f->Comment) {
          int extra = f->Tag ? 0 : (f->Names.empty() ? 2 : 1);
          for (; extra > 0; --extra)
            Ws(sep);
        }
      }
    } else {
      int line = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        const Field* f = list[i];
        if (i > 0)
          Linebreak(LineFor(f->Pos()), 1, kIgnore, LinesFrom(line) > 0);
        RecordLine(&line);
        if (!f->Names.empty()) {
          PExpr(f->Names[0]);
          MethodType(f->Type);
        } else {
          PExpr(f->Type);
        }
      }
    }
    Ws(kUnindent);
    Ws(kFormfeed);
    SetPos(rbrace);
    Tok(Token::RBRACE);
  }

  // Expressions.
  // A chain of operators of one precedence (a + b + c ...) is a left-deep tree as deep as
  // the chain is long: it is printed in a loop over its left operands, and the spacing of
  // each operator (which depends on all operators below it) is gathered on the way up.
  void BinaryExprOf(const BinaryExpr* x, int prec1, int depth) {
    int prec = Prec(x->Op);
    if (prec < prec1) {
      SetPos(x->Pos());
      Tok(Token::LPAREN);
      Expr0(const_cast<BinaryExpr*>(x), ReduceDepth(depth));
      Tok(Token::RPAREN);
      return;
    }
    // Most chains are short: their operators and cutoffs then stay on the stack. The walk
    // down the left operands asks each for its kind once; it ends at the operand left of
    // the chain, first.
    constexpr size_t kShortChain = 8;
    std::array<const BinaryExpr*, kShortChain> short_chain;
    std::array<int, kShortChain> short_cutoffs;
    std::vector<const BinaryExpr*> long_chain;
    std::vector<int> long_cutoffs;
    size_t n = 0;
    Expr* first;
    NodeKind first_kind;
    for (const BinaryExpr* b = x;; b = static_cast<const BinaryExpr*>(first)) {
      if (n < kShortChain) {
        short_chain[n] = b;
      } else {
        if (n == kShortChain)
          long_chain.assign(short_chain.begin(), short_chain.end());
        long_chain.push_back(b);
      }
      ++n;
      first = b->X;
      first_kind = first->Kind();
      if (first_kind != NodeKind::BinaryExpr || Prec(static_cast<BinaryExpr*>(first)->Op) != prec)
        break;
    }
    const BinaryExpr** chain = short_chain.data();
    int* cutoffs = short_cutoffs.data();
    if (n > kShortChain) {
      long_cutoffs.resize(n);
      chain = long_chain.data();
      cutoffs = long_cutoffs.data();
    }
    BinaryFlags flags;
    if (first_kind == NodeKind::BinaryExpr && Prec(static_cast<BinaryExpr*>(first)->Op) > prec)
      WalkBinary(static_cast<BinaryExpr*>(first), flags);
    for (size_t i = n; i-- > 0;) {
      WalkOwn(chain[i], flags);
      cutoffs[i] = CutoffOf(flags, depth);
    }
    // first is no operator of prec: it is printed a step deeper.
    OperandOf(first, first_kind, prec, depth + 1);
    for (size_t i = n; i-- > 0;) {
      if (measure_done_)
        return;
      const BinaryExpr* b = chain[i];
      bool print_blank = prec < cutoffs[i];
      WhiteSpace ws = kIndent;
      if (print_blank)
        Ws(kBlank);
      int xline = pos_.Line;
      NodeKind y = b->Y->Kind();
      int yline = LineFor(StartOf(b->Y, y));
      SetPos(b->OpPos);
      Tok(b->Op);
      if (xline != yline && xline > 0 && yline > 0) {
        if (Linebreak(yline, 1, ws, true) > 0) {
          ws = kIgnore;
          print_blank = false;
        }
      }
      if (print_blank)
        Ws(kBlank);
      OperandOf(b->Y, y, prec + 1, depth + 1);
      if (ws == kIgnore)
        Ws(kUnindent);
    }
  }

  // Takes p as the position, as SetPos does, and gives its position (invalid for NoPos) to the
  // list that follows the token there. In line: ExprOf is too large for the compiler to take
  // it in by itself.
  Position PlaceAt(Pos p) {
    Position at = PosFor(p);
    if (token::IsValid(p))
      pos_ = at;
    return at;
  }

  bool SelectorExprOf(const SelectorExpr* x, int depth, bool is_method) {
    Operand(x->X, token::HighestPrec, depth);
    Tok(Token::PERIOD);
    // The selector's position, looked up once for its line and for the name.
    Pos p = x->Sel->NamePos;
    Position sel = PosFor(p);
    bool below = pos_.IsValid() && pos_.Line < sel.Line;
    if (below) {
      Ws(kIndent);
      Ws(kNewline);
    }
    if (token::IsValid(p))
      pos_ = sel;
    Name(x->Sel);
    if (below && !is_method)
      Ws(kUnindent);
    return below;
  }

  // x, of kind k.
  bool PossibleSelectorExpr(Expr* x, NodeKind k, int prec1, int depth) {
    if (k == NodeKind::SelectorExpr)
      return SelectorExprOf(static_cast<SelectorExpr*>(x), depth, true);
    OperandOf(x, k, prec1, depth);
    return false;
  }

  void Expr0(Expr* x, int depth) { Expr1(x, token::LowestPrec, depth); }
  // The position of x, of kind k: a name's is read; other nodes are asked (a call through
  // the node's table).
  static Pos StartOf(const Expr* x, NodeKind k) {
    return k == NodeKind::Ident ? static_cast<const Ident*>(x)->NamePos : x->Pos();
  }
  // Most operands are names: printed here, without the dispatch of Expr1.
  void Operand(Expr* x, int prec1, int depth) { OperandOf(x, x->Kind(), prec1, depth); }
  // x, of kind k.
  void OperandOf(Expr* x, NodeKind k, int prec1, int depth) {
    if (k != NodeKind::Ident) {
      ExprOf(x, k, prec1, depth);
      return;
    }
    auto* id = static_cast<Ident*>(x);
    if (measure_done_)
      return;
    SetPos(id->NamePos);
    Name(id);
  }
  void PExpr(ast::Expr* x) { Expr1(x, token::LowestPrec, 1); }

  void Expr1(Expr* expr, int prec1, int depth) { ExprOf(expr, expr->Kind(), prec1, depth); }
  // expr, of kind k. Each kind takes its own position before its first token: a node that
  // begins with an operand leaves that to the operand (its position is the operand's), and
  // no kind asks the node for it, a call through the node's table that is rarely predicted.
  void ExprOf(Expr* expr, NodeKind k, int prec1, int depth) {
    if (measure_done_)
      return;
    switch (k) {
    case NodeKind::BadExpr:
      SetPos(static_cast<BadExpr*>(expr)->From);
      Str("BadExpr");
      break;
    case NodeKind::Ident:
      SetPos(static_cast<Ident*>(expr)->NamePos);
      Name(static_cast<Ident*>(expr));
      break;
    case NodeKind::BinaryExpr: {
      auto* x = static_cast<BinaryExpr*>(expr);
      depth = std::max(depth, 1);
      BinaryExprOf(x, prec1, depth);
      break;
    }
    case NodeKind::KeyValueExpr: {
      auto* x = static_cast<KeyValueExpr*>(expr);
      Operand(x->Key, token::LowestPrec, 1);
      SetPos(x->Colon);
      Tok(Token::COLON);
      Ws(kBlank);
      Operand(x->Value, token::LowestPrec, 1);
      break;
    }
    case NodeKind::StarExpr: {
      auto* x = static_cast<StarExpr*>(expr);
      SetPos(x->Star);
      if (token::UnaryPrec < prec1) {
        Tok(Token::LPAREN);
        Tok(Token::MUL);
        PExpr(x->X);
        Tok(Token::RPAREN);
      } else {
        Tok(Token::MUL);
        PExpr(x->X);
      }
      break;
    }
    case NodeKind::UnaryExpr: {
      auto* x = static_cast<UnaryExpr*>(expr);
      SetPos(x->OpPos);
      if (token::UnaryPrec < prec1) {
        Tok(Token::LPAREN);
        PExpr(x);
        Tok(Token::RPAREN);
      } else {
        Tok(x->Op);
        if (x->Op == Token::RANGE)
          Ws(kBlank);
        Expr1(x->X, token::UnaryPrec, depth);
      }
      break;
    }
    case NodeKind::BasicLit:
      SetPos(static_cast<BasicLit*>(expr)->ValuePos);
      Lit(static_cast<BasicLit*>(expr));
      break;
    case NodeKind::FuncLit: {
      auto* x = static_cast<FuncLit*>(expr);
      SetPos(x->Type->Pos());
      Tok(Token::FUNC);
      int start_col = out_.Column - 4, start_line = out_.Line;
      Signature(x->Type);
      FuncBody(DistanceFrom(x->Type->Pos(), start_col, start_line), kBlank, x->Body);
      break;
    }
    case NodeKind::ParenExpr: {
      auto* x = static_cast<ParenExpr*>(expr);
      SetPos(x->Lparen);
      if (As<ParenExpr>(x->X)) {
        Expr0(x->X, depth);
      } else {
        Tok(Token::LPAREN);
        Expr0(x->X, ReduceDepth(depth));
        SetPos(x->Rparen);
        Tok(Token::RPAREN);
      }
      break;
    }
    case NodeKind::SelectorExpr:
      SelectorExprOf(static_cast<SelectorExpr*>(expr), depth, false);
      break;
    case NodeKind::TypeAssertExpr: {
      auto* x = static_cast<TypeAssertExpr*>(expr);
      Expr1(x->X, token::HighestPrec, depth);
      Tok(Token::PERIOD);
      SetPos(x->Lparen);
      Tok(Token::LPAREN);
      if (x->Type)
        PExpr(x->Type);
      else
        Tok(Token::TYPE);
      SetPos(x->Rparen);
      Tok(Token::RPAREN);
      break;
    }
    case NodeKind::IndexExpr: {
      auto* x = static_cast<IndexExpr*>(expr);
      Operand(x->X, token::HighestPrec, 1);
      SetPos(x->Lbrack);
      Tok(Token::LBRACK);
      Operand(x->Index, token::LowestPrec, depth + 1);
      // A comma after the index, before a line break the printing keeps (that of a comment
      // on a later line, going out before the bracket), as for a list.
      if (token::IsValid(x->Rbrack) && CommentBefore(PosFor(x->Rbrack)) &&
          LineFor(comment_->List[0]->Pos()) > LineFor(x->Index->End()))
        Tok(Token::COMMA);
      SetPos(x->Rbrack);
      Tok(Token::RBRACK);
      break;
    }
    case NodeKind::IndexListExpr: {
      auto* x = static_cast<IndexListExpr*>(expr);
      Expr1(x->X, token::HighestPrec, 1);
      Position lbrack = PlaceAt(x->Lbrack);
      Tok(Token::LBRACK);
      ExprListAfter(lbrack, x->Indices, depth + 1, kCommaTerm, x->Rbrack);
      SetPos(x->Rbrack);
      Tok(Token::RBRACK);
      break;
    }
    case NodeKind::SliceExpr: {
      auto* x = static_cast<SliceExpr*>(expr);
      Expr1(x->X, token::HighestPrec, 1);
      SetPos(x->Lbrack);
      Tok(Token::LBRACK);
      std::array<Expr*, 3> all{x->Low, x->High, x->Max};
      std::span<Expr* const> indices(all.data(), x->Max ? 3 : 2);
      bool needs_blanks = false;
      if (depth <= 1) {
        int count = 0;
        bool binaries = false;
        for (Expr* i : indices)
          if (i) {
            ++count;
            binaries |= i->Kind() == NodeKind::BinaryExpr;
          }
        needs_blanks = count > 1 && binaries;
      }
      for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) {
          if (indices[i - 1] && needs_blanks)
            Ws(kBlank);
          Tok(Token::COLON);
          if (indices[i] && needs_blanks)
            Ws(kBlank);
        }
        if (indices[i])
          Expr0(indices[i], depth + 1);
      }
      SetPos(x->Rbrack);
      Tok(Token::RBRACK);
      break;
    }
    case NodeKind::CallExpr: {
      auto* x = static_cast<CallExpr*>(expr);
      if (x->Args.size() > 1)
        ++depth;
      NodeKind fun = x->Fun->Kind();
      bool paren = fun == NodeKind::FuncType ||
                   (fun == NodeKind::ChanType && static_cast<ChanType*>(x->Fun)->Dir == RECV);
      if (paren) {
        SetPos(x->Fun->Pos());
        Tok(Token::LPAREN);
      }
      bool was_indented = PossibleSelectorExpr(x->Fun, fun, token::HighestPrec, depth);
      if (paren)
        Tok(Token::RPAREN);
      Position lparen = PlaceAt(x->Lparen);
      Tok(Token::LPAREN);
      if (token::IsValid(x->Ellipsis)) {
        ExprListAfter(lparen, x->Args, depth, 0, x->Ellipsis);
        SetPos(x->Ellipsis);
        Tok(Token::ELLIPSIS);
        if (token::IsValid(x->Rparen) && LineFor(x->Ellipsis) < LineFor(x->Rparen)) {
          Tok(Token::COMMA);
          Ws(kFormfeed);
        }
      } else {
        ExprListAfter(lparen, x->Args, depth, kCommaTerm, x->Rparen);
      }
      SetPos(x->Rparen);
      Tok(Token::RPAREN);
      if (was_indented)
        Ws(kUnindent);
      break;
    }
    case NodeKind::CompositeLit: {
      auto* x = static_cast<CompositeLit*>(expr);
      if (x->Type)
        Expr1(x->Type, token::HighestPrec, depth);
      ++level_;
      Position lbrace = PlaceAt(x->Lbrace);
      Tok(Token::LBRACE);
      ExprListAfter(lbrace, x->Elts, 1, kCommaTerm, x->Rbrace);
      int mode = kNoExtraLinebreak;
      if (!x->Elts.empty())
        mode |= kNoExtraBlank;
      Ws(kIndent);
      Ws(kUnindent);
      ToggleMode(mode);
      SetPos(x->Rbrace);
      Tok(Token::RBRACE);
      ToggleMode(mode);
      --level_;
      break;
    }
    case NodeKind::Ellipsis: {
      auto* x = static_cast<Ellipsis*>(expr);
      SetPos(x->Ellipsis_);
      Tok(Token::ELLIPSIS);
      if (x->Elt)
        PExpr(x->Elt);
      break;
    }
    case NodeKind::ArrayType: {
      auto* x = static_cast<ArrayType*>(expr);
      SetPos(x->Lbrack);
      Tok(Token::LBRACK);
      if (x->Len)
        PExpr(x->Len);
      Tok(Token::RBRACK);
      PExpr(x->Elt);
      break;
    }
    case NodeKind::StructType:
      SetPos(static_cast<StructType*>(expr)->Struct);
      Tok(Token::STRUCT);
      FieldListOf(static_cast<StructType*>(expr)->Fields, true);
      break;
    case NodeKind::FuncType:
      SetPos(expr->Pos());
      Tok(Token::FUNC);
      Signature(static_cast<FuncType*>(expr));
      break;
    case NodeKind::InterfaceType:
      SetPos(static_cast<InterfaceType*>(expr)->Interface);
      Tok(Token::INTERFACE);
      FieldListOf(static_cast<InterfaceType*>(expr)->Methods, false);
      break;
    case NodeKind::MapType: {
      auto* x = static_cast<MapType*>(expr);
      SetPos(x->Map);
      Tok(Token::MAP);
      Tok(Token::LBRACK);
      PExpr(x->Key);
      Tok(Token::RBRACK);
      PExpr(x->Value);
      break;
    }
    case NodeKind::ChanType: {
      auto* x = static_cast<ChanType*>(expr);
      SetPos(x->Begin);
      switch (x->Dir) {
      case BOTH:
        Tok(Token::CHAN);
        break;
      case RECV:
        Tok(Token::ARROW);
        Tok(Token::CHAN);
        break;
      case SEND:
        Tok(Token::CHAN);
        SetPos(x->Arrow);
        Tok(Token::ARROW);
        break;
      }
      Ws(kBlank);
      PExpr(x->Value);
      break;
    }
    default:
      SetPos(expr->Pos());
      Str("BadExpr");
      break;
    }
  }

  // Statements.
  void StmtList(std::span<Stmt* const> list, int nindent, bool next_is_rbrace) {
    if (nindent > 0)
      Ws(kIndent);
    int line = 0;
    size_t i = 0;
    for (size_t k = 0; k < list.size() && !measure_done_; ++k) {
      Stmt* s = list[k];
      NodeKind kind = s->Kind();
      if (kind == NodeKind::EmptyStmt)
        continue;
      // The statement's position, looked up once for the line break before it and as the
      // position it is printed at (what Stmt_ would take).
      Pos p = s->Pos();
      Position start = PosFor(p);
      if (!NothingWritten())
        Linebreak(start.Line, 1, kIgnore, i == 0 || nindent == 0 || LinesFrom(line) > 0);
      RecordLine(&line);
      if (token::IsValid(p))
        pos_ = start;
      StmtOf(s, kind, next_is_rbrace && k == list.size() - 1);
      if (kind == NodeKind::LabeledStmt)
        for (Stmt* t = s; auto* lt = As<LabeledStmt>(t); t = lt->Stmt_)
          ++line;
      ++i;
    }
    if (nindent > 0)
      Ws(kUnindent);
  }

  void Block(const BlockStmt* b, int nindent) {
    SetPos(b->Lbrace);
    Tok(Token::LBRACE);
    StmtList(b->List, nindent, true);
    Linebreak(LineFor(b->Rbrace), 1, kIgnore, true);
    SetPos(b->Rbrace);
    Tok(Token::RBRACE);
  }

  // The expression of a control clause, its parentheses stripped where they may go; the kind
  // asked for the test serves the printing.
  void ClauseExpr(Expr* x) {
    NodeKind k = x->Kind();
    if (k == NodeKind::ParenExpr) {
      x = StripParens(x);
      k = x->Kind();
    }
    ExprOf(x, k, token::LowestPrec, 1);
  }

  void ControlClause(bool is_for, Stmt* init, Expr* expr, Stmt* post) {
    Ws(kBlank);
    bool needs_blank = false;
    if (!init && !post) {
      if (expr) {
        ClauseExpr(expr);
        needs_blank = true;
      }
    } else {
      if (init)
        Stmt_(init, false);
      Tok(Token::SEMICOLON);
      Ws(kBlank);
      if (expr) {
        ClauseExpr(expr);
        needs_blank = true;
      }
      if (is_for) {
        Tok(Token::SEMICOLON);
        Ws(kBlank);
        needs_blank = false;
        if (post) {
          Stmt_(post, false);
          needs_blank = true;
        }
      }
    }
    if (needs_blank)
      Ws(kBlank);
  }

  bool IndentList(std::span<Expr* const> list) {
    if (list.size() < 2)
      return false;
    int b = LineFor(list[0]->Pos());
    int e = LineFor(list.back()->End());
    if (0 < b && b < e) {
      int n = 0;
      int line = b;
      for (const Expr* x : list) {
        int xb = LineFor(x->Pos());
        int xe = LineFor(x->End());
        if (line < xb)
          return true;
        if (xb < xe)
          ++n;
        line = xe;
      }
      return n > 1;
    }
    return false;
  }

  void Stmt_(Stmt* stmt, bool next_is_rbrace) {
    if (measure_done_)
      return;
    SetPos(stmt->Pos());
    StmtOf(stmt, stmt->Kind(), next_is_rbrace);
  }
  // stmt, of kind k, at its position.
  void StmtOf(Stmt* stmt, NodeKind k, bool next_is_rbrace) {
    switch (k) {
    case NodeKind::BadStmt:
      Str("BadStmt");
      break;
    case NodeKind::DeclStmt:
      DeclOf(static_cast<DeclStmt*>(stmt)->Decl_);
      break;
    case NodeKind::EmptyStmt:
      break;
    case NodeKind::LabeledStmt: {
      auto* s = static_cast<LabeledStmt*>(stmt);
      Ws(kUnindent);
      PExpr(s->Label);
      SetPos(s->Colon);
      Tok(Token::COLON);
      Ws(kIndent);
      if (auto* e = As<EmptyStmt>(s->Stmt_)) {
        if (!next_is_rbrace) {
          Ws(kNewline);
          SetPos(e->Pos());
          Tok(Token::SEMICOLON);
          break;
        }
      } else {
        Linebreak(LineFor(s->Stmt_->Pos()), 1, kIgnore, true);
      }
      Stmt_(s->Stmt_, next_is_rbrace);
      break;
    }
    case NodeKind::ExprStmt:
      Expr0(static_cast<ExprStmt*>(stmt)->X, 1);
      break;
    case NodeKind::SendStmt: {
      auto* s = static_cast<SendStmt*>(stmt);
      Expr0(s->Chan, 1);
      Ws(kBlank);
      SetPos(s->Arrow);
      Tok(Token::ARROW);
      Ws(kBlank);
      Expr0(s->Value, 1);
      break;
    }
    case NodeKind::IncDecStmt: {
      auto* s = static_cast<IncDecStmt*>(stmt);
      Expr0(s->X, 2);
      SetPos(s->TokPos);
      Tok(s->Tok);
      break;
    }
    case NodeKind::AssignStmt: {
      auto* s = static_cast<AssignStmt*>(stmt);
      int depth = s->Lhs.size() > 1 && s->Rhs.size() > 1 ? 2 : 1;
      // The statement's position is its first operand's.
      ExprList(s->Lhs.empty() ? NoPos : s->Lhs[0]->Pos(), s->Lhs, depth, 0, s->TokPos, false);
      Ws(kBlank);
      Position tok = PlaceAt(s->TokPos);
      Tok(s->Tok);
      Ws(kBlank);
      ExprListAfter(tok, s->Rhs, depth, 0, NoPos);
      break;
    }
    case NodeKind::GoStmt:
      Tok(Token::GO);
      Ws(kBlank);
      PExpr(static_cast<GoStmt*>(stmt)->Call);
      break;
    case NodeKind::DeferStmt:
      Tok(Token::DEFER);
      Ws(kBlank);
      PExpr(static_cast<DeferStmt*>(stmt)->Call);
      break;
    case NodeKind::ReturnStmt: {
      auto* s = static_cast<ReturnStmt*>(stmt);
      Tok(Token::RETURN);
      if (!s->Results.empty()) {
        Ws(kBlank);
        if (IndentList(s->Results)) {
          Ws(kIndent);
          ExprList(NoPos, s->Results, 1, kNoIndent, NoPos, false);
          Ws(kUnindent);
        } else {
          ExprList(NoPos, s->Results, 1, 0, NoPos, false);
        }
      }
      break;
    }
    case NodeKind::BranchStmt: {
      auto* s = static_cast<BranchStmt*>(stmt);
      Tok(s->Tok);
      if (s->Label) {
        Ws(kBlank);
        PExpr(s->Label);
      }
      break;
    }
    case NodeKind::BlockStmt:
      Block(static_cast<BlockStmt*>(stmt), 1);
      break;
    case NodeKind::IfStmt: {
      auto* s = static_cast<IfStmt*>(stmt);
      Tok(Token::IF);
      ControlClause(false, s->Init, s->Cond, nullptr);
      Block(s->Body, 1);
      if (s->Else) {
        Ws(kBlank);
        Tok(Token::ELSE);
        Ws(kBlank);
        if (s->Else->Kind() == NodeKind::BlockStmt || s->Else->Kind() == NodeKind::IfStmt) {
          Stmt_(s->Else, next_is_rbrace);
        } else {
          Tok(Token::LBRACE);
          Ws(kIndent);
          Ws(kFormfeed);
          Stmt_(s->Else, true);
          Ws(kUnindent);
          Ws(kFormfeed);
          Tok(Token::RBRACE);
        }
      }
      break;
    }
    case NodeKind::CaseClause: {
      auto* s = static_cast<CaseClause*>(stmt);
      if (!s->List.empty()) {
        Tok(Token::CASE);
        Ws(kBlank);
        ExprList(s->Case, s->List, 1, 0, s->Colon, false);
      } else {
        Tok(Token::DEFAULT);
      }
      SetPos(s->Colon);
      Tok(Token::COLON);
      StmtList(s->Body, 1, next_is_rbrace);
      break;
    }
    case NodeKind::SwitchStmt: {
      auto* s = static_cast<SwitchStmt*>(stmt);
      Tok(Token::SWITCH);
      ControlClause(false, s->Init, s->Tag, nullptr);
      Block(s->Body, 0);
      break;
    }
    case NodeKind::TypeSwitchStmt: {
      auto* s = static_cast<TypeSwitchStmt*>(stmt);
      Tok(Token::SWITCH);
      if (s->Init) {
        Ws(kBlank);
        Stmt_(s->Init, false);
        Tok(Token::SEMICOLON);
      }
      Ws(kBlank);
      Stmt_(s->Assign, false);
      Ws(kBlank);
      Block(s->Body, 0);
      break;
    }
    case NodeKind::CommClause: {
      auto* s = static_cast<CommClause*>(stmt);
      if (s->Comm) {
        Tok(Token::CASE);
        Ws(kBlank);
        Stmt_(s->Comm, false);
      } else {
        Tok(Token::DEFAULT);
      }
      SetPos(s->Colon);
      Tok(Token::COLON);
      StmtList(s->Body, 1, next_is_rbrace);
      break;
    }
    case NodeKind::SelectStmt: {
      auto* s = static_cast<SelectStmt*>(stmt);
      Tok(Token::SELECT);
      Ws(kBlank);
      BlockStmt* body = s->Body;
      if (body->List.empty() && !CommentBefore(PosFor(body->Rbrace))) {
        SetPos(body->Lbrace);
        Tok(Token::LBRACE);
        SetPos(body->Rbrace);
        Tok(Token::RBRACE);
      } else {
        Block(body, 0);
      }
      break;
    }
    case NodeKind::ForStmt: {
      auto* s = static_cast<ForStmt*>(stmt);
      Tok(Token::FOR);
      ControlClause(true, s->Init, s->Cond, s->Post);
      Block(s->Body, 1);
      break;
    }
    case NodeKind::RangeStmt: {
      auto* s = static_cast<RangeStmt*>(stmt);
      Tok(Token::FOR);
      Ws(kBlank);
      if (s->Key) {
        PExpr(s->Key);
        if (s->Value) {
          // The comma takes the value's position, so that a comment before the value on
          // the key's line goes before it, as lists do; not from another line, where the
          // comment surely followed the comma (a line break after the key would have
          // ended the statement): printed before it, it would carry the comma onto the
          // next line, where it can start nothing.
          if (LineFor(s->Value->Pos()) == LineFor(s->Key->End()))
            SetPos(s->Value->Pos());
          Tok(Token::COMMA);
          Ws(kBlank);
          PExpr(s->Value);
        }
        Ws(kBlank);
        SetPos(s->TokPos);
        Tok(s->Tok);
        Ws(kBlank);
      }
      Tok(Token::RANGE);
      Ws(kBlank);
      ClauseExpr(s->X);
      Ws(kBlank);
      Block(s->Body, 1);
      break;
    }
    default:
      Str("BadStmt");
      break;
    }
  }

  // Declarations.
  static std::vector<bool> KeepTypeColumn(std::span<Spec* const> specs) {
    std::vector<bool> m(specs.size());
    auto populate = [&m](size_t i, size_t j, bool keep) {
      if (keep)
        for (; i < j; ++i)
          m[i] = true;
    };
    long i0 = -1;
    bool keep_type = false;
    for (size_t i = 0; i < specs.size(); ++i) {
      auto* t = static_cast<const ValueSpec*>(specs[i]);
      if (!t->Values.empty()) {
        if (i0 < 0) {
          i0 = static_cast<long>(i);
          keep_type = false;
        }
      } else if (i0 >= 0) {
        populate(static_cast<size_t>(i0), i, keep_type);
        i0 = -1;
      }
      if (t->Type)
        keep_type = true;
    }
    if (i0 >= 0)
      populate(static_cast<size_t>(i0), specs.size(), keep_type);
    return m;
  }

  void ValueSpecOf(const ValueSpec* s, bool keep_type) {
    IdentList(s->Names, false);
    int extra = 3;
    if (s->Type || keep_type) {
      Ws(kVtab);
      --extra;
    }
    if (s->Type)
      PExpr(s->Type);
    if (!s->Values.empty()) {
      Ws(kVtab);
      Tok(Token::ASSIGN);
      Ws(kBlank);
      ExprList(NoPos, s->Values, 1, 0, NoPos, false);
      --extra;
    }
    if (s->Comment)
      for (; extra > 0; --extra)
        Ws(kVtab);
  }

  void SpecOf(Spec* spec, size_t n, bool do_indent) {
    switch (spec->Kind()) {
    case NodeKind::ImportSpec: {
      auto* s = static_cast<ImportSpec*>(spec);
      if (s->Name) {
        PExpr(s->Name);
        // A "." name is a period, not a name: no semicolon follows it at the end of a
        // line, so a comment after it goes before the path, as it stood.
        if (s->Name->Name == ".")
          implied_semi_ = false;
        Ws(kBlank);
      }
      PExpr(s->Path);
      SetPos(s->EndPos);
      break;
    }
    case NodeKind::ValueSpec: {
      auto* s = static_cast<ValueSpec*>(spec);
      IdentList(s->Names, do_indent);
      if (s->Type) {
        Ws(kBlank);
        PExpr(s->Type);
      }
      if (!s->Values.empty()) {
        Ws(kBlank);
        Tok(Token::ASSIGN);
        Ws(kBlank);
        ExprList(NoPos, s->Values, 1, 0, NoPos, false);
      }
      break;
    }
    case NodeKind::TypeSpec: {
      auto* s = static_cast<TypeSpec*>(spec);
      PExpr(s->Name);
      if (s->TypeParams)
        Parameters(s->TypeParams, kTypeTParam);
      Ws(n == 1 ? kBlank : kVtab);
      if (token::IsValid(s->Assign)) {
        Tok(Token::ASSIGN);
        Ws(kBlank);
      }
      PExpr(s->Type);
      break;
    }
    default:
      break;
    }
  }

  void GenDeclOf(const GenDecl* d) {
    SetPos(d->Pos());
    Tok(d->Tok);
    Ws(kBlank);
    if (token::IsValid(d->Lparen) || d->Specs.size() != 1) {
      SetPos(d->Lparen);
      Tok(Token::LPAREN);
      if (size_t n = d->Specs.size(); n > 0) {
        Ws(kIndent);
        Ws(kFormfeed);
        // Two or more const or var specs share columns, the type column kept where needed.
        bool values = n > 1 && (d->Tok == Token::CONST || d->Tok == Token::VAR);
        std::vector<bool> keep = values ? KeepTypeColumn(d->Specs) : std::vector<bool>();
        int line = 0;
        for (size_t i = 0; i < n; ++i) {
          if (i > 0)
            Linebreak(LineFor(d->Specs[i]->Pos()), 1, kIgnore, LinesFrom(line) > 0);
          RecordLine(&line);
          if (values)
            ValueSpecOf(static_cast<ValueSpec*>(d->Specs[i]), keep[i]);
          else
            SpecOf(d->Specs[i], n, false);
        }
        Ws(kUnindent);
        Ws(kFormfeed);
      }
      // Comments alone in the group (no spec gives them an indent) stand at the level of
      // the group's keyword, wherever they stood in the source.
      SetPos(d->Rparen);
      Tok(Token::RPAREN);
    } else if (!d->Specs.empty()) {
      SpecOf(d->Specs[0], 1, true);
    }
  }

  void FuncBody(int header_size, WhiteSpace sep, BlockStmt* b) {
    if (!b)
      return;
    int saved_level = level_;
    level_ = 0;
    constexpr int kMaxSize = 100;
    if (header_size + BodySize(b, kMaxSize) <= kMaxSize) {
      Ws(sep);
      SetPos(b->Lbrace);
      Tok(Token::LBRACE);
      // Empty statements at the end print nothing, and the separator before them would be
      // read as the previous statement's end: the body ends with its last other statement.
      size_t n = b->List.size();
      while (n > 0 && b->List[n - 1]->Kind() == NodeKind::EmptyStmt)
        --n;
      if (n > 0) {
        Ws(kBlank);
        for (size_t i = 0; i < n; ++i) {
          if (i > 0) {
            Tok(Token::SEMICOLON);
            Ws(kBlank);
          }
          Stmt_(b->List[i], i == n - 1);
        }
        Ws(kBlank);
      }
      ToggleMode(kNoExtraLinebreak);
      SetPos(b->Rbrace);
      Tok(Token::RBRACE);
      ToggleMode(kNoExtraLinebreak);
    } else {
      if (sep != kIgnore)
        Ws(kBlank);
      Block(b, 1);
    }
    level_ = saved_level;
  }

  void FuncDeclOf(const FuncDecl* d) {
    Pos pos = d->Pos();
    SetPos(pos);
    Tok(Token::FUNC);
    Ws(kBlank);
    // The header's width counts from its first column, that of "func" (the blank after it
    // is still pending): a header and body of 100 together stay on one line.
    int start_col = out_.Column - 4, start_line = out_.Line;
    if (d->Recv) {
      Parameters(d->Recv, kFuncParam);
      Ws(kBlank);
    }
    PExpr(d->Name);
    Signature(d->Type);
    FuncBody(DistanceFrom(pos, start_col, start_line), kVtab, d->Body);
  }

  void DeclOf(Decl* d) { DeclOf(d, d->Kind()); }
  // d, of kind k.
  void DeclOf(Decl* d, NodeKind k) {
    switch (k) {
    case NodeKind::GenDecl:
      GenDeclOf(static_cast<GenDecl*>(d));
      break;
    case NodeKind::FuncDecl:
      FuncDeclOf(static_cast<FuncDecl*>(d));
      break;
    default:
      SetPos(d->Pos());
      Str("BadDecl");
      break;
    }
  }

  void DeclList(std::span<Decl* const> list) {
    Token tok = Token::ILLEGAL;
    for (Decl* d : list) {
      // Sizes are asked for within one declaration only: a small table stays in cache.
      sizes_->Clear();
      Token prev = tok;
      // The kind, asked for once, gives the token, the doc comment and the printing.
      NodeKind k = d->Kind();
      tok = DeclToken(d, k);
      if (!NothingWritten()) {
        int min = prev != tok || GetDoc(d, k) ? 2 : 1;
        Linebreak(LineFor(d->Pos()), min, kIgnore, tok == Token::FUNC && NumLines(d) > 1);
      }
      DeclOf(d, k);
      if (sink && output.Size() >= kSinkChunk) {
        sink->Write({output.Data(), output.Size()});
        output.Clear();
        passed_on_ = true;
      }
    }
  }

  void FileOf(const File* f) {
    SetPos(f->Pos());
    Tok(Token::PACKAGE);
    Ws(kBlank);
    PExpr(f->Name);
    DeclList(f->Decls);
    Ws(kNewline);
  }

  void Print(Node* node) {
    if (!node)
      return;
    if (auto* f = As<File>(node)) {
      FileOf(f);
    } else if (ast::IsExpr(node->Kind())) {
      PExpr(static_cast<ast::Expr*>(node));
    } else if (ast::IsStmt(node->Kind())) {
      auto* s = static_cast<ast::Stmt*>(node);
      if (s->Kind() == NodeKind::LabeledStmt)
        indent_ = 1; // the label unindents
      Stmt_(s, false);
    } else if (ast::IsDecl(node->Kind())) {
      DeclOf(static_cast<ast::Decl*>(node));
    } else if (ast::IsSpec(node->Kind())) {
      SpecOf(static_cast<ast::Spec*>(node), 1, false);
    }
  }

  const Config& cfg_;
  const token::FileSet& fset_;
  Shared* shared_;
  SizeTable* sizes_;

  int indent_ = 0;
  int level_ = 0;
  int mode_ = 0;
  bool end_alignment_ = false;
  bool implied_semi_ = false;
  Token last_tok_ = Token::ILLEGAL;
  Token prev_open_ = Token::ILLEGAL;
  PendingSpace wsbuf_;

  Position pos_, out_;
  Position last_; // only its file and line are kept (MarkLast)
  int* line_ptr_ = nullptr;

  std::vector<CommentGroup*> comments_;
  size_t cindex_ = 0;
  CommentGroup* comment_ = nullptr;
  int comment_offset_ = kInfinity;
  bool comment_newline_ = false;

  std::string number_; // the last number literal rewritten

  // Measuring (NodeSize): the most bytes of text that matter, or -1 when printing.
  // Once the answer is known (a line break, too many bytes), the rest of the walk writes
  // nothing and measures nothing, and the lists stop early.
  int measure_limit_ = -1;
  int measured_ = 0;
  bool measure_done_ = false;
  const bool short_path_ = detail::short_path.load(std::memory_order_relaxed);
  bool passed_on_ = false; // some of the text went on to the sink
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
    s.remove_suffix(1);
  return s;
}

// Makes the build constraints of a printed file's head agree: within the constraint zone
// (the comment lines before the package clause, up to the last blank line among them), a
// file with only "// +build" lines gains the "//go:build" line that says the same, and
// with a "//go:build" line the "// +build" lines are written anew from its expression. The
// lines go together where the first of them stood, followed by a blank line. A second
// "//go:build" line, a line that does not parse, or an expression with no "// +build" form
// leaves the file as it is.
void FixBuildLines(std::string& out) {
  struct Line {
    size_t begin, end; // end is after the newline
  };
  std::vector<Line> lines;
  std::vector<size_t> go, plus; // indices into lines
  size_t zone = 0;              // lines before this index are in the zone
  bool in_block = false;
  for (size_t pos = 0; pos < out.size();) {
    size_t nl = out.find('\n', pos);
    size_t end = nl == std::string::npos ? out.size() : nl + 1;
    std::string_view t = TrimBlanks(std::string_view(out).substr(pos, end - pos));
    size_t index = lines.size();
    if (in_block || t.starts_with("/*")) {
      size_t close = t.find("*/", in_block ? 0 : 2);
      in_block = close == std::string_view::npos;
      if (!in_block) {
        std::string_view rest = TrimBlanks(t.substr(close + 2));
        if (!rest.empty() && !rest.starts_with("//"))
          break;
      }
    } else if (t.empty()) {
      zone = index + 1;
    } else if (t.starts_with("//")) {
      // Most are no build lines: only one that holds the word is asked about.
      if (t.starts_with("//go:build") && constraint::IsGoBuild(t))
        go.push_back(index);
      else if (t.find("+build") != std::string_view::npos && constraint::IsPlusBuild(t))
        plus.push_back(index);
    } else {
      break;
    }
    lines.push_back({pos, end});
    pos = end;
  }
  auto outside = [zone](size_t i) { return i >= zone; };
  go.erase(std::remove_if(go.begin(), go.end(), outside), go.end());
  plus.erase(std::remove_if(plus.begin(), plus.end(), outside), plus.end());
  if (plus.empty() || go.size() > 1)
    return;
  auto text = [&](size_t i) {
    return TrimBlanks(std::string_view(out).substr(lines[i].begin, lines[i].end - lines[i].begin));
  };
  constraint::ExprPtr x;
  if (!go.empty()) {
    auto [e, err] = constraint::Parse(text(go[0]));
    if (err)
      return;
    x = e;
  } else {
    for (size_t i : plus) {
      auto [e, err] = constraint::Parse(text(i));
      if (err)
        return;
      x = x ? constraint::And(x, e) : e;
    }
  }
  auto [plus_lines, perr] = constraint::PlusBuildLines(x);
  if (perr)
    return;
  std::string block = "//go:build " + x->String() + "\n";
  for (const std::string& l : plus_lines)
    block += l + "\n";

  size_t first = go.empty() ? plus[0] : std::min(go[0], plus[0]);
  std::vector<bool> drop(zone, false);
  for (size_t i : go)
    drop[i] = true;
  for (size_t i : plus)
    drop[i] = true;
  std::string head;
  bool prev_blank = false, need_blank = false;
  for (size_t i = 0; i < zone; ++i) {
    if (i == first) {
      head += block;
      prev_blank = false;
      need_blank = true;
    }
    if (drop[i])
      continue;
    std::string_view line =
        std::string_view(out).substr(lines[i].begin, lines[i].end - lines[i].begin);
    bool blank = TrimBlanks(line).empty();
    if (blank && prev_blank)
      continue;
    if (!blank && need_blank)
      head += '\n';
    head += line;
    prev_blank = blank;
    need_blank = false;
  }
  head.append(out, lines[zone - 1].end, std::string::npos);
  out = std::move(head);
}

} // namespace

error Config::Fprint(std::string& out, const token::FileSet& fset, const ast::Node* node) const {
  if (!node)
    return errors::New("go/printer: unsupported node type <nil>");
  Shared shared;
  Printer p(*this, fset, &shared);
  if (Mode & RawFormat) {
    p.PrintNode(node);
    std::string_view text = p.output.View();
    Untab(p.output.Data(), text.size());
    out.append(text.substr(0, Trim(p.output.Data(), text.size())));
    return nullptr;
  }
  std::string tabbed;
  size_t reserve = 0;
  if (const token::File* tf = fset.FileOf(node->Pos()); tf && node->Kind() == ast::NodeKind::File)
    reserve = OutputReserve(*tf);
  tabbed.reserve(reserve);
  int minwidth = Tabwidth;
  unsigned flags = TabWriter::DiscardEmptyColumns | TabWriter::TrimOutput;
  if (Mode & TabIndent) {
    minwidth = 0;
    flags |= TabWriter::TabIndent;
  }
  TabWriter tw(tabbed, minwidth, Tabwidth, 1, (Mode & UseSpaces) ? ' ' : '\t', flags);
  if (reserve >= kLargeFile)
    tw.Reserve(reserve);
  p.sink = &tw;
  p.PrintNode(node);
  tw.Write({p.output.Data(), p.output.Size()});
  tw.Flush();
  if (node->Kind() == ast::NodeKind::File)
    FixBuildLines(tabbed);
  if (out.empty())
    out = std::move(tabbed);
  else
    out += tabbed;
  return nullptr;
}

error Fprint(std::string& out, const token::FileSet& fset, const ast::Node* node) {
  Config cfg;
  cfg.Mode = UseSpaces | TabIndent | NormalizeNumbers;
  cfg.Tabwidth = 8;
  return cfg.Fprint(out, fset, node);
}

} // namespace golib::printer
