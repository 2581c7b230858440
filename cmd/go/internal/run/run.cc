// go run. The leading arguments ending in ".go" name the files of one main package, else
// the first argument is a package pattern matching one package; the rest go to the
// program. The executable is linked in the work directory and started with the go
// command's standard streams, through the -exec program when one is set.
#include "cmd/go/internal/run/run.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/init.h"
#include "golib/go/build/build.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/strings/strings.h"

namespace run {

namespace filepath = golib::filepath;
namespace strings = golib::strings;

base::Command CmdRun("go run [build flags] [-exec xprog] package [arguments...]",
                     "compile and run Go program", R"(
Run builds the named main package and runs the program with the arguments that follow.

The package is either a list of .go files of one directory, or one import path, directory
or pattern that matches exactly one package ('go run .', 'go run my/cmd'). Leading
arguments ending in ".go" are taken as the files; without them the first argument is the
package. Every argument after the files or the package goes to the program, flags
included: 'go run . -v' passes -v to the program. Test files (*_test.go) cannot be run.

An argument with a version suffix ('go run example.com/cmd@v1.2.0') names a package of a
module at that version, built outside any main module; this build cannot load such
packages yet and says so.

The program is linked without debug information into the work directory and started with
go run's standard input, output and error. With -exec xprog it is started as
'xprog a.out arguments...'. Without -exec, when GOOS or GOARCH name another target and a
program go_$GOOS_$GOARCH_exec is on the search path, that program starts it.

A program that fails is reported with how it ended ("exit status 3"), and go run then
exits with status 1: the program's own status is not passed on.

For more about build flags, see 'go help build'.
For more about specifying packages, see 'go help packages'.
)");

namespace {

// Whether the arguments name a package at a version ("m@v"), which is built outside any
// main module.
bool shouldUseOutsideModuleMode(const std::vector<std::string>& args) {
  if (args.empty())
    return false;
  const std::string& arg = args[0];
  return !strings::HasSuffix(arg, ".go") && !strings::HasPrefix(arg, "-") &&
         arg.find('@') != std::string::npos && !golib::build::IsLocalImport(arg) &&
         !filepath::IsAbs(arg);
}

// The function of the final "go run" action. It relies on runRun having made the link action the
// first dependency, whose built target is the executable to start. The command line is the -exec
// words, if any, then that executable, then the program's arguments.
golib::error buildRunProgram(work::Builder& b, golib::context::Context, work::Action& a) {
  std::vector<std::string> cmdline =
      str::StringList(work::FindExecCmd(), a.Deps[0]->BuiltTarget(), a.Args);
  // BuildN prints the command and stops; BuildX alone prints it and then still runs it.
  if (cfg::BuildN || cfg::BuildX) {
    b.Showcmd("", strings::Join(cmdline, " "));
    if (cfg::BuildN)
      return nullptr;
  }
  base::RunStdin(cmdline);
  return nullptr;
}

// Works in three stages: choose the module mode, turn the leading arguments into exactly one
// package, then chain a link action and a run action and let the builder execute both. The index i
// separates what names the package from what belongs to the program.
void runRun(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  bool outsideModule = shouldUseOutsideModuleMode(args);
  // The module mode is settled here, ahead of the loading calls below.
  if (outsideModule) {
    modload::ForceUseModules = true;
    modload::RootMode = modload::NoRoot;
    modload::AllowMissingModuleImports();
  } else {
    modload::InitWorkfile();
  }
  work::BuildInit();
  work::Builder b;
  b.Init();
  // Command lines go to standard error because standard output belongs to the program being run.
  b.Print = [](std::string_view text) { (void)golib::os::Stderr().Write(text); };

  // Counts the leading .go arguments. For "a.go b.go x c.go" it stops at 2, so x and c.go are
  // passed to the program.
  size_t i = 0;
  while (i < args.size() && strings::HasSuffix(args[i], ".go"))
    i++;
  load::PackageOpts pkgOpts;
  pkgOpts.MainOnly = true;
  load::Package* p = nullptr;
  if (i > 0) {
    std::vector<std::string> files(args.begin(), args.begin() + static_cast<long>(i));
    // Only the leading files are checked; a name ending in _test.go after another argument is the
    // program's own.
    for (const std::string& file : files)
      if (strings::HasSuffix(file, "_test.go"))
        base::Fatalf("go: cannot run *_test.go files (%s)", file);
    p = load::GoFilesPackage(ctx, pkgOpts, files);
  } else if (!args.empty() && !strings::HasPrefix(args[0], "-")) {
    const std::string& arg = args[0];
    std::vector<load::Package*> pkgs;
    if (outsideModule) {
      auto [found, err] = load::PackagesAndErrorsOutsideModule(ctx, pkgOpts, {arg});
      if (err)
        base::Fatalf("go: %v", err);
      pkgs = std::move(found);
    } else {
      pkgs = load::PackagesAndErrors(ctx, pkgOpts, {arg});
    }
    if (pkgs.empty())
      base::Fatalf("go: no packages loaded from %s", arg);
    // A pattern may expand to several packages, but there is only one program to start, so the
    // candidates are listed and none is chosen.
    if (pkgs.size() > 1) {
      std::vector<std::string> names;
      for (const load::Package* q : pkgs)
        names.push_back(q->ImportPath);
      base::Fatalf("go: pattern %s matches multiple packages:\n\t%s", arg,
                   strings::Join(names, "\n\t"));
    }
    p = pkgs[0];
    // Steps over the package argument, so that the program's arguments start right after it.
    i++;
  } else {
    // Reached with no arguments at all, or when the first one starts with a dash.
    base::Fatalf("go: no go files listed");
  }
  std::vector<std::string> cmdArgs(args.begin() + static_cast<long>(i), args.end());
  load::CheckPackageErrors({p});

  p->Internal.OmitDebug = true;
  p->Target.clear(); // always built: a run never counts as up to date
  // With files on the command line the executable is named after a source file, the first Go file
  // or else the first cgo file. An empty result in both lists leaves nothing to name or build.
  if (p->Internal.CmdlineFiles) {
    std::string src;
    if (!p->GoFiles.empty())
      src = p->GoFiles[0];
    else if (!p->CgoFiles.empty())
      src = p->CgoFiles[0];
    else
      base::Fatalf("go: no suitable source files%s",
                   cfg::BuildContext.CgoEnabled ? "" : " (cgo is disabled)");
    // Drops the three characters of ".go": hello.go becomes hello.
    p->Internal.ExeName = src.substr(0, src.size() - 3);
  } else {
    // The last path element names the executable: example.com/tools/gen gives gen.
    p->Internal.ExeName = golib::path::Base(p->ImportPath);
  }
  // The run action depends on the link action, so a single Do builds the executable first and then
  // starts it.
  work::Action* a1 = b.LinkAction(work::ModeBuild, work::ModeBuild, p);
  work::Action a;
  a.Mode = "go run";
  a.Func = buildRunProgram;
  a.Args = std::move(cmdArgs);
  a.Deps = {a1};
  b.Do(ctx, &a);
}

} // namespace

void Setup() {
  work::AddBuildFlags(CmdRun, work::DefaultBuildFlags);
  // Static because the flag is registered by address and is still needed after Setup returns.
  static base::StringsFlag execFlag(&work::ExecCmd);
  CmdRun.Flag.Var(&execFlag, "exec", "");
  CmdRun.Run = runRun;
}

} // namespace run
