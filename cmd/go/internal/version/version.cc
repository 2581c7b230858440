// go version [-m] [-v] [file ...].
#include "cmd/go/internal/version/version.h"

#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/debug/buildinfo.h"
#include "golib/strings/strings.h"

namespace version {

namespace {

namespace os = golib::os;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using golib::error;

// Bound to -m and -v by Setup and read by the scan functions and runVersion, so they hold their
// final values only after flag parsing.
bool versionM = false, versionV = false;

// One execute bit is enough, whoever it belongs to: mode 0100 or 0755 passes, 0644 does not.
bool isExe(const os::FileInfo& info) {
  return info.Mode().IsRegular() && (info.Mode() & 0111) != 0;
}

// Prints the Go version of one file, and with -m its module information. mustPrint says
// whether a file that is no Go executable is named on standard error.
void scanFile(const std::string& file, os::FileInfo info, bool mustPrint) {
  // Reached from scanDir, whose entries describe the link itself; runVersion's os::Stat has
  // already followed a link named as an argument.
  if (info.Mode() & os::ModeSymlink) {
    // Only links to regular files count.
    auto [target, err] = os::Stat(file);
    if (err || !target.Mode().IsRegular()) {
      if (mustPrint)
        golib::fmt::Fprintf(os::Stderr(), "%s: symlink\n", file);
      return;
    }
    // From here the target's mode decides, while messages and output keep the link's own path.
    info = target;
  }
  if (!isExe(info)) {
    if (mustPrint)
      golib::fmt::Fprintf(os::Stderr(), "%s: not executable file\n", file);
    return;
  }
  auto [bi, err] = golib::debug::ReadFile(file);
  if (err) {
    if (mustPrint) {
      // A read error names the file already.
      std::shared_ptr<const os::PathError> pathErr;
      // Both sides are cleaned so that "./a" and "a" compare equal; without this test the path
      // would appear twice in the message.
      if (golib::errors::As(err, &pathErr) &&
          filepath::Clean(pathErr->Path) == filepath::Clean(file))
        golib::fmt::Fprintf(os::Stderr(), "%v\n", err);
      else
        golib::fmt::Fprintf(os::Stderr(), "%s: %v\n", file, err);
    }
    return;
  }
  golib::fmt::Fprintf(os::Stdout(), "%s: %s\n", file, bi.GoVersion);
  if (!versionM)
    return;
  // The text without its first line, the Go version just printed.
  std::string mod = bi.String();
  // For "go\tgo1.21\npath\tx\n" this leaves "path\tx\n"; a text with no line end leaves nothing to
  // print.
  size_t nl = mod.find('\n');
  mod = nl == std::string::npos ? "" : mod.substr(nl + 1);
  if (!mod.empty()) {
    // Drops the final line end, which ReplaceAll would otherwise turn into an extra line holding
    // only a tab.
    mod.pop_back();
    golib::fmt::Fprintf(os::Stdout(), "\t%s\n", strings::ReplaceAll(mod, "\n", "\n\t"));
  }
}

// The callback returns no error on any path, so one unreadable entry does not stop the walk.
void scanDir(const std::string& dir) {
  (void)filepath::WalkDir(dir, [](const std::string& path, const os::DirEntry* d, const error&) {
    if (!d)
      return error();
    // Links go through too, as the entry's type does not tell what they point to; scanFile
    // resolves them.
    if (d->Type().IsRegular() || (d->Type() & os::ModeSymlink)) {
      auto [info, err] = d->Info();
      if (err) {
        if (versionV)
          golib::fmt::Fprintf(os::Stderr(), "%s: %v\n", path, err);
        return error();
      }
      scanFile(path, info, versionV);
    }
    return error();
  });
}

void runVersion(golib::context::Context, base::Command&, std::vector<std::string> args) {
  if (args.empty()) {
    // -m and -v only make sense with files, unless GOFLAGS asks for them everywhere.
    std::string argOnlyFlag;
    // -m is tested first, so with both flags given and neither in GOFLAGS the message names -m.
    // With -m in GOFLAGS, a -v given on the command line is still refused.
    if (!base::InGOFLAGS("-m") && versionM)
      argOnlyFlag = "-m";
    else if (!base::InGOFLAGS("-v") && versionV)
      argOnlyFlag = "-v";
    if (!argOnlyFlag.empty()) {
      golib::fmt::Fprintf(os::Stderr(), "go: 'go version' only accepts %s flag with arguments\n",
                          argOnlyFlag);
      base::SetExitStatus(2);
      return;
    }
    golib::fmt::Fprintf(os::Stdout(), "go version %s %s/%s\n",
                        std::string(golib::buildcfg::Version), "linux", "ppc64le");
    return;
  }
  for (const std::string& arg : args) {
    auto [info, err] = os::Stat(arg);
    if (err) {
      golib::fmt::Fprintf(os::Stderr(), "%v\n", err);
      // The remaining arguments are still handled; the failure shows in the exit status.
      base::SetExitStatus(1);
      continue;
    }
    if (info.IsDir())
      scanDir(arg);
    else
      scanFile(arg, info, true);
  }
}

} // namespace

base::Command CmdVersion("go version [-m] [-v] [file ...]", "print Go version", R"(
Version prints the version of this go command. Given files, it prints for each Go
executable among them the Go version that built it; given a directory, it looks at every
executable in the tree below it.

Files that are not Go executables are reported when named, and passed over silently in a
directory unless -v is given.

-m also prints the module information an executable carries (its main package, main
module, dependencies and build settings), one item per line, each line after a tab.
)");

void Setup() {
  // Keeps a repeated call from defining -m and -v a second time on the same flag set.
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdVersion.Run = runVersion;
  CmdVersion.Flag.BoolVar(&versionM, "m", false, "");
  CmdVersion.Flag.BoolVar(&versionV, "v", false, "");
}

} // namespace version
