// The formatter: flags, the rewrite rule, and processing one file through the sequencer.
#pragma once

#include "gotidy/sequencer.h"

#include "golib/go/ast/ast.h"
#include "golib/go/scanner/scanner.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gotidy {

struct Options {
  bool list = false, write = false, simplify = false, diff = false, allErrors = false;
  // The rewrite rule, when one was given; the arena owns both trees.
  std::shared_ptr<golib::ast::Arena> ruleArena;
  const golib::ast::Expr* pattern = nullptr;
  const golib::ast::Expr* replacement = nullptr;
};

// A file's text, padded so that the parser reads it in place. Where its size is known it
// is read straight into room of that size and the padding.
using Source = golib::scanner::PaddedSource;

// Reads a file: exactly info's size when it names a regular file (a file that grows or
// shrinks meanwhile is an error), else everything. Without in, the file is opened.
golib::Result<Source> ReadSource(const std::string& filename, const golib::os::FileInfo* info,
                                 golib::io::Reader* in);

// Formats one file (or standard input, which has no info) and lists, writes back, diffs
// or prints the result through r.
golib::error ProcessFile(const Options& opts, const std::string& filename,
                         const golib::os::FileInfo* info, golib::io::Reader* in, Reporter& r);

// The whole program; gives the exit status.
int Main(const std::vector<std::string>& args);

} // namespace gotidy
