// go get in GOPATH mode: the checks that come before any network access (flags, arguments,
// the first GOPATH entry a new package would go into), the download loop that checks each
// package's repository out into GOPATH (or updates it with -u) and walks its imports, then
// the install of the named packages.
#include "cmd/go/internal/get/get.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/vcs/vcs.h"
#include "cmd/go/internal/web/web.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/init.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"

#include <set>

namespace get {

// Setup ties this command to runGet, which settles every argument complaint first and only then
// calls download once for each path that downloadPaths yields. download is recursive: it loads a
// package, has downloadPackage bring its repository into place when needed, loads it again, and
// calls itself on the imports. Two sets that last the whole run bound this work, one keyed by
// import path and one by checkout directory, so an import cycle ends and a repository shared by
// several packages is handled once. Errors are mostly reported and collected so that other
// packages go on, and runGet stops between stages if there were any.
base::Command CmdGet("go get [-d] [-f] [-t] [-u] [-v] [-fix] [build flags] [packages]",
                     "download and install packages and dependencies", R"(
Get downloads the packages named by the import paths, along with their
dependencies. It then installs the named packages, like 'go install'.

The -d flag instructs get to stop after downloading the packages; that is,
it instructs get not to install the packages.

The -f flag, valid only when -u is set, forces get -u not to verify that
each package has been checked out from the source control repository
implied by its import path. This can be useful if the source is a local fork
of the original.

The -fix flag instructs get to run the fix tool on the downloaded packages
before resolving dependencies or building the code.

The -t flag instructs get to also download the packages required to build
the tests for the specified packages.

The -u flag instructs get to use the network to update the named packages
and their dependencies. By default, get uses the network to check out
missing packages but does not use it to look for updates to existing packages.

The -v flag enables verbose progress and debug output.

Get also accepts build flags to control the installation. See 'go help build'.

When checking out a new package, get creates the target directory
GOPATH/src/<import-path>. If the GOPATH contains multiple entries,
get uses the first one. For more details see: 'go help gopath'.

When checking out or updating a package, get looks for a branch or tag
that matches the locally installed version of Go. The most important
rule is that if the local installation is running version "go1", get
searches for a branch or tag named "go1". If no such version exists
it retrieves the default branch of the package.

When go get checks out or updates a Git repository,
it also updates any git submodules referenced by the repository.

Get never checks out or updates code stored in vendor directories.

For more about build flags, see 'go help build'.

For more about specifying packages, see 'go help packages'.

For more about how 'go get' finds source code to
download, see 'go help importpath'.

This text describes the behavior of get when using GOPATH
to manage source code and dependencies.
If the go command is running in module-aware mode,
the details of get's flags and effects change, as does 'go help get'.
See 'go help modules' and 'go help module-get'.

See also: go build, go install, go clean.
)");

// The long text is empty here because Setup builds it from the usage line and long text of CmdGet.
base::Command HelpGopathGet("gopath-get", "legacy GOPATH go get", "");

namespace {

namespace filepath = golib::filepath;
namespace strings = golib::strings;
namespace os = golib::os;

// Filled by the flag parser through the pointers registered in Setup, then read directly by
// runGet, download and downloadPackage. getF matters only together with getU, and runGet refuses
// it alone.
bool getD = false, getF = false, getT = false, getU = false, getFix = false, getInsecure = false;

// Each only when the environment leaves it empty: no prompt or interactive helper may wait
// for a password.
void quietVCSPrompts() {
  // A variable that is set but empty counts as unset too, since only the value is looked at.
  auto unset = [](const char* key) { return os::Getenv(key).empty(); };
  if (unset("GIT_TERMINAL_PROMPT"))
    (void)os::Setenv("GIT_TERMINAL_PROMPT", "0");
  // Either variable means the user has chosen an ssh command, so both must be empty before one is
  // supplied. With GIT_SSH set and GIT_SSH_COMMAND empty, nothing is changed.
  if (unset("GIT_SSH") && unset("GIT_SSH_COMMAND"))
    (void)os::Setenv("GIT_SSH_COMMAND", "ssh -o ControlMaster=no -o BatchMode=yes");
  if (unset("GCM_INTERACTIVE"))
    (void)os::Setenv("GCM_INTERACTIVE", "never");
}

// Why a new package cannot go into the first GOPATH entry; "" when it can.
std::string gopathProblem() {
  // Only the first entry is judged, because downloadPackage puts new checkouts there. With a
  // GOPATH of two entries, a fault in the second goes unreported here.
  std::vector<std::string> list = filepath::SplitList(cfg::BuildContext.GOPATH);
  if (list.empty() || list[0].empty())
    return "cannot download, $GOPATH not set. For more details see: 'go help gopath'";
  // Both sides are cleaned so that a trailing slash or a doubled separator does not hide that they
  // are the same directory.
  if (filepath::Clean(list[0]) == filepath::Clean(cfg::GOROOT))
    return "cannot download, $GOPATH must not be set to $GOROOT. For more details see: 'go help "
           "gopath'";
  // No error from Stat means the file exists, which marks the entry as a Go source tree even when
  // it is not the GOROOT in use.
  if (!fsys::Stat(filepath::Join(list[0], "src/cmd/go/alldocs.go")).err)
    return golib::fmt::Sprintf(
        "cannot download, %s is a GOROOT, not a GOPATH. For more details see: 'go help gopath'",
        list[0]);
  return "";
}

// Whether the import path already has a directory under a source root.
bool inSourceRoot(const std::string& path) {
  // GOROOT is searched as well, so standard library packages count as present even when GOPATH is
  // unusable.
  std::vector<std::string> roots = filepath::SplitList(cfg::BuildContext.GOPATH);
  roots.push_back(cfg::GOROOT);
  for (const std::string& root : roots) {
    if (root.empty())
      continue;
    auto [isDir, err] = fsys::IsDir(filepath::Join(root, "src", path));
    if (!err && isDir)
      return true;
  }
  return false;
}

// The import paths already processed, and the checkout directories already considered,
// in this run.
std::set<std::string> downloadCache, downloadRootCache;

// The tag to sync a checkout to: "go1" when the repository has it, else "" (the tool's
// default branch).
std::string selectTag(const std::vector<std::string>& tags) {
  // The match is exact: with the tags "go1.2" and "v1" the result is "", and TagSync then gets the
  // empty tag.
  for (const std::string& t : tags)
    if (t == "go1")
      return t;
  return "";
}

golib::error checkImportPath(const std::string& path) {
  if (golib::error err = module::CheckImportPath(path))
    return err;
  // The path becomes directories under src, so an element such as ".git" in "example.com/.git/x"
  // is refused here. The empty test guards the elem[0] access.
  for (const std::string& elem : strings::Split(path, "/"))
    if (!elem.empty() && elem[0] == '.')
      return golib::fmt::Errorf("malformed import path %q: leading dot in path element", path);
  return nullptr;
}

// Checks out (or with -u updates) the repository holding p, then syncs it to the tag that
// suits this Go release. p may be a pattern's pseudo-package whose import path holds "...".
golib::error downloadPackage(load::Package* p) {
  // The build record may be null for a package that could not be found. It is created here because
  // the roots chosen below are stored in it, and bp refers into it for the rest of the function.
  if (!p->Internal.Build)
    p->Internal.Build = std::make_shared<golib::build::Package>();
  golib::build::Package& bp = *p->Internal.Build;
  std::string importPrefix = p->ImportPath;
  // The repository lookup needs a plain path, so a pattern is cut at the last slash before its
  // first "...": "example.com/a/b.../c" becomes "example.com/a". A pattern with no slash before
  // the dots, such as "b...", names no repository and is an error.
  if (size_t i = importPrefix.find("..."); i != std::string::npos) {
    size_t slash = importPrefix.rfind('/', i);
    if (slash == std::string::npos)
      return golib::fmt::Errorf("cannot expand ... in %q", p->ImportPath);
    importPrefix.resize(slash);
  }
  if (golib::error err = checkImportPath(importPrefix))
    return golib::fmt::Errorf("%s: invalid import path: %v", p->ImportPath, err);
  web::SecurityMode security =
      module::MatchPrefixPatterns(cfg::GOINSECURE, importPrefix) ? web::Insecure : web::SecureOnly;

  const vcs::Cmd* tool = nullptr;
  std::string repo, rootPath;
  bool blindRepo = false; // a checkout whose origin cannot be read
  // A known source root means the package is already on disk, so the tool and the repository root
  // come from the directory. Otherwise both are looked up from the import path. Either way
  // rootPath ends up slash-separated and relative to the source root.
  if (!bp.SrcRoot.empty()) {
    vcs::FromDirResult found = vcs::FromDir(p->Dir, bp.SrcRoot, false);
    if (found.err)
      return found.err;
    if (!str::HasFilePathPrefix(found.repoDir, bp.SrcRoot))
      golib::runtime::Panic(
          golib::fmt::Sprintf("repository %q not in source root %q", found.repoDir, bp.SrcRoot));
    tool = found.cmd;
    rootPath = filepath::ToSlash(str::TrimFilePathPrefix(found.repoDir, bp.SrcRoot));
    if (golib::error err = vcs::CheckGOVCS(*tool, rootPath))
      return err;
    repo = "<local>";
    if (getU && tool->RemoteRepo) {
      std::string dir = filepath::Join(bp.SrcRoot, filepath::FromSlash(rootPath));
      auto [remote, err] = tool->RemoteRepo(*tool, dir);
      // An origin that cannot be read does not stop the update. It only switches off the two
      // checks that need it, the comparison just below and the protocol check further down.
      blindRepo = static_cast<bool>(err);
      repo = remote;
      if (!getF && !err) {
        // A failed lookup is ignored and the update goes on with the existing checkout. Only a
        // custom import path whose declared repository differs from the checked-out one is an
        // error, and -f skips the whole comparison.
        if (auto [rr, rerr] = vcs::RepoRootForImportPath(importPrefix, vcs::IgnoreMod, security);
            !rerr) {
          std::string want = rr->Repo;
          // The declared address is put through the tool's own resolution, where it has one, so
          // that two spellings of one repository do not count as a mismatch. If that fails, the
          // address is compared as declared.
          if (rr->VCS->ResolveRepo)
            if (auto [resolved, e] = rr->VCS->ResolveRepo(*rr->VCS, dir, want); !e)
              want = resolved;
          if (remote != want && rr->IsCustom)
            return golib::fmt::Errorf(
                "%s is a custom import path for %s, but %s is checked out from %s", rr->Root,
                web::RedactedText(want), dir, web::RedactedText(remote));
        }
      }
    }
  } else {
    auto [rr, err] = vcs::RepoRootForImportPath(importPrefix, vcs::IgnoreMod, security);
    if (err)
      return err;
    tool = rr->VCS;
    repo = rr->Repo;
    rootPath = rr->Root;
  }
  if (!blindRepo && !tool->IsSecure(repo) && security != web::Insecure)
    return golib::fmt::Errorf("cannot download, %v uses insecure protocol",
                              web::RedactedText(repo));

  // A new package gets its roots now, since the target directory below is built from bp.SrcRoot.
  // gopathProblem must come first: it guarantees that the list has a non-empty first entry to
  // index.
  if (bp.SrcRoot.empty()) {
    if (std::string problem = gopathProblem(); !problem.empty())
      return golib::errors::New(problem);
    std::string first = filepath::SplitList(cfg::BuildContext.GOPATH)[0];
    bp.Root = first;
    bp.SrcRoot = filepath::Join(first, "src");
    bp.PkgRoot = filepath::Join(first, "pkg");
  }
  std::string root = filepath::Join(bp.SrcRoot, filepath::FromSlash(rootPath));
  if (golib::error err = vcs::CheckNested(*tool, root, bp.SrcRoot))
    return err;
  // Packages of one repository share a root: after "example.com/r/a" has been handled,
  // "example.com/r/b" gives the same directory and returns here as a success without touching the
  // network again.
  if (!downloadRootCache.insert(root).second)
    return nullptr;
  if (cfg::BuildV)
    golib::fmt::Fprintf(os::Stderr(), "%s (download)\n", rootPath);

  // A new checkout goes only where nothing is yet, so that no work is stepped on.
  std::string meta = filepath::Join(root, "." + tool->Cmd);
  // An error from Stat is read as "not there". For git the path tested is root/.git: if it is
  // missing while root exists, the directory is left alone and reported; if it is present, the
  // checkout is updated instead of created.
  if (os::Stat(meta).err) {
    if (!os::Stat(root).err)
      return golib::fmt::Errorf("%s exists but %s does not - stale checkout?", root, meta);
    // This has to be recorded before MkdirAll, which may create the GOPATH directory itself. The
    // notice appears only when GOPATH is a single entry, because bp.Root is compared with the
    // whole variable.
    bool gopathExisted = !os::Stat(bp.Root).err;
    // Only the parent is made; root itself is left for the tool's Create.
    if (golib::error err = os::MkdirAll(filepath::Dir(root), 0777))
      return err;
    if (cfg::BuildV && !gopathExisted && bp.Root == cfg::BuildContext.GOPATH)
      golib::fmt::Fprintf(os::Stderr(), "created GOPATH=%s; see 'go help gopath'\n", bp.Root);
    if (golib::error err = tool->Create(root, repo))
      return err;
  } else if (golib::error err = tool->Download(root)) {
    return err;
  }

  if (cfg::BuildN) {
    // No command ran, so there are no tags to choose from.
    golib::fmt::Fprintf(os::Stderr(), "# cd %s; %s sync/update\n", root, tool->Cmd);
    return nullptr;
  }
  // Tags are read after the create or update, so that tags which have just arrived can be chosen.
  auto [tags, err] = tool->Tags(root);
  if (err)
    return err;
  return tool->TagSync(root, selectTag(tags));
}

// Downloads the package of arg, as parent imports it (null for a command-line argument),
// and then the packages it imports.
void download(const golib::context::Context& ctx, std::string arg, load::Package* parent,
              load::ImportStack& stk, int mode) {
  // Used for the first load and again after a checkout, so both resolve the path in the same way.
  // The mode passed in has no effect without a parent.
  auto load1 = [&](const std::string& path, int m) {
    if (!parent) // neither module nor vendor resolution
      return load::LoadImport(ctx, load::PackageOpts{}, path, base::Cwd(), nullptr, &stk, {}, 0);
    return load::LoadImport(ctx, load::PackageOpts{}, path, parent->Dir, parent, &stk, {},
                            m | load::ResolveModule);
  };
  load::Package* p = load1(arg, mode);
  // Only a hard error ends the walk here. A package that is merely missing carries on, because
  // fetching it is the purpose of what follows.
  if (p->Error && p->Error->Hard) {
    base::Errorf("%v", golib::error(p->Error));
    return;
  }
  arg = p->ImportPath;
  if (p->Standard)
    return;
  // The insert happens in every case. A package seen before is walked again only in test mode,
  // since an earlier visit as somebody's import would have skipped its test imports. The recursive
  // call below passes mode 0, so this exception cannot keep a cycle going.
  if (!downloadCache.insert(arg).second && !(mode & load::GetTestDeps))
    return;

  std::vector<load::Package*> pkgs = {p};
  // Dots are expanded only while the import stack is empty. It is not empty while the imports of a
  // wildcard's packages are being walked.
  bool wildcardOkay = stk.Paths().empty();
  bool isWildcard = false;
  if (p->Dir.empty() || getU) {
    stk.Push(arg);
    if (golib::error err = downloadPackage(p)) {
      auto perr = std::make_shared<load::PackageError>();
      perr->ImportStack = stk.Paths();
      perr->Err = err;
      perr->Hard = true;
      base::Errorf("%v", golib::error(perr));
      stk.Pop();
      return;
    }
    stk.Pop();

    std::vector<std::string> args = {arg};
    if (wildcardOkay && strings::Contains(arg, "...")) {
      std::shared_ptr<search::Match> m = search::NewMatch(arg);
      if (m->IsLocal()) {
        m->MatchDirs({});
        args = m->Dirs;
      } else {
        m->MatchPackages();
        args = m->Pkgs;
      }
      for (const golib::error& err : m->Errs)
        base::Errorf("%v", err);
      isWildcard = true;
    }
    // The checkout may have changed what these paths load as.
    load::ClearPackageCachePartial(args);
    pkgs.clear();
    for (const std::string& a : args) {
      load::Package* q = load1(a, mode);
      // A package that fails to load is reported and left out, and the others matched by the
      // pattern are still walked.
      if (q->Error) {
        base::Errorf("%v", golib::error(q->Error));
        continue;
      }
      pkgs.push_back(q);
    }
  }

  for (load::Package* q : pkgs) {
    // The fix tool rewrites source files and may change their imports, so the package is loaded
    // again before its imports are read. The early return comes before the push below, which keeps
    // the stack balanced.
    if (getFix) {
      base::Run(str::StringList(cfg::BuildToolexec, base::Tool("fix"),
                                base::RelPaths(q->InternalAllGoFiles())));
      std::string path = q->ImportPath;
      q = load::ReloadPackageNoFlags(path, &stk);
      if (q->Error) {
        base::Errorf("%v", golib::error(q->Error));
        return;
      }
    }
    if (isWildcard)
      stk.Push(q->ImportPath);
    std::vector<std::string> imports = q->Imports;
    if (mode & load::GetTestDeps)
      imports = str::StringList(imports, q->TestImports, q->XTestImports);
    // These are the imports as written in the source, matched by index with the front of the list
    // above, whose entries may already be resolved to vendor directories. The pointer is null when
    // the package has no build record, and then the path itself is used.
    const std::vector<std::string>* raw = q->Internal.Build ? &q->Internal.Build->Imports : nullptr;
    for (size_t i = 0; i < imports.size(); i++) {
      std::string path = imports[i];
      if (path == "C")
        continue;
      std::string orig = raw && i < raw->size() ? (*raw)[i] : path;
      // The test uses the written form, because a resolved path may rightly contain a vendor
      // directory. For "example.com/a/vendor/example.com/b", j is 14, and skipping the 7
      // characters of "vendor/" leaves "example.com/b" as the path to suggest.
      if (auto [j, ok] = load::FindVendor(orig); ok) {
        stk.Push(path);
        auto perr = std::make_shared<load::PackageError>();
        perr->ImportStack = stk.Paths();
        perr->Err = load::ImportErrorf(orig, "%s must be imported as %s", orig,
                                       orig.substr(j + std::string_view("vendor/").size()));
        stk.Pop();
        base::Errorf("%v", golib::error(perr));
        continue;
      }
      // Test imports come unresolved.
      if (i >= q->Imports.size())
        path = load::ResolveImportPath(q, path);
      // Mode 0 means that -t brings in the test imports of the command-line packages but not those
      // of their dependencies.
      download(ctx, path, q, stk, 0);
    }
    if (isWildcard)
      stk.Pop();
  }
}

// The paths to download for the command line: the packages each pattern matches, and a
// pattern with "..." that matches nothing yet as it stands.
std::vector<std::string> downloadPaths(const std::vector<std::string>& patterns) {
  std::vector<std::string> paths;
  for (const std::shared_ptr<search::Match>& m : search::ImportPathsQuiet(patterns, {})) {
    // Keeping the bare pattern lets download fetch the repository named by its prefix and match
    // again afterwards. A pattern without "..." contributes just its matches, which may be none.
    if (m->Pkgs.empty() && strings::Contains(m->Pattern(), "..."))
      paths.push_back(m->Pattern());
    else
      paths.insert(paths.end(), m->Pkgs.begin(), m->Pkgs.end());
  }
  return paths;
}

void runGet(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  if (modload::Enabled())
    base::Fatalf("go: modules not implemented");
  work::BuildInit();
  if (getF && !getU)
    base::Fatalf("go: cannot use -f flag without -u");
  if (getInsecure)
    base::Fatalf("go: -insecure flag is no longer supported; use GOINSECURE instead");
  // Set in this process's environment before the first version control command, so that the tools
  // started later inherit it.
  quietVCSPrompts();

  // Bad .go arguments are collected, so one run reports them all, while an "@" ends the command at
  // once. "x.go" is refused outright, but "example.com/x.go" only if a file is there, since an
  // import path may end in ".go".
  for (const std::string& arg : args) {
    if (strings::Contains(arg, "@"))
      base::Fatalf("go: can only use path@version syntax with 'go get' and 'go install' in "
                   "module-aware mode");
    if (strings::HasSuffix(arg, ".go")) {
      if (!strings::Contains(arg, "/")) {
        base::Errorf("go: %s: arguments must be package or module paths", arg);
        continue;
      }
      if (auto [fi, err] = os::Stat(arg); !err && !fi.IsDir())
        base::Errorf("go: %s exists as a file, but 'go get' requires package arguments", arg);
    }
  }
  base::ExitIfErrors();
  if (args.empty())
    args = {"."};

  // A package that would be new cannot be placed: say so before any network access.
  std::string problem = gopathProblem();
  // Arguments that start with a dot, are absolute, or already have a directory under a source root
  // need no new place, so a bad GOPATH does not block them.
  for (const std::string& arg : args)
    if (!problem.empty() && !strings::HasPrefix(arg, ".") && !filepath::IsAbs(arg) &&
        !inSourceRoot(arg))
      base::Errorf("package %s: %s", arg, problem);
  base::ExitIfErrors();

  // One stack serves all the arguments. download pops whatever it pushes on every way out, so each
  // argument starts with it empty.
  load::ImportStack stk;
  int mode = getT ? load::GetTestDeps : 0;
  for (const std::string& path : downloadPaths(args))
    download(ctx, path, nullptr, stk, mode);
  base::ExitIfErrors();

  // What the checkouts brought in is loaded afresh.
  load::ClearPackageCache();
  // The original arguments are matched again rather than the download paths, so patterns now cover
  // the packages just fetched. With -d the load and its error check still happen, and only the
  // install is left out.
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, load::PackageOpts{}, args);
  load::CheckPackageErrors(pkgs);
  if (getD)
    return;
  work::InstallPackages(ctx, args, pkgs);
}

} // namespace

void Setup() {
  // A second call must do nothing, or the flags would be registered twice on the same set.
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdGet.Run = runGet;
  work::AddBuildFlags(CmdGet, work::OmitModFlag | work::OmitModCommonFlags);
  golib::flag::FlagSet& fs = CmdGet.Flag;
  fs.BoolVar(&getD, "d", false, "");
  fs.BoolVar(&getF, "f", false, "");
  fs.BoolVar(&getT, "t", false, "");
  fs.BoolVar(&getU, "u", false, "");
  fs.BoolVar(&getFix, "fix", false, "");
  // Registered only so that runGet can answer it with a message that points to GOINSECURE.
  fs.BoolVar(&getInsecure, "insecure", false, "");
  HelpGopathGet.Long = "\nThe 'go get' command changes behavior depending on whether the\n"
                       "go command is running in module-aware mode or legacy GOPATH mode.\n"
                       "This help text, accessible as 'go help gopath-get' even in module-aware "
                       "mode,\ndescribes 'go get' as it operates in legacy GOPATH mode.\n\n"
                       "Usage: " +
                       CmdGet.UsageLine + "\n" + CmdGet.Long;
}

} // namespace get
