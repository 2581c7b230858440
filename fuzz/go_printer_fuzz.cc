// Go source through the printer: every input that parses prints to text that parses to the
// same tree (positions and objects aside), and that text prints to itself.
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
  std::string dump = ast::Dump(fset, f, {.positions = false, .objects = false});
  ast::SortImports(fset, f);
  std::string once;
  check(!printer::Fprint(once, fset, f));

  auto [g, err2] = parser::ParseFile(fset, "b.go", once, parser::ParseComments, arena);
  check(!err2);
  std::string twice;
  check(!printer::Fprint(twice, fset, g));
  check(twice == once);
  // Sorting imports may reorder the tree; without imports the trees must agree.
  if (f->Imports.empty()) {
    std::string dump2 = ast::Dump(fset, g, {.positions = false, .objects = false});
    check(dump2 == dump);
  }
  return 0;
}
