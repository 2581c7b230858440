// Module records: go list -m's arguments, the record of one module version with its
// replacement, and the update, version, retraction and deprecation additions.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modinfo/modinfo.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/search/search.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/runtime/proc.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <algorithm>

namespace modload {

namespace fmt = golib::fmt;
namespace errors = golib::errors;
namespace filepath = golib::filepath;
namespace strings = golib::strings;
using modinfo::ModulePublic;
using module::Version;

namespace {

// Separates "nothing there" from real failures. The add functions below drop errors for which this
// returns true and record the others on the module.
bool notExistOrNoMatch(const error& err) {
  std::shared_ptr<const NoMatchingVersionError> nm;
  return errors::Is(err, golib::os::ErrNotExist) || errors::As(err, &nm);
}

// The first error wins: once a record has an error, later ones are dropped, so the order in which
// steps run decides which one is reported. err must be non-null, since its text is read straight
// away.
void setError(ModulePublic& m, const error& err) {
  if (!m.Error)
    m.Error = std::make_shared<modinfo::ModuleError>(modinfo::ModuleError{err.Error()});
}

// The record's error for a failed lookup of path at query.
std::shared_ptr<ModulePublic> errorRecord(const std::string& path, const std::string& query,
                                          error err) {
  // Gives the error a module path exactly once. A no-match error is wrapped with an empty version,
  // an error that already carries a ModuleError is left alone, and anything else is wrapped with
  // path and query. The record's Version holds the raw query in all three cases.
  std::shared_ptr<const NoMatchingVersionError> nm;
  std::shared_ptr<const module::ModuleError> me;
  if (errors::As(err, &nm))
    err = golib::MakeError<module::ModuleError>(path, "", err);
  else if (!errors::As(err, &me))
    err = golib::MakeError<module::ModuleError>(path, query, err);
  auto r = std::make_shared<ModulePublic>();
  r->Path = path;
  r->Version = query;
  setError(*r, err);
  return r;
}

bool isRegularFile(const std::string& name) {
  auto [fi, err] = golib::os::Stat(name);
  return !err && fi.Mode().IsRegular();
}

// Fills version, time, go version, GoMod and Dir of a module (or replacement) from the
// module cache, checking go.sum only where it must.
void completeFromModCache(Context ctx, ModulePublic& m, const Requirements* rs) {
  // A null rs means the module was asked for by explicit version, outside the build's
  // requirements, so go.sum is not consulted.
  bool noSumCheck = !rs || cfg::BuildMod == "mod";
  auto checksumOk = [&](std::string_view suffix) {
    return noSumCheck || m.Version.empty() ||
           modfetch::HaveSum({m.Path + std::string(suffix), m.Version});
  };
  // Resolve the version first, because the go.mod summary and the cache paths below are looked up
  // with m.Version, which this may rewrite. If the query fails, the error is recorded and the
  // remaining fields are still attempted with the version as given.
  if (!m.Version.empty()) {
    auto [q, err] = Query(ctx, m.Path, m.Version, "", nullptr);
    if (err)
      setError(m, err);
    else {
      m.Version = q->Version;
      m.Time = std::make_shared<golib::time::Time>(q->Time);
    }
  }
  Version mod{m.Path, m.Version};
  if (m.GoVersion.empty() && checksumOk("/go.mod")) {
    if (auto [summary, err] = rawGoModSummary(mod); !err)
      m.GoVersion = summary->goVersion;
  }
  // With no version, as for a directory replacement, there is no cache entry to look up; GoMod and
  // Dir keep what the caller set.
  if (m.Version.empty())
    return;
  if (checksumOk("/go.mod")) {
    // A computed cache path does not prove the file was downloaded, so GoMod is set only if a
    // regular file exists there. Errors here just leave the field empty.
    auto [gomod, err] = modfetch::CachePath(m.Path, m.Version, "mod");
    if (!err && isRegularFile(gomod))
      m.GoMod = gomod;
  }
  if (checksumOk("")) {
    if (auto [dir, err] = modfetch::DownloadDir(m.Path, m.Version); !err)
      m.Dir = dir;
  }
}

// Builds one record from scratch on each call. A null rs means m was named by explicit version:
// Indirect stays false and replacements are ignored, so the requested version itself is described.
std::shared_ptr<ModulePublic> moduleRecord(Context ctx, const Requirements* rs, const Version& m) {
  auto info = std::make_shared<ModulePublic>();
  info->Path = m.Path;
  info->Version = m.Version;
  // Main modules carry no version and return early, so they never reach the replacement or module
  // cache steps.
  if (m.Version.empty() && MainModules->Contains(m.Path)) {
    info->Main = true;
    auto [gv, ok] = goVersionByModule(m);
    if (!ok)
      golib::runtime::Panic("internal error: GoVersion not set for main module");
    info->GoVersion = gv;
    if (std::string root = MainModules->ModRoot(m); !root.empty()) {
      info->Dir = root;
      info->GoMod = modFilePath(root);
    }
    return info;
  }
  info->Indirect = rs && !rs->IsDirect(m.Path);
  if (auto [gv, ok] = goVersionByModule(m); ok)
    info->GoVersion = gv;

  if (!rs) {
    completeFromModCache(ctx, *info, rs);
    return info;
  }
  Version r = Replacement(m);
  if (r.Path.empty()) {
    // In vendor mode the module cache is left out, here and for replacements below, so fields such
    // as Time stay unset.
    if (cfg::BuildMod != "vendor")
      completeFromModCache(ctx, *info, rs);
    return info;
  }
  info->Replace = std::make_shared<ModulePublic>();
  info->Replace->Path = r.Path;
  info->Replace->Version = r.Version;
  if (auto [gv, ok] = goVersionByModule(m); ok)
    info->Replace->GoVersion = gv;
  // A replacement without a version is a directory. A relative one is joined to
  // replaceRelativeTo(), not to the current directory.
  if (r.Version.empty()) {
    std::string dir =
        filepath::IsAbs(r.Path) ? r.Path : filepath::Join(replaceRelativeTo(), r.Path);
    info->Replace->Dir = dir;
    info->Replace->GoMod = filepath::Join(dir, "go.mod");
  }
  if (cfg::BuildMod != "vendor") {
    completeFromModCache(ctx, *info->Replace, rs);
    // Code is read from the replacement, so the outer record shows the replacement's locations.
    info->Dir = info->Replace->Dir;
    info->GoMod = info->Replace->GoMod;
    info->Retracted = info->Replace->Retracted;
  }
  // This overwrites the value set earlier, even with an empty string if the replacement has no
  // known go version.
  info->GoVersion = info->Replace->GoVersion;
  return info;
}

void addUpdate(Context ctx, ModulePublic& m) {
  if (m.Version.empty())
    return;
  auto [info, err] = Query(ctx, m.Path, "upgrade", m.Version, CheckAllowed);
  if (err) {
    if (!notExistOrNoMatch(err))
      setError(m, err);
    return;
  }
  // Update is set only for a strictly newer version: at v1.2.0, a result of v1.2.0 leaves it null,
  // while v1.3.0 fills it.
  if (cmpVersion(info->Version, m.Version) > 0) {
    m.Update = std::make_shared<ModulePublic>();
    m.Update->Path = m.Path;
    m.Update->Version = info->Version;
    m.Update->Time = std::make_shared<golib::time::Time>(info->Time);
  }
}

void addVersions(Context ctx, ModulePublic& m, bool listRetracted) {
  // With listRetracted only exclusions filter the list; otherwise the stricter CheckAllowed is
  // used.
  auto [versions, err] =
      allowedVersions(ctx, m.Path, listRetracted ? AllowedFunc(CheckExclusions) : CheckAllowed);
  if (err)
    setError(m, err);
  else
    m.Versions = versions;
}

void addRetraction(Context ctx, ModulePublic& m) {
  if (m.Version.empty())
    return;
  error err = CheckRetractions(ctx, {m.Path, m.Version});
  // A null error means the version is not retracted. The retraction itself arrives as a
  // ModuleRetractedError, which is a result here and so does not go into m.Error.
  if (!err || notExistOrNoMatch(err))
    return;
  std::shared_ptr<const ModuleRetractedError> re;
  if (errors::As(err, &re)) {
    // Retracted must be non-empty to show the retraction, so a missing rationale gets a stock
    // text.
    if (re->Rationale.empty())
      m.Retracted = {"retracted by module author"};
    else
      m.Retracted = re->Rationale;
    return;
  }
  setError(m, err);
}

void addDeprecation(Context ctx, ModulePublic& m) {
  auto [deprecation, err] = CheckDeprecation(ctx, {m.Path, m.Version});
  if (err) {
    if (!notExistOrNoMatch(err))
      setError(m, err);
    return;
  }
  m.Deprecated = deprecation;
}

// The selected version of path: the root's under pruning, else the graph's.
std::string selectedVersion(const Requirements& rs, const ModuleGraph* mg, std::string_view path) {
  // A null mg is valid only with pruning on and path among the roots. The first loop of
  // listModules ensures this by asking for the full graph for every plain path that fails either
  // test.
  if (rs.pruning == pruningOn && !mg) {
    auto [v, ok] = rs.rootSelected(path);
    if (!ok)
      golib::runtime::Panic(
          fmt::Sprintf("internal error: root requirement expected but not found for %v", path));
    return v;
  }
  if (rs.pruning == pruningOn)
    if (auto [v, ok] = rs.rootSelected(path); ok)
      return v;
  return mg->Selected(path);
}

// rs may differ from the one passed in if the roots were raised to match the graph. err concerns
// the module graph; failures of single arguments are stored in their own records.
struct listResult {
  std::shared_ptr<const Requirements> rs;
  std::vector<std::shared_ptr<ModulePublic>> mods;
  error err;
};

// Works in two passes: the first rejects bad arguments and decides whether the module graph is
// needed, the second builds the records. Loading the graph is avoided when the roots can answer
// everything.
listResult listModules(Context ctx, std::shared_ptr<const Requirements> rs,
                       const std::vector<std::string>& args, modinfo::ListMode mode) {
  listResult out{rs, {}, nullptr};
  if (args.empty()) {
    for (const Version& m : MainModules->Versions())
      out.mods.push_back(moduleRecord(ctx, rs.get(), m));
    return out;
  }

  bool needFullGraph = false;
  for (const std::string& arg : args) {
    if (strings::Contains(arg, "\\"))
      base::Fatalf("go: module paths never use backslash");
    if (search::IsRelativePath(arg))
      base::Fatalf("go: cannot use relative path %s to specify module", arg);
    if (arg == "all" || strings::Contains(arg, "...")) {
      needFullGraph = true;
      if (!HasModRoot())
        base::Fatalf("go: cannot match %q: %v", arg, ErrNoModRoot);
      continue;
    }
    if (auto [path, vers, found] = strings::Cut(arg, "@"); found) {
      if (vers == "upgrade" || vers == "patch") {
        if (!rs->rootSelected(path).second || rs->pruning == pruningOff) {
          needFullGraph = true;
          if (!HasModRoot())
            base::Fatalf("go: cannot match %q: %v", arg, ErrNoModRoot);
        }
      }
      continue;
    }
    if (!rs->rootSelected(arg).second || rs->pruning == pruningOff) {
      needFullGraph = true;
      // With -versions a plain path is accepted outside a module, since the second pass can return
      // a record with only the path for the version list to be added to.
      if (!(mode & modinfo::ListVersions) && !HasModRoot())
        base::Fatalf("go: cannot match %q without -versions or an explicit version: %v", arg,
                     ErrNoModRoot);
    }
  }

  std::shared_ptr<ModuleGraph> mg;
  if (needFullGraph) {
    auto [g, gerr] = rs->Graph(ctx);
    mg = g;
    out.err = gerr;
    if (!gerr && !mg->allRootsSelected(*rs)) {
      auto [lifted, lerr] = liftRootsToGraph(ctx, rs);
      if (lerr)
        out.err = lerr;
      else {
        // rs and mg must be replaced together, because selectedVersion consults both. If lifting
        // fails, the earlier pair stays in use and the error is returned.
        out.rs = rs = lifted.rs;
        mg = lifted.mg;
      }
    }
  }

  // Removes duplicates among pattern matches only. The arguments "all all" list each module once,
  // but "all x" lists a dependency x twice, as plain paths do not consult this set.
  std::unordered_set<Version> listed;
  for (const std::string& arg : args) {
    if (auto [path, vers, found] = strings::Cut(arg, "@"); found) {
      std::string current = "none";
      if (mg)
        current = selectedVersion(*rs, mg.get(), path);
      else if (auto [v, ok] = rs->rootSelected(path); ok)
        current = v;
      // With a failed graph, "none" may only mean that the current version is unknown, so no
      // upgrade is computed from it. out.err already reports the cause.
      if (current == "none" && out.err && (vers == "upgrade" || vers == "patch"))
        continue;
      AllowedFunc allowed = CheckAllowed;
      // A null filter lets a revision query, or a listing that asks for retractions, resolve to a
      // version that CheckAllowed would refuse.
      if (IsRevisionQuery(vers) || (mode & modinfo::ListRetracted))
        allowed = nullptr;
      auto [info, qerr] = Query(ctx, std::string(path), vers, current, allowed);
      if (qerr) {
        out.mods.push_back(errorRecord(std::string(path), std::string(vers), qerr));
        continue;
      }
      // The null rs marks the version as resolved outside the build, which keeps moduleRecord from
      // applying replacements.
      auto rec = moduleRecord(ctx, nullptr, {std::string(path), info->Version});
      out.mods.push_back(rec);
      continue;
    }

    if (arg == "all" || strings::Contains(arg, "...")) {
      auto match =
          arg == "all"
              ? std::function<bool(std::string_view)>([](std::string_view) { return true; })
              : search::MatchPattern(arg);
      bool matched = false;
      for (const Version& m : mg->BuildList()) {
        if (!match(m.Path))
          continue;
        // Set before the duplicate check, so a pattern whose matches were all listed earlier does
        // not trigger the warning.
        matched = true;
        if (listed.insert(m).second)
          out.mods.push_back(moduleRecord(ctx, rs.get(), m));
      }
      if (!matched)
        std::fprintf(stderr, "warning: pattern %s matched no module dependencies\n",
                     golib::strconv::Quote(arg).c_str());
      continue;
    }

    std::string v = selectedVersion(*rs, mg.get(), arg);
    // The graph is incomplete, so calling the module unknown could be false; the graph error
    // stands in for a record.
    if (v == "none" && out.err)
      continue;
    if (v != "none") {
      out.mods.push_back(moduleRecord(ctx, rs.get(), {arg, v}));
    } else if (cfg::BuildMod == "vendor") {
      out.mods.push_back(errorRecord(
          arg, "",
          errors::New("can't resolve module using the vendor directory\n\t(Use -mod=mod or "
                      "-mod=readonly to bypass.)")));
    } else if (mode & modinfo::ListVersions) {
      auto r = std::make_shared<ModulePublic>();
      r->Path = arg;
      out.mods.push_back(r);
    } else {
      out.mods.push_back(errorRecord(arg, "", errors::New("not a known dependency")));
    }
  }
  return out;
}

} // namespace

Result<std::vector<std::shared_ptr<ModulePublic>>>
ListModules(Context ctx, const std::vector<std::string>& args, modinfo::ListMode mode) {
  auto rs = LoadModFile(ctx);
  auto [rs2, mods, mgErr] = listModules(ctx, rs, args, mode);

  // Each task writes to its own record, as moduleRecord allocates a new one per call. Within a
  // task the additions run in sequence, so an update error takes precedence over a later
  // retraction error.
  if (mode != 0) {
    par::Queue queue(std::max(1, golib::runtime::GOMAXPROCS(0)));
    auto add = [&](ModulePublic* m) {
      queue.Add([&ctx, m, mode] {
        if (mode & modinfo::ListU)
          addUpdate(ctx, *m);
        if (mode & modinfo::ListVersions)
          addVersions(ctx, *m, mode & modinfo::ListRetractedVersions);
        if (mode & modinfo::ListRetracted)
          addRetraction(ctx, *m);
        if (mode & modinfo::ListDeprecated)
          addDeprecation(ctx, *m);
      });
    };
    for (auto& m : mods) {
      add(m.get());
      if (m->Replace)
        add(m->Replace.get());
    }
    // Wait for all tasks before going on: they hold raw pointers into mods and a reference to ctx.
    queue.Idle().Recv();
  }

  // Requirements are published and committed only if the graph loaded without error. The records
  // are returned either way, so callers can receive both mods and an error.
  if (!mgErr) {
    requirements = rs2;
    if (!ExplicitWriteGoMod)
      mgErr = commitRequirements(ctx);
  }
  return {mods, mgErr};
}

std::shared_ptr<ModulePublic> ModuleInfo(Context ctx, const std::string& path) {
  if (!Enabled())
    return nullptr;
  // An explicit version is described as given, without loading go.mod.
  if (auto [p, vers, found] = strings::Cut(path, "@"); found)
    return moduleRecord(ctx, nullptr, {std::string(p), std::string(vers)});

  auto rs = LoadModFile(ctx);
  std::string v;
  bool ok = false;
  // With pruning on, a root's version can be used directly. Otherwise, or if path is not a root,
  // the full graph decides, and a graph error ends the program.
  if (rs->pruning == pruningOn)
    std::tie(v, ok) = rs->rootSelected(path);
  if (!ok) {
    auto [mg, err] = rs->Graph(ctx);
    if (err)
      base::Fatalf("go: %v", err);
    v = mg->Selected(path);
  }
  if (v == "none") {
    auto r = std::make_shared<ModulePublic>();
    r->Path = path;
    setError(*r, errors::New("module not in current build"));
    return r;
  }
  return moduleRecord(ctx, rs.get(), {path, v});
}

std::shared_ptr<ModulePublic> moduleInfoOf(Context ctx, const Requirements* rs, const Version& m) {
  return moduleRecord(ctx, rs, m);
}

} // namespace modload
