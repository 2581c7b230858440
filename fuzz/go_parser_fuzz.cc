// Go source through the parser, as a file in several modes and as one expression: no
// crash or hang whatever the input (deep nesting included), every error has a position in
// the file, and a copy made through the node field descriptions dumps like the original.
#include "golib/go/ast/dump.h"
#include "golib/go/ast/fields.h"
#include "golib/go/parser/parser.h"
#include "golib/runtime/proc.h"
#include "golib/go/scanner/scanner.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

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

void CheckInput(std::string_view src) {
  for (unsigned mode : {unsigned(parser::ParseComments | parser::AllErrors), 0u,
                        unsigned(parser::ImportsOnly | parser::SkipObjectResolution)}) {
    token::FileSet fset;
    ast::Arena arena;
    auto [f, err] = parser::ParseFile(fset, "f.go", src, mode, arena);
    check(f != nullptr);
    CheckErrors(err);
    std::string dump = ast::Dump(fset, f);
    check(ast::Dump(fset, ast::Copy(arena, f)) == dump);
    ast::CommentMap::New(fset, f, f->Comments).Filter(f).Comments();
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
  std::string_view src(reinterpret_cast<const char*>(data), size);
  // The parser makes room for its own recursion; the checks below walk the tree
  // recursively (dump, copy, comment map), so they run on a stack with room for the
  // deepest tree the input can make.
  runtime::WithStack(parser::StackForInput(size, 4), [&] { CheckInput(src); });
  return 0;
}
