// The imports of a directory or of a list of Go files under a set of build tags, found
// without parsing whole files: a reader of the head of a Go file (package clause and
// import declarations), the evaluation of //go:build and // +build lines, and the
// operating-system and architecture suffixes of file names. The module loader asks it for
// the imports it must resolve; go mod tidy and vendor ask with AnyTags, under which every
// tag but "ignore" is both true and false.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace imports {

using TagSet = std::map<std::string, bool, std::less<>>;

// Reader errors.
extern const golib::error errSyntax; // "syntax error"
extern const golib::error errNUL;    // "unexpected NUL in input"
// A file head with two //go:build lines (such a file is never built).
extern const golib::error errMultipleGoBuild; // "multiple //go:build comments"
// A directory or file list without a kept Go file: "no Go source files".
extern const golib::error ErrNoGo;

// The known names of file-name suffixes ("x_linux_ppc64le.go").
bool KnownOS(std::string_view name);
bool KnownArch(std::string_view name);

// Reads the package clause and the import declarations of f, appending each import path
// as written (quotes included) to *imports. Returns the bytes read: the head of the file,
// or all of it when a syntax error is met and reportSyntaxError is false (the error is then
// dropped, so that a real parser reports it later).
golib::Result<std::string> ReadImports(golib::io::Reader& f, bool reportSyntaxError,
                                       std::vector<std::string>* imports);
// Reads the leading run of space and comments.
golib::Result<std::string> ReadComments(golib::io::Reader& f);

// Whether a file with this head (as ReadImports returns it) is built under tags.
bool ShouldBuild(std::string_view content, const TagSet& tags);
// Whether the file name's _GOOS, _GOARCH and _GOOS_GOARCH suffixes (before an optional
// _test) fit tags.
bool MatchFile(std::string_view name, const TagSet& tags);

struct ImportLists {
  std::vector<std::string> Imports, TestImports; // unquoted, sorted, unique
};

// The imports of the Go files of dir that pass MatchFile and ShouldBuild (read through the
// file-system overlay).
golib::Result<ImportLists> ScanDir(std::string_view dir, const TagSet& tags);
// ScanDir up to the first Go file that passes: for pattern matching, which asks only whether
// dir holds a package. The error is ErrNoGo exactly where ScanDir's is; the lists hold that
// first file's imports only.
golib::Result<ImportLists> ScanDirFirst(std::string_view dir, const TagSet& tags);
// ScanDir for a caller that never asks for test imports: the _test.go files are read only
// when no other file passes, so the error is ErrNoGo exactly where ScanDir's is; TestImports
// is empty unless the tests are all the directory holds.
golib::Result<ImportLists> ScanDirNoTests(std::string_view dir, const TagSet& tags);
// The imports of the named files; named files ignore build constraints, but a file
// importing "C" is still left out unless tags hold "cgo" or "*".
golib::Result<ImportLists> ScanFiles(const std::vector<std::string>& files, const TagSet& tags);

// The tags of the current build: GOOS, GOARCH, the compiler, "cgo" when cgo is on and the
// build, tool and release tags of the build context; computed once.
const TagSet& Tags();
// The set holding only "*".
const TagSet& AnyTags();

} // namespace imports
