// The scanner over token tables, automatic semicolons, errors, the error list, and every
// Go file of the third-party corpus.
#include "golib/go/scanner/scanner.h"

#include "golib/go/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace golib::scanner {
namespace {

using token::Token;

// Runs the scanner over short texts and over a corpus of Go files, and compares its tokens,
// errors, lines and positions with the expected ones. The table tests go through ScanAll, which
// flattens a whole scan into strings so that one comparison covers order, kind and text. Tests
// that look at positions, line numbers or the moment an error arrives set up a FileSet, a File and
// a Scanner themselves. Either way the File is added first with the size of the text, Init or
// InitPadded ties it to the scanner, and Scan is called until it gives EOF_.
struct Run {
  // Automatic and written semicolons stay distinct here: the first is "; \n", the second "; ;". A
  // keyword appears twice, as in "break break", since its lit repeats its name. The EOF_ token is
  // not recorded.
  std::vector<std::string> tokens; // "TOK lit" or "TOK" without a literal
  // In order of arrival, which need not be the order of columns: "0b_" gives 1:4 before 1:3.
  std::vector<std::string> errors; // "line:column: message"
};

// With padded, src is scanned in place (InitPadded) from room of exactly its size and the
// padding, so that a read past the padding is one past the allocation.
Run ScanAll(std::string_view src, unsigned mode = ScanComments, bool padded = false,
            int file_size = -1) {
  // The file gets an empty name, so its positions print as "1:2" with no name in front, the form
  // the expected errors use.
  token::FileSet fset;
  // A file_size of -1 means the length of src. A smaller one makes the file end inside the text.
  token::File* f = fset.AddFile("", -1, file_size >= 0 ? file_size : static_cast<int>(src.size()));
  Run run;
  Scanner s;
  ErrorHandler handler = [&run](const token::Position& p, const std::string& msg) {
    run.errors.push_back(p.String() + ": " + msg);
  };
  // Declared outside the branch because InitPadded reads the text where it lies: the room has to
  // live until the last Scan below.
  PaddedSource room;
  if (padded) {
    // The fill may write src.size() + 1 bytes but writes exactly src.size(), so the view is the
    // whole text and the NUL padding starts right after it.
    room = PaddedSource::Read(src.size(), [src](std::span<char> to) {
      return static_cast<size_t>(std::copy(src.begin(), src.end(), to.begin()) - to.begin());
    });
    s.InitPadded(f, room, handler, mode);
  } else {
    s.Init(f, src, handler, mode);
  }
  // The bound turns a scanner that never reaches the end into a failed comparison instead of a
  // hang. It also caps a source at 10000 tokens, beyond which the list would be cut short.
  for (int guard = 0; guard < 10000; ++guard) {
    auto t = s.Scan();
    if (t.tok == Token::EOF_)
      break;
    std::string text = token::String(t.tok);
    // Operators come with an empty lit, so they are recorded as "+" with no trailing space.
    if (!t.lit.empty())
      text += " " + std::string(t.lit);
    run.tokens.push_back(text);
  }
  return run;
}

using list = std::vector<std::string>;

TEST(ScannerTest, TokensAndLiterals) {
  struct Case {
    std::string src;
    list tokens;
  };
  // A row ends in "; \n" only if its last token can end a statement: the keyword row ends in chan
  // and the operator row in ~, so neither has one. Carriage returns are dropped from raw strings
  // and comments, so "`a\r\nb`" yields "`a\nb`". A leading zero does not make 089i or 089.5 a bad
  // octal number, as the suffix or the fraction makes it decimal.
  const Case cases[] = {
      {"x _y \xc3\xa4\xc3\xb6 \xcf\x80\xd9\xa3",
       {"IDENT x", "IDENT _y", "IDENT \xc3\xa4\xc3\xb6", "IDENT \xcf\x80\xd9\xa3", "; \n"}},
      {"break func go chan", {"break break", "func func", "go go", "chan chan"}},
      {"0 1_000 0x_fF 0o17 0O7 0b1_0 017 0.5 .5 1. 1e9 1E-9 0x1p-2 0X.8p1 1_2.3_4e5_6 1i 0i 0x1Fi "
       "0.5i 089i 089.5",
       {"INT 0",        "INT 1_000",    "INT 0x_fF",         "INT 0o17", "INT 0O7",   "INT 0b1_0",
        "INT 017",      "FLOAT 0.5",    "FLOAT .5",          "FLOAT 1.", "FLOAT 1e9", "FLOAT 1E-9",
        "FLOAT 0x1p-2", "FLOAT 0X.8p1", "FLOAT 1_2.3_4e5_6", "IMAG 1i",  "IMAG 0i",   "IMAG 0x1Fi",
        "IMAG 0.5i",    "IMAG 089i",    "FLOAT 089.5",       "; \n"}},
      {R"('a' '\n' '\'' '\x41' '\101' '\u00e4' '\U0001F600' '\\' 'ä')",
       {"CHAR 'a'", R"(CHAR '\n')", R"(CHAR '\'')", R"(CHAR '\x41')", R"(CHAR '\101')",
        R"(CHAR '\u00e4')", R"(CHAR '\U0001F600')", R"(CHAR '\\')", "CHAR 'ä'", "; \n"}},
      {"\"a\\\"b\\t\" `raw\\n\nline` \"\"",
       {"STRING \"a\\\"b\\t\"", "STRING `raw\\n\nline`", "STRING \"\"", "; \n"}},
      {"`a\r\nb`", {"STRING `a\nb`", "; \n"}},
      {"+ += ++ - -= -- * *= / /= % %= & &= && &^ &^= | |= || ^ ^= << <<= >> >>= < <= > >= <- == = "
       "! != := : ... . , ; ( ) [ ] { } ~",
       {"+",  "+=",  "++", "-",  "-=",  "--", "*",  "*=", "/", "/=", "%",  "%=",
        "&",  "&=",  "&&", "&^", "&^=", "|",  "|=", "||", "^", "^=", "<<", "<<=",
        ">>", ">>=", "<",  "<=", ">",   ">=", "<-", "==", "=", "!",  "!=", ":=",
        ":",  "...", ".",  ",",  "; ;", "(",  ")",  "[",  "]", "{",  "}",  "~"}},
      {"a..b", {"IDENT a", ".", ".", "IDENT b", "; \n"}},
      {"// c\r\n/* a\r\nb */x", {"COMMENT // c", "COMMENT /* a\nb */", "IDENT x", "; \n"}},
      {"\xef\xbb\xbfpackage p", {"package package", "IDENT p", "; \n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    auto run = ScanAll(c.src);
    EXPECT_EQ(run.tokens, c.tokens);
    // Checked as well as the tokens, since a literal can get the right kind and text and still be
    // reported as bad.
    EXPECT_EQ(run.errors, list{});
  }
}

TEST(ScannerTest, AutomaticSemicolons) {
  struct Case {
    std::string src;
    list tokens;
  };
  const Case cases[] = {
      {"x\ny", {"IDENT x", "; \n", "IDENT y", "; \n"}},
      {"x +\ny", {"IDENT x", "+", "IDENT y", "; \n"}},
      {"return\nbreak\ncontinue\nfallthrough\n",
       {"return return", "; \n", "break break", "; \n", "continue continue", "; \n",
        "fallthrough fallthrough", "; \n"}},
      {"f()\na[1]\n}\ni++\nj--\n1\n'a'\n\"s\"\n`r`\n", {"IDENT f", "(",
                                                        ")",       "; \n",
                                                        "IDENT a", "[",
                                                        "INT 1",   "]",
                                                        "; \n",    "}",
                                                        "; \n",    "IDENT i",
                                                        "++",      "; \n",
                                                        "IDENT j", "--",
                                                        "; \n",    "INT 1",
                                                        "; \n",    "CHAR 'a'",
                                                        "; \n",    "STRING \"s\"",
                                                        "; \n",    "STRING `r`",
                                                        "; \n"}},
      {"x // c\ny", {"IDENT x", "; \n", "COMMENT // c", "IDENT y", "; \n"}},
      {"x /* c */ y", {"IDENT x", "COMMENT /* c */", "IDENT y", "; \n"}},
      {"x /* c */ // d\n", {"IDENT x", "; \n", "COMMENT /* c */", "COMMENT // d"}},
      {"x /* c\n */ y", {"IDENT x", "; \n", "COMMENT /* c\n */", "IDENT y", "; \n"}},
      {"x /* c */ /* d */\ny",
       {"IDENT x", "; \n", "COMMENT /* c */", "COMMENT /* d */", "IDENT y", "; \n"}},
      {"x /* c */", {"IDENT x", "; \n", "COMMENT /* c */"}},
      {"x;", {"IDENT x", "; ;"}},
      {"{\n}", {"{", "}", "; \n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(ScanAll(c.src).tokens, c.tokens);
  }
  // Without comments the semicolon still comes, and comments vanish.
  EXPECT_EQ(ScanAll("x // c\ny", 0).tokens, (list{"IDENT x", "; \n", "IDENT y", "; \n"}));
  EXPECT_EQ(ScanAll("x /* c */ y", 0).tokens, (list{"IDENT x", "IDENT y", "; \n"}));
  // The semicolon at the end of the text goes away too, not just the one at the newline.
  EXPECT_EQ(ScanAll("x\ny", DontInsertSemis).tokens, (list{"IDENT x", "IDENT y"}));
}

TEST(ScannerTest, Errors) {
  struct Case {
    std::string src;
    list errors;
  };
  // Trouble with a literal as a whole is placed at its start, and a bad digit or escape at its own
  // column. "\"ab\nc\"" gives two errors because the string stops at the newline: c is then an
  // identifier, and the quote at 2:2 opens a second string that meets the end. '\400' is octal for
  // 256, hence U+0100. 0x1e has no error, as e is a hexadecimal digit there. The NUL row passes a
  // length because a plain C string would stop at the NUL.
  const Case cases[] = {
      {"@", {"1:1: illegal character U+0040 '@'"}},
      {std::string("a\0", 2), {"1:2: illegal character NUL"}},
      {"a\xff", {"1:2: illegal UTF-8 encoding"}},
      {"a\xef\xbb\xbf", {"1:2: invalid BOM in the middle of the file"}},
      {"/* x", {"1:1: comment not terminated"}},
      {"'a", {"1:1: rune literal not terminated"}},
      {"''", {"1:1: illegal rune literal"}},
      {"'ab'", {"1:1: illegal rune literal"}},
      {"\"ab\nc\"", {"1:1: string literal not terminated", "2:2: string literal not terminated"}},
      {"`ab", {"1:1: raw string literal not terminated"}},
      {R"("\q")", {"1:2: unknown escape sequence"}},
      {R"("\x4g")", {"1:5: illegal character U+0067 'g' in escape sequence"}},
      {R"('\ud800')", {"1:2: escape is invalid Unicode code point U+D800"}},
      {R"('\U00110000')", {"1:2: escape is invalid Unicode code point U+110000"}},
      {R"('\400')", {"1:2: escape is invalid Unicode code point U+0100 'Ā'"}},
      {"'\\", {"1:2: escape sequence not terminated"}},
      {"08", {"1:2: invalid digit '8' in octal literal"}},
      {"0b12", {"1:4: invalid digit '2' in binary literal"}},
      {"0x", {"1:3: hexadecimal literal has no digits"}},
      {"0b_", {"1:4: binary literal has no digits", "1:3: '_' must separate successive digits"}},
      {"0o1.2", {"1:4: invalid radix point in octal literal"}},
      {"0x1.8", {"1:6: hexadecimal mantissa requires a 'p' exponent"}},
      {"0x1e", {}},
      {"0b1e2", {"1:4: 'e' exponent requires decimal mantissa"}},
      {"1p2", {"1:2: 'p' exponent requires hexadecimal mantissa"}},
      {"1e+", {"1:4: exponent has no digits"}},
      {"1__0", {"1:3: '_' must separate successive digits"}},
      {"1_", {"1:2: '_' must separate successive digits"}},
      {"0x_1_", {"1:5: '_' must separate successive digits"}},
      {"1_.5", {"1:2: '_' must separate successive digits"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    // The lists must match exactly, so a follow-on error that the table does not name fails the
    // row.
    EXPECT_EQ(ScanAll(c.src).errors, c.errors);
  }
}

TEST(ScannerTest, ErrorList) {
  // This variable hides the list alias inside the test, so vectors of strings can't be written as
  // list{...} here.
  ErrorList list;
  EXPECT_EQ(list.Text(), "no errors");
  EXPECT_FALSE(list.Err());
  // The braces give file name, offset, line and column. The offsets are all 0, so they can't help
  // the sort.
  list.Add({"b.go", 0, 2, 1}, "late");
  list.Add({"a.go", 0, 3, 4}, "second");
  list.Add({"a.go", 0, 3, 2}, "first");
  list.Add({"a.go", 0, 1, 9}, "early");
  // The order becomes a.go:1:9, a.go:3:2, a.go:3:4, b.go:2:1.
  list.Sort();
  EXPECT_EQ(list.Errors()[0].Text(), "a.go:1:9: early");
  EXPECT_EQ(list.Errors()[1].Text(), "a.go:3:2: first");
  EXPECT_EQ(list.Text(), "a.go:1:9: early (and 3 more errors)");
  list.RemoveMultiples();
  ASSERT_EQ(list.Len(), 3);
  std::ostringstream out;
  PrintError(out, list.Err());
  EXPECT_EQ(out.str(), "a.go:1:9: early\na.go:3:2: first\nb.go:2:1: late\n");
  // An empty position adds no prefix, not even a colon.
  EXPECT_EQ(Error({{}, "bare"}).Text(), "bare");

  // Twenty errors on twenty lines: ten kept by default, and all of them when asked.
  for (bool all : {false, true}) {
    ErrorList limited;
    bool going = true;
    for (int line = 1; line <= 20 && going; ++line) {
      going = limited.AddLimited({"e.go", 0, line, 1}, "bad", all);
      going = going && limited.AddLimited({"e.go", 0, line, 5}, "again", all);
    }
    EXPECT_EQ(limited.Len(), all ? 40 : 10);
    // Only says something when all is false: AddLimited must then have told the caller to stop.
    // For all true, the count of 40 already shows that the loop ran to its end.
    EXPECT_FALSE(going && !all);
  }
}

TEST(ScannerTest, PositionsAndLineTable) {
  std::string_view src = "a\n  bb\n\n\tc";
  token::FileSet fset;
  token::File* f = fset.AddFile("p.go", -1, static_cast<int>(src.size()));
  Scanner s;
  s.Init(f, src, nullptr, DontInsertSemis);
  list got;
  for (auto t = s.Scan(); t.tok != Token::EOF_; t = s.Scan())
    got.push_back(fset.PositionOf(t.pos).String());
  // Columns count bytes from 1: bb is at offset 4 on a line that starts at 2, so column 3, and the
  // tab before c counts as one column.
  EXPECT_EQ(got, (list{"p.go:1:1", "p.go:2:3", "p.go:4:2"}));
  // Each entry is the offset where a line starts, one past a newline. The newlines are at 1, 6 and
  // 7, and the empty third line has its own entry at 7.
  EXPECT_EQ(f->Lines(), (std::vector<int>{0, 2, 7, 8}));
}

// The line each token carries is the one the file's line table gives its position: at the
// end after a last newline, on semicolons before comments, past newlines in comments and
// raw strings, after a BOM and bad bytes.
TEST(ScannerTest, TokenLinesMatchTheLineTable) {
  const std::string_view srcs[] = {
      "",
      "\n",
      "x\n",
      "x\n\n",
      "\xef\xbb\xbfx\ny",
      "x /* a\nb */ y\n",
      "return // c\n\n/* d */ x\r\n",
      "x = `a\nb\r\nc` + \"s\"\n\n",
      "a\x00b \xff\n\xc3\xa9\n/* unterminated\n",
      "//line f.go:10\nx\n/*line g.go:1:1*/y\n",
  };
  for (std::string_view src : srcs)
    for (unsigned mode : {0u, unsigned(ScanComments), unsigned(DontInsertSemis)}) {
      token::FileSet fset;
      token::File* f = fset.AddFile("p.go", -1, static_cast<int>(src.size()));
      Scanner s;
      // Some of these texts have errors, so this also needs the scanner to get through them with
      // no handler set.
      s.Init(f, src, nullptr, mode);
      for (;;) {
        Scanned t = s.Scan();
        EXPECT_EQ(t.line, f->Line(t.pos))
            << testing::PrintToString(src) << " mode " << mode << " offset " << f->Offset(t.pos);
        if (t.tok == Token::EOF_)
          break;
      }
    }
}

// Comments and strings are passed a word of eight bytes at a time: the byte that ends or
// interrupts them is found at every offset within a word, and at the very end of the text.
TEST(ScannerTest, TextAtEveryOffsetOfAWord) {
  // Twenty lengths take the ending byte through every place in a word of eight more than twice.
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    std::string a(static_cast<size_t>(k), 'a');
    // After "//" and k letters the next byte is at offset k + 2, so at column k + 3.
    std::string col = std::to_string(k + 3);
    // The "b" is a separate literal because "\xffb" would be read as one longer hexadecimal
    // escape.
    EXPECT_EQ(ScanAll("//" + a + "\xff" + "b\nx").errors,
              list{"1:" + col + ": illegal UTF-8 encoding"});
    EXPECT_EQ(ScanAll("//" + a + "\r\nx").tokens, (list{"COMMENT //" + a, "IDENT x", "; \n"}));
    EXPECT_EQ(ScanAll("//" + a).tokens, list{"COMMENT //" + a});
    EXPECT_EQ(ScanAll("/*" + a + "*/x").tokens, (list{"COMMENT /*" + a + "*/", "IDENT x", "; \n"}));
    EXPECT_EQ(ScanAll("/*" + a + "\n*/x").tokens,
              (list{"COMMENT /*" + a + "\n*/", "IDENT x", "; \n"}));
    EXPECT_EQ(ScanAll("/*" + a).errors, list{"1:1: comment not terminated"});
    EXPECT_EQ(ScanAll("\"" + a + "\\n" + a + "\"").tokens,
              (list{"STRING \"" + a + "\\n" + a + "\"", "; \n"}));
    // Only one quote comes before the letters here, so the NUL is at column k + 2: with k = 3 it
    // is 1:5.
    EXPECT_EQ(ScanAll("\"" + a + std::string(1, '\0') + "\"").errors,
              list{"1:" + std::to_string(k + 2) + ": illegal character NUL"});
    EXPECT_EQ(ScanAll("\"" + a).errors, list{"1:1: string literal not terminated"});
    EXPECT_EQ(ScanAll("`" + a + "\r\n`").tokens, (list{"STRING `" + a + "\n`", "; \n"}));
    EXPECT_EQ(ScanAll("`" + a).errors, list{"1:1: raw string literal not terminated"});
    EXPECT_EQ(ScanAll("x" + a).tokens, (list{"IDENT x" + a, "; \n"}));
  }
}

// A NUL, a bad encoding or a BOM right after a token is reported before the token is
// returned, as when the text is read one character at a time: a reader that reports its
// own errors between tokens sees them in the order of the text.
TEST(ScannerTest, ErrorsArriveBeforeTheTokenTheyFollow) {
  const std::string_view srcs[] = {std::string_view("a\0", 2),
                                   "a\xff",
                                   "1\xff",
                                   "+\xff",
                                   "\"s\"\xff",
                                   "// c\n\xff",
                                   "a\xef\xbb\xbf"};
  for (std::string_view src : srcs) {
    SCOPED_TRACE(testing::PrintToString(src));
    token::FileSet fset;
    token::File* f = fset.AddFile("", -1, static_cast<int>(src.size()));
    // The -1 means that no error has come yet; if none ever comes, it fails the comparison below.
    int returned = 0, errors_before_second = -1;
    Scanner s;
    s.Init(
        f, src,
        [&](const token::Position&, const std::string&) {
          // Keeps the count for the first error alone, so later ones don't overwrite it.
          if (errors_before_second < 0)
            errors_before_second = returned;
        },
        ScanComments);
    // A fresh Scanned already has tok EOF_, so the test on pos is what lets the first Scan run.
    // The count goes up after Scan returns, so an error raised inside the first call sees 0.
    for (Scanned t; t.tok != Token::EOF_ || t.pos == token::NoPos; ++returned)
      s.Scan(t);
    // The character after the comment is the newline, which is fine to read, so the bad byte
    // behind it is met only in the second Scan. In the other texts it touches the first token and
    // is met in the first.
    EXPECT_EQ(errors_before_second, src.starts_with("//") ? 1 : 0);
  }
}

// A text that brings its own padding is scanned as its copy would be, also where the last
// token runs into the end; a file shorter than the text ends where the file does.
TEST(ScannerTest, PaddedText) {
  const std::string_view srcs[] = {
      "x",     "x := y1",  "42",    "0x1F",          "1.5e3", "1_",    "'a'",   "'a",
      "// c",  "x // c",   "/* c",  "/* c */",       "\"abc", "\"a\\", "`a\nb", "`ab`",
      "a\xc3", "\xc3\xa4", "x\r\n", "a\xef\xbb\xbf", "..",    "&^",    "<<=",   "",
  };
  for (std::string_view src : srcs)
    for (unsigned mode : {0u, unsigned(ScanComments)}) {
      SCOPED_TRACE(testing::PrintToString(src));
      // The in-place run allocates just the text and its padding, so a memory checker can notice a
      // read beyond them.
      auto copied = ScanAll(src, mode), in_place = ScanAll(src, mode, true);
      EXPECT_EQ(in_place.tokens, copied.tokens);
      EXPECT_EQ(in_place.errors, copied.errors);
    }
  // The file is said to be 3 bytes long while the text has 7, so def is never scanned and the end
  // comes right after abc, with its automatic semicolon.
  EXPECT_EQ(ScanAll("abc def", 0, true, 3).tokens, (list{"IDENT abc", "; \n"}));

  // Room read into: a fill that wrote one byte more (a file that grew) or fewer keeps the
  // text it may hold, and NULs follow it, whatever the room held before.
  for (size_t wrote : {size_t{5}, size_t{4}, size_t{2}}) {
    PaddedSource p = PaddedSource::Read(4, [wrote](std::span<char> room) {
      EXPECT_EQ(room.size(), 5u);
      std::fill(room.begin(), room.begin() + wrote, 'x');
      return wrote;
    });
    // With 5 written the view still holds 4: the fifth byte falls in the padding and is cleared.
    ASSERT_EQ(p.View(), std::string(std::min<size_t>(wrote, 4), 'x'));
    EXPECT_EQ(std::string(p.View().data() + p.View().size(), kPadding),
              std::string(kPadding, '\0'));
  }
  PaddedSource copied(std::string("abc"));
  EXPECT_EQ(copied.View(), "abc");
  // Index 10, the last of the eight padding bytes after the three letters.
  EXPECT_EQ(copied.View().data()[3 + kPadding - 1], '\0');
}

// Every Go file of the installed third-party corpus scans without an error.
TEST(ScannerTest, Corpus) {
  const auto paths = corpus::Files();
  if (paths.empty())
    GTEST_SKIP() << "the Go corpus is not installed under " << corpus::kRoot
                 << " (scripts/install-deps)";
  int files = 0;
  for (const auto& path : paths) {
    std::string src = corpus::ReadFile(path);
    token::FileSet fset;
    token::File* f = fset.AddFile(path.string(), -1, static_cast<int>(src.size()));
    ErrorList errors;
    Scanner s;
    s.Init(
        f, src, [&errors](const token::Position& p, const std::string& m) { errors.Add(p, m); },
        ScanComments);
    int wrong_lines = 0;
    // As a default Scanned looks like the end, NoPos marks that nothing has been scanned yet.
    for (Scanned t; t.tok != Token::EOF_ || t.pos == token::NoPos;) {
      s.Scan(t);
      // Mismatches are added up and checked once per file, so a wrong line table doesn't print a
      // failure for each token.
      wrong_lines += t.line != f->Line(t.pos);
    }
    EXPECT_EQ(errors.Len(), 0) << errors.Text();
    EXPECT_EQ(wrong_lines, 0) << path;
    ++files;
  }
  // Guards against a corpus that is present but nearly empty, with which the loop would pass while
  // checking little.
  EXPECT_GT(files, 100);
}

} // namespace
} // namespace golib::scanner
