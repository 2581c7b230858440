// The Go parser: source text to syntax trees, with comments, per-file identifier
// resolution and the error texts of Go's own parser ("expected 'package', found x",
// "expected declaration, found x", ...). Errors are collected in a scanner::ErrorList:
// at most 10, on different lines, unless AllErrors is set. Nesting in the input is
// limited (kMaxNesting) and reported as "exceeded max nesting depth".
#pragma once

#include "golib/errors/errors.h"
#include "golib/go/ast/ast.h"
#include "golib/go/scanner/scanner.h"
#include "golib/go/token/token.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace golib::parser {

enum Mode : unsigned {
  PackageClauseOnly = 1 << 0,    // stop after the package clause
  ImportsOnly = 1 << 1,          // stop after the import declarations
  ParseComments = 1 << 2,        // keep comments in the tree
  Trace = 1 << 3,                // accepted, no effect
  DeclarationErrors = 1 << 4,    // report redeclarations found while resolving
  SpuriousErrors = 1 << 5,       // report every error
  SkipObjectResolution = 1 << 6, // no scopes, objects or Unresolved list
  AllErrors = SpuriousErrors,
};

// The deepest nesting accepted: each construct the source nests counts one level (a
// parenthesis, an operator, a call, an index, a selector, a composite literal, a function
// literal, a type, a block, or a statement that holds statements), so 10,000 of any pass
// and one more fails. Names and literals nest nothing; chains of binary operators are no
// nesting: a0 + a1 + ... may have any length.
inline constexpr int kMaxNesting = 10000;
// The stack one level of nesting may take in the parser and the resolver (about twice what
// the deepest constructs take, some 850 bytes a level); ParseFile makes sure of enough of it for
// the deepest nesting its input allows. Walkers of the tree (a printer) need their own. The address
// sanitizer puts guard zones around every frame's variables, so its builds take more.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GOLIB_PARSER_WIDE_FRAMES 1
#endif
#endif
#if defined(GOLIB_PARSER_WIDE_FRAMES) || defined(__SANITIZE_ADDRESS__)
inline constexpr size_t kStackPerLevel = 16 * 1024;
#else
inline constexpr size_t kStackPerLevel = 2048;
#endif

// The stack for parsing (times = 1) or walking the tree of an input of BYTES bytes: an input
// cannot nest deeper than it has bytes, nor deeper than kMaxNesting; the rest is room for the
// frames around the recursion.
inline constexpr size_t StackForInput(size_t bytes, size_t times = 1) {
  return kStackPerLevel * times * std::min(bytes, static_cast<size_t>(kMaxNesting)) + (256 << 10);
}

// Parses one file into arena. The tree may be partial (or null when the package clause
// is wrong) together with an error from an ErrorList, sorted.
Result<ast::File*> ParseFile(token::FileSet& fset, std::string filename, std::string_view src,
                             unsigned mode, ast::Arena& arena);
// The same for a padded text, which the scanner reads in place and the tree views with no
// copy: it is lent to the arena, and so must outlive it.
Result<ast::File*> ParseFile(token::FileSet& fset, std::string filename,
                             const scanner::PaddedSource& src, unsigned mode, ast::Arena& arena);

// Parses one expression (a trailing newline allowed), as a rewrite rule's halves are.
Result<ast::Expr*> ParseExprFrom(token::FileSet& fset, std::string filename, std::string_view src,
                                 unsigned mode, ast::Arena& arena);
Result<ast::Expr*> ParseExpr(std::string_view x, ast::Arena& arena);

} // namespace golib::parser
