// The package scanner: a build context (target, Go root, GOPATH, cgo, tags, compiler,
// file-system hooks) and Import / ImportDir, which find a package's directory and sort its
// files by kind under the context's constraints, with their imports, #cgo directives and
// //go:embed patterns. The go command's package loader reads every directory through it.
#pragma once

#include "golib/errors/errors.h"
#include "golib/go/token/token.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::build {

enum ImportMode : unsigned {
  FindOnly = 1 << 0,      // locate the directory only; read no files
  AllowBinary = 1 << 1,   // honour //go:binary-only-package
  ImportComment = 1 << 2, // read and check `package p // import "path"` comments
  IgnoreVendor = 1 << 3,  // do not search vendor directories
  // Stop at the first Go file that makes the directory a package, or at the first bad file:
  // enough for pattern matching to tell a NoGoError apart. The file lists stay partial.
  FirstGoFile = 1 << 4,
};

using Positions = std::map<std::string, std::vector<token::Position>>;

struct Package {
  std::string Dir;                  // directory of the sources
  std::string Name;                 // package name
  std::string ImportComment;        // path in the package clause's import comment
  std::string Doc;                  // documentation synopsis
  std::string ImportPath;           // import path ("." or the local path when unknown)
  std::string Root;                 // the Go root or GOPATH entry holding the package
  std::string SrcRoot;              // Root/src
  std::string PkgRoot;              // Root/pkg
  std::string PkgTargetRoot;        // PkgRoot/<compiler dir>
  std::string BinDir;               // Root/bin
  bool Goroot = false;              // found in the Go root
  std::string PkgObj;               // installed archive
  std::vector<std::string> AllTags; // tags that could change the file lists, sorted
  std::string ConflictDir;          // a later root's directory this package shadows
  bool BinaryOnly = false;          // //go:binary-only-package (with AllowBinary)

  // Source files, by kind (names relative to Dir).
  std::vector<std::string> GoFiles;           // .go, not cgo, not tests
  std::vector<std::string> CgoFiles;          // .go importing "C"
  std::vector<std::string> IgnoredGoFiles;    // .go excluded by constraints
  std::vector<std::string> InvalidGoFiles;    // .go with errors found while scanning
  std::vector<std::string> IgnoredOtherFiles; // other sources excluded by constraints
  std::vector<std::string> CFiles, CXXFiles, MFiles, HFiles, FFiles, SFiles;
  std::vector<std::string> SwigFiles, SwigCXXFiles, SysoFiles;
  std::vector<std::string> TestGoFiles;  // _test.go in the package
  std::vector<std::string> XTestGoFiles; // _test.go of package NAME_test

  // #cgo directives that apply to the target, ${SRCDIR} expanded.
  std::vector<std::string> CgoCFLAGS, CgoCPPFLAGS, CgoCXXFLAGS, CgoFFLAGS, CgoLDFLAGS;
  std::vector<std::string> CgoPkgConfig;

  // Imports (sorted, unique) with the positions that name them, per list.
  std::vector<std::string> Imports, TestImports, XTestImports;
  Positions ImportPos, TestImportPos, XTestImportPos;
  // //go:embed patterns (sorted, unique) with their positions, per list.
  std::vector<std::string> EmbedPatterns, TestEmbedPatterns, XTestEmbedPatterns;
  Positions EmbedPatternPos, TestEmbedPatternPos, XTestEmbedPatternPos;

  bool IsCommand() const { return Name == "main"; }
};

// A directory without buildable Go files (every Go file excluded, or none at all).
class NoGoError : public ErrorValue {
public:
  explicit NoGoError(std::string dir) : Dir(std::move(dir)) {}
  std::string Error() const override { return "no buildable Go source files in " + Dir; }
  std::string_view TypeName() const override { return "*build.NoGoError"; }
  std::string Dir;
};

// Go files of two package names in one directory.
class MultiplePackageError : public ErrorValue {
public:
  MultiplePackageError(std::string dir, std::vector<std::string> packages,
                       std::vector<std::string> files)
      : Dir(std::move(dir)), Packages(std::move(packages)), Files(std::move(files)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*build.MultiplePackageError"; }
  std::string Dir;
  std::vector<std::string> Packages; // the two names
  std::vector<std::string> Files;    // a file of each
};

// What Context.OpenFile may give for a Go file of which only the start is at hand, its
// build constraints, package clause and imports with the comments around them (a loader that
// read the file before kept no more): its Read ends there although the file goes on. The
// scan takes those bytes for all it needs of the file, and opens the file again for what lies
// past them (the //go:embed lines of a file that imports "embed").
class HeaderReader : public io::Reader {};

struct Context {
  std::string GOARCH, GOOS, GOROOT, GOPATH;
  bool CgoEnabled = false;
  bool UseAllFiles = false; // ignore constraints and file-name suffixes
  std::string Compiler;     // "kobgo" or "gc"
  std::vector<std::string> BuildTags, ToolTags, ReleaseTags;
  std::string InstallSuffix;

  // File-system hooks; unset ones use the os package.
  std::function<Result<std::vector<os::DirEntry>>(const std::string& dir)> ReadDir;
  // OpenFile may give a HeaderReader; opened again, the same path gives the whole file.
  std::function<Result<std::unique_ptr<io::Reader>>(const std::string& path)> OpenFile;
  std::function<bool(const std::string& path)> IsDir;

  // Finds the package of path as imported from srcDir: a local path ("./x") below srcDir,
  // else in the Go root and then the GOPATH entries (vendor directories first, from srcDir
  // up, unless IgnoreVendor). The package comes back filled as far as the scan got, also
  // with an error.
  Result<Package> Import(std::string_view path, std::string_view srcDir, unsigned mode) const;
  // The package in dir.
  Result<Package> ImportDir(std::string_view dir, unsigned mode) const;
  // Whether the file name in dir passes the file-name suffixes and build constraints.
  Result<bool> MatchFile(std::string_view dir, std::string_view name) const;
  // GOROOT/src and each GOPATH entry's src that exist.
  std::vector<std::string> SrcDirs() const;

  // Reads the #cgo directives of a cgo comment's text into p (the file's directory
  // replaces ${SRCDIR}).
  error SaveCgo(std::string_view filename, std::string_view text, Package& p) const;
  // Whether the tag holds in this context (the target, "cgo", the compiler, the tag lists;
  // "linux" also on android, "solaris" on illumos, "darwin" on ios).
  bool MatchTag(std::string_view tag) const;
};

// The default context: the target linux/ppc64le unless GOOS and GOARCH say otherwise, the
// Go root of GOROOT or the built-in one, GOPATH or $HOME/go, cgo per CGO_ENABLED (on for
// the default target), compiler "kobgo", the release tags and the experiment tags.
Context Default();

// "." and "..", or a path starting with "./" or "../".
bool IsLocalImport(std::string_view path);

// The known system and architecture names of file-name suffixes ("x_linux.go").
bool IsKnownOS(std::string_view name);
bool IsKnownArch(std::string_view name);

} // namespace golib::build
