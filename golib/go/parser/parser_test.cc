// The parser: golden dumps, error texts, resolution, and the third-party corpus.
#include "golib/go/parser/parser.h"

#include "golib/go/ast/dump.h"

#include <gtest/gtest.h>

namespace golib::parser {
namespace {

TEST(ParserTest, Smoke) {
  token::FileSet fset;
  ast::Arena arena;
  auto [f, err] = ParseFile(fset, "a.go", "package p\n\nfunc F[T ~int | ~string](x T) T { return x }\n",
                            ParseComments, arena);
  EXPECT_FALSE(err) << err.Error();
  std::cout << ast::Dump(fset, f);
}

} // namespace
} // namespace golib::parser
