// The column algorithm: a column block is a run of consecutive lines that have a cell in the
// column; its width is fixed before the columns to its right are laid out, recursively.
#include "golib/go/printer/tabwriter.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace golib::printer {
namespace {

int RuneCount(std::string_view s) {
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= s.size()) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        n += 8;
        continue;
      }
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      ++n;
      continue;
    }
    size_t len = 1;
    if (c >= 0xf0 && c < 0xf8)
      len = 4;
    else if (c >= 0xe0 && c < 0xf0)
      len = 3;
    else if (c >= 0xc0 && c < 0xe0)
      len = 2;
    // A truncated or bad sequence counts one rune per byte.
    bool ok = i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
    i += ok ? len : 1;
    ++n;
  }
  return n;
}

constexpr auto kControlBytes = [] {
  std::array<bool, 256> t{};
  for (char c : {'\t', '\v', '\n', '\f', kEscape})
    t[static_cast<unsigned char>(c)] = true;
  return t;
}();
bool IsControl(char c) {
  return kControlBytes[static_cast<unsigned char>(c)];
}

} // namespace

void TabWriter::Reset() {
  buf_.clear();
  pos_ = 0;
  cell_ = {};
  in_escape_ = false;
  cells_.clear();
  line_start_.clear();
  widths_.clear();
  line_start_.push_back(0);
}

void TabWriter::Reserve(size_t bytes) {
  buf_.reserve(bytes);
  // A cell holds three bytes of text or more, but for empty cells.
  cells_.reserve(bytes / 3);
  line_start_.reserve(bytes / 8);
}

void TabWriter::Append(std::string_view text) {
  buf_.append(text);
  cell_.size += static_cast<int>(text.size());
}

void TabWriter::UpdateWidth() {
  cell_.width += RuneCount(std::string_view(buf_).substr(pos_));
  pos_ = static_cast<int>(buf_.size());
}

int TabWriter::TerminateCell(bool htab) {
  cell_.htab = htab;
  cells_.push_back(cell_);
  cell_ = {};
  return static_cast<int>(cells_.size()) - line_start_.back();
}

void TabWriter::EndEscape() {
  UpdateWidth();
  cell_.width -= 2; // the Escape bytes themselves
  pos_ = static_cast<int>(buf_.size());
  in_escape_ = false;
}

void TabWriter::Write(std::string_view text) {
  size_t n = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (in_escape_) {
      size_t e = text.find(kEscape, i);
      if (e == std::string_view::npos)
        break;
      Append(text.substr(n, e + 1 - n));
      n = i = e + 1;
      EndEscape();
      continue;
    }
    // Plain text up to the next control byte.
    while (i < text.size() && !IsControl(text[i]))
      ++i;
    if (i == text.size())
      break;
    char ch = text[i];
    if (ch == kEscape) {
      Append(text.substr(n, i - n));
      UpdateWidth();
      n = i;
      in_escape_ = true;
      ++i;
      continue;
    }
    Append(text.substr(n, i - n));
    UpdateWidth();
    n = ++i;
    int ncells = TerminateCell(ch == '\t');
    if (ch == '\n' || ch == '\f') {
      line_start_.push_back(static_cast<int>(cells_.size()));
      // A line of one cell does not take part in any column: what is buffered can go.
      if (ch == '\f' || ncells == 1)
        Flush();
    }
  }
  Append(text.substr(n));
}

void TabWriter::Flush() {
  if (cell_.size > 0) {
    if (in_escape_)
      EndEscape();
    TerminateCell(false);
  }
  Format(0, 0, Lines());
  Reset();
}

int TabWriter::Format(int pos, int line0, int line1) {
  size_t column = widths_.size();
  for (int i = line0; i < line1; ++i) {
    if (column + 1 >= static_cast<size_t>(LineCells(i)))
      continue;
    // A cell in this column: the lines before it are done, and a block begins.
    pos = WriteLines(pos, line0, i);
    line0 = i;
    int width = minwidth_;
    bool discardable = true;
    for (; i < line1; ++i) {
      if (column + 1 >= static_cast<size_t>(LineCells(i)))
        break;
      const Cell& c = cells_[static_cast<size_t>(line_start_[static_cast<size_t>(i)]) + column];
      width = std::max(width, c.width + padding_);
      if (c.width > 0 || c.htab)
        discardable = false;
    }
    if (discardable && (flags_ & DiscardEmptyColumns))
      width = 0;
    widths_.push_back(width);
    pos = Format(pos, line0, i);
    widths_.pop_back();
    line0 = i;
  }
  return WriteLines(pos, line0, line1);
}

void TabWriter::WritePadding(int textw, int cellw, bool use_tabs) {
  if (padchar_ == '\t' || use_tabs) {
    if (tabwidth_ == 0)
      return;
    cellw = (cellw + tabwidth_ - 1) / tabwidth_ * tabwidth_;
    int n = cellw - textw;
    out_.append(static_cast<size_t>((std::max(n, 0) + tabwidth_ - 1) / tabwidth_), '\t');
    return;
  }
  out_.append(static_cast<size_t>(std::max(cellw - textw, 0)), padchar_);
}

int TabWriter::WriteLines(int pos, int line0, int line1) {
  for (int i = line0; i < line1; ++i) {
    bool use_tabs = (flags_ & TabIndent) != 0;
    size_t first = static_cast<size_t>(line_start_[static_cast<size_t>(i)]);
    size_t ncells = static_cast<size_t>(LineEnd(i)) - first;
    for (size_t j = 0; j < ncells; ++j) {
      const Cell& c = cells_[first + j];
      if (c.size == 0) {
        if (j < widths_.size())
          WritePadding(c.width, widths_[j], use_tabs);
      } else {
        use_tabs = false;
        out_.append(buf_, static_cast<size_t>(pos), static_cast<size_t>(c.size));
        pos += c.size;
        if (j < widths_.size())
          WritePadding(c.width, widths_[j], false);
      }
    }
    if (i + 1 == Lines()) {
      out_.append(buf_, static_cast<size_t>(pos), static_cast<size_t>(cell_.size));
      pos += cell_.size;
    } else {
      out_ += '\n';
    }
  }
  return pos;
}

} // namespace golib::printer
