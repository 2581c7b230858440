// The column algorithm: a column block is a run of consecutive lines that have a cell in the
// column; its width is fixed before the columns to its right are laid out, recursively.
#include "golib/go/printer/tabwriter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace golib::printer {
namespace {

// The width of a cell's text: its runes, Escape bytes not counted.
int CellWidth(std::string_view s) {
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    // Eight ASCII bytes at a time.
    if (i + 8 <= s.size() && (swar::Load(s.data() + i) & swar::kHighs) == 0) {
      i += 8;
      n += 8;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80 || c == static_cast<unsigned char>(kEscape)) {
      ++i;
      n += c < 0x80;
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

// The first byte in s[i, n) that is no tab, or n: an indent, most often of less than eight.
size_t SkipTabs(const char* s, size_t n, size_t i) {
  for (; i + 8 <= n; i += 8)
    if (uint64_t other = swar::Load(s + i) ^ (swar::kOnes * '\t'))
      return i + swar::FirstByte(other);
  while (i < n && s[i] == '\t')
    ++i;
  return i;
}

// Of the control bytes, the line ends ('\n', '\f') are the even ones.
bool IsLineEnd(char control) {
  static_assert(('\n' & 1) == 0 && ('\f' & 1) == 0 && ('\t' & 1) && ('\v' & 1) && (kEscape & 1));
  return (control & 1) == 0;
}

} // namespace

size_t Trim(char* data, size_t n) {
  auto find = [data, n](char c, size_t from) {
    const void* p = from < n ? std::memchr(data + from, c, n - from) : nullptr;
    return p ? static_cast<size_t>(static_cast<const char*>(p) - data) : n;
  };
  size_t w = 0, r = 0;
  size_t escape = find(kEscape, 0), nl = find('\n', 0);
  auto move = [&](size_t from, size_t to) {
    if (w != from)
      std::memmove(data + w, data + from, to - from);
    w += to - from;
  };
  while (r < n) {
    // Up to the next line end or Escape: blanks before the line end (or at the very end) go.
    if (nl < r)
      nl = find('\n', r);
    size_t end = std::min(nl, escape);
    size_t keep = end;
    if (end == nl)
      while (keep > r && (data[keep - 1] == ' ' || data[keep - 1] == '\t'))
        --keep;
    move(r, keep);
    if (end == n)
      break;
    if (end == nl) {
      data[w++] = '\n';
      r = nl + 1;
      nl = find('\n', r);
      continue;
    }
    // Escaped text passes as it is.
    size_t close = find(kEscape, escape + 1);
    move(escape + 1, close);
    r = close + 1;
    escape = find(kEscape, r);
  }
  return w;
}

void TabWriter::Reset() {
  src_ = {};
  carry_.clear();
  block_ = scan_ = cell_ = pass_ = 0;
  in_escape_ = false;
  lead_ = true;
  aligned_ = escaped_ = false;
  cuts_.clear();
  text_ = pad_ = 0;
  cells_.clear();
  line_start_.clear();
  line_start_.push_back(0);
}

void TabWriter::Reserve(size_t bytes) {
  carry_.reserve(bytes);
  // A cell holds three bytes of text or more, but for empty cells.
  cells_.reserve(bytes / 3);
  line_start_.reserve(bytes / 8);
}

void TabWriter::Write(std::span<char> text) {
  if (text.empty())
    return;
  if (carry_.empty()) {
    src_ = {text.data(), text.size()};
  } else {
    carry_.append(text.data(), text.size());
    src_ = carry_;
  }
  Scan();
  PassTo(block_);
  // Only the unfinished block stays, with the cuts of its plain lines.
  for (Cut& c : cuts_) {
    c.from -= block_;
    c.to -= block_;
  }
  if (src_.data() == carry_.data())
    carry_.erase(0, block_);
  else
    carry_.assign(src_.substr(block_));
  src_ = carry_;
  scan_ -= block_;
  cell_ -= block_;
  block_ = pass_ = 0;
}

void TabWriter::PassTo(size_t at) {
  if (pass_ >= at)
    return;
  size_t k = 0;
  for (; k < cuts_.size() && cuts_[k].from < at; ++k) {
    out_.append(src_.data() + pass_, cuts_[k].from - pass_);
    out_.push_back('\n');
    pass_ = cuts_[k].to;
  }
  out_.append(src_.data() + pass_, at - pass_);
  pass_ = at;
  cuts_.erase(cuts_.begin(), cuts_.begin() + static_cast<long>(k));
}

// The open block has a cell to align (or escaped text): its lines are taken as cells, from
// its first.
void TabWriter::TakeCells() {
  aligned_ = true;
  escaped_ = false;
  while (!cuts_.empty() && cuts_.back().from >= block_)
    cuts_.pop_back();
  scan_ = cell_ = block_;
  lead_ = true;
}

// Goes over plain lines from i: indent tabs, then text with no control byte up to the end.
// Gives where it stopped: the first line of a block found to have a cell to align (with
// aligned_ set), or the end of the last whole line (the rest is looked at again with more
// text).
size_t TabWriter::ScanPlain(size_t i) {
  char* s = const_cast<char*>(src_.data()); // the caller's text or carry_
  const size_t n = src_.size();
  const bool trim = flags_ & TrimOutput;
  const bool indent = indent_passes_;
  size_t block = block_;
  for (;;) {
    size_t line = i;
    if (indent)
      i = SkipTabs(s, n, i);
    size_t text = i;
    i = FindTabWriterControl(s, n, i);
    if (i == n) {
      i = line;
      break;
    }
    char ch = s[i];
    if (!IsLineEnd(ch)) {
      block_ = block;
      TakeCells();
      return block;
    }
    size_t keep = i;
    if (trim && (keep == text || s[keep - 1] == ' ')) {
      while (keep > text && s[keep - 1] == ' ')
        --keep;
      if (keep == text)
        keep = line; // nothing but blanks: the indent goes too
    }
    if (keep != i)
      cuts_.push_back({keep, i + 1});
    // A line of one cell (no indent) does not take part in any column, and a form feed ends
    // every column: the block is done, and goes out as it came but for its cuts. Such a line
    // is not looked at again, so its form feed is made the newline it goes out as.
    bool done = ch == '\f' || text == line;
    s[i++] = '\n';
    block = done ? i : block;
  }
  block_ = cell_ = block;
  return i;
}

void TabWriter::Scan() {
  const size_t end = src_.size();
  size_t i = scan_;
  while (i < end) {
    if (!aligned_) {
      i = ScanPlain(i);
      if (!aligned_)
        break; // the rest is looked at again with more text
      continue;
    }
    if (in_escape_) {
      i = src_.find(kEscape, i);
      if (i == std::string_view::npos) {
        i = end;
        break;
      }
      ++i;
      in_escape_ = false;
      continue;
    }
    if (lead_ && i == cell_) {
      // Indent tabs: empty cells that a tab ends, all before them empty too.
      for (; i < end && src_[i] == '\t'; cell_ = ++i) {
        Cell c;
        c.htab = c.lead = true;
        cells_.push_back(c);
      }
    }
    i = FindTabWriterControl(src_.data(), end, i);
    if (i == end)
      break;
    char ch = src_[i];
    if (ch == kEscape) {
      in_escape_ = escaped_ = true;
      ++i;
      continue;
    }
    Cell c;
    c.size = static_cast<int>(i - cell_);
    c.htab = ch == '\t';
    c.lead = lead_ && c.size == 0;
    lead_ = c.lead;
    // The last cell of a line never stands in a column.
    if (ch == '\t' || ch == '\v')
      c.width = CellWidth(src_.substr(cell_, i - cell_));
    cells_.push_back(c);
    text_ += static_cast<size_t>(c.size);
    cell_ = ++i;
    if (ch == '\n' || ch == '\f') {
      int ncells = static_cast<int>(cells_.size()) - line_start_.back();
      line_start_.push_back(static_cast<int>(cells_.size()));
      lead_ = true;
      // A line of one cell does not take part in any column: what is buffered can go.
      if (ch == '\f' || ncells == 1)
        EndBlock(i);
    }
  }
  scan_ = i;
}

void TabWriter::EndBlock(size_t at) {
  PassTo(block_);
  size_t from = out_.size();
  if (cells_.size() == 1) {
    // A line of one cell (a declaration's first line, a blank line) goes out as it came.
    std::string_view line = src_.substr(block_, at - block_);
    if (line.back() == '\n') {
      out_.append(line);
    } else {
      out_.append(line.substr(0, line.size() - 1));
      out_.push_back('\n');
    }
  } else {
    // The open line is empty.
    Format(0, Lines() - 1, 0);
    WriteBlock();
  }
  if ((flags_ & TrimOutput) && (escaped_ || cells_.size() == 1))
    out_.resize(from + Trim(out_.data() + from, out_.size() - from));
  cells_.clear();
  line_start_.clear();
  line_start_.push_back(0);
  text_ = pad_ = 0;
  block_ = pass_ = at;
  aligned_ = escaped_ = false;
}

void TabWriter::Flush() {
  if (!aligned_ && block_ < src_.size()) {
    // The buffered lines end unfinished: taken as cells, with the open line's.
    TakeCells();
    Scan();
  }
  PassTo(block_);
  size_t from = out_.size();
  if (src_.size() > cell_) {
    Cell c;
    c.size = static_cast<int>(src_.size() - cell_);
    cells_.push_back(c);
    text_ += static_cast<size_t>(c.size);
  }
  Format(0, Lines(), 0);
  WriteBlock();
  if ((flags_ & TrimOutput) && escaped_)
    out_.resize(from + Trim(out_.data() + from, out_.size() - from));
  Reset();
}

void TabWriter::Format(int line0, int line1, size_t column) {
  if (line1 - line0 == 1) {
    // One line (most blocks are): each of its columns is as wide as its own cell.
    for (size_t j = column; j + 1 < static_cast<size_t>(LineCells(line0)); ++j) {
      Cell& c = CellAt(line0, j);
      bool discard = c.width == 0 && !c.htab && (flags_ & DiscardEmptyColumns);
      Pad(c, discard ? 0 : std::max(minwidth_, c.width + padding_));
    }
    return;
  }
  for (int i = line0; i < line1; ++i) {
    if (column + 1 >= static_cast<size_t>(LineCells(i)))
      continue;
    // A cell in this column: a block begins, as wide as its widest cell.
    int first = i;
    int width = minwidth_;
    bool discardable = true;
    for (; i < line1 && column + 1 < static_cast<size_t>(LineCells(i)); ++i) {
      const Cell& c = CellAt(i, column);
      width = std::max(width, c.width + padding_);
      if (c.width > 0 || c.htab)
        discardable = false;
    }
    if (discardable && (flags_ & DiscardEmptyColumns))
      width = 0;
    for (int k = first; k < i; ++k)
      Pad(CellAt(k, column), width);
    Format(first, i, column + 1);
  }
}

char TabWriter::PadChar(const Cell& c) const {
  // Leading empty cells indent with tabs.
  return c.lead && (flags_ & TabIndent) ? '\t' : padchar_;
}

void TabWriter::Pad(Cell& c, int cellw) {
  int n = 0;
  if (PadChar(c) == '\t') {
    if (tabwidth_ != 0) {
      cellw = (cellw + tabwidth_ - 1) / tabwidth_ * tabwidth_;
      n = (std::max(cellw - c.width, 0) + tabwidth_ - 1) / tabwidth_;
    }
  } else {
    n = std::max(cellw - c.width, 0);
  }
  c.width = n;
  pad_ += static_cast<size_t>(n);
}

void TabWriter::WriteBlock() {
  // The trimmer's work is done here, but for escaped text (left to Trim).
  const bool trim = (flags_ & TrimOutput) && !escaped_;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t at = out_.size();
  out_.resize(at + text_ + pad_ + static_cast<size_t>(Lines() - 1));
  char* d = out_.data() + at;
  char* line = d; // where the line being written begins
  const char* s = src_.data();
  // Most of a block goes out as it came in (an indent of one tab per level, a line ended by
  // '\n'): such bytes are copied in runs, from run up to pos.
  size_t run = block_, pos = block_;
  auto put_run = [&] {
    std::memcpy(d, s + run, pos - run);
    d += pos - run;
  };
  for (int i = 0; i < Lines(); ++i) {
    size_t first = static_cast<size_t>(line_start_[static_cast<size_t>(i)]);
    size_t end = static_cast<size_t>(LineEnd(i));
    bool more = i + 1 < Lines();
    for (size_t k = first; k < end; ++k) {
      const Cell& c = cells_[k];
      pos += static_cast<size_t>(c.size); // at the byte that ended the cell
      if (k + 1 < end) {
        char pad = PadChar(c);
        if (c.width == 1 && s[pos] == pad) {
          ++pos;
          continue;
        }
        put_run();
        std::memset(d, pad, static_cast<size_t>(c.width));
        d += c.width;
      } else if (!more) {
        break; // the text that Flush found unfinished: nothing ended it
      } else {
        char* tail = d + (pos - run); // where the line end goes
        if (trim && tail > line && blank(pos > run ? s[pos - 1] : d[-1])) {
          put_run();
          while (d > line && blank(d[-1]))
            --d;
          *d++ = '\n';
        } else if (s[pos] == '\n') {
          line = tail + 1;
          ++pos;
          continue;
        } else {
          put_run();
          *d++ = '\n';
        }
        line = d;
      }
      run = ++pos;
    }
  }
  put_run();
  if (trim)
    while (d > line && blank(d[-1]))
      --d;
  out_.resize(static_cast<size_t>(d - out_.data()));
}

} // namespace golib::printer
