// The tab writer on its own: column blocks, tab indentation, discardable columns, escaped
// text, rune widths and text that Flush finds unfinished; and the same output whatever
// pieces the text comes in.
#include "golib/go/printer/tabwriter.h"

#include <gtest/gtest.h>

#include <string>

namespace golib::printer {
namespace {

constexpr unsigned kPrinterFlags = TabWriter::DiscardEmptyColumns | TabWriter::TabIndent;
constexpr unsigned kTrimmed = kPrinterFlags | TabWriter::TrimOutput;

struct Case {
  const char* name;
  std::string in;
  std::string want;
  unsigned flags = kPrinterFlags;
  char padchar = ' ';
  int minwidth = 0;
};

const Case kCases[] = {
    {"columns", "a\tb\tc\naaa\tbbbb\tc\nx\n", "a   b    c\naaa bbbb c\nx\n"},
    {"indent", "\tx\ty\n\t\tlonger\ty\n\tz\n", "\tx y\n\t\tlonger y\n\tz\n"},
    {"vtab", "a\vb\n\vc\n", "a b\n\tc\n"},
    {"vtab empty in every line", "\va\n\vb\n", "a\nb\n"},
    {"formfeed ends the block", "a\tb\fcccc\td\n", "a b\ncccc d\n"},
    {"escaped tab and newline",
     "\xff"
     "a\tb\nc\xff\tx\nlong\ty\n",
     "\xff"
     "a\tb\nc\xff x\nlong  y\n"},
    {"runes", "\xc3\xa4\xc3\xb6\tx\nabc\ty\n\xe2\x82\tz\n",
     "\xc3\xa4\xc3\xb6  x\nabc y\n\xe2\x82  z\n"},
    {"unfinished line", "a\tb\ncc\td", "a  b\ncc d"},
    {"unfinished escape",
     "a\tb\n\xff"
     "cc\td",
     "a b\n\xff"
     "cc\td"},
    {"tab padding", "a\tb\naaaaaaaaa\tc\n", "a\t\tb\naaaaaaaaa\tc\n",
     TabWriter::DiscardEmptyColumns, '\t', 8},
    {"minimal width", "a\tb\n", "a       b\n", 0, ' ', 8},
    {"long plain lines", std::string(50, 'x') + "\n\t" + std::string(30, 'y') + "\tz\n",
     std::string(50, 'x') + "\n\t" + std::string(30, 'y') + " z\n"},
    // Trimmed as written: blanks and tabs before a line end go, but in escaped text.
    {"trimmed indented lines", "\tx  \n\t\t\n\t \n\ty\f\tz\n", "\tx\n\n\n\ty\n\tz\n", kTrimmed},
    {"trimmed cells", "a\tb\t\n\xff c \xff\t \nlong\tc\n", "a    b\n c \nlong c\n", kTrimmed},
    {"trimmed at the end", "\tx\n\ta\tb  ", "\tx\n\ta b", kTrimmed},
    {"indent next to a wide cell", "\taaaaaaaaaaaaaaaaaa\tx\n\t\ty\n",
     "\taaaaaaaaaaaaaaaaaa x\n\t\t\t\ty\n", kTrimmed},
    // Form feeds that end plain lines go out as newlines, also before and after a block
    // of cells; deep indents are counted eight tabs at a time.
    {"form feeds around cells", "\tx\f\ta\tb\n\tcc\td\f\t\ty\f\f\tz\n",
     "\tx\n\ta  b\n\tcc d\n\t\ty\n\n\tz\n", kTrimmed},
    {"deep indent", std::string(11, '\t') + "x\f" + std::string(9, '\t') + "\n\ty\n",
     std::string(11, '\t') + "x\n\n\ty\n", kTrimmed},
};

std::string Format(const Case& c, const std::vector<std::string_view>& pieces) {
  std::string out;
  TabWriter tw(out, c.minwidth, 8, 1, c.padchar, c.flags);
  for (std::string_view p : pieces) {
    std::string text(p); // the writer may change it
    tw.Write(text);
  }
  tw.Flush();
  return out;
}

TEST(TabWriter, Layout) {
  for (const Case& c : kCases)
    EXPECT_EQ(Format(c, {c.in}), c.want) << c.name;
}

// Unfinished lines, cells and escapes go on in the next piece.
TEST(TabWriter, AnyPieces) {
  for (const Case& c : kCases) {
    std::string_view in = c.in;
    for (size_t at = 0; at <= in.size(); ++at)
      EXPECT_EQ(Format(c, {in.substr(0, at), in.substr(at)}), c.want) << c.name << " cut at " << at;
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < in.size(); ++i)
      bytes.push_back(in.substr(i, 1));
    EXPECT_EQ(Format(c, bytes), c.want) << c.name << " byte by byte";
  }
}

// The search for control bytes, at every place in texts of every length up to three
// words: bytes that share a control byte's low bits (UTF-8 continuations, DEL) or lie
// next to them are no control bytes.
TEST(TabWriter, FindControl) {
  const std::string controls = {'\t', '\n', '\v', '\f', kEscape};
  const std::string others = {'\b', '\r', '\x7f', '\x89', '\x8a', '\x8c', '\xfe', 'a', ' '};
  for (size_t n = 0; n <= 24; ++n) {
    for (char other : others) {
      std::string text(n, other);
      EXPECT_EQ(FindTabWriterControl(text.data(), n, 0), n) << n << " bytes " << int(other);
      for (size_t at = 0; at < n; ++at) {
        for (char c : controls) {
          std::string t = text;
          t[at] = c;
          for (size_t from = 0; from <= n; ++from)
            EXPECT_EQ(FindTabWriterControl(t.data(), n, from), from <= at ? at : n)
                << n << " bytes " << int(other) << ", " << int(c) << " at " << at << " from "
                << from;
        }
      }
    }
  }
}

// A writer serves one text after another: each Flush starts afresh.
TEST(TabWriter, FlushStartsAfresh) {
  std::string out;
  TabWriter tw(out, 0, 8, 1, ' ', kPrinterFlags);
  std::string a = "aaaa\tb\nc", b = "\td\ne\tf\n";
  tw.Write(a);
  tw.Flush();
  tw.Write(b);
  tw.Flush();
  EXPECT_EQ(out, "aaaa b\nc\td\ne f\n");
}

} // namespace
} // namespace golib::printer
