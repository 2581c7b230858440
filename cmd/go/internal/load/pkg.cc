// The package record's description and methods, the package errors, and the helpers over
// lists of packages.
#include "cmd/go/internal/load/pkg.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/internal.h"
#include "cmd/internal/sys/sys.h"
#include "golib/encoding/json/json.h"
#include "golib/path/filepath/filepath.h"

#include <algorithm>
#include <set>
#include <utility>

namespace load {

using golib::error;
using golib::Result;
namespace filepath = golib::filepath;
namespace strings = golib::strings;

// Orders stacks by length first, then by the first differing element, so that equally long stacks
// still have a fixed order: {a, b} comes before {a, c}. Equal stacks give false, which keeps this
// a strict ordering.
bool ImportStack::shorterThan(const ImportStack& other) const {
  if (stack_.size() != other.stack_.size())
    return stack_.size() < other.stack_.size();
  for (size_t i = 0; i < stack_.size(); ++i)
    if (stack_[i] != other.stack_[i])
      return stack_[i] < other.stack_[i];
  return false;
}

std::string PackageError::Error() const {
  std::string msg = Err.Error();
  // A known position normally replaces the import stack. The stack is added to it only when
  // alwaysPrintStack is set and there is a stack to print.
  if (!Pos.empty() && (ImportStack.empty() || !alwaysPrintStack))
    return Pos + ": " + msg;
  if (ImportStack.empty())
    return msg;
  // For the stack {a, b} this gives "package a", then an indented "imports b" on its own line; a
  // position, if any, follows on a further line before the message.
  std::string s = "package " + strings::Join(ImportStack, "\n\timports ");
  if (!Pos.empty())
    s += "\n\t" + Pos;
  return s + ": " + msg;
}

namespace {

// The JSON form of a package error.
struct packageErrorJSON {
  std::vector<std::string> ImportStack;
  std::string Pos;
  // Held as text, unlike the error value in PackageError.
  std::string Err;
  static constexpr std::string_view GoType = "load.packageErrorJSON";
  static void Describe(golib::reflect::Record<packageErrorJSON>& r) {
    r.Field("ImportStack", &packageErrorJSON::ImportStack);
    r.Field("Pos", &packageErrorJSON::Pos);
    r.Field("Err", &packageErrorJSON::Err);
  }
};

} // namespace

Result<std::string> PackageError::MarshalJSON() const {
  packageErrorJSON j{ImportStack, Pos, Err.Error()};
  // Marshals the helper record and not *this, since marshalling a PackageError leads back to this
  // method.
  return golib::json::Marshal(j);
}

// Uses only the first position. An empty list leaves an earlier Pos in place, so calling this
// without positions does not erase one. The position is copied before its file name is shortened,
// which keeps the caller's list unchanged.
void PackageError::setPos(const std::vector<golib::token::Position>& posList) {
  if (posList.empty())
    return;
  golib::token::Position pos = posList[0];
  pos.Filename = base::ShortPath(pos.Filename);
  Pos = pos.String();
}

void PackageError::Describe(golib::reflect::Record<PackageError>& r) {
  r.Field("ImportStack", &PackageError::ImportStack);
  r.Field("Pos", &PackageError::Pos);
  r.Field("Err", &PackageError::Err);
  // The "-" tag keeps this field and the next out of the JSON form while still describing them.
  r.Field("IsImportCycle", &PackageError::IsImportCycle, "-");
  r.Field("Hard", &PackageError::Hard, "-");
}

// The text is computed from the package on each call, so the package must outlive the error and
// later changes to it show. The order of the tests matters: a package with both ignored and test
// files is reported as excluded by build constraints.
std::string NoGoError::Error() const {
  if (!Package->IgnoredGoFiles.empty())
    return "build constraints exclude all Go files in " + Package->Dir;
  if (!Package->TestGoFiles.empty() || !Package->XTestGoFiles.empty())
    return "no non-test Go files in " + Package->Dir;
  return "no Go files in " + Package->Dir;
}

namespace {

// The public fields in their printed order, for PackagePublic and for Package, whose JSON
// form is the same.
template <typename T> void describePublic(golib::reflect::Record<T>& r) {
  // The member pointers name fields of PackagePublic, but the record is for T. The cast turns each
  // into a pointer to the same member seen through T, which is valid because T is PackagePublic or
  // derives from it. Empty fields are left out of the output.
  auto f = [&r](std::string_view name, auto PackagePublic::*member) {
    using M = std::remove_reference_t<decltype(std::declval<PackagePublic&>().*member)>;
    r.Field(name, static_cast<M T::*>(member), ",omitempty");
  };
  using P = PackagePublic;
  // The order of these calls is the order of the printed members, so moving a line changes the
  // output. A new public field stays out of the JSON until it is added here; Internal is not
  // listed, which keeps it private.
  f("Dir", &P::Dir);
  f("ImportPath", &P::ImportPath);
  f("ImportComment", &P::ImportComment);
  f("Name", &P::Name);
  f("Doc", &P::Doc);
  f("Target", &P::Target);
  f("Shlib", &P::Shlib);
  f("Root", &P::Root);
  f("ConflictDir", &P::ConflictDir);
  f("ForTest", &P::ForTest);
  f("Export", &P::Export);
  f("BuildID", &P::BuildID);
  f("Module", &P::Module);
  f("Match", &P::Match);
  f("Goroot", &P::Goroot);
  f("Standard", &P::Standard);
  f("DepOnly", &P::DepOnly);
  f("BinaryOnly", &P::BinaryOnly);
  f("Incomplete", &P::Incomplete);
  f("Stale", &P::Stale);
  f("StaleReason", &P::StaleReason);
  f("GoFiles", &P::GoFiles);
  f("CgoFiles", &P::CgoFiles);
  f("CompiledGoFiles", &P::CompiledGoFiles);
  f("IgnoredGoFiles", &P::IgnoredGoFiles);
  f("InvalidGoFiles", &P::InvalidGoFiles);
  f("IgnoredOtherFiles", &P::IgnoredOtherFiles);
  f("CFiles", &P::CFiles);
  f("CXXFiles", &P::CXXFiles);
  f("MFiles", &P::MFiles);
  f("HFiles", &P::HFiles);
  f("FFiles", &P::FFiles);
  f("SFiles", &P::SFiles);
  f("SwigFiles", &P::SwigFiles);
  f("SwigCXXFiles", &P::SwigCXXFiles);
  f("SysoFiles", &P::SysoFiles);
  f("EmbedPatterns", &P::EmbedPatterns);
  f("EmbedFiles", &P::EmbedFiles);
  f("CgoCFLAGS", &P::CgoCFLAGS);
  f("CgoCPPFLAGS", &P::CgoCPPFLAGS);
  f("CgoCXXFLAGS", &P::CgoCXXFLAGS);
  f("CgoFFLAGS", &P::CgoFFLAGS);
  f("CgoLDFLAGS", &P::CgoLDFLAGS);
  f("CgoPkgConfig", &P::CgoPkgConfig);
  f("Imports", &P::Imports);
  f("ImportMap", &P::ImportMap);
  f("Deps", &P::Deps);
  f("Error", &P::Error);
  f("DepsErrors", &P::DepsErrors);
  f("TestGoFiles", &P::TestGoFiles);
  f("TestImports", &P::TestImports);
  f("TestEmbedPatterns", &P::TestEmbedPatterns);
  f("TestEmbedFiles", &P::TestEmbedFiles);
  f("XTestGoFiles", &P::XTestGoFiles);
  f("XTestImports", &P::XTestImports);
  f("XTestEmbedPatterns", &P::XTestEmbedPatterns);
  f("XTestEmbedFiles", &P::XTestEmbedFiles);
}

} // namespace

void PackagePublic::Describe(golib::reflect::Record<PackagePublic>& r) {
  describePublic(r);
}

void Package::Describe(golib::reflect::Record<Package>& r) {
  describePublic(r);
}

std::vector<std::string> Package::AllFiles() const {
  std::vector<std::string> files;
  for (const auto* list : {&GoFiles, &CgoFiles, &IgnoredGoFiles, &IgnoredOtherFiles, &CFiles,
                           &CXXFiles, &MFiles, &HFiles, &FFiles, &SFiles, &SwigFiles, &SwigCXXFiles,
                           &SysoFiles, &TestGoFiles, &XTestGoFiles})
    files.insert(files.end(), list->begin(), list->end());
  // Embedded files in the package directory may already be listed; those in
  // subdirectories cannot be.
  std::set<std::string, std::less<>> have;
  // The set is filled on the first embedded file without a slash, so packages that embed nothing,
  // or only files in subdirectories, do not pay for it.
  bool haveBuilt = false;
  for (const std::string& file : EmbedFiles) {
    if (file.find('/') == std::string::npos) {
      if (!haveBuilt) {
        have.insert(files.begin(), files.end());
        haveBuilt = true;
      }
      // Inserting also records the embedded name, so a repeat within EmbedFiles is dropped too:
      // {"c.c", "data.txt", "data.txt"} adds a single "data.txt" when c.c is already a source
      // file. Paths with a slash skip this check.
      if (!have.insert(file).second)
        continue;
    }
    files.push_back(file);
  }
  return files;
}

// A package rebuilt for a test has the same ImportPath as the ordinary one; the suffix tells them
// apart, as in "a/b [a/b.test]".
std::string Package::Desc() const {
  if (!ForTest.empty())
    return ImportPath + " [" + ForTest + ".test]";
  return ImportPath;
}

namespace {

// Joins each name to dir and sorts the combined result, so the order of the lists passed in has no
// influence. Duplicates are kept.
std::vector<std::string> joinSorted(const std::string& dir,
                                    std::initializer_list<const std::vector<std::string>*> lists) {
  std::vector<std::string> out;
  for (const auto* list : lists)
    for (const std::string& f : *list)
      out.push_back(filepath::Join(dir, f));
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

namespace detail {

// Accepts "v" followed by digits with no leading zero, except "v1": "v2" and "v10" pass, while
// "v0", "v1", "v02", "v2x" and a lone "v" do not.
bool isVersionElement(std::string_view s) {
  if (s.size() < 2 || s[0] != 'v' || s[1] == '0' || s == "v1")
    return false;
  for (char c : s.substr(1))
    if (c < '0' || c > '9')
      return false;
  return true;
}

} // namespace detail

std::string Package::DefaultExecName() const {
  if (Internal.CmdlineFiles) {
    // Packages made from named files have no useful import path, so the first file supplies the
    // name: "dir/tool.go" gives "tool". Cgo files count only when there are no plain Go files, and
    // with neither the name is empty.
    const std::vector<std::string>& files = !GoFiles.empty() ? GoFiles : CgoFiles;
    if (files.empty())
      return "";
    std::string base = filepath::Base(files[0]);
    if (strings::HasSuffix(base, ".go"))
      base.resize(base.size() - 3);
    return base;
  }
  std::string_view path = ImportPath;
  std::string_view elem = path;
  if (size_t slash = path.rfind('/'); slash != std::string_view::npos)
    elem = path.substr(slash + 1);
  // Steps back over a major-version element: "example.com/x/v2" has the last element "v2" and
  // yields "x". The test elem != path ensures a slash precedes the element; for a bare "v2" the
  // subtraction below would wrap around.
  if (cfg::ModulesEnabled && elem != path && detail::isVersionElement(elem)) {
    std::string_view dir = path.substr(0, path.size() - elem.size() - 1);
    if (size_t slash = dir.rfind('/'); slash != std::string_view::npos)
      dir = dir.substr(slash + 1);
    elem = dir;
  }
  return std::string(elem);
}

// Leaves out ignored files and external test files; InternalXGoFiles returns the latter, and
// InternalAllGoFiles returns both along with these.
std::vector<std::string> Package::InternalGoFiles() const {
  return joinSorted(Dir, {&GoFiles, &CgoFiles, &TestGoFiles});
}

std::vector<std::string> Package::InternalXGoFiles() const {
  return joinSorted(Dir, {&XTestGoFiles});
}

std::vector<std::string> Package::InternalAllGoFiles() const {
  return joinSorted(Dir, {&IgnoredGoFiles, &GoFiles, &CgoFiles, &TestGoFiles, &XTestGoFiles});
}

TargetDir InstallTargetDir(const Package* p) {
  // Tested before anything else, so a retired path gives StalePath whatever its Goroot or Name
  // says.
  if (strings::HasPrefix(p->ImportPath, cfg::settings::RetiredToolsPrefix))
    return StalePath;
  if (p->Goroot && strings::HasPrefix(p->ImportPath, "cmd/") && p->Name == "main") {
    // These two commands are installed with ordinary programs; other main packages below cmd/ in
    // the Go tree go to the tool directory.
    if (p->ImportPath == "cmd/go" || p->ImportPath == "cmd/gotidy")
      return ToBin;
    return ToTool;
  }
  return ToBin;
}

namespace {

bool externalLinkingForced(const Package* p) {
  // Without cgo the answer is no, even for platforms and build modes that would force external
  // linking below.
  if (!cfg::BuildContext.CgoEnabled)
    return false;
  if (cfg::Goos == "android" && cfg::Goarch != "arm64")
    return true;
  if (cfg::Goos == "ios")
    return true;
  if (cfg::BuildBuildmode == "c-shared" || cfg::BuildBuildmode == "plugin")
    return true;
  if (cfg::BuildBuildmode == "pie" && !sys::InternalLinkPIESupported(cfg::Goos, cfg::Goarch))
    return true;
  if (cfg::BuildLinkshared)
    return true;
  // A null package is allowed here: the global settings above still apply to it, but it has no
  // flags of its own to look up.
  if (p == nullptr)
    return false;
  // The last -linkmode wins.
  std::vector<std::string> ldflags = BuildLdflags.For(p);
  // Scans backwards so that the first match found is the last one given: "-linkmode=external
  // -linkmode=internal" stops at index 1 and returns false. The check on next keeps a trailing
  // "-linkmode" from reading past the end.
  for (size_t i = ldflags.size(); i-- > 0;) {
    const std::string& a = ldflags[i];
    bool next = i + 1 < ldflags.size();
    if (a == "-linkmode=external" || (a == "-linkmode" && next && ldflags[i + 1] == "external"))
      return true;
    if (a == "-linkmode=internal" || (a == "-linkmode" && next && ldflags[i + 1] == "internal"))
      return false;
  }
  return false;
}

} // namespace

// The packages the linker needs although no source imports them. "runtime" always comes first and
// the optional ones follow in a fixed order; p only affects whether runtime/cgo is added, through
// its linker flags.
std::vector<std::string> LinkerDeps(const Package* p) {
  std::vector<std::string> deps{"runtime"};
  if (externalLinkingForced(p))
    deps.push_back("runtime/cgo");
  if (cfg::Goarch == "arm")
    deps.push_back("math");
  if (cfg::BuildRace)
    deps.push_back("runtime/race");
  if (cfg::BuildMSan)
    deps.push_back("runtime/msan");
  if (cfg::BuildASan)
    deps.push_back("runtime/asan");
  return deps;
}

std::vector<Package*> PackageList(const std::vector<Package*>& roots) {
  // Depth first with an explicit stack: import chains can be long.
  std::vector<Package*> all;
  std::set<const Package*> seen;
  // A package being visited, with the index of the next import to look at, so that the walk can
  // resume where it left off after finishing an import.
  struct frame {
    Package* p;
    size_t next;
  };
  std::vector<frame> stack;
  for (Package* root : roots) {
    if (!seen.insert(root).second)
      continue;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      frame& top = stack.back();
      if (top.next < top.p->Internal.Imports.size()) {
        // The index moves on before the push, because push_back may reallocate the stack and leave
        // top dangling. For the same reason nothing reads top between the push and the next round.
        Package* imp = top.p->Internal.Imports[top.next++];
        // Packages are marked when pushed, not when finished, so an import that is still on the
        // stack is skipped and a cycle cannot loop forever.
        if (seen.insert(imp).second)
          stack.push_back({imp, 0});
        continue;
      }
      // A package is added only after its imports are done, so they come first. With a importing b
      // and c, b importing c, and d importing a, the roots {a, d} give c, b, a, d.
      all.push_back(top.p);
      stack.pop_back();
    }
  }
  return all;
}

void CheckPackageErrors(const std::vector<Package*>& pkgs) {
  // Identity is by address: separate records with the same text are each printed.
  std::set<const PackageError*> reported;
  for (const Package* pkg : pkgs) {
    if (pkg->Error) {
      base::Errorf("%v", error(pkg->Error));
      reported.insert(pkg->Error.get());
    }
    for (const auto& de : pkg->DepsErrors) {
      // One error record hangs on every package that imports the failing one.
      if (!reported.insert(de.get()).second)
        continue;
      base::Errorf("%v", error(de));
    }
  }
  // Ends the process if anything was reported, so the duplicate check below runs only for packages
  // without errors.
  base::ExitIfErrors();

  std::map<std::string, const Package*> seen;
  // Keeps the report to one line per path, even when three or more records share it.
  std::set<std::string> dup;
  for (const Package* pkg : PackageList(pkgs)) {
    auto [it, fresh] = seen.emplace(pkg->ImportPath, pkg);
    // PackageList yields each record once, so meeting a path again means a second record was
    // created for the same package.
    if (!fresh && it->second != pkg && dup.insert(pkg->ImportPath).second)
      base::Errorf("internal error: duplicate loads of %s", pkg->ImportPath);
  }
  base::ExitIfErrors();
}

std::pair<size_t, bool> FindVendor(std::string_view path) {
  // The last vendor element wins, and the added 1 skips the leading slash: in
  // "a/vendor/b/vendor/c" the match is at 10 and the result is 11. Both patterns need a slash
  // after "vendor", so "a/vendor" and "a/vendors/b" are not matched.
  if (size_t i = path.rfind("/vendor/"); i != std::string_view::npos)
    return {i + 1, true};
  if (strings::HasPrefix(path, "vendor/"))
    return {0, true};
  return {0, false};
}

bool SafeArg(std::string_view name) {
  if (name.empty())
    return false;
  // Only the first byte is examined, so "-x" and "@file" are refused while a dash later in the
  // name is accepted. The cast matters where char is signed: bytes from 0x80 up, which begin
  // non-ASCII letters in UTF-8, would be negative and fail the last comparison.
  unsigned char c = static_cast<unsigned char>(name[0]);
  return ('0' <= c && c <= '9') || ('A' <= c && c <= 'Z') || ('a' <= c && c <= 'z') || c == '.' ||
         c == '_' || c == '/' || c >= 0x80;
}

} // namespace load
