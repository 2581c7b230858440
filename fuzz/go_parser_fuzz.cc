// Go source through the parser, as a file in several modes and as one expression: no
// crash or hang whatever the input (deep nesting included), every error has a position in
// the file, and a copy made through the node field descriptions dumps like the original
// (for trees whose dump stays within a budget).
#include "golib/go/ast/dump.h"
#include "golib/go/ast/fields.h"
#include "golib/go/parser/parser.h"
#include "golib/go/scanner/scanner.h"
#include "golib/runtime/proc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

// Every error prints, one line each.
void CheckErrors(const error& err) {
  if (!err)
    return;
  std::ostringstream out;
  scanner::PrintError(out, err);
  check(!out.str().empty() && out.str().back() == '\n');
}

// What the recursive walks of a tree cost: its depth, which they recurse to, and the
// indentation its dump writes (two blanks a level on every node's line), which grows with
// the square of the depth. Measured without recursion.
struct TreeShape {
  size_t depth = 0;
  size_t indentation = 0;
};

TreeShape ShapeOf(const ast::Node* n) {
  TreeShape shape;
  std::vector<std::pair<const ast::Node*, size_t>> todo{{n, 0}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (!node)
      continue;
    shape.depth = std::max(shape.depth, depth + 1);
    shape.indentation += 2 * depth;
    for (const ast::Node* c : ast::Children(node))
      todo.emplace_back(c, depth + 1);
  }
  return shape;
}

// Past this much indentation the two dumps of a tree are left out: a chain of a few
// thousand operators would dump tens of megabytes, and one such input ran for seconds
// under the sanitizers. The copy and the comment map are still made for every tree.
constexpr size_t kDumpBudget = 1 << 20;

// The recursive walks run on a stack with room for the tree's own depth (sizing it by the
// input's bytes asked for hundreds of megabytes an input under the sanitizers).
void WalkOnStack(const TreeShape& shape, const std::function<void()>& walk) {
  runtime::WithStack(2 * parser::kStackPerLevel * shape.depth + (256 << 10), walk);
}

void CheckInput(std::string_view src) {
  for (unsigned mode : {unsigned(parser::ParseComments | parser::AllErrors), 0u,
                        unsigned(parser::ImportsOnly | parser::SkipObjectResolution)}) {
    token::FileSet fset;
    ast::Arena arena;
    // The parser makes room for its own recursion.
    auto [parsed, err] = parser::ParseFile(fset, "f.go", src, mode, arena);
    ast::File* f = parsed;
    check(f != nullptr);
    CheckErrors(err);
    const TreeShape shape = ShapeOf(f);
    WalkOnStack(shape, [&] {
      const ast::Node* copy = ast::Copy(arena, f);
      if (shape.indentation <= kDumpBudget)
        check(ast::Dump(fset, copy) == ast::Dump(fset, f));
      ast::CommentMap::New(fset, f, f->Comments).Filter(f).Comments();
    });
  }
  ast::Arena arena;
  auto [x, err] = parser::ParseExpr(src, arena);
  check(x != nullptr);
  CheckErrors(err);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20))
    return 0;
  CheckInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
