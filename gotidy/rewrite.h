// The two tree transformations applied before printing: a rewrite rule
// ("pattern -> replacement", single lower-case letters being wildcards) and the
// simplifications of -s.
#pragma once

#include "golib/go/ast/ast.h"
#include "golib/go/token/token.h"

#include <map>
#include <string>

namespace gotidy {

// Wildcard name to the subtree it matched.
using Bindings = std::map<std::string, const golib::ast::Node*, std::less<>>;

// Whether pattern matches value; with bindings, wildcards match any expression (the same
// one at every use) and are recorded; without, the two trees must be equal.
bool Match(Bindings* m, const golib::ast::Node* pattern, const golib::ast::Node* value);

// Rewrites every subtree of f that matches pattern into replacement, bottom-up; a
// replacement that does not fit where the match stood is skipped there.
golib::ast::File* RewriteFile(golib::ast::Arena& arena, const golib::token::FileSet& fset,
                              const golib::ast::Expr* pattern, const golib::ast::Expr* replacement,
                              golib::ast::File* f);

// The simplifications: empty declaration groups go, element types that repeat the outer
// literal's go, s[a:len(s)] becomes s[a:], blank range variables go.
void Simplify(golib::ast::File* f);

} // namespace gotidy
