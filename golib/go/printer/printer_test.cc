// The printer: canonical files print as they are (the third-party corpus is the oracle),
// re-indented and squeezed copies print back to them, import sorting, number literals,
// idempotence.
#include "golib/go/printer/printer.h"

#include "golib/go/parser/parser.h"
#include "golib/go/scanner/scanner.h"

#include "golib/go/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace golib::printer {
namespace {

namespace fs = std::filesystem;

using corpus::ReadFile;

// Parses, sorts imports and prints, as the formatter does; errors come back as text.
std::string Format(std::string_view src, std::string* err_text = nullptr) {
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = parser::ParseFile(fset, "a.go", src, parser::ParseComments, arena);
  if (err) {
    if (err_text)
      *err_text = err.Error();
    return "";
  }
  ast::SortImports(fset, f);
  std::string out;
  error perr = Fprint(out, fset, f);
  if (perr && err_text)
    *err_text = perr.Error();
  return out;
}

// Where two texts first differ, as "line N: got ... want ...".
std::string FirstDiff(std::string_view got, std::string_view want) {
  std::istringstream a{std::string(got)}, b{std::string(want)};
  std::string la, lb;
  for (int line = 1;; ++line) {
    bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
    if (ea && eb)
      return "same lines, different ends";
    if (ea || eb || la != lb)
      return "line " + std::to_string(line) + ": got \"" + (ea ? "<end>" : la) + "\" want \"" +
             (eb ? "<end>" : lb) + "\"";
  }
}

// Whether got equals want but for the indentation of comment lines. Squeezing moves a
// comment before a case label to the label's column, and that column is what tells the
// printer whether the comment ends the previous clause or starts the next.
bool SameButCommentIndent(std::string_view got, std::string_view want) {
  std::istringstream a{std::string(got)}, b{std::string(want)};
  std::string la, lb;
  for (;;) {
    bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
    if (ea || eb)
      return ea && eb;
    if (la == lb)
      continue;
    size_t ia = la.find_first_not_of('\t'), ib = lb.find_first_not_of('\t');
    if (ia == std::string::npos || ib == std::string::npos || la.substr(ia) != lb.substr(ib) ||
        la.compare(ia, 2, "//") != 0)
      return false;
  }
}

// The text with the leading blanks and tabs of each line removed and every other run of
// blanks and tabs collapsed to one blank, except inside literals and comments.
std::string Squeeze(std::string_view src) {
  token::FileSet fset;
  token::File* f = fset.AddFile("a.go", -1, static_cast<int>(src.size()));
  scanner::Scanner s;
  s.Init(f, src, nullptr, scanner::ScanComments);
  std::vector<bool> keep(src.size(), false);
  for (;;) {
    auto t = s.Scan();
    if (t.tok == token::Token::EOF_)
      break;
    if (t.tok == token::Token::STRING || t.tok == token::Token::CHAR ||
        t.tok == token::Token::COMMENT) {
      int off = f->Offset(t.pos);
      // The literal's extent in the source (carriage returns may have been dropped).
      size_t end = static_cast<size_t>(off) + t.lit.size();
      if (t.tok == token::Token::COMMENT && t.lit.starts_with("//"))
        end = src.find('\n', static_cast<size_t>(off));
      else if (t.tok == token::Token::COMMENT)
        end = src.find("*/", static_cast<size_t>(off) + 2) + 2;
      else if (src[static_cast<size_t>(off)] == '`')
        end = src.find('`', static_cast<size_t>(off) + 1) + 1;
      end = std::min(end, src.size());
      for (size_t i = static_cast<size_t>(off); i < end; ++i)
        keep[i] = true;
    }
  }
  std::string out;
  bool line_start = true;
  for (size_t i = 0; i < src.size(); ++i) {
    char c = src[i];
    if (!keep[i] && (c == ' ' || c == '\t')) {
      if (!line_start && !out.empty() && out.back() != ' ')
        out += ' ';
      continue;
    }
    out += c;
    line_start = c == '\n';
  }
  return out;
}

// Tokens, names and literals in the middle of a line go the short way: the output is what
// the general way (Emit) makes of every corpus file and of its squeezed copy.
TEST(PrinterCorpusTest, ShortPathPrintsAsTheGeneralOne) {
  auto files = corpus::Files();
  if (files.empty())
    GTEST_SKIP() << "the Go corpus is not installed under /usr/share/gocode/src "
                    "(scripts/install-deps installs it)";
  struct Restore {
    ~Restore() { detail::SetShortPath(true); }
  } restore;
  for (const auto& path : files) {
    std::string src = ReadFile(path);
    for (const std::string& text : {src, Squeeze(src)}) {
      detail::SetShortPath(true);
      std::string short_way = Format(text);
      detail::SetShortPath(false);
      std::string general = Format(text);
      EXPECT_EQ(short_way, general) << path << ": " << FirstDiff(short_way, general);
    }
  }
}

TEST(PrinterCorpusTest, CanonicalFilesPrintUnchanged) {
  auto files = corpus::Files();
  if (files.empty())
    GTEST_SKIP() << "the Go corpus is not installed under /usr/share/gocode/src "
                    "(scripts/install-deps installs it)";
  int same = 0;
  std::vector<std::string> differ;
  for (const auto& path : files) {
    std::string src = ReadFile(path);
    std::string err;
    std::string out = Format(src, &err);
    if (std::string again = Format(out); again != out)
      ADD_FAILURE() << "formatting again changes " << path << ": " << FirstDiff(again, out);
    if (out == src) {
      ++same;
      if (std::string back = Format(Squeeze(src)); !SameButCommentIndent(back, src))
        ADD_FAILURE() << "the squeezed copy of " << path << ": " << FirstDiff(back, src);
      continue;
    }
    // GOLIB_PRINTER_DIFF=DIR keeps the formatted text of each changed file in DIR, which
    // the developer who asks for it makes.
    if (const char* keep = getenv("GOLIB_PRINTER_DIFF"))
      std::ofstream(std::string(keep) + "/" + path.filename().string()) << out;
    // A file whose squeezed copy formats like the file itself was not canonical.
    if (Format(Squeeze(src)) == out) {
      std::cout << "not canonical: " << path.string() << "\n";
      continue;
    }
    differ.push_back(path.string());
  }
  for (const auto& d : differ)
    ADD_FAILURE() << d;
  std::cout << same << " of " << files.size() << " unchanged\n";
}

// A fixture in canonical layout prints unchanged, and so does its squeezed copy.
void ExpectFixturePrintsItself(const char* name) {
  std::string src = ReadFile(fs::path(GOLIB_GO_PRINTER_TESTDATA) / name);
  ASSERT_FALSE(src.empty()) << name;
  std::string err;
  std::string out = Format(src, &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, src) << FirstDiff(out, src);
  std::string back = Format(Squeeze(src));
  EXPECT_EQ(back, src) << FirstDiff(back, src);
}

// A file of type parameters, constraints and instantiations, formatted by hand (the corpus
// has none).
TEST(PrinterTest, GenericsFixture) {
  ExpectFixturePrintsItself("generics.go");
}

// Lists whose alignment sections break by the one-line size of each key or element, over
// every shape the printer measures from its parts, some a byte from a break.
TEST(PrinterTest, SizesFixture) {
  ExpectFixturePrintsItself("sizes.go");
}

TEST(PrinterTest, ImportSorting) {
  struct Case {
    std::string imports, want;
  };
  const Case cases[] = {
      {"import (\n\t\"b\"\n\t\"a\"\n\t\"a\"\n)\n", "import (\n\t\"a\"\n\t\"b\"\n)\n"},
      // Runs apart from each other stay apart, each sorted.
      {"import (\n\t\"d\"\n\t\"c\"\n\n\t\"b\"\n\t\"a\"\n)\n",
       "import (\n\t\"c\"\n\t\"d\"\n\n\t\"a\"\n\t\"b\"\n)\n"},
      // A comment stays with its import.
      {"import (\n\t\"b\" // bee\n\t\"a\"\n)\n", "import (\n\t\"a\"\n\t\"b\" // bee\n)\n"},
      // Names order equal paths; of a duplicate the one with the comment stays.
      {"import (\n\ty \"x\"\n\tb \"x\"\n\t\"x\" // one\n\t\"x\"\n)\n",
       "import (\n\t\"x\" // one\n\tb \"x\"\n\ty \"x\"\n)\n"},
      // A duplicate at the end leaves no blank line before the parenthesis.
      {"import (\n\t\"a\"\n\t\"b\"\n\t\"a\"\n)\n", "import (\n\t\"a\"\n\t\"b\"\n)\n"},
      {"import \"z\"\nimport \"a\"\n", "import \"z\"\nimport \"a\"\n"},
      // Paths sort by their unquoted text, whatever the literal's form.
      {"import (\n\t\"\\x62\"\n\t\"a\"\n\t`c`\n)\n", "import (\n\t\"a\"\n\t\"\\x62\"\n\t`c`\n)\n"},
      // Comments that change places with their imports keep the file's comments in order.
      {"import (\n\t\"b\" /* b */\n\t\"a\" /* a */\n\t// after a\n)\n",
       "import (\n\t\"a\" /* a */\n\t\"b\" /* b */\n\t// after a\n)\n"},
      // A comment after a "." name stays before the path.
      {"import . // c\n\"a\"\n", "import . // c\n\"a\"\n"},
      // A line comment moved to the line of the closing parenthesis lines up with the
      // others at once: the parenthesis goes to a line of its own.
      {"import (\"f\" // f\n\"ft\" // ft\n\"\" )\n",
       "import (\n\t\"\"\n\t\"f\"  // f\n\t\"ft\" // ft\n)\n"},
      // An import whose "." name and path stand on two lines lends the import sorted into
      // its place one line, its comment beside it.
      {"import (\n\t\"fmt\" // p\n\t.\n\t\"t\"\n\t\"fmt\" // r\n)\n",
       "import (\n\t\"fmt\" // p\n\t\"fmt\" // r\n\t. \"t\"\n)\n"},
      // Comments moved together, a line comment on the last line of a multi-line one,
      // keep the blank between them.
      {"import (\"t\"\n./*\n*/// c\n\"\")\n",
       "import (\n\t. \"\" /*\n\t */ // c\n\t\"t\"\n)\n"},
      // A comment moved to the place of an import the parenthesis follows at once stays
      // before the parenthesis.
      {"import (\"b\" // b\n\"a\")\n", "import (\n\t\"a\"\n\t\"b\" // b\n)\n"},
      // A long comment moved down a line in one run reaches into the next: that run's
      // comments still move with their imports.
      {"import (\n\t\"a\" // a comment longer than the lines below it\n\t\"a\" //\n\n"
       "\t\"b\" // y\n\t\"b\" // x\n)\n",
       "import (\n\t\"a\" //\n\t\"a\" // a comment longer than the lines below it\n\n"
       "\t\"b\" // x\n\t\"b\" // y\n)\n"},
      // A comment past the last import's line stays where it is: it sorts and is dropped
      // with its import as no comment of it, as it prints.
      {"import (g\"fmt\"//(\ng\"fmt\"/*\n*/\n)\n", "import (\n\tg \"fmt\" //(\n\t/*\n\t */)\n"},
      // An import sorts by its comment as printed, without the blank after "//line".
      {"import (o\"fmt\"//line \no\"fmt\"//\n)\n", "import (\n\to \"fmt\" //\n\to \"fmt\" //line\n)\n"},
      {"import (\"t\"//\ng\"f\" /*\ng */\n)\n",
       "import (\n\tg \"f\"\n\t\"t\" //\n\t/*\n\t\tg */)\n"},
      // Whatever the column the parenthesis takes on the comment's last line, the comment
      // keeps the imports' indentation.
      {"import (\"t\"//\ng\"f\" /*\ng ,*/\n)\n",
       "import (\n\tg \"f\"\n\t\"t\" //\n\t/*\n\t\tg ,*/)\n"},
      // A comment after a path of two lines takes its blank; a comment of two lines moved
      // with its import ends on the line of the import after it, with no blank between.
      {"import(\"\"//\n`\n`//\n)\n", "import (\n\t\"\" //\n\t`\n` //\n)\n"},
      {"import(\"\"//(\ng\"fmt\"/*\n*/\"\"//\ng\"fmt\"/**/)\n",
       "import (\n\t\"\" //\n\t\"\" //(\n\t/*\n\t */g \"fmt\"\n\t/**/)\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    std::string out = Format("package p\n\n" + c.imports, &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "package p\n\n" + c.want) << c.imports;
    EXPECT_EQ(Format(out), out) << "formatted again: " << c.imports;
  }
}

TEST(PrinterTest, Layout) {
  struct Case {
    std::string src, want;
  };
  const Case cases[] = {
      // Number literals: prefixes and exponents in lower case, digits as written.
      {"var _ = 0X1F\n", "var _ = 0x1F\n"},
      {"var _ = 1E5\n", "var _ = 1e5\n"},
      {"var _ = 0O17\n", "var _ = 0o17\n"},
      {"var _ = 0B101 + 0X1P-2 + 0xaBc + 00i + 0_1i\n",
       "var _ = 0b101 + 0x1p-2 + 0xaBc + 0i + 1i\n"},
      // Spacing by precedence and nesting.
      {"var _ = a+b*c\n", "var _ = a + b*c\n"},
      {"var _ = f(a+b, c*d)\n", "var _ = f(a+b, c*d)\n"},
      {"var _ = x[a+1 : b]\n", "var _ = x[a+1 : b]\n"},
      // Chains of one precedence on either side of eight operators, after an operand of a
      // higher one, nested, and broken over lines.
      {"var _ = a+b+c+d+e+f+g+h+i\n", "var _ = a + b + c + d + e + f + g + h + i\n"},
      {"var _ = x*y+b+c+d+e+f+g+h+i+j\n", "var _ = x*y + b + c + d + e + f + g + h + i + j\n"},
      {"var _ = f(a*b+c+d+e+f+g+h+i+j+k, 1)\n", "var _ = f(a*b+c+d+e+f+g+h+i+j+k, 1)\n"},
      {"var _ = a +\nb + c + d + e + f + g + h + i + j\n",
       "var _ = a +\n\tb + c + d + e + f + g + h + i + j\n"},
      // An operator and a unary one after it keep the blank that stops them reading as one.
      {"var _ = a - -b + c*-d\n", "var _ = a - -b + c*-d\n"},
      {"var _ = a & ^b\n", "var _ = a & ^b\n"},
      {"var _ = a & &b\n", "var _ = a & &b\n"},
      {"var _ = a + +b\n", "var _ = a + +b\n"},
      {"var _ = a / -b + a / *p + a + +b\n", "var _ = a/-b + a / *p + a + +b\n"},
      // Indentation by tabs, alignment by spaces, at most one blank line kept.
      {"type T struct {\na int\nbcd string // c\n}\n",
       "type T struct {\n\ta   int\n\tbcd string // c\n}\n"},
      {"func f() {\n\n\n\tx := 1\n\n\n\t_ = x\n}\n", "func f() {\n\n\tx := 1\n\n\t_ = x\n}\n"},
      {"var m = map[string]int{\n\"a\": 1,\n\"bcd\": 2,\n}\n",
       "var m = map[string]int{\n\t\"a\":   1,\n\t\"bcd\": 2,\n}\n"},
      // A key or value holding a raw tab or vertical tab does not fit on one line: its
      // pair stands in an alignment section of its own.
      {"var m = map[string]int{\n\"a\tb\": 1,\n\"longer key\": 2,\n}\n",
       "var m = map[string]int{\n\t\"a\tb\": 1,\n\t\"longer key\": 2,\n}\n"},
      {"var m = map[string]string{\n\"a\": `x\vy`,\n\"bcd\": \"z\",\n\"ef\": \"w\",\n}\n",
       "var m = map[string]string{\n\t\"a\": `x\vy`,\n\t\"bcd\": \"z\",\n\t\"ef\":  \"w\",\n}\n"},
      // The same where the control byte stands further into a long literal, or nowhere.
      {"var m = map[string]int{\n\"ab\tcdefghijklmno\": 1,\n\"longer key\": 2,\n}\n",
       "var m = map[string]int{\n\t\"ab\tcdefghijklmno\": 1,\n\t\"longer key\": 2,\n}\n"},
      {"var m = map[string]string{\n\"a\": `abcdef\nghijklmnopqrstu`,\n"
       "\"bcd\": \"z\",\n\"ef\": \"w\",\n}\n",
       "var m = map[string]string{\n\t\"a\": `abcdef\nghijklmnopqrstu`,\n"
       "\t\"bcd\": \"z\",\n\t\"ef\":  \"w\",\n}\n"},
      {"var m = map[string]int{\n\"abcdefghij\tk\": 1,\n\"longer key\": 2,\n}\n",
       "var m = map[string]int{\n\t\"abcdefghij\tk\": 1,\n\t\"longer key\": 2,\n}\n"},
      {"var m = map[string]int{\n\"abcdefghijklmnopq\": 1,\n\"b\": 2,\n}\n",
       "var m = map[string]int{\n\t\"abcdefghijklmnopq\": 1,\n\t\"b\":                 2,\n}\n"},
      // Comments alone in a declaration group stand at the column of its keyword, wherever
      // they stood; alone in an empty composite literal they are indented.
      {"const (\n\t// indented\n)\n", "const (\n// indented\n)\n"},
      {"var (\n// one\n\t/* two */\n)\n", "var (\n// one\n/* two */\n)\n"},
      {"const (\n// first column\n)\n", "const (\n// first column\n)\n"},
      {"type (\n\t// keep\n\n\t// more\n)\n", "type (\n// keep\n\n// more\n)\n"},
      {"import (\n\t// \"fmt\"\n)\n", "import (\n// \"fmt\"\n)\n"},
      {"func f() {\nconst (\n\t\t// deeper\n)\n}\n",
       "func f() {\n\tconst (\n\t// deeper\n\t)\n}\n"},
      {"func f() {\n\tvar (\n// first column\n\t)\n}\n",
       "func f() {\n\tvar (\n\t// first column\n\t)\n}\n"},
      {"var x = []int{\n// c\n}\n", "var x = []int{\n\t// c\n}\n"},
      {"func f() {\n\t_ = T{\n// c\n\t}\n}\n", "func f() {\n\t_ = T{\n\t\t// c\n\t}\n}\n"},
      {"var ()\nvar ( // c\n)\n", "var ()\nvar ( // c\n)\n"},
      {"func f() { return }\n", "func f() { return }\n"},
      {"func f() {\nswitch x {\ncase 1:\n// c\nf()\n}\n}\n",
       "func f() {\n\tswitch x {\n\tcase 1:\n\t\t// c\n\t\tf()\n\t}\n}\n"},
      {"func f() {\nL:\nfor {\nbreak L\n}\n}\n", "func f() {\nL:\n\tfor {\n\t\tbreak L\n\t}\n}\n"},
      // The text of a comment whose opening stands alone on its line goes a step in from
      // the comment, where the comment is indented, at once (and so stays there).
      {"func f() { /*\nu*/\n}\n", "func f() { /*\n\t\tu*/\n}\n"},
      {"func f() {\n\t/*\n\ttext\n\t*/\n}\n", "func f() {\n\t/*\n\t\ttext\n\t*/\n}\n"},
      {"func f() {\n\t/*\n\t\ttext\n\t*/\n}\n", "func f() {\n\t/*\n\t\ttext\n\t*/\n}\n"},
      {"/*\ntext\n*/\nvar x = 1\n", "/*\ntext\n*/\nvar x = 1\n"},
      // The same where what the text shares is a control byte (it goes, as blank), and
      // where the text follows the opening on its line.
      {"func f() { /*\n\x02)*/\n}\n", "func f() { /*\n\t\t)*/\n}\n"},
      {"func f() { /*\tx\nd*/\n}\n", "func f() { /*\tx\n\t\td*/\n}\n"},
      {"func f() {\n\t/*\tx\n\t\td\n\t*/\n}\n", "func f() {\n\t/*\tx\n\t\td\n\t*/\n}\n"},
      // "//line " with nothing after it is no line directive: it is indented.
      {"func f() {\n//line \n}\n", "func f() {\n\t//line\n}\n"},
      {"func f() {\n//line a.go:1\n}\n", "func f() {\n//line a.go:1\n}\n"},
      // One that was no directive (a carriage return before it) keeps off the first
      // column, or the next reading would take it for one (here a bad one).
      {"\r//line x:y\nvar x = 4\n", " //line x:y\nvar x = 4\n"},
      // A /*-style comment that the printer gives a blank line before a declaration ends
      // its line, as it does where the blank line was there.
      {"var x = 1\n/* c */ var y = 2\n", "var x = 1\n\n/* c */\nvar y = 2\n"},
      {"var x = 1 /* a */\n/* c */ var y = 2\n", "var x = 1 /* a */\n/* c */ var y = 2\n"},
      {"func f() {\n\tx()\n\t/* c */ y()\n}\n", "func f() {\n\tx()\n\t/* c */ y()\n}\n"},
      // Empty statements at the end of a body on one line go with their separator.
      {"func f() {;}\n", "func f() {}\n"},
      {"func f() { x(); ; }\n", "func f() { x() }\n"},
      {"func f() { ; x() }\n", "func f() { ; x() }\n"},
      // A form feed inside a comment is text: the line break after the comment stays.
      {"/* a\fb */\nvar x = 1\n", "/* a\fb */\nvar x = 1\n"},
      {"func f() {\n/* c\fd */\nx = 2\n}\n", "func f() {\n\t/* c\fd */\n\tx = 2\n}\n"},
      // Comments that start a statement after a blank line go on a line of their own: the
      // last of them takes the tab that lines it up with the comment of the line below,
      // as it does when printed again.
      {"func f() {\n\n/**//**/*/**/\nh\n}\n",
       "func f() {\n\n\t/**/ /**/\n\t*    /**/\n\th\n}\n"},
      // /*-style comments before a token on their line that the printed text puts on the
      // next line end their line: they line up with the comments above them, as they do
      // when printed again.
      {"func f() {\n\tlonger := 1 // c\n\ty := 2 /* d */ }\n",
       "func f() {\n\tlonger := 1 // c\n\ty := 2      /* d */\n}\n"},
      {"var longer = 1 // c\nvar y = 2 /* d */ /* e */ ; var z = 3\n",
       "var longer = 1 // c\nvar y = 2      /* d */ /* e */\nvar z = 3\n"},
      {"var x = 1 // c\nvar y = 2; /* d */ func g() {}\n",
       "var x = 1 // c\nvar y = 2 /* d */\nfunc g()  {}\n"},
      {"func f() {\n\tJ /*\n*/ /**/ J /**/ }\n", "func f() {\n\tJ /*\n\t */ /**/\n\tJ   /**/\n}\n"},
      // A list that goes out on one line (the closing brace of an element printed on that
      // element's line) is closed on it, with no comma after its last element.
      {"var _ = []T{{1,\n}, {2},\n}\n", "var _ = []T{{1}, {2}}\n"},
      {"var _ = []T{{1,\n}, {2},\n3}\n", "var _ = []T{{1}, {2},\n\t3}\n"},
      // A line comment put off past the closing braces (a line break before them would
      // have ended the statement) goes after them as a comment at the line's end.
      {"func f() {\n\tt{{\"\",//\n}}\n}\n", "func f() {\n\tt{{\"\"}} //\n\n}\n"},
      // A function whose header printing breaks over lines (an interface too long for
      // one) has no one-line body, as it has none when printed again.
      {"func D(interface{" + std::string(40, 'n') + "}) {}\n",
       "func D(interface {\n\t" + std::string(40, 'n') + "\n}) {\n}\n"},
      {"var _ = func(interface{" + std::string(40, 'n') + "}) {}\n",
       "var _ = func(interface {\n\t" + std::string(40, 'n') + "\n}) {\n}\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    std::string out = Format("package p\n\n" + c.src, &err);
    EXPECT_EQ(err, "") << c.src;
    EXPECT_EQ(out, "package p\n\n" + c.want) << c.src;
    EXPECT_EQ(Format(out), out) << "formatted again: " << c.src;
  }
}

// Build constraints in the head of a file agree: "// +build" lines gain their
// "//go:build" line, and a "//go:build" line rewrites the "// +build" lines.
TEST(PrinterTest, BuildLines) {
  struct Case {
    std::string src, want;
  };
  const Case cases[] = {
      // Only // +build lines: the //go:build line goes above them, the lines are joined.
      {"// +build linux\n\npackage p\n", "//go:build linux\n// +build linux\n\npackage p\n"},
      {"// +build linux darwin\n// +build amd64\n\npackage p\n",
       "//go:build (linux || darwin) && amd64\n// +build linux darwin\n// +build amd64\n\n"
       "package p\n"},
      {"// +build !appengine\n// +build gc\n\npackage p\n",
       "//go:build !appengine && gc\n// +build !appengine,gc\n\npackage p\n"},
      {"// Copyright.\n\n// +build linux,!cgo\n\n// Package p.\npackage p\n",
       "// Copyright.\n\n//go:build linux && !cgo\n// +build linux,!cgo\n\n// Package p.\n"
       "package p\n"},
      // Both: the // +build lines follow the //go:build line, which they join.
      {"//go:build linux\n// +build darwin\n\npackage p\n",
       "//go:build linux\n// +build linux\n\npackage p\n"},
      {"// +build darwin\n\n//go:build linux || windows\n\npackage p\n",
       "//go:build linux || windows\n// +build linux windows\n\npackage p\n"},
      // Left as they are: canonical lines, no // +build line, no constraint, an expression
      // with no // +build form, two //go:build lines, a line that does not parse, and
      // lines outside the constraint zone.
      {"//go:build linux && amd64\n// +build linux,amd64\n\npackage p\n",
       "//go:build linux && amd64\n// +build linux,amd64\n\npackage p\n"},
      {"//go:build linux\n\npackage p\n", "//go:build linux\n\npackage p\n"},
      {"// Package p.\npackage p\n", "// Package p.\npackage p\n"},
      {"//go:build a || (b && (c || d))\n// +build a\n\npackage p\n",
       "//go:build a || (b && (c || d))\n// +build a\n\npackage p\n"},
      {"//go:build a\n//go:build b\n// +build c\n\npackage p\n",
       "//go:build a\n//go:build b\n// +build c\n\npackage p\n"},
      {"// +build a,\n\npackage p\n", "// +build a,\n\npackage p\n"},
      {"// +build linux\npackage p\n", "// +build linux\npackage p\n"},
      {"package p\n\n// +build linux\n\nvar x int\n",
       "package p\n\n// +build linux\n\nvar x int\n"},
      {"/*\n// +build linux\n*/\n\npackage p\n", "/*\n// +build linux\n*/\n\npackage p\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    std::string out = Format(c.src, &err);
    EXPECT_EQ(err, "") << c.src;
    EXPECT_EQ(out, c.want) << c.src;
    EXPECT_EQ(Format(out), out) << c.src;
  }
}

// The formatter's configuration with an indent count, as fragments are printed, and a node
// other than a file.
TEST(PrinterTest, IndentAndNodes) {
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = parser::ParseFile(fset, "a.go", "package p\nfunc f() {\nif x {\ny()\n}\n}\n",
                                    parser::ParseComments, arena);
  ASSERT_FALSE(err);
  Config cfg;
  cfg.Mode = TabIndent | UseSpaces | NormalizeNumbers;
  EXPECT_EQ(cfg.Mode, 0x40000006u);
  cfg.Indent = 1;
  std::string out;
  EXPECT_FALSE(cfg.Fprint(out, fset, f));
  EXPECT_EQ(out, "\tpackage p\n\n\tfunc f() {\n\t\tif x {\n\t\t\ty()\n\t\t}\n\t}\n");

  auto [x, xerr] = parser::ParseExpr("a+b * 0X1", arena);
  ASSERT_FALSE(xerr);
  out.clear();
  EXPECT_FALSE(Fprint(out, fset, x));
  EXPECT_EQ(out, "a + b*0x1");
  out.clear();
  EXPECT_TRUE(Fprint(out, fset, nullptr));
}

// Without tab stops, cell ends are tabs and section ends line ends, but inside literals;
// blanks before a line end go all the same.
TEST(PrinterTest, RawFormat) {
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = parser::ParseFile(
      fset, "a.go", "package p\ntype T struct {\na int // c\nbcd string\n}\nvar s = `x\vy \f`\n",
      parser::ParseComments, arena);
  ASSERT_FALSE(err);
  Config cfg;
  cfg.Mode = RawFormat | TabIndent;
  std::string out;
  EXPECT_FALSE(cfg.Fprint(out, fset, f));
  EXPECT_EQ(out, "package p\n\ntype T struct {\n\ta\tint\t// c\n\tbcd\tstring\n}\n\n"
                 "var s = `x\vy \f`\n");
}

// Formatting any output again changes nothing: the parser's fixtures and fuzz seeds.
TEST(PrinterTest, Idempotent) {
  int seen = 0;
  for (const fs::path& dir :
       {fs::path(GOLIB_GO_TESTDATA), fs::path(GOLIB_FUZZ_CORPUS) / "go_parser",
        fs::path(GOLIB_FUZZ_CORPUS) / "go_scanner", fs::path(GOLIB_FUZZ_CORPUS) / "go_printer"}) {
    if (!fs::is_directory(dir))
      continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string err;
      std::string out = Format(ReadFile(e.path()), &err);
      if (!err.empty())
        continue;
      ++seen;
      std::string again = Format(out);
      EXPECT_EQ(again, out) << e.path() << ": " << FirstDiff(again, out);
    }
  }
  EXPECT_GT(seen, 3);
}

} // namespace
} // namespace golib::printer
