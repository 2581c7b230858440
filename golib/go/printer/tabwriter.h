// Elastic tab stops for the printer: text in cells ended by '\t' (a column that is kept even
// when empty) or '\v' (one that may be dropped when empty in all its lines), lines ended by
// '\n' or '\f' (which also ends every column block). The cells of a column block are padded
// to the widest cell plus padding; text between two Escape bytes is taken as it stands and
// counts by its runes. Escape bytes pass through, unless the writer trims its output as it
// goes (TrimOutput: what Trim makes of it).
//
// The lines of a block are laid out where they stand: in the text given to Write while it
// runs, and only what a Write leaves unfinished is kept, to go on with the next text. Most
// blocks hold only indented lines with no cells in them (a function's body between blank
// lines): one tab per indent cell, so such a block goes out as it came, and cells are taken
// only for a block that has a cell to align.
#pragma once

#include "golib/go/swar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace golib::printer {

inline constexpr char kEscape = '\xff';

// The bytes the tab writer reads as cell or line ends, and Escape.
inline constexpr std::array<bool, 256> kTabWriterControlBytes = [] {
  std::array<bool, 256> t{};
  for (char c : {'\t', '\v', '\n', '\f', kEscape})
    t[static_cast<unsigned char>(c)] = true;
  return t;
}();
inline bool IsTabWriterControl(char c) {
  return kTabWriterControlBytes[static_cast<unsigned char>(c)];
}

// The word's control bytes, each by its high bit (swar.h): '\t' to '\f', and Escape.
inline uint64_t TabWriterControls(uint64_t w) {
  static_assert(kEscape == '\xff' && '\t' + 4 == '\r');
  return (swar::LowAtLeast(w, '\t') & ~swar::LowAtLeast(w, '\r') & ~w) |
         (swar::LowAtLeast(w, 0x7f) & w);
}

// The first control byte in s[i, n), or n: the search that the printer and the tab writer
// jump from one control byte to the next with.
inline size_t FindTabWriterControl(const char* s, size_t n, size_t i) {
  for (; i + 8 <= n; i += 8) {
    // Plus one, the control bytes are those below '\r' + 1 (Escape turns 0; its carry
    // cannot hide a control byte above it, the Escape itself being found).
    uint64_t w = swar::Load(s + i);
    if (swar::MayHoldBelow(w + swar::kOnes, '\r' + 1))
      if (uint64_t m = TabWriterControls(w))
        return i + swar::FirstByte(m);
  }
  if (i == n)
    return n;
  if (n >= 8) {
    // The last bytes as the top of the word that ends at n (those below i are dropped).
    uint64_t m = TabWriterControls(swar::Load(s + n - 8)) >> (8 * (8 - (n - i)));
    return m ? i + swar::FirstByte(m) : n;
  }
  // A short text (most literals) in one word, with no loop: from four bytes on, its first
  // and last four, which overlap; else its first, middle and last byte.
  size_t k = n - i;
  if (k >= 4) {
    uint32_t first, last;
    std::memcpy(&first, s + i, 4);
    std::memcpy(&last, s + n - 4, 4);
    if constexpr (std::endian::native != std::endian::little) {
      first = __builtin_bswap32(first);
      last = __builtin_bswap32(last);
    }
    uint64_t m = TabWriterControls(first | static_cast<uint64_t>(last) << 32);
    if (m == 0)
      return n;
    size_t at = swar::FirstByte(m);
    return at < 4 ? i + at : n - 8 + at;
  }
  auto byte = [s](size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(s[at])); };
  uint64_t m = TabWriterControls(byte(i) | byte(i + k / 2) << 8 | byte(n - 1) << 16);
  if (m == 0)
    return n;
  size_t at = swar::FirstByte(m);
  return at == 0 ? i : at == 1 ? i + k / 2 : n - 1;
}
inline bool HasTabWriterControl(std::string_view s) {
  return FindTabWriterControl(s.data(), s.size(), 0) != s.size();
}

// The trimmer, in place: drops Escape bytes and the blanks and tabs before a line end (and
// at the very end); escaped text passes unchanged. It takes the tab writer's output, which
// holds no '\v' or '\f' outside escaped text, so it goes from line end to line end. Returns
// the size of what is left.
size_t Trim(char* data, size_t n);

class TabWriter {
public:
  enum Flags : unsigned { DiscardEmptyColumns = 1, TabIndent = 2, TrimOutput = 4 };

  TabWriter(std::string& out, int minwidth, int tabwidth, int padding, char padchar, unsigned flags)
      : out_(out), minwidth_(minwidth), tabwidth_(tabwidth), padding_(padding), padchar_(padchar),
        flags_(flags) {
    // An indent cell is padded to the column's width rounded up to tab stops, in tabs: one
    // tab, as it came, when that width is at most one tab stop.
    int indent = std::max(minwidth_, padding_);
    indent_passes_ = ((flags_ & TabIndent) || padchar_ == '\t') && tabwidth_ > 0 && indent >= 1 &&
                     indent <= tabwidth_;
    Reset();
  }

  // The text is changed in place where that spares a copy: a form feed that ends a line
  // going out as it came is made a newline.
  void Write(std::span<char> text);
  void Flush();
  // Reserves room for about this much text in a column block: a long block (a generated
  // table) then grows no buffer by copying.
  void Reserve(size_t bytes);

private:
  // Eight bytes: a table of a million lines buffers a few million cells. A cell's text is
  // followed by the byte that ended it.
  struct Cell {
    int size = 0; // bytes of text
    // Runes, escapes not counted (only for cells that a tab ends: the only ones that can
    // stand in a column); once the columns are laid out, the padding that follows the text.
    int width : 30 = 0;
    bool htab : 1 = false;
    bool lead : 1 = false; // empty, as are all before it in its line
  };
  static_assert(sizeof(Cell) == 8);

  void Reset();
  void Scan();
  size_t ScanPlain(size_t i);
  void TakeCells();
  void PassTo(size_t at);
  void EndBlock(size_t at);
  void Format(int line0, int line1, size_t column);
  void Pad(Cell& c, int cellw);
  char PadChar(const Cell& c) const;
  void WriteBlock();

  std::string& out_;
  int minwidth_, tabwidth_, padding_;
  char padchar_;
  unsigned flags_;

  // The text being laid out: the caller's while Write runs, else (and while a Write goes on
  // with it) carry_, the unfinished block that an earlier Write left. Offsets are into it.
  // Both may be written.
  std::string_view src_;
  std::string carry_;
  size_t block_ = 0; // where the buffered lines begin
  size_t scan_ = 0;  // the next byte to look at
  size_t cell_ = 0;  // where the open cell begins
  bool in_escape_ = false;
  bool lead_ = true; // the open line has only empty cells so far
  // The buffered lines hold a cell to align (or an Escape): they are taken as cells. Until
  // then they are only looked at, and the block goes out as it came but for cuts_.
  bool aligned_ = false;
  bool escaped_ = false;       // they hold escaped text
  bool indent_passes_ = false; // an indent tab goes out as it came
  // The text from here up to block_ goes out as it came, but for cuts_, and has not yet been
  // copied.
  size_t pass_ = 0;
  // Text of plain lines from pass_ on that goes out as one line end, in order: with
  // TrimOutput, the blanks before a line end and the line end.
  struct Cut {
    size_t from, to;
  };
  std::vector<Cut> cuts_;
  // Bytes of the buffered lines' cell text and of their padding: what they take in out_.
  size_t text_ = 0, pad_ = 0;
  // The cells of all buffered lines in a row; line i holds the cells from line_start_[i]
  // up to the next line's first (the last line's end where no line follows).
  std::vector<Cell> cells_;
  std::vector<int> line_start_;

  int Lines() const { return static_cast<int>(line_start_.size()); }
  int LineEnd(int i) const {
    return i + 1 < Lines() ? line_start_[static_cast<size_t>(i) + 1]
                           : static_cast<int>(cells_.size());
  }
  int LineCells(int i) const { return LineEnd(i) - line_start_[static_cast<size_t>(i)]; }
  Cell& CellAt(int line, size_t column) {
    return cells_[static_cast<size_t>(line_start_[static_cast<size_t>(line)]) + column];
  }
};

} // namespace golib::printer
