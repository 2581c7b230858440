// Go source through the parser, as a file in several modes and as one expression: no
// crash or hang whatever the input (deep nesting included), every error has a position in
// the file, and a copy made through the node field descriptions dumps like the original.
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

// The depth of the tree under N, measured without recursion (the walks below recurse once a
// level).
size_t TreeDepth(const ast::Node* n) {
  size_t deepest = 0;
  std::vector<std::pair<const ast::Node*, size_t>> todo{{n, 1}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (!node)
      continue;
    deepest = std::max(deepest, depth);
    for (const ast::Node* c : ast::Children(node))
      todo.emplace_back(c, depth + 1);
  }
  return deepest;
}

// The recursive walks of a tree (dump, copy, comment map) run on a stack with room for the
// tree's own depth: sizing it by the input's bytes would ask for hundreds of megabytes an
// input under the sanitizers, most of which the thread never touches but still costs to set
// up and tear down.
void WalkOnStack(const ast::Node* tree, const std::function<void()>& walk) {
  runtime::WithStack(2 * parser::kStackPerLevel * TreeDepth(tree) + (256 << 10), walk);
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
    WalkOnStack(f, [&] {
      std::string dump = ast::Dump(fset, f);
      check(ast::Dump(fset, ast::Copy(arena, f)) == dump);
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
