// The parser: golden dumps of small files, error texts and limits, modes, resolution,
// comment maps, and the third-party Go corpus (parsed, and copied through the node field
// descriptions).
#include "golib/go/parser/parser.h"

#include "golib/go/ast/dump.h"
#include "golib/go/ast/fields.h"
#include "golib/go/scanner/scanner.h"

#include "golib/go/corpus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace golib::parser {
namespace {

namespace fs = std::filesystem;

using corpus::ReadFile;

std::string Errors(const error& err) {
  std::ostringstream out;
  scanner::PrintError(out, err);
  return out.str();
}

// Each testdata/*.go against its .dump: the errors (one per line), then the tree. Set
// GOLIB_UPDATE_GOLDEN=1 to rewrite the .dump files after a reviewed change.
TEST(ParserGoldenTest, Dumps) {
  const fs::path dir = GOLIB_GO_TESTDATA;
  const bool update = std::getenv("GOLIB_UPDATE_GOLDEN") != nullptr;
  int seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".go")
      continue;
    ++seen;
    token::FileSet fset;
    ast::Arena arena;
    auto [f, err] = ParseFile(fset, e.path().filename().string(), ReadFile(e.path()),
                              ParseComments | AllErrors, arena);
    std::string got = Errors(err) + ast::Dump(fset, f);
    fs::path golden = e.path();
    golden.replace_extension(".dump");
    if (update) {
      std::ofstream(golden, std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, ReadFile(golden)) << golden;
  }
  EXPECT_GT(seen, 0);
}

struct Parsed {
  token::FileSet fset;
  ast::Arena arena;
  ast::File* file = nullptr;
  error err;
  Parsed(std::string_view src, unsigned mode = ParseComments, std::string name = "a.go") {
    auto r = ParseFile(fset, std::move(name), src, mode, arena);
    file = r.value;
    err = r.err;
  }
};

TEST(ParserTest, Errors) {
  std::string nuls = "`";
  for (int i = 0; i < 12; ++i)
    nuls += "\n" + std::string(1, '\0');
  nuls += "`";
  std::string twenty = "package p\nfunc f() {\n"; // 20 lines with one error each
  for (int i = 0; i < 20; ++i)
    twenty += "\t_ = a[]\n";
  twenty += "}\n";
  struct Case {
    std::string src;
    unsigned mode;
    std::string first; // the first line printed
    int count;
  };
  const Case cases[] = {
      {"x := 1", 0, "in.go:1:1: expected 'package', found x", 1},
      {"", 0, "in.go:1:1: expected 'package', found 'EOF'", 1},
      {"package p; x := 1", 0, "in.go:1:12: expected declaration, found x", 1},
      {"package p\nfunc f() {\n\tx :=\n}\n", 0, "in.go:4:1: expected operand, found '}'", 1},
      {"package p\nvar x = [3]int{1, 2\n}\n", 0,
       "in.go:2:20: missing ',' before newline in composite literal", 1},
      {"package p\nfunc f() { go (g()) }\n", 0,
       "in.go:2:15: expression in go must not be parenthesized", 1},
      {"package p\nfunc f() { s[1::3] }\n", 0, "in.go:2:15: middle index required in 3-index slice",
       1},
      {"package p\nimport 1\n", 0, "in.go:2:8: import path must be a string", 1},
      {"package p\nfunc f() { if x := 1 {} }\n", 0,
       "in.go:2:15: expected boolean expression, found assignment (missing parentheses around "
       "composite literal?)",
       1},
      {"package p\nvar _ = a[]\n", 0, "in.go:2:11: expected operand, found ']'", 1},
      {"package p\nfunc F[](){}\n", 0, "in.go:2:8: empty type parameter list", 1},
      {"package p\nvar x int\nvar x int\n", DeclarationErrors,
       "in.go:3:5: x redeclared in this block", 1},
      {"package p\nvar x int\nvar x int\n", 0, "", 0},
      {"package p\n\"unterminated\n", 0, "in.go:2:1: string literal not terminated", 1},
      // Line directives: from the next line, or right after a general comment; columns
      // are unknown without one.
      {"package p\n//line b.go:10\nvar = 1\n", 0, "b.go:10: expected 'IDENT', found '='", 1},
      {"package p\n//line /abs/b.go:10:3\nvar = 1\n", 0,
       "/abs/b.go:10:7: expected 'IDENT', found '='", 1},
      {"package p\nvar /*line :7:2*/= 1\n", 0, "in.go:7:2: expected 'IDENT', found '='", 1},
      {"package p\n//line b.go:x\n", 0, "in.go:2:13: invalid line number: x", 1},
      {"package p\n //line b.go:3\nvar = 1\n", 0, "in.go:3:5: expected 'IDENT', found '='", 1},
      // Enough errors in the very first token stop the parser cleanly.
      {nuls, 0, "in.go:2:1: illegal character NUL", 10},
      {twenty, 0, "in.go:3:8: expected operand, found ']'", 10},
      {twenty, AllErrors, "in.go:3:8: expected operand, found ']'", 20},
  };
  for (const auto& c : cases) {
    Parsed p(c.src, c.mode, "in.go");
    std::string text = Errors(p.err);
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(text.substr(0, text.find('\n')), c.first) << c.src;
    EXPECT_EQ(lines, c.count) << c.src << "\n" << text;
    EXPECT_NE(p.file, nullptr);
  }
}

// A file of head, then n times open, mid, and n times close (an if statement closing
// its function too).
std::string Nested(const std::string& head, const std::string& open, const std::string& mid,
                   const std::string& close, int n) {
  std::string src = "package p\n" + head;
  for (int i = 0; i < n; ++i)
    src += open;
  src += mid;
  for (int i = 0; i < n; ++i)
    src += close;
  if (open == "if x {")
    src += "}";
  return src + "\n";
}

// Nesting stops at 10,000 levels, with the stack it needs (this runs on the main thread);
// operator chains are no nesting, whatever their length.
TEST(ParserTest, NestingIsLimited) {
  struct Case {
    std::string head, open, mid, close;
  };
  const Case cases[] = {
      {"var _ = ", "(", "1", ")"},
      {"var _ ", "[]", "int", ""},
      {"var _ ", "*", "int", ""},
      {"func f() ", "{", "", "}"},
      {"var _ = ", "!", "x", ""},
      {"var _ = T", "{", "", "}"},
      {"var _ = ", "a.", "b", ""},
      {"func f() {", "if x {", "", "}"},
      {"var _ ", "[]struct{f ", "int", "}"},
      {"var _ = ", "func() int { return ", "1", "}"},
  };
  auto nested = [](const Case& c, int n) { return Nested(c.head, c.open, c.mid, c.close, n); };
  for (const Case& c : cases) {
    EXPECT_FALSE(Parsed(nested(c, 4000), 0).err) << c.open;
    EXPECT_NE(Errors(Parsed(nested(c, 100000), 0).err).find("exceeded max nesting depth"),
              std::string::npos)
        << c.open;
  }
  // The limit exactly: 10,000 pointers to int, and one more.
  const Case star{"var _ ", "*", "int", ""};
  EXPECT_FALSE(Parsed(nested(star, 10000), 0).err);
  EXPECT_EQ(Errors(Parsed(nested(star, 10001), 0).err),
            "a.go:2:10007: exceeded max nesting depth\n");
  // A lone expression (a rewrite rule) nests as deeply as a file may, and no deeper.
  for (int depth : {4000, 100000}) {
    std::string call;
    for (int i = 0; i < depth; ++i)
      call += "f(";
    call += "x" + std::string(depth, ')');
    ast::Arena arena;
    auto [x, err] = ParseExpr(call, arena);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(err == nullptr, depth == 4000) << depth;
    if (err)
      EXPECT_NE(Errors(err).find("exceeded max nesting depth"), std::string::npos);
  }
  // 100,000 operands on one line and on lines of their own, as generated code has them.
  for (std::string op : {"+", " +\n\t", "||", "*"}) {
    std::string chain = "package p\nvar _ = a0";
    for (int i = 1; i < 100000; ++i)
      chain += op + "a" + std::to_string(i);
    Parsed p(chain + "\n", 0);
    EXPECT_FALSE(p.err) << op;
  }
}

// The deepest nesting each construct may have, exactly: each level the source nests (a
// parenthesis, an operator, a call, an index, a selector, a composite literal, a function
// literal, a type, a block or a statement that holds statements) counts once, so 10,000
// of any pass and one more fails there, whether it takes the parser's short way (names,
// literals) or the full one.
TEST(ParserTest, NestingLimitIsExact) {
  struct Case {
    std::string head, open, mid, close, tail;
    int levels; // that one open makes
  };
  const Case cases[] = {
      {"var _ = ", "(", "1", ")", "", 1},
      {"var _ = ", "(", "x", ")", "", 1},
      {"var _ = ", "!", "x", "", "", 1},
      {"var _ = ", "^", "1", "", "", 1},
      {"var _ = ", "<-", "c", "", "", 1},
      {"var _ = ", "*", "p", "", "", 1},
      {"var _ = ", "f(", "x", ")", "", 1},
      {"var _ = ", "f(", "", ")", "", 1},
      {"var _ = ", "f()(", "", ")", "", 2},
      {"var _ = ", "x[", "0", "]", "", 1},
      {"var _ = ", "a.", "b", "", "", 1},
      {"var _ = x", ".(T)", "", "", "", 1},
      {"var _ = T", "{", "", "}", "", 1},
      {"var _ = ", "[]any{", "", "}", "", 1},
      {"var _ = ", "T{f: ", "1", "}", "", 1},
      {"var _ = ", "func() int { return ", "1", "}", "", 1},
      {"var _ ", "[]", "int", "", "", 1},
      {"var _ ", "*", "int", "", "", 1},
      {"var _ ", "T[", "int", "]", "", 1},
      {"var _ ", "map[int]", "int", "", "", 1},
      {"var _ ", "chan ", "int", "", "", 1},
      {"var _ ", "func() ", "int", "", "", 1},
      {"var _ ", "struct{f ", "int", "}", "", 1},
      {"var _ ", "[]struct{f ", "int", "}", "", 2},
      {"func f() {", "{", "", "}", "}", 1},
      {"func f() {", "if x {", "", "}", "}", 1},
      {"func f() {", "for {", "", "}", "}", 1},
      {"func f() {", "switch {case true: ", "", "}", "}", 1},
      {"func f() {", "select {default: ", "", "}", "}", 1},
      {"func f() {", "if x {} else ", "{}", "", "}", 1},
      {"func f() {", "L: ", "x++", "", "}", 1},
      {"func f() { x := 1; ", "func() { ", "x++", "}", "}", 1},
  };
  for (const Case& c : cases) {
    int deepest = kMaxNesting / c.levels;
    auto nested = [&c](int n) {
      std::string src = "package p\n" + c.head;
      for (int i = 0; i < n; ++i)
        src += c.open;
      src += c.mid;
      for (int i = 0; i < n; ++i)
        src += c.close;
      return src + c.tail + "\n";
    };
    Parsed ok(nested(deepest), 0);
    EXPECT_FALSE(ok.err) << c.open << ": " << Errors(ok.err);
    std::string text = Errors(Parsed(nested(deepest + 1), 0).err);
    // One error, in the one construct too many (or at what follows it, a label's statement).
    std::string prefix = "a.go:2:", message = ": exceeded max nesting depth\n";
    ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(message)) << c.open << ": " << text;
    int column = std::stoi(text.substr(prefix.size()));
    int first = static_cast<int>(c.head.size() + deepest * c.open.size()) + 1;
    EXPECT_GE(column, first) << c.open << ": " << text;
    EXPECT_LE(column, first + static_cast<int>(c.open.size())) << c.open << ": " << text;
  }
}

TEST(ParserTest, Modes) {
  const std::string src = "// Doc.\npackage p // line\n\nimport \"a\"\nimport (\"b\"; c \"c\")\n\n"
                          "func f() {}\n";
  {
    Parsed p(src, PackageClauseOnly);
    EXPECT_FALSE(p.err);
    EXPECT_EQ(p.file->Name->Name, "p");
    EXPECT_TRUE(p.file->Decls.empty());
    EXPECT_TRUE(p.file->Comments.empty());
  }
  {
    Parsed p(src, ImportsOnly | ParseComments);
    EXPECT_EQ(p.file->Decls.size(), 2u);
    ASSERT_EQ(p.file->Imports.size(), 3u);
    EXPECT_EQ(p.file->Imports[2]->Name->Name, "c");
    ASSERT_NE(p.file->Doc, nullptr);
    EXPECT_EQ(p.file->Doc->Text(), "Doc.\n");
    EXPECT_EQ(p.file->Comments.size(), 2u);
  }
  {
    Parsed p(src, SkipObjectResolution);
    EXPECT_EQ(p.file->Decls.size(), 3u);
    EXPECT_EQ(p.file->Scope_, nullptr);
    EXPECT_EQ(p.file->Name->Obj, nullptr);
  }
  // Text that is no Go file still gives an empty file beside the error.
  Parsed bad("not go", 0);
  EXPECT_TRUE(bad.err);
  ASSERT_NE(bad.file, nullptr);
  EXPECT_TRUE(bad.file->Decls.empty());
}

TEST(ParserTest, SingleExpressions) {
  struct Case {
    std::string src;
    std::string dump_start; // the first line of the dump, or the error
  };
  const Case cases[] = {
      {"a[b:len(a)]", "SliceExpr Lbrack=1:2 Slice3=false Rbrack=1:11"},
      {"x + y*2\n", "BinaryExpr OpPos=1:3 Op=+"},
      {"[]int{1}", "CompositeLit Lbrace=1:6 Rbrace=1:8 Incomplete=false"},
      {"f(x...)", "CallExpr Lparen=1:2 Ellipsis=1:4 Rparen=1:7"},
      {"a +", "1:4: expected operand, found 'EOF'"},
      {"a b", "1:3: expected 'EOF', found b"},
  };
  for (const auto& c : cases) {
    ast::Arena arena;
    token::FileSet fset;
    auto [x, err] = ParseExprFrom(fset, "", c.src, 0, arena);
    ASSERT_NE(x, nullptr);
    std::string got = err ? Errors(err) : ast::Dump(fset, x);
    EXPECT_EQ(got.substr(0, got.find('\n')), c.dump_start) << c.src;
  }
  ast::Arena arena;
  EXPECT_FALSE(ParseExpr("a -> b", arena).err == nullptr);
}

// The identifier resolution the simplifier relies on.
TEST(ParserTest, Resolution) {
  auto high_len = [](const Parsed& p) -> const ast::Ident* {
    const ast::Ident* found = nullptr;
    ast::Inspect(p.file, [&](ast::Node* n) {
      if (n && n->Kind() == ast::NodeKind::SliceExpr) {
        auto* call = static_cast<ast::CallExpr*>(static_cast<ast::SliceExpr*>(n)->High);
        found = static_cast<const ast::Ident*>(call->Fun);
      }
      return true;
    });
    return found;
  };
  Parsed local("package p; func len(x int) {}; func f(s []int) { _ = s[1:len(s)] }");
  ASSERT_FALSE(local.err);
  const ast::Ident* len = high_len(local);
  ASSERT_NE(len, nullptr);
  ASSERT_NE(len->Obj, nullptr);
  EXPECT_EQ(len->Obj, local.file->Scope_->Lookup("len"));
  EXPECT_EQ(len->Obj->Kind, ast::ObjKind::Fun);

  Parsed builtin("package p; func f(s []int) { _ = s[1:len(s)] }");
  len = high_len(builtin);
  ASSERT_NE(len, nullptr);
  EXPECT_EQ(len->Obj, nullptr);
  bool listed = false;
  for (const ast::Ident* id : builtin.file->Unresolved)
    listed |= id == len;
  EXPECT_TRUE(listed);

  // A later package-level declaration, shadowing, and struct field names.
  Parsed p("package p\nfunc f() int { x := 1; { x := g; _ = x }; return x }\nvar g = 2\n"
           "type T struct{ x int }\nvar _ = T{x: 1}\n");
  std::vector<std::string> uses;
  ast::Inspect(p.file, [&](ast::Node* n) {
    if (n && n->Kind() == ast::NodeKind::Ident) {
      auto* id = static_cast<ast::Ident*>(n);
      uses.push_back(std::string(id->Name) + "@" + p.fset.PositionOf(id->Pos()).String() + "->" +
                     (id->Obj ? p.fset.PositionOf(id->Obj->Pos()).String() : "nil"));
    }
    return true;
  });
  const std::vector<std::string> want = {
      "p@a.go:1:9->nil",        "f@a.go:2:6->a.go:2:6",   "int@a.go:2:10->nil",
      "x@a.go:2:16->a.go:2:16", "x@a.go:2:26->a.go:2:26", "g@a.go:2:31->a.go:3:5",
      "_@a.go:2:34->nil",       "x@a.go:2:38->a.go:2:26", "x@a.go:2:50->a.go:2:16",
      "g@a.go:3:5->a.go:3:5",   "T@a.go:4:6->a.go:4:6",   "x@a.go:4:16->nil",
      "int@a.go:4:18->nil",     "_@a.go:5:5->nil",        "T@a.go:5:9->a.go:4:6",
      "x@a.go:5:11->nil",
  };
  EXPECT_EQ(uses, want);
}

TEST(ParserTest, CommentMap) {
  const std::string src = "package p\n\n// F does.\nfunc F() {\n\t// lead\n\tx := 1 // trail\n"
                          "\t_ = x\n\n\t// alone\n\n\ty := 2\n\t_ = y\n}\n";
  Parsed p(src);
  ASSERT_FALSE(p.err);
  auto cmap = ast::CommentMap::New(p.fset, p.file, p.file->Comments);
  EXPECT_EQ(cmap.String(p.fset), "FuncDecl a.go:4:1: 1 comment group\n"
                                 "AssignStmt a.go:6:2: 2 comment groups\n"
                                 "AssignStmt a.go:11:2: 1 comment group\n");
  EXPECT_EQ(cmap.Comments(),
            std::vector<ast::CommentGroup*>(p.file->Comments.begin(), p.file->Comments.end()));
  // Filtering by a tree without the statement drops its comments.
  auto* body = static_cast<ast::FuncDecl*>(p.file->Decls[0])->Body;
  body->List.erase(body->List.begin());
  auto kept = cmap.Filter(p.file).Comments();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]->Text(), "F does.\n");
  EXPECT_EQ(kept[1]->Text(), "alone\n");
}

TEST(ParserTest, FieldDescriptions) {
  Parsed p("package p\nvar v = f(a, b)\n");
  auto* spec = static_cast<ast::ValueSpec*>(static_cast<ast::GenDecl*>(p.file->Decls[0])->Specs[0]);
  ast::Node* call = spec->Values[0];
  const ast::FieldDesc* fun = ast::FieldByName(ast::NodeKind::CallExpr, "Fun");
  const ast::FieldDesc* args = ast::FieldByName(ast::NodeKind::CallExpr, "Args");
  ASSERT_TRUE(fun && args);
  EXPECT_EQ(fun->tag, ast::FieldTag::Node);
  EXPECT_EQ(args->tag, ast::FieldTag::NodeList);
  EXPECT_EQ(ast::ListLen(*args, call), 2u);
  // A statement does not fit an expression field; an expression does.
  ast::Node* stmt = p.arena.New<ast::EmptyStmt>();
  EXPECT_FALSE(ast::SetNode(*fun, call, stmt));
  EXPECT_TRUE(ast::SetNode(*fun, call, ast::ListAt(*args, call, 1)));
  ast::Node* a = ast::ListAt(*args, call, 0);
  EXPECT_FALSE(ast::SetList(*args, call, std::vector<ast::Node*>{stmt}));
  EXPECT_TRUE(ast::SetList(*args, call, std::vector<ast::Node*>{a}));
  EXPECT_EQ(ast::Dump(p.fset, call, {.positions = false}),
            "CallExpr Lparen=- Ellipsis=- Rparen=-\n"
            "  Fun: Ident NamePos=- Name=\"b\"\n"
            "  Args[0]: Ident NamePos=- Name=\"a\"\n");
  // Every kind has its fields, in declaration order, the names Go gives them.
  std::vector<std::string> names;
  for (const auto& f : ast::Fields(ast::NodeKind::RangeStmt))
    names.emplace_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"For", "Key", "Value", "TokPos", "Tok", "Range", "X",
                                             "Body"}));
  for (int k = 0; k < ast::kNodeKindCount; ++k)
    EXPECT_FALSE(ast::Fields(static_cast<ast::NodeKind>(k)).empty()) << k;
}

// Names, literals and comments view text the arena keeps: a copy of a source it was not
// lent, the lent source itself, a copy of a text the scanner changed; Copy gives the texts
// it brings a home in its own arena; lists grow in the arena even when the parser runs on
// a thread of its own (deep nesting).
TEST(ParserTest, TreeTextsLiveInTheArena) {
  auto within = [](std::string_view s, std::string_view text) {
    return s.data() >= text.data() && s.data() + s.size() <= text.data() + text.size();
  };
  auto first_value = [](ast::File* f) {
    auto* g = static_cast<ast::GenDecl*>(f->Decls.at(0));
    return static_cast<ast::ValueSpec*>(g->Specs.at(0));
  };
  token::FileSet fset;
  auto arena = std::make_unique<ast::Arena>();
  ast::ValueSpec* spec = nullptr;
  {
    std::string src = "package p\n\n// doc\nvar name = `raw\r\ntext`\n";
    // No objects: Copy shares them, and they end with this arena.
    auto [f, err] = ParseFile(fset, "a.go", src, ParseComments | SkipObjectResolution, *arena);
    ASSERT_FALSE(err) << err.Error();
    spec = first_value(f);
    EXPECT_FALSE(within(spec->Names[0]->Name, src));
    std::fill(src.begin(), src.end(), 'x'); // the tree holds its own copy
  }
  EXPECT_EQ(spec->Names[0]->Name, "name");
  EXPECT_EQ(static_cast<ast::BasicLit*>(spec->Values[0])->Value, "`raw\ntext`");

  std::string lent = "package p\nvar lent, other = \"s\", `a\r\nb`\n";
  ast::Arena borrowing;
  borrowing.Lend(lent);
  auto [g, gerr] = ParseFile(fset, "b.go", lent, 0, borrowing);
  ASSERT_FALSE(gerr) << gerr.Error();
  ast::ValueSpec* lspec = first_value(g);
  EXPECT_TRUE(within(lspec->Names[1]->Name, lent));
  EXPECT_TRUE(within(static_cast<ast::BasicLit*>(lspec->Values[0])->Value, lent));
  auto* raw = static_cast<ast::BasicLit*>(lspec->Values[1]);
  EXPECT_EQ(raw->Value, "`a\nb`");
  EXPECT_FALSE(within(raw->Value, lent)); // carriage return dropped: a copy

  ast::Arena other;
  ast::Node* copy = ast::Copy(other, spec);
  arena.reset();
  EXPECT_EQ(ast::Dump(fset, copy, {.positions = false}),
            "ValueSpec\n"
            "  Names[0]: Ident NamePos=- Name=\"name\"\n"
            "  Values[0]: BasicLit ValuePos=- Kind=STRING Value=\"`raw\\ntext`\"\n");

  std::string deep = "package p\nvar v = " + std::string(3000, '(') + "[]int{1, 2, 3}" +
                     std::string(3000, ')') + "\n";
  ast::Arena deep_arena;
  auto [d, derr] = ParseFile(fset, "c.go", deep, 0, deep_arena);
  ASSERT_FALSE(derr) << derr.Error();
  ast::Expr* x = first_value(d)->Values[0];
  while (x->Kind() == ast::NodeKind::ParenExpr)
    x = static_cast<ast::ParenExpr*>(x)->X;
  ASSERT_EQ(x->Kind(), ast::NodeKind::CompositeLit);
  EXPECT_EQ(static_cast<ast::CompositeLit*>(x)->Elts.size(), 3u);
}

TEST(ParserCorpusTest, EveryFileParsesAndCopies) {
  auto files = corpus::Files();
  if (files.empty())
    GTEST_SKIP() << "the Go corpus is not installed under /usr/share/gocode/src "
                    "(scripts/install-deps installs it)";
  for (const auto& path : files) {
    std::string src = ReadFile(path);
    token::FileSet fset;
    ast::Arena arena;
    auto [f, err] = ParseFile(fset, path.string(), src, ParseComments, arena);
    EXPECT_FALSE(err) << Errors(err);
    ast::Node* copy = ast::Copy(arena, f);
    EXPECT_EQ(ast::Dump(fset, copy), ast::Dump(fset, f)) << path;
  }
}

} // namespace
} // namespace golib::parser
