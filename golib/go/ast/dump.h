// The canonical text dump of a syntax tree, one node per line, indented by depth: the
// field that holds the node, its kind, then its scalar fields in declaration order
// (positions as line:column, strings quoted, the object an identifier resolves to as
// kind, name and position). Tests compare trees through it.
#pragma once

#include "golib/go/ast/ast.h"

#include <string>

namespace golib::ast {

struct DumpOptions {
  bool positions = true; // false: every position prints as "-"
  bool objects = true;   // false: objects and scopes are left out
};

std::string Dump(const token::FileSet& fset, const Node* n, DumpOptions opts = {});

} // namespace golib::ast
