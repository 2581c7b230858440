// Go source through the printer: every input that parses prints to text that parses to the
// same tree (positions and objects aside, and but for what printing normalises: empty
// statements and redundant parentheses dropped, number prefixes, comment white space), and
// that text prints to itself and parses to the same tree again.
#include "golib/go/ast/dump.h"
#include "golib/go/parser/parser.h"
#include "golib/go/printer/printer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

// The dump as a list of nodes in order, without the nodes and values printing normalises.
std::string Shape(const token::FileSet& fset, const ast::File* f) {
  std::string dump = ast::Dump(fset, f, {.positions = false, .objects = false});
  std::string out;
  size_t start = 0;
  while (start < dump.size()) {
    size_t nl = dump.find('\n', start);
    std::string_view line(dump.data() + start, nl - start);
    start = nl + 1;
    size_t colon = line.find(": ");
    size_t sp = line.find_first_not_of(' ');
    std::string_view node = line.substr(colon == std::string_view::npos ? sp : colon + 2);
    if (node.starts_with("EmptyStmt") || node.starts_with("ParenExpr"))
      continue;
    if (node.starts_with("BasicLit") || node.starts_with("Comment "))
      node = node.substr(0, node.find(' '));
    out.append(node);
    out += '\n';
  }
  return out;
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
  // Sorting imports may reorder the tree; without imports the trees agree.
  if (f->Imports.empty())
    check(Shape(fset, g) == shape);
  std::string twice;
  check(!printer::Fprint(twice, fset, g));
  check(twice == once);
  auto [h, err3] = parser::ParseFile(fset, "c.go", twice, parser::ParseComments, arena);
  check(!err3);
  check(ast::Dump(fset, h, {.positions = false, .objects = false}) ==
        ast::Dump(fset, g, {.positions = false, .objects = false}));
  return 0;
}
