// What the documentation extractor gives the go command: the synopsis of a package's
// documentation (go list's Doc) and the examples of test files with their expected output
// (the test driver registers the examples that have one).
#pragma once

#include "golib/go/ast/ast.h"

#include <string>
#include <string_view>
#include <vector>

namespace golib::doc {

// The first sentence of text, its white space collapsed to single blanks: up to the first
// period, question or exclamation mark followed by white space (a period after a single
// capital letter, as in an initial, does not count) or the first blank line. Text that
// starts like a copyright or authorship notice gives "".
std::string Synopsis(std::string_view text);

// An example function: func ExampleX() without parameters and results, in a test file.
struct Example {
  std::string Name; // the function name without "Example" ("A" for ExampleA)
  std::string Doc;  // its documentation text
  ast::BlockStmt* Code = nullptr;
  std::string Output;       // the expected output: the text after "Output:", as written
  bool Unordered = false;   // "Unordered output:": lines in any order
  bool EmptyOutput = false; // an output comment with nothing after the marker
  bool HasOutput = false;   // an output comment was given (also when empty)
  int Order = 0;            // position among the examples of the files given
};

// The examples of the files, in file order. The output comment is the last comment group
// of the function's body when it starts with "Output:" or "Unordered output:" (in any
// case, after optional white space); blanks after the marker and one line end are dropped.
std::vector<Example> Examples(const std::vector<ast::File*>& files);

} // namespace golib::doc
