// The go build and go install commands.
#include "golib/go/build/build.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/trace/trace.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/init.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

base::Command CmdBuild("go build [-o output] [build flags] [packages]",
                       "compile packages and dependencies", R"(
Build compiles the packages named by the import paths, along with their dependencies, but
it does not install the results.

If the arguments to build are a list of .go files from a single directory, build treats
them as a list of source files specifying a single package. Files ending in "_test.go" are
ignored.

When compiling a single main package, build writes the resulting executable to an output
file named after the first source file ('go build ed.go rx.go' writes 'ed') or the source
code directory ('go build unix/sam' writes 'sam'), with ".exe" added for Windows. When
compiling multiple packages or a single non-main package, build compiles the packages but
discards the results, serving only as a check that the packages can be built.

The -o flag forces build to write the resulting executable or object to the named output
file or directory. If the named output is an existing directory or ends with a slash,
any resulting executables are written to that directory. The -i flag is deprecated.

The build flags are shared by build, clean, get, install, list, run and test: -a, -n,
-p n, -race, -msan, -asan, -v, -work, -x, -asmflags, -buildmode, -buildvcs, -compiler,
-kobgoflags, -gcflags, -installsuffix, -ldflags, -linkshared, -mod, -modcacherw, -modfile,
-overlay, -pkgdir, -tags, -trimpath and -toolexec. The per-package flag lists
(-asmflags, -gcflags, -kobgoflags, -ldflags) take "[pattern=]arg list": the arguments
apply to the packages matching the pattern, by default those named on the command line.
)");

base::Command CmdInstall("go install [build flags] [packages]",
                         "compile and install packages and dependencies", R"(
Install compiles and installs the packages named by the import paths.

Executables are installed in the directory named by the GOBIN environment variable, which
defaults to $GOPATH/bin or $HOME/go/bin if GOPATH is not set. Executables in $GOROOT are
installed in $GOROOT/bin or $GOTOOLDIR instead of $GOBIN.

In GOPATH mode, other packages are installed in $GOPATH/pkg/$GOOS_$GOARCH; in module mode
they are built and cached but not installed. The -i flag is deprecated.

For more about the build flags, see 'go help build'.
)");

namespace {

// The packages the build mode lets through, less those that hold only tests.
std::vector<load::Package*> filterPackages(const std::vector<load::Package*>& pkgs) {
  std::vector<load::Package*> out;
  switch (pkgsFilter) {
  case PkgsFilter::All:
    out = pkgs;
    break;
  case PkgsFilter::Main:
    for (load::Package* p : pkgs)
      if (p->Name == "main")
        out.push_back(p);
    break;
  case PkgsFilter::NonMain:
    for (load::Package* p : pkgs)
      if (p->Name != "main")
        out.push_back(p);
    break;
  case PkgsFilter::OneMain:
    // The count is taken on the unfiltered list, so a main package listed beside a library is
    // refused, where PkgsFilter::Main would just drop the library.
    if (pkgs.size() != 1 || pkgs[0]->Name != "main")
      base::Fatalf("-buildmode=%s requires exactly one main package", cfg::BuildBuildmode);
    out = pkgs;
    break;
  }
  // A package without Go or cgo files is dropped silently unless it was named literally on the
  // command line or is a main package.
  std::vector<load::Package*> kept;
  for (load::Package* p : out)
    if (!p->GoFiles.empty() || !p->CgoFiles.empty() || p->Internal.CmdlinePkgLiteral ||
        p->Name == "main")
      kept.push_back(p);
  return kept;
}

void toolchainHints() {
  if (cfg::BuildToolchainName == "kobgo") {
    if (load::BuildGcflags.Present())
      (void)golib::fmt::Println("go build: when using kobgo toolchain, please pass compiler "
                                "flags using -kobgoflags, not -gcflags");
    if (load::BuildLdflags.Present())
      (void)golib::fmt::Println("go build: when using kobgo toolchain, please pass linker "
                                "flags using -kobgoflags, not -ldflags");
  } else if (cfg::BuildToolchainName == "gc" && load::BuildKobgoflags.Present()) {
    (void)golib::fmt::Println("go build: when using gc toolchain, please pass compile flags "
                              "using -gcflags, and linker flags using -ldflags");
  }
}

// Ends in one of three ways: executables installed into a directory, one package installed to a
// named file, or everything built with no output kept. The first two work by giving p->Target a
// new path and asking AutoAction for ModeInstall.
void runBuild(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  BuildInit();
  Builder b;
  b.Init();
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, load::PackageOpts{}, args);
  load::CheckPackageErrors(pkgs);

  // Recorded before a default name goes into BuildO, since the directory check below has to tell
  // the two apart. For a lone main package whose default name is sam, an existing directory sam
  // stops a plain go build, while -o sam writes sam/sam.
  bool explicitO = !cfg::BuildO.empty();
  if (pkgs.size() == 1 && pkgs[0]->Name == "main" && cfg::BuildO.empty())
    cfg::BuildO = pkgs[0]->DefaultExecName() + cfg::ExeSuffix;
  toolchainHints();
  BuildMode depMode = ModeBuild;
  if (cfg::BuildI) {
    depMode = ModeInstall;
    (void)golib::fmt::Fprintf(os::Stderr(), "go: -i flag is deprecated\n");
  }
  pkgs = filterPackages(pkgs);
  // Must follow the default-name step, which would fill an empty BuildO again. Once cleared here,
  // the packages take the last path and are built without being written out.
  if (cfg::BuildO == "/dev/null")
    cfg::BuildO.clear();

  if (!cfg::BuildO.empty()) {
    auto [fi, err] = os::Stat(cfg::BuildO);
    // A trailing slash is enough, even if nothing exists there yet: with -o out/ a main package
    // sam gets the target out/sam.
    if ((!err && fi.IsDir()) || strings::HasSuffix(cfg::BuildO, "/")) {
      if (!explicitO)
        base::Fatalf("go: build output %q already exists and is a directory", cfg::BuildO);
      Action root;
      root.Mode = "go build";
      for (load::Package* p : pkgs) {
        if (p->Name != "main")
          continue;
        p->Target = filepath::Join({cfg::BuildO, p->DefaultExecName() + cfg::ExeSuffix});
        // Forced, because staleness worked out at load time was for the old target.
        p->Stale = true;
        p->StaleReason = "build -o flag in use";
        root.Deps.push_back(b.AutoAction(ModeInstall, depMode, p));
      }
      if (root.Deps.empty())
        base::Fatalf("go: no main packages to build");
      b.Do(ctx, &root);
      return;
    }
    if (pkgs.size() > 1)
      base::Fatalf("go: cannot write multiple packages to non-directory %s", cfg::BuildO);
    if (pkgs.empty())
      base::Fatalf("no packages to build");
    load::Package* p = pkgs[0];
    p->Target = cfg::BuildO;
    p->Stale = true;
    p->StaleReason = "build -o flag in use";
    b.Do(ctx, b.AutoAction(ModeInstall, depMode, p));
    return;
  }
  Action root;
  root.Mode = "go build";
  for (load::Package* p : pkgs)
    root.Deps.push_back(b.AutoAction(ModeBuild, depMode, p));
  Action* top = &root;
  if (cfg::BuildBuildmode == "shared")
    top = b.buildmodeShared(ModeBuild, depMode, args, pkgs, &root);
  b.Do(ctx, top);
}

// An @ in such a path belongs to a file or directory name, as in ./dir@old, and must not be read
// as a version.
bool localOrAbsolute(std::string_view arg) {
  return golib::build::IsLocalImport(arg) || filepath::IsAbs(arg);
}

// go install path@version: the packages of one module version, built as if that module
// were the main module, whatever the current directory holds.
void installOutsideModule(golib::context::Context ctx, const std::vector<std::string>& args) {
  // These settings come before modload::Init so that it starts with no main module root.
  // runInstall branches here ahead of InitWorkfile, so this path does not call it.
  modload::ForceUseModules = true;
  modload::RootMode = modload::NoRoot;
  modload::AllowMissingModuleImports();
  modload::Init();
  BuildInit();
  auto [pkgs, err] = load::PackagesAndErrorsOutsideModule(ctx, load::PackageOpts{}, args);
  if (err)
    base::Fatalf("go: %v", err);
  load::CheckPackageErrors(pkgs);
  std::vector<std::string> patterns;
  for (const std::string& arg : args)
    patterns.push_back(arg.substr(0, arg.find('@')));
  InstallPackages(ctx, patterns, pkgs);
}

// Outside a module, packages that no module provides want a version.
void requireVersionOutsideModule(const std::vector<std::string>& args,
                                 const std::vector<load::Package*>& pkgs) {
  if (!cfg::ModulesEnabled || modload::HasModRoot())
    return;
  bool haveErrors = false;
  for (const load::Package* p : pkgs) {
    if (!p->Error)
      continue;
    haveErrors = true;
    std::shared_ptr<const modload::ImportMissingError> ime;
    // One error of another kind is enough to give up: advice about a version would not cure it,
    // and runInstall goes on to CheckPackageErrors.
    if (!golib::errors::As(p->Error->Err, &ime))
      return;
  }
  if (!haveErrors)
    return;
  std::vector<std::string> latest;
  for (const std::string& arg : args)
    latest.push_back(arg + "@latest");
  base::Fatalf("go: 'go install' requires a version when current directory is not in a "
               "module\n\tTry 'go install %s' to install the latest version",
               strings::Join(latest, " "));
}

void runInstall(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  for (const std::string& arg : args)
    if (arg.find('@') != std::string::npos && !localOrAbsolute(arg)) {
      // A single versioned argument sends the whole list this way, before any set-up for the
      // current directory's module or workspace.
      installOutsideModule(ctx, args);
      return;
    }
  modload::InitWorkfile();
  BuildInit();
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, load::PackageOpts{}, args);
  // Has to precede CheckPackageErrors, which would otherwise end the run before the @latest advice
  // is given.
  requireVersionOutsideModule(args, pkgs);
  load::CheckPackageErrors(pkgs);
  if (cfg::BuildI) {
    // Starts true, so an empty list counts as all GOROOT and prints no notice; one package from
    // elsewhere is enough to print it.
    bool allGoroot = true;
    for (const load::Package* p : pkgs)
      allGoroot = allGoroot && p->Goroot;
    if (!allGoroot)
      (void)golib::fmt::Fprintf(os::Stderr(), "go: -i flag is deprecated\n");
  }
  InstallPackages(ctx, args, pkgs);
}

} // namespace

// Expects packages that are already loaded and checked for errors. Missing install locations are
// collected for the whole list and reported before a work directory exists; then one graph
// installs everything.
void InstallPackages(golib::context::Context ctx, const std::vector<std::string>& patterns,
                     std::vector<load::Package*> pkgs) {
  auto [c, span] = trace::StartSpan(ctx, "InstallPackages " + strings::Join(patterns, " "));
  (void)c;
  if (!cfg::GOBIN.empty() && !filepath::IsAbs(cfg::GOBIN))
    base::Fatalf("cannot install, GOBIN must be an absolute path");
  pkgs = filterPackages(pkgs);
  for (const load::Package* p : pkgs) {
    if (!p->Target.empty())
      continue;
    // Having no target is normal for a local or module library: it is built and cached, not
    // installed. A main package without one goes on to an error.
    if (p->Name != "main" && (p->Internal.Local || p->Module))
      continue;
    if (!p->ConflictDir.empty())
      base::Errorf("go: no install location for %s: hidden by %s", p->Dir, p->ConflictDir);
    else if (p->Internal.CmdlineFiles)
      base::Errorf("go: no install location for .go files listed on command line (GOBIN not "
                   "set)");
    else if (!cfg::GOBIN.empty() && cfg::Goos != cfg::BuildContext.GOOS)
      base::Errorf("go: cannot install cross-compiled binaries when GOBIN is set");
    else
      base::Errorf("go: no install location for directory %s outside GOPATH\n\tFor more details "
                   "see: 'go help gopath'",
                   p->Dir);
  }
  base::ExitIfErrors();

  Builder b;
  b.Init();
  BuildMode depMode = cfg::BuildI ? ModeInstall : ModeBuild;
  Action root;
  root.Mode = "go install";
  std::vector<Action*> tools;
  for (load::Package* p : pkgs) {
    Action* a1 = b.AutoAction(ModeInstall, depMode, p);
    if (load::InstallTargetDir(p) == load::ToTool) {
      // Tools are installed after the other packages, so that none is replaced while the run may
      // still be using it. A tool's inputs move up to root, and root becomes a dependency of the
      // tool. For a library P and a tool T, root waits for P and T's inputs, and T waits for root.
      // Copying the inputs first matters: done after the push_back below, root would depend on
      // itself.
      root.Deps.insert(root.Deps.end(), a1->Deps.begin(), a1->Deps.end());
      a1->Deps.push_back(&root);
      tools.push_back(a1);
      continue;
    }
    root.Deps.push_back(a1);
  }
  // Declared outside the if because its address may be kept in top and must stay valid until Do
  // returns.
  Action toolsRoot;
  Action* top = &root;
  if (!tools.empty()) {
    toolsRoot.Mode = "go install (tools)";
    toolsRoot.Deps = tools;
    top = &toolsRoot;
  }
  // Wraps whichever top was chosen, and uses ModeInstall for dependencies too, whatever depMode
  // says.
  if (cfg::BuildBuildmode == "shared")
    top = b.buildmodeShared(ModeInstall, ModeInstall, patterns, pkgs, top);
  b.Do(ctx, top);
  if (span)
    span->Done();
  // A failed install ends here, so the older executable below is not deleted without a
  // replacement.
  base::ExitIfErrors();

  // The executable an earlier go build left here is replaced by the installed one.
  if (patterns.empty() && pkgs.size() == 1 && pkgs[0]->Name == "main") {
    std::string target = pkgs[0]->DefaultExecName() + cfg::ExeSuffix;
    auto [fi, err] = os::Stat(target);
    // Only a regular file with some execute bit set counts as a build result; a directory or a
    // plain data file of that name is kept.
    if (!err && fi.Mode().IsRegular() && (fi.Mode() & 0111) != 0) {
      auto [abs, aerr] = filepath::Abs(target);
      // When the install target lies in the current directory, both paths can name the same file,
      // and removing it would delete what was just installed.
      if (!aerr && abs != pkgs[0]->Target)
        (void)os::Remove(target);
    }
  }
}

// Both commands store -i in the same variable, but -o belongs to go build alone.
void registerBuildCommands() {
  for (base::Command* c : {&CmdBuild, &CmdInstall}) {
    AddBuildFlags(*c, DefaultBuildFlags);
    c->Flag.BoolVar(&cfg::BuildI, "i", false, "");
  }
  CmdBuild.Flag.StringVar(&cfg::BuildO, "o", "", "output file or directory");
  CmdBuild.Run = runBuild;
  CmdInstall.Run = runInstall;
}

} // namespace work
