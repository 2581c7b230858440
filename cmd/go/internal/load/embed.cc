// //go:embed patterns to the files the compiler embeds, and the build information stamped
// into main packages (modules, build settings, version-control status).
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/flag.h"
#include "cmd/go/internal/load/internal.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/str/str.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/runtime/debug/buildinfo.h"
#include "x/mod/module/module.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace load {

namespace detail {

using golib::error;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using golib::fmt::Errorf;

namespace {

// A slash-separated relative path without empty, "." or ".." elements.
bool validPath(std::string_view name) {
  if (name == ".")
    return true;
  for (;;) {
    size_t i = name.find('/');
    std::string_view elem = name.substr(0, i);
    if (elem.empty() || elem == "." || elem == "..")
      return false;
    if (i == std::string_view::npos)
      return true;
    name = name.substr(i + 1);
  }
}

// "." passes validPath but would name the package directory itself, so it is refused here. "img/",
// "/img" and "a//b" fail because each yields an empty element.
bool validEmbedPattern(std::string_view pattern) {
  return pattern != "." && validPath(pattern);
}

// CheckFilePath returns an error for a name it rejects, so a non-null result means bad; the
// version-control directories are listed by hand. An empty name is caught first, which lets
// embedPattern read name[0] after a false result.
bool isBadEmbedName(std::string_view name) {
  if (name.empty() || module::CheckFilePath(name))
    return true;
  return name == ".bzr" || name == ".hg" || name == ".git" || name == ".svn";
}

// dir with the glob metacharacters escaped, and a trailing separator.
std::string globPrefix(const std::string& dir) {
  std::string out;
  // Only the pattern may hold wildcards, the directory is literal: "/src/a[1]" becomes
  // "/src/a\[1]/", where a bare bracket would match a directory "a1" instead.
  for (char c : dir) {
    if (c == '*' || c == '?' || c == '[' || c == '\\')
      out += '\\';
    out += c;
  }
  if (out.empty() || out.back() != filepath::Separator)
    out += filepath::Separator;
  return out;
}

// A path relative to pkgdir, slash-separated; with slash the separator, the trimmed path as
// it is, without another copy.
std::string relSlash(std::string_view path, std::string_view pkgdir) {
  std::string rel = str::TrimFilePathPrefix(path, pkgdir);
  if constexpr (filepath::Separator != '/')
    rel = filepath::ToSlash(rel);
  return rel;
}

bool exists(const std::string& path) {
  return !fsys::Stat(path).err;
}

// The files of one pattern added to list; have[file] holds the serial of the last pattern
// that listed file.
error embedPattern(const std::string& pkgdir, const std::string& pattern, int pid,
                   std::unordered_map<std::string, int>& have, std::set<std::string>& dirOK,
                   std::vector<std::string>& list) {
  std::string glob = pattern;
  bool all = false;
  // Only glob loses the prefix. The caller still files the result, or the error, under the whole
  // pattern, such as "all:img".
  if (strings::HasPrefix(glob, "all:")) {
    glob = glob.substr(4);
    all = true;
  }
  if (golib::path::Match(glob, "").err || !validEmbedPattern(glob))
    return golib::errors::New("invalid pattern syntax");
  auto [match, gerr] = fsys::Glob(globPrefix(pkgdir) + glob);
  if (gerr)
    return gerr;
  auto add = [&](std::string rel) {
    // A new entry starts at 0 and serials start at 1, so a first sighting is listed. If pattern 1
    // listed a.txt, pattern 2 finds 1, lists it again in its own list and stores 2; another
    // sighting under pattern 2 is dropped.
    if (int& last = have[rel]; last != pid) {
      last = pid;
      list.push_back(std::move(rel));
    }
  };
  for (const std::string& file : match) {
    std::string rel = relSlash(file, pkgdir);
    // Lstat does not follow links, so a matched symbolic link is neither regular nor a directory
    // and ends in the irregular-file error below.
    auto [info, lerr] = fsys::Lstat(file);
    if (lerr)
      return lerr;
    std::string what = info.IsDir() ? "directory" : "file";
    // Climbs from the match towards pkgdir and stops before it, so the package's own go.mod is not
    // taken for another module's. With pkgdir "/p" and file "/p/a/b.txt" it checks "/p/a/b.txt"
    // and "/p/a". A path in dirOK ends the climb because its parents were checked along with it.
    for (std::string dir = file; dir.size() > pkgdir.size() + 1 && !dirOK.count(dir);
         dir = filepath::Dir(dir)) {
      if (exists(filepath::Join(dir, "go.mod")))
        return Errorf("cannot embed %s %s: in different module", what, rel);
      if (dir != file) {
        if (auto [di, derr] = fsys::Lstat(dir); !derr && !di.IsDir())
          return Errorf("cannot embed %s %s: in non-directory %s", what, rel,
                        dir.substr(pkgdir.size() + 1));
      }
      // Entered before the name check, but a bad name returns an error that ends the whole
      // resolution, so the entry is not consulted again.
      dirOK.insert(dir);
      if (std::string elem = filepath::Base(dir); isBadEmbedName(elem)) {
        if (dir == file)
          return Errorf("cannot embed %s %s: invalid name %s", what, rel, elem);
        return Errorf("cannot embed %s %s: in invalid directory %s", what, rel, elem);
      }
    }
    if (info.Mode().IsRegular()) {
      add(rel);
    } else if (info.IsDir()) {
      int count = 0;
      error werr = fsys::Walk(
          file,
          [&](const std::string& path, const golib::os::FileInfo* fi, const error& err) -> error {
            if (err)
              return err;
            const std::string& name = fi->Name();
            // The matched directory itself is exempt, so a pattern may name "_data" outright.
            // Below it, ".keep" is skipped unless the pattern has "all:", while ".git" is skipped
            // even then. SkipDir prunes a whole subtree; for a file, null just moves on to the
            // next entry.
            if (path != file &&
                (isBadEmbedName(name) || ((name[0] == '.' || name[0] == '_') && !all)))
              return fi->IsDir() ? filepath::SkipDir : nullptr;
            if (fi->IsDir())
              return exists(filepath::Join(path, "go.mod")) ? filepath::SkipDir : nullptr;
            if (!fi->Mode().IsRegular())
              return nullptr;
            // Counted apart from add, which may drop a repeated file; a directory whose files are
            // already listed must not look empty.
            count++;
            add(relSlash(path, pkgdir));
            return nullptr;
          });
      if (werr)
        return werr;
      if (count == 0)
        return Errorf("cannot embed directory %s: contains no embeddable files", rel);
    } else {
      return Errorf("cannot embed irregular file %s", rel);
    }
  }
  if (list.empty())
    return golib::errors::New("no matching files found");
  return nullptr;
}

} // namespace

embedResult resolveEmbed(const std::string& pkgdir, const std::vector<std::string>& patterns) {
  embedResult r;
  std::unordered_map<std::string, int> have; // sorted into r.files at the end
  std::set<std::string> dirOK;
  int pid = 0;
  for (const std::string& pattern : patterns) {
    std::vector<std::string> list;
    if (error err = embedPattern(pkgdir, pattern, ++pid, have, dirOK, list)) {
      r.files.clear();
      r.pmap.clear();
      r.err = golib::MakeError<EmbedError>(pattern, err);
      return r;
    }
    std::sort(list.begin(), list.end());
    r.pmap[pattern] = std::move(list);
  }
  r.files.reserve(have.size());
  // Keys inside the map are const; extracting the node makes the string movable, so the names are
  // not copied.
  while (!have.empty())
    r.files.push_back(std::move(have.extract(have.begin()).key()));
  std::sort(r.files.begin(), r.files.end());
  return r;
}

namespace {
// Embed patterns resolved per directory and pattern list: the preloader resolves them on
// its workers, so that the loader's own task (one at a time) finds the walks done.
par::Cache<std::string, std::shared_ptr<const embedResult>> embedCache;
} // namespace

std::shared_ptr<const embedResult> resolveEmbedOnce(const std::string& pkgdir,
                                                    const std::vector<std::string>& patterns) {
  // The zero byte keeps the pieces apart, so patterns {"a", "b"} and {"ab"} get different keys.
  // Pattern order counts too: the same patterns in another order form another key.
  std::string key = pkgdir;
  for (const std::string& pattern : patterns)
    key.append(1, '\0').append(pattern);
  return embedCache.Do(
      key, [&] { return std::make_shared<const embedResult>(resolveEmbed(pkgdir, patterns)); });
}

void clearEmbedCache() {
  embedCache.Clear();
}

namespace {

// Recurses into a replacement. A replaced module carries no checksum of its own; the replacement
// gets one if it has a version. Without a version, as for a local directory, the entry reads
// "(devel)" and has no sum.
std::shared_ptr<golib::debug::Module> debugModule(const modinfo::ModulePublic& mi) {
  auto dm = std::make_shared<golib::debug::Module>();
  dm->Path = mi.Path;
  dm->Version = mi.Version.empty() ? "(devel)" : mi.Version;
  if (mi.Replace)
    dm->Replace = debugModule(*mi.Replace);
  else if (!mi.Version.empty())
    dm->Sum = modfetch::Sum({mi.Path, mi.Version});
  return dm;
}

// Keyed by repository root, so main packages of one repository share a single status query,
// including its failure.
par::Cache<std::string, golib::Result<VCSStatus>> vcsStatusCache;

// The version-control settings of a main module's package; an error stops the stamping.
error appendVCS(const Package* p, golib::debug::BuildInfo& info) {
  if (cfg::BuildBuildvcs != "true" && cfg::BuildBuildvcs != "auto")
    return nullptr;
  // A module with a version is a dependency rather than the main module, and an unset VCSFromDir
  // hook leaves nothing to ask.
  if (!p->Module || !p->Module->Version.empty() || p->Standard || !VCSFromDir)
    return nullptr;
  golib::Result<VCSRepo> found = VCSFromDir(base::Cwd(), "");
  const VCSRepo& repo = found.value;
  if (error err = found.err) {
    if (golib::errors::Is(err, golib::os::ErrNotExist))
      return nullptr;
    return err;
  }
  // Containment either way counts as overlap; without it the stamps are left out silently. Overlap
  // alone is not enough, though: the checks below report an error when the package or module lies
  // in a different repository.
  if (!str::HasFilePathPrefix(p->Module->Dir, repo.Root) &&
      !str::HasFilePathPrefix(repo.Root, p->Module->Dir))
    return nullptr;
  if (!repo.Status)
    return nullptr;
  auto [pkgRepo, perr] = VCSFromDir(p->Dir, "");
  if (perr)
    return perr;
  if (pkgRepo.Root != repo.Root)
    return Errorf("main package is in repository %q but current directory is in repository %q",
                  pkgRepo.Root, repo.Root);
  auto [modRepo, merr] = VCSFromDir(p->Module->Dir, "");
  if (merr)
    return merr;
  if (modRepo.Root != repo.Root)
    return Errorf("main module is in repository %q but current directory is in repository %q",
                  modRepo.Root, repo.Root);
  auto st = vcsStatusCache.Do(repo.Root, [&] { return repo.Status(repo.Root); });
  if (st.err)
    return st.err;
  info.Settings.push_back({"vcs", repo.Cmd});
  if (!st.value.Revision.empty())
    info.Settings.push_back({"vcs.revision", st.value.Revision});
  if (!st.value.CommitTime.IsZero())
    info.Settings.push_back(
        {"vcs.time", st.value.CommitTime.UTC().Format(golib::time::RFC3339Nano)});
  info.Settings.push_back({"vcs.modified", st.value.Uncommitted ? "true" : "false"});
  return nullptr;
}

} // namespace

void setBuildInfo(Package* p) {
  golib::debug::BuildInfo info;
  if (p->Module)
    info.Main = *debugModule(*p->Module);
  std::map<std::pair<std::string, std::string>, std::shared_ptr<golib::debug::Module>> mdeps;
  std::set<const Package*> visited;
  std::vector<const Package*> q(p->Internal.Imports.begin(), p->Internal.Imports.end());
  // The queue grows during the walk, so it is indexed rather than iterated: insert may reallocate
  // it. visited ends the walk for packages reached along several import paths.
  for (size_t i = 0; i < q.size(); ++i) {
    const Package* p1 = q[i];
    if (!visited.insert(p1).second)
      continue;
    if (p1->Module && p1->Module->Path != info.Main.Path) {
      auto& slot = mdeps[{p1->Module->Path, p1->Module->Version}];
      if (!slot)
        slot = debugModule(*p1->Module);
    }
    q.insert(q.end(), p1->Internal.Imports.begin(), p1->Internal.Imports.end());
  }
  std::vector<module::Version> sorted;
  for (const auto& [key, _] : mdeps)
    sorted.push_back({key.first, key.second});
  // The map orders versions as plain text, with v1.10.0 before v1.9.0; module::Sort compares them
  // as semantic versions.
  module::Sort(sorted);
  for (const module::Version& v : sorted)
    info.Deps.push_back(mdeps[{v.Path, v.Version}]);
  info.Path = p->Internal.CmdlineFiles ? "command-line-arguments" : p->ImportPath;

  // The text form of the build information has one setting per line, so a newline inside a value
  // would split it.
  auto set = [&](std::string key, const std::string& value) {
    info.Settings.push_back({std::move(key), strings::ReplaceAll(value, "\n", " ")});
  };
  if (!p->Standard) {
    const golib::build::Context& bc = cfg::BuildContext;
    if (cfg::BuildASan)
      set("-asan", "true");
    // Recorded whenever the flag was given, even with an empty value; the three flag variables
    // below are recorded only when their text is non-empty.
    if (BuildAsmflags.Present())
      set("-asmflags", BuildAsmflags.String());
    set("-compiler", bc.Compiler);
    if (std::string f = BuildKobgoflags.String(); !f.empty() && bc.Compiler == "kobgo")
      set("-kobgoflags", f);
    if (std::string f = BuildGcflags.String(); !f.empty() && bc.Compiler == "gc")
      set("-gcflags", f);
    if (std::string f = BuildLdflags.String(); !f.empty())
      set("-ldflags", f);
    if (cfg::BuildMSan)
      set("-msan", "true");
    if (cfg::BuildRace)
      set("-race", "true");
    if (!bc.BuildTags.empty())
      set("-tags", strings::Join(bc.BuildTags, ","));
    set("CGO_ENABLED", bc.CgoEnabled ? "1" : "0");
    if (bc.CgoEnabled)
      for (const char* name : {"CGO_CFLAGS", "CGO_CPPFLAGS", "CGO_CXXFLAGS", "CGO_LDFLAGS"})
        set(name, cfg::Getenv(name));
    set("GOARCH", bc.GOARCH);
    if (!cfg::GOEXPERIMENT.empty())
      set("GOEXPERIMENT", cfg::GOEXPERIMENT);
    set("GOOS", bc.GOOS);
    if (auto [key, val] = cfg::GetArchEnv(); !key.empty() && !val.empty())
      set(key, val);
  }
  // An error the package already has is kept and this one is dropped. Either way the function
  // returns before BuildInfo is assigned, so no partial information is stored.
  if (error err = appendVCS(p, info)) {
    if (!p->Error) {
      p->Error = std::make_shared<PackageError>();
      p->Error->Err = Errorf("error obtaining VCS status: %v\n\tUse -buildvcs=false to disable "
                             "VCS stamping.",
                             err);
      p->Incomplete = true;
    }
    return;
  }
  p->Internal.BuildInfo = info.String();
}

} // namespace detail

// Goes past embedCache and walks the files on each call. On error the file list is empty.
golib::Result<std::vector<std::string>> ResolveEmbed(const std::string& dir,
                                                     const std::vector<std::string>& patterns) {
  detail::embedResult r = detail::resolveEmbed(dir, patterns);
  return {std::move(r.files), r.err};
}

} // namespace load
