// Per-file identifier resolution: declares the names of a file in scopes (the file's
// package scope, one per block, function, clause and type parameter list) and points each
// identifier that uses a name at the object of its declaration. Names found nowhere (the
// predeclared ones, imported package names, names of other files of the package) are
// listed in the file's Unresolved.
#pragma once

#include "golib/go/ast/ast.h"

#include <functional>
#include <string>

namespace golib::parser {

// err receives redeclarations ("x redeclared in this block").
void ResolveFile(ast::Arena& arena, ast::File* file,
                 const std::function<void(token::Pos, const std::string&)>& err);

} // namespace golib::parser
