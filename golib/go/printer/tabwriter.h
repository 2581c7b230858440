// Elastic tab stops for the printer: text in cells ended by '\t' (a column that is kept even
// when empty) or '\v' (one that may be dropped when empty in all its lines), lines ended by
// '\n' or '\f' (which also ends every column block). The cells of a column block are padded
// to the widest cell plus padding; text between two Escape bytes is taken as it stands and
// counts by its runes. Escape bytes pass through (the printer's trimmer removes them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace golib::printer {

inline constexpr char kEscape = '\xff';

class TabWriter {
public:
  enum Flags : unsigned { DiscardEmptyColumns = 1, TabIndent = 2 };

  TabWriter(std::string& out, int minwidth, int tabwidth, int padding, char padchar, unsigned flags)
      : out_(out), minwidth_(minwidth), tabwidth_(tabwidth), padding_(padding), padchar_(padchar),
        flags_(flags) {
    Reset();
  }

  void Write(std::string_view text);
  void Flush();
  // Reserves room for about this much text in a column block: a long block (a generated
  // table) then grows no buffer by copying.
  void Reserve(size_t bytes);

private:
  // Eight bytes: a table of a million lines buffers a few million cells.
  struct Cell {
    int size = 0;       // bytes in buf_
    int width : 31 = 0; // runes, escapes not counted
    bool htab : 1 = false;
  };
  static_assert(sizeof(Cell) == 8);

  void Reset();
  void Append(std::string_view text);
  void UpdateWidth();
  int TerminateCell(bool htab);
  void EndEscape();
  int Format(int pos, int line0, int line1);
  int WriteLines(int pos, int line0, int line1);
  void WritePadding(int textw, int cellw, bool use_tabs);

  std::string& out_;
  int minwidth_, tabwidth_, padding_;
  char padchar_;
  unsigned flags_;

  std::string buf_;
  int pos_ = 0;
  Cell cell_;
  bool in_escape_ = false;
  // The cells of all buffered lines in a row; line i holds the cells from line_start_[i]
  // up to the next line's first (the last line's end where no line follows).
  std::vector<Cell> cells_;
  std::vector<int> line_start_;
  std::vector<int> widths_;

  int Lines() const { return static_cast<int>(line_start_.size()); }
  int LineEnd(int i) const {
    return i + 1 < Lines() ? line_start_[static_cast<size_t>(i) + 1]
                           : static_cast<int>(cells_.size());
  }
  int LineCells(int i) const { return LineEnd(i) - line_start_[static_cast<size_t>(i)]; }
};

} // namespace golib::printer
