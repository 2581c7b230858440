// go work use: adds a use directive for each module directory named (with -r, for each
// module directory below it too) and drops the directives of directories that have no
// go.mod any more. Every directory is checked before go.work changes.
#include "cmd/go/internal/workcmd/workcmd.h"

#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "x/mod/modfile/modfile.h"

#include <map>

namespace workcmd {

base::Command CmdUse("go work use [-r] moddirs", "add modules to workspace file", R"(
Use provides a command-line interface for adding directories, optionally recursively, to
a go.work file.

A use directive is added to go.work for each argument directory that holds a go.mod file,
and the use directive of an argument directory that has no go.mod (or no longer exists)
is removed. A directory is written relative to the directory of go.work when it is given
relative, and absolute when it is given absolute.

The -r flag searches recursively for modules in the argument directories, and the use
command operates as if each of the directories were given as an argument; symbolic links
are not followed.
)");

namespace {

namespace filepath = golib::filepath;
namespace os = golib::os;

bool useR = false;

// The absolute form of dir and its spelling in go.work: absolute when dir is, else relative
// to the directory of go.work when such a path exists.
std::pair<std::string, std::string> pathRel(const std::string& workDir, const std::string& dir) {
  if (filepath::IsAbs(dir)) {
    std::string abs = filepath::Clean(dir);
    return {abs, abs};
  }
  std::string abs = filepath::Join(base::Cwd(), dir);
  auto [rel, err] = filepath::Rel(workDir, abs);
  if (err)
    return {abs, abs};
  return {abs, modload::ToDirectoryPath(rel)};
}

void runUse(golib::context::Context, base::Command&, std::vector<std::string> args) {
  modload::ForceUseModules = true;
  std::string gowork = mustWorkFile();
  auto [wf, rerr] = modload::ReadWorkFile(gowork);
  if (rerr)
    base::Fatalf("go: %v", rerr);
  std::string workDir = filepath::Dir(gowork);

  // The spellings of each directory go.work uses, by absolute directory.
  std::map<std::string, std::vector<std::string>> haveDirs;
  for (const modfile::Use& u : wf->Use) {
    std::string abs =
        filepath::IsAbs(u.Path) ? filepath::Clean(u.Path) : filepath::Join(workDir, u.Path);
    haveDirs[abs].push_back(u.Path);
  }
  if (args.empty())
    base::Fatalf("go: 'go work use' requires one or more directory arguments");

  // The spelling to keep of each directory looked at; "" drops it.
  std::map<std::string, std::string> keepDirs;
  auto lookDir = [&](const std::string& d) {
    auto [absDir, dir] = pathRel(workDir, d);
    std::string file = filepath::Join(absDir, "go.mod");
    auto [fi, err] = fsys::Stat(file);
    if (err) {
      if (os::IsNotExist(err))
        keepDirs.try_emplace(absDir, "");
      else
        base::Errorf("go: %v", err);
      return;
    }
    if (!fi.Mode().IsRegular()) {
      base::Errorf("go: %v is not regular", base::ShortPath(file));
      return;
    }
    if (auto it = keepDirs.find(absDir);
        it != keepDirs.end() && !it->second.empty() && it->second != dir) {
      base::Errorf("go: already added \"%s\" as \"%s\"", dir, it->second);
      return;
    }
    keepDirs[absDir] = dir;
  };

  for (const std::string& useDir : args) {
    if (!useR) {
      lookDir(useDir);
      continue;
    }
    std::string absArg = pathRel(workDir, useDir).first;
    golib::error werr =
        fsys::Walk(useDir,
                   [&](const std::string& path, const os::FileInfo* info,
                       const golib::error& err) -> golib::error {
                     if (err)
                       return err;
                     if (!info->IsDir()) {
                       if (info->Mode() & os::ModeSymlink) {
                         auto [target, serr] = fsys::Stat(path);
                         if (!serr && target.IsDir())
                           golib::fmt::Fprintf(os::Stderr(), "warning: ignoring symlink %s\n",
                                               base::ShortPath(path));
                       }
                       return nullptr;
                     }
                     lookDir(path);
                     return nullptr;
                   });
    if (werr && !os::IsNotExist(werr))
      base::Errorf("go: %v", werr);
    // Directories go.work uses below the argument that the walk did not find are gone.
    for (const auto& [absDir, spellings] : haveDirs)
      if (str::HasFilePathPrefix(absDir, absArg))
        keepDirs.try_emplace(absDir, "");
  }
  base::ExitIfErrors();

  for (const auto& [absDir, keepDir] : keepDirs) {
    int kept = 0;
    for (const std::string& dir : haveDirs[absDir]) {
      if (dir == keepDir)
        kept++;
      else
        (void)wf->DropUse(dir);
    }
    if (!keepDir.empty() && kept != 1) {
      if (kept > 1)
        (void)wf->DropUse(keepDir);
      (void)wf->AddUse(keepDir, "");
    }
  }
  modload::UpdateWorkFile(*wf);
  if (golib::error err = modload::WriteWorkFile(gowork, *wf))
    base::Fatalf("go: %v", err);
}

} // namespace

void setupUse() {
  CmdUse.Run = runUse;
  CmdUse.Flag.BoolVar(&useR, "r", false, "");
  base::AddModCommonFlags(CmdUse.Flag);
}

} // namespace workcmd
