// The Go printer: syntax trees back to source text in the canonical layout, with the
// comments of the file where they stood. Output goes through elastic tab stops, so that
// columns (struct fields, consecutive specs and key-value lines, trailing comments) line up;
// with TabIndent and UseSpaces indentation is by tabs and alignment by spaces.
#pragma once

#include "golib/errors/errors.h"
#include "golib/go/ast/ast.h"
#include "golib/go/token/token.h"

#include <string>

namespace golib::printer {

enum Mode : unsigned {
  RawFormat = 1 << 0, // no tab stops: '\v' and '\f' become '\t' and '\n'
  TabIndent = 1 << 1, // indent with tabs whatever the padding character
  UseSpaces = 1 << 2, // pad with spaces
  SourcePos = 1 << 3, // accepted, no effect
  // Number literals with lower-case prefixes and exponents (0X1F is 0x1F, 1E5 is 1e5).
  NormalizeNumbers = 1u << 30,
};

struct Config {
  unsigned Mode = UseSpaces | TabIndent;
  int Tabwidth = 8;
  int Indent = 0; // extra indentation of every line

  // Appends the printed node (a file with its comments, or any other node without).
  error Fprint(std::string& out, const token::FileSet& fset, const ast::Node* node) const;
};

// Prints with the configuration of the Go formatter: tabs, spaces, normalised numbers,
// tab width 8.
error Fprint(std::string& out, const token::FileSet& fset, const ast::Node* node);

namespace detail {
// Whether tokens, names and literals may take the printer's short way (the default), or
// all go through the general one: what tests compare the short way with.
void SetShortPath(bool on);
} // namespace detail

} // namespace golib::printer

namespace golib::ast {

// Sorts each run of import lines of a file (a run ends at a blank line) by path, then name,
// drops duplicates and keeps comments with their import.
void SortImports(token::FileSet& fset, File* f);

} // namespace golib::ast
