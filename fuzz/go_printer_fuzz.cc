// Go source through the printer: every input that parses prints to text that parses to the
// same tree (positions and objects aside, and but for what printing normalises: empty
// statements, redundant parentheses and empty result lists dropped, number prefixes,
// comment white space, how comments group and which node claims one, and the build
// constraints of the file's head made to agree), and that text, its imports sorted again,
// prints to itself and parses to the same tree again.
#include "golib/go/ast/dump.h"
#include "golib/go/build/constraint/constraint.h"
#include "golib/go/parser/parser.h"
#include "golib/go/printer/printer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

// The dump as a list of nodes in order, without the nodes and values printing normalises.
// Which node claims a comment as its doc or line comment follows the layout (a comment
// printing puts on a line of its own before a declaration becomes its doc; one before an
// explicit semicolon that printing drops becomes a line comment); the file's list keeps
// them all.
std::string Shape(const token::FileSet& fset, const ast::File* f) {
  std::string dump = ast::Dump(fset, f, {.positions = false, .objects = false});
  std::string out;
  size_t start = 0;
  size_t skip_below = std::string_view::npos; // the depth of a claimed comment group
  while (start < dump.size()) {
    size_t nl = dump.find('\n', start);
    std::string_view line(dump.data() + start, nl - start);
    start = nl + 1;
    size_t colon = line.find(": ");
    size_t sp = line.find_first_not_of(' ');
    if (skip_below != std::string_view::npos && sp > skip_below)
      continue;
    skip_below = std::string_view::npos;
    std::string_view label = line.substr(sp, colon == std::string_view::npos ? 0 : colon - sp);
    if (label == "Doc" || label == "Comment") {
      skip_below = sp;
      continue;
    }
    std::string_view node = line.substr(colon == std::string_view::npos ? sp : colon + 2);
    // An empty list of results prints as none.
    if (label == "Results" && node.starts_with("FieldList") &&
        (start >= dump.size() || dump.find_first_not_of(' ', start) - start <= sp))
      continue;
    if (node.starts_with("EmptyStmt") || node.starts_with("ParenExpr") ||
        node.starts_with("CommentGroup"))
      continue;
    if (node.starts_with("BasicLit") || node.starts_with("Comment "))
      node = node.substr(0, node.find(' '));
    out.append(node);
    out += '\n';
  }
  return out;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
    s.remove_suffix(1);
  return s;
}

// The comments before the package clause: the build lines of the constraint zone (the
// comments up to the last blank line among them that comes before any line holding two
// /*-style comments), each the first comment on its line, and the kinds ("//" or "/*") of
// the other comments.
struct Head {
  std::vector<std::string> go, plus, others;
};

Head HeadOf(const token::FileSet& fset, const ast::File* f) {
  std::vector<const ast::Comment*> list;
  for (const ast::CommentGroup* g : f->Comments)
    for (const ast::Comment* c : g->List)
      if (c->Pos() < f->Package)
        list.push_back(c);
  auto line = [&](token::Pos p) { return fset.PositionFor(p, false).Line; };
  size_t zone = 0; // comments before this index are in the zone
  for (size_t i = 0; i < list.size(); ++i) {
    // The zone ends before a line where a /*-style comment is followed by another.
    if (list[i]->Text[1] == '*' && i + 1 < list.size() && list[i + 1]->Text[1] == '*' &&
        line(list[i + 1]->Pos()) == line(list[i]->End()))
      break;
    int next = i + 1 < list.size() ? line(list[i + 1]->Pos()) : line(f->Package);
    if (next - line(list[i]->End()) >= 2)
      zone = i + 1;
  }
  Head h;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string text(TrimRight(list[i]->Text));
    bool starts_line = i == 0 || line(list[i - 1]->End()) < line(list[i]->Pos());
    if (i < zone && starts_line && constraint::IsGoBuild(text))
      h.go.push_back(text);
    else if (i < zone && starts_line && constraint::IsPlusBuild(text))
      h.plus.push_back(text);
    else
      h.others.push_back(text.substr(0, 2));
  }
  return h;
}

// The expression the lines say together (their conjunction); null if one does not parse.
constraint::ExprPtr Conjunction(const std::vector<std::string>& lines) {
  constraint::ExprPtr x;
  for (const std::string& l : lines) {
    auto [e, err] = constraint::Parse(l);
    if (err)
      return nullptr;
    x = x ? constraint::And(x, e) : e;
  }
  return x;
}

// Whether x and y agree for every set of their tags (up to 12 tags; beyond, whether they
// are written alike).
bool Equivalent(const constraint::ExprPtr& x, const constraint::ExprPtr& y) {
  std::set<std::string, std::less<>> tags;
  auto collect = [&](std::string_view t) {
    tags.emplace(t);
    return false;
  };
  x->Eval(collect);
  y->Eval(collect);
  if (tags.size() > 12)
    return x->String() == y->String();
  std::vector<std::string_view> names(tags.begin(), tags.end());
  for (uint32_t set = 0; set < (1u << names.size()); ++set) {
    auto ok = [&](std::string_view t) {
      size_t i = std::lower_bound(names.begin(), names.end(), t) - names.begin();
      return ((set >> i) & 1) != 0;
    };
    if (x->Eval(ok) != y->Eval(ok))
      return false;
  }
  return true;
}

// Whether the printed head out differs from the source's head in only what printing does
// to build constraints: a file with "// +build" lines gets the one "//go:build" line that
// says what they say (or, with a "//go:build" line, what that says) and the "// +build"
// lines that say it too; or the lines stay as they are.
bool BuildLinesAgree(const Head& in, const Head& out) {
  if (in.others != out.others)
    return false;
  if (in.go == out.go && in.plus == out.plus)
    return true;
  if (in.plus.empty() || in.go.size() > 1 || out.go.size() != 1 || out.plus.empty())
    return false;
  constraint::ExprPtr said = Conjunction(in.go.empty() ? in.plus : in.go);
  constraint::ExprPtr go = Conjunction(out.go), plus = Conjunction(out.plus);
  return said && go && plus && Equivalent(said, go) && Equivalent(go, plus);
}

// The shape of f without the comments before its package clause.
std::string ShapeAfterHead(const token::FileSet& fset, ast::File* f) {
  f->Doc = nullptr;
  f->Comments.erase_if([f](const ast::CommentGroup* g) { return g->Pos() < f->Package; });
  return Shape(fset, f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16))
    return 0;
  std::string_view src(reinterpret_cast<const char*>(data), size);
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = parser::ParseFile(fset, "a.go", src, parser::ParseComments, arena);
  if (err)
    return 0;
  std::string shape = Shape(fset, f);
  ast::SortImports(fset, f);
  std::string once;
  check(!printer::Fprint(once, fset, f));

  auto [g, err2] = parser::ParseFile(fset, "b.go", once, parser::ParseComments, arena);
  check(!err2);
  // Formatted again as the formatter does it: sorting imports merges the lines between the
  // last import and the parenthesis, which can change how what stands there prints.
  ast::SortImports(fset, g);
  std::string twice;
  check(!printer::Fprint(twice, fset, g));
  check(twice == once);
  auto [h, err3] = parser::ParseFile(fset, "c.go", twice, parser::ParseComments, arena);
  check(!err3);
  check(ast::Dump(fset, h, {.positions = false, .objects = false}) ==
        ast::Dump(fset, g, {.positions = false, .objects = false}));
  // Sorting imports may reorder the tree; without imports the trees agree, but for the
  // build lines of the head.
  if (f->Imports.empty() && Shape(fset, g) != shape) {
    check(BuildLinesAgree(HeadOf(fset, f), HeadOf(fset, g)));
    check(ShapeAfterHead(fset, g) == ShapeAfterHead(fset, f));
  }
  return 0;
}
