// The package record every go command works on (build, install, list, test, vet, run):
// the public part that go list prints, the internal part the build uses, the errors that
// hang on a package with the import stack they are reported with, and the package-level
// helpers (install target, linker dependencies, dependency order, the fatal error check).
// The loader that fills the records is in load.h; the per-package tool flags are in
// flag.h.
#pragma once

#include "cmd/go/internal/modinfo/modinfo.h"
#include "golib/context/context.h"
#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/go/build/build.h"
#include "golib/go/token/token.h"
#include "golib/reflect/reflect.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace load {

struct Package;

// The chain of import paths from a package named on the command line to the package being
// loaded.
class ImportStack {
public:
  void Push(std::string p) { stack_.push_back(std::move(p)); }
  void Pop() { stack_.pop_back(); }
  ImportStack Copy() const { return *this; }
  // The last element, "" when empty.
  std::string Top() const { return stack_.empty() ? std::string() : stack_.back(); }
  const std::vector<std::string>& Paths() const { return stack_; }
  // The shorter stack is less; equal lengths compare element by element.
  bool shorterThan(const ImportStack& other) const;

private:
  std::vector<std::string> stack_;
};

// An error loading a package (not its dependencies).
class PackageError : public golib::ErrorValue {
public:
  std::vector<std::string> ImportStack; // shortest path from a command-line package
  std::string Pos;                      // file:line:column of the offence, may be empty
  golib::error Err;                     // the underlying error
  bool IsImportCycle = false;
  bool Hard = false;             // as opposed to one some callers may pass over
  bool alwaysPrintStack = false; // print the stack even when a position is known

  std::string Error() const override;
  std::string_view TypeName() const override { return "*load.PackageError"; }
  std::vector<golib::error> Unwraps() const override { return {Err}; }
  golib::error Unwrap() const { return Err; }
  // {"ImportStack": [...], "Pos": "...", "Err": "message"}.
  golib::Result<std::string> MarshalJSON() const;
  // Pos from the first position, its file name shortened relative to the current
  // directory; nothing for an empty list.
  void setPos(const std::vector<golib::token::Position>& posList);

  static constexpr std::string_view GoType = "load.PackageError";
  static void Describe(golib::reflect::Record<PackageError>& r);
};

// A directory without a buildable Go file.
class NoGoError : public golib::ErrorValue {
public:
  explicit NoGoError(const Package* p) : Package(p) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*load.NoGoError"; }
  const load::Package* Package;
};

// A //go:embed pattern that failed.
class EmbedError : public golib::ErrorValue {
public:
  EmbedError(std::string pattern, golib::error err)
      : Pattern(std::move(pattern)), Err(std::move(err)) {}
  std::string Error() const override { return golib::fmt::Sprintf("pattern %s: %v", Pattern, Err); }
  std::string_view TypeName() const override { return "*load.EmbedError"; }
  std::vector<golib::error> Unwraps() const override { return {Err}; }
  std::string Pattern;
  golib::error Err;
};

// An error that also names the import path it is about.
class ImportPathError : public golib::ErrorValue {
public:
  virtual std::string ImportPath() const = 0;
};

namespace detail {
class importError : public ImportPathError {
public:
  importError(std::string path, std::string message)
      : path_(std::move(path)), message_(std::move(message)) {}
  std::string Error() const override { return message_; }
  std::string ImportPath() const override { return path_; }
  std::string_view TypeName() const override { return "*load.importError"; }

private:
  std::string path_, message_;
};
} // namespace detail

// An import-path error with a formatted message, which must name the path as written or
// quoted with %q (a path holding a quote or a control byte reads differently once quoted);
// a message that names it neither way is a programming error and panics.
template <typename... A>
golib::error ImportErrorf(const std::string& path, std::string_view format, const A&... a) {
  std::string message = golib::fmt::Sprintf(format, a...);
  if (!golib::strings::Contains(message, path) &&
      !golib::strings::Contains(message, golib::strconv::Quote(path)))
    golib::runtime::Panic(golib::fmt::Sprintf("path %q not in error %q", path, message));
  return golib::MakeError<detail::importError>(path, std::move(message));
}

// A package that must be main and is not.
class MainPackageError : public ImportPathError {
public:
  explicit MainPackageError(std::string path) : importPath(std::move(path)) {}
  std::string Error() const override {
    return golib::fmt::Sprintf("package %s is not a main package", importPath);
  }
  std::string ImportPath() const override { return importPath; }
  std::string_view TypeName() const override { return "*load.mainPackageError"; }
  std::string importPath;
};

// What go list -json prints of a package; every field is left out when empty.
struct PackagePublic {
  std::string Dir;           // directory holding the package sources
  std::string ImportPath;    // import path in this build ("command-line-arguments" for files)
  std::string ImportComment; // path in the package clause's import comment
  std::string Name;          // package name
  std::string Doc;           // documentation synopsis
  std::string Target;        // install path of the package or command
  std::string Shlib;         // shared library holding the package (-linkshared)
  std::string Root;          // GOROOT or GOPATH entry (module directory) holding it
  std::string ConflictDir;   // directory shadowed in an earlier GOPATH entry
  std::string ForTest;       // for a test variant, the import path under test
  std::string Export;        // file of export data (go list -export)
  std::string BuildID;       // build ID of the compiled package (go list -export)
  std::shared_ptr<modinfo::ModulePublic> Module; // module containing the package
  std::vector<std::string> Match;                // command-line patterns matching it
  bool Goroot = false;                           // lives in GOROOT
  bool Standard = false;                         // part of the standard library
  bool DepOnly = false;                          // only a dependency
  bool BinaryOnly = false;                       // binary-only package
  bool Incomplete = false;                       // this package or a dependency has an error
  bool Stale = false;                            // go install would change the installed result
  std::string StaleReason;                       // why Stale is true

  std::vector<std::string> GoFiles;           // .go sources but cgo, test and ignored files
  std::vector<std::string> CgoFiles;          // .go sources importing "C"
  std::vector<std::string> CompiledGoFiles;   // .go files given to the compiler (-compiled)
  std::vector<std::string> IgnoredGoFiles;    // .go sources excluded by constraints
  std::vector<std::string> InvalidGoFiles;    // .go sources with errors
  std::vector<std::string> IgnoredOtherFiles; // other sources excluded by constraints
  std::vector<std::string> CFiles, CXXFiles, MFiles, HFiles, FFiles, SFiles;
  std::vector<std::string> SwigFiles, SwigCXXFiles;
  std::vector<std::string> SysoFiles;
  std::vector<std::string> EmbedPatterns, EmbedFiles;

  std::vector<std::string> CgoCFLAGS, CgoCPPFLAGS, CgoCXXFLAGS, CgoFFLAGS, CgoLDFLAGS, CgoPkgConfig;

  std::vector<std::string> Imports;             // resolved import paths
  std::map<std::string, std::string> ImportMap; // source path to resolved, where they differ
  std::vector<std::string> Deps;                // transitive dependencies, sorted

  std::shared_ptr<PackageError> Error;                   // loading this package
  std::vector<std::shared_ptr<PackageError>> DepsErrors; // of dependencies

  std::vector<std::string> TestGoFiles, TestImports, TestEmbedPatterns, TestEmbedFiles;
  std::vector<std::string> XTestGoFiles, XTestImports, XTestEmbedPatterns, XTestEmbedFiles;

  static constexpr std::string_view GoType = "load.PackagePublic";
  static void Describe(golib::reflect::Record<PackagePublic>& r);
};

struct CoverVar {
  std::string File; // source file name
  std::string Var;  // name of the coverage variable

  static constexpr std::string_view GoType = "load.CoverVar";
  static void Describe(golib::reflect::Record<CoverVar>& r) {
    r.Field("File", &CoverVar::File);
    r.Field("Var", &CoverVar::Var);
  }
};

// What the build uses of a package; never printed.
struct PackageInternal {
  std::shared_ptr<golib::build::Package> Build; // the scan result the record came from
  std::vector<Package*> Imports;                // loaded imports, implicit ones included
  bool ImportsSet = false;                      // Imports is stored: loading is over
  std::vector<std::string> CompiledImports;     // added for generated code (cgo, SWIG)
  std::vector<std::string> RawImports;          // as written, before resolution
  bool ForceLibrary = false;                    // a library even when named main (test variants)
  bool CmdlineFiles = false;                    // built from .go files named on the command line
  bool CmdlinePkg = false;                      // named on the command line
  bool CmdlinePkgLiteral = false;               // named by a pattern without "..."
  bool Local = false;                           // imported by a local path
  std::string LocalPrefix; // what local imports inside are relative to (GOPATH)
  std::string ExeName;     // executable name overriding the default
  bool FuzzInstrument = false;
  std::string CoverMode; // "set", "count", "atomic"
  std::map<std::string, std::shared_ptr<CoverVar>> CoverVars;
  bool OmitDebug = false;
  bool GobinSubdir = false;                // the target would have been GOBIN/GOOS_GOARCH
  std::string BuildInfo;                   // module and build settings stamped into a main package
  std::shared_ptr<std::string> TestmainGo; // generated test main
  std::map<std::string, std::vector<std::string>> Embed; // resolved //go:embed patterns
  std::string OrigImportPath; // before a test variant renamed the package
  std::vector<std::string> Asmflags, Gcflags, Ldflags, Kobgoflags; // effective tool flags
};

struct Package : PackagePublic {
  PackageInternal Internal;

  // Every source file name: Go, cgo, ignored Go, ignored other, C, C++, Objective-C, header,
  // Fortran, assembly, SWIG, SWIG C++, syso, test and external-test files, then the
  // embedded files (a top-level name only once).
  std::vector<std::string> AllFiles() const;
  // The import path, with " [FORTEST.test]" for a test variant.
  std::string Desc() const;
  // The base name of the executable.
  std::string DefaultExecName() const;
  // Go, cgo and test Go files; external-test files; ignored, Go, cgo, test and external-test
  // files: each joined to Dir, sorted.
  std::vector<std::string> InternalGoFiles() const;
  std::vector<std::string> InternalXGoFiles() const;
  std::vector<std::string> InternalAllGoFiles() const;
  // The import paths as this package would resolve them, each once, sorted. Passing the
  // package's own (already resolved) Imports is a programming error.
  std::vector<std::string> Resolve(const std::vector<std::string>& imports) const;
  bool UsesSwig() const { return !SwigFiles.empty() || !SwigCXXFiles.empty(); }
  bool UsesCgo() const { return !CgoFiles.empty(); }

  static constexpr std::string_view GoType = "load.Package";
  static void Describe(golib::reflect::Record<Package>& r);
};

// Options of the loader.
struct PackageOpts {
  bool IgnoreImports = false;   // copy no imports from the scan (none are loaded)
  bool ModResolveTests = false; // module mode: also resolve the named packages' test imports
  bool MainOnly = false;        // keep main packages only
};

// Load mode bits.
enum : int {
  ResolveImport = 1, // vendor and module path resolution of the import path
  ResolveModule = 2, // the module path rewrite only
  GetTestDeps = 4,   // GOPATH-mode get asks for test dependencies
};

// Where a package is installed.
enum TargetDir : int { ToTool = 0, ToBin = 1, StalePath = 2 };

TargetDir InstallTargetDir(const Package* p);
// What the linker needs beyond the imports: "runtime", then "runtime/cgo" when external
// linking is forced, "math" on arm, and the race, memory and address sanitizer packages.
std::vector<std::string> LinkerDeps(const Package* p);
// The packages reachable from roots, each after its imports (roots last).
std::vector<Package*> PackageList(const std::vector<Package*>& roots);
// PackageList of roots, then for each root its test and external-test imports loaded as
// imports of the root and, when they loaded without error, walked the same way.
std::vector<Package*> TestPackageList(const golib::context::Context& ctx, const PackageOpts& opts,
                                      const std::vector<Package*>& roots);
// Reports each package's error and each dependency error once and exits when there was
// one; then exits after "internal error: duplicate loads of PATH" for two records of one
// import path.
void CheckPackageErrors(const std::vector<Package*>& pkgs);
// The index of the last non-final "vendor" element of path (0 for a leading "vendor/"), and
// whether there is one.
std::pair<size_t, bool> FindVendor(std::string_view path);
// Whether a name can be passed to a tool without being taken for an option or a response
// file.
bool SafeArg(std::string_view name);

} // namespace load
