// Version queries: "latest", "upgrade", "patch", version prefixes, comparisons and revisions
// resolved against the versions a module proxy or repository lists, with exclusions and
// retractions filtered out; retraction and deprecation lookups against the latest version.
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/imports/imports.h"
#include "cmd/go/internal/modfetch/proxy.h"
#include "cmd/go/internal/modload/loader.h"
#include "cmd/go/internal/search/search.h"
#include "cmd/go/internal/trace/trace.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/runtime/panic.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <set>

namespace modload {

namespace fmt = golib::fmt;
namespace errors = golib::errors;
namespace strings = golib::strings;
using modfetch::RevInfo;
using module::Version;
using RevResult = Result<std::shared_ptr<RevInfo>>;

// The current version is added just for "upgrade" and "patch", the two queries whose answer
// depends on it; for a query such as "v1.9" it would only distract.
std::string NoMatchingVersionError::Error() const {
  std::string s = fmt::Sprintf("no matching versions for query %q", query);
  if ((query == "upgrade" || query == "patch") && !current.empty() && current != "none")
    s += fmt::Sprintf(" (current version is %s)", current);
  return s;
}

std::string NoPatchBaseError::Error() const {
  return fmt::Sprintf("can't query version \"patch\" of module %s: no existing version is required",
                      path);
}

std::string ModuleRetractedError::Error() const {
  std::string msg = "retracted by module author";
  // CheckRetractions may have collected several rationales; the message shows just the first, cut
  // to one printable line by ShortMessage.
  if (!Rationale.empty())
    msg += ": " + ShortMessage(Rationale[0], "retracted by module author");
  return msg;
}

// Lets errors::Is(err, ErrDisallowed) match, which is the test queryProxy and its matcher use to
// drop a version. Without it a retracted version would still be selected.
bool ModuleRetractedError::Is(const error& target) const {
  return target == ErrDisallowed;
}

// Two shapes of message: when MainModules is set, no version was queried and just the pattern is
// reported; otherwise the text names the module, the query and the version it resolved to.
std::string PackageNotInModuleError::Error() const {
  bool wildcard = strings::Contains(Pattern, "...");
  if (!MainModules.empty()) {
    std::string prefix = MainModules.size() == 1
                             ? fmt::Sprintf("main module (%s) does", MainModules[0].Path)
                             : std::string("workspace modules do");
    return wildcard ? fmt::Sprintf("%s not contain packages matching %s", prefix, Pattern)
                    : fmt::Sprintf("%s not contain package %s", prefix, Pattern);
  }
  std::string found;
  if (!Replacement.Path.empty()) {
    // A replacement with no version is a directory, so its path is printed alone.
    std::string r = Replacement.Version.empty() ? Replacement.Path : Replacement.String();
    // The resolved version is shown just when it differs from the query: "latest" resolving to
    // v1.3.0 prints "m@latest found (v1.3.0)", while a query for v1.3.0 itself prints no
    // parentheses.
    found = Query == Mod.Version ? fmt::Sprintf(" (replaced by %s)", r)
                                 : fmt::Sprintf(" (%s, replaced by %s)", Mod.Version, r);
  } else if (Query != Mod.Version) {
    found = fmt::Sprintf(" (%s)", Mod.Version);
  }
  return wildcard ? fmt::Sprintf("module %s@%s found%s, but does not contain packages matching %s",
                                 Mod.Path, Query, found, Pattern)
                  : fmt::Sprintf("module %s@%s found%s, but does not contain package %s", Mod.Path,
                                 Query, found, Pattern);
}

std::string WildcardInFirstElementError::Error() const {
  return fmt::Sprintf("no modules to query for %s@%s because first path element contains a "
                      "wildcard",
                      Pattern, Query);
}

std::string QueryUpgradesAllError::Error() const {
  return fmt::Sprintf("can't request version %q of pattern \"all\" that includes the main "
                      "module%s",
                      Query, MainModules.size() == 1 ? "" : "s");
}

std::string QueryMatchesMainModulesError::Error() const {
  // A pattern that is exactly a main module's path gets the shorter wording; a wildcard falls
  // through and lists the main modules it matched.
  if (modload::MainModules && modload::MainModules->Contains(Pattern))
    return fmt::Sprintf("can't request version %q of the main module (%s)", Query, Pattern);
  std::vector<std::string> paths;
  for (const Version& m : MainModules)
    paths.push_back(m.Path);
  return fmt::Sprintf("can't request version %q of pattern %q that includes the main module%s "
                      "(%s)",
                      Query, Pattern, MainModules.size() > 1 ? "s" : "",
                      strings::Join(paths, ", "));
}

std::string QueryMatchesPackagesInMainModuleError::Error() const {
  if (Packages.size() > 1)
    return fmt::Sprintf("pattern %s matches %d packages in the main module, so can't request "
                        "version %s",
                        Pattern, Packages.size(), Query);
  if (search::IsMetaPackage(Pattern) || strings::Contains(Pattern, "..."))
    return fmt::Sprintf("pattern %s matches package %s in the main module, so can't request "
                        "version %s",
                        Pattern, Packages[0], Query);
  return fmt::Sprintf("package %s is in the main module, so can't request version %s", Packages[0],
                      Query);
}

namespace {

class excludedError final : public golib::ErrorValue {
public:
  std::string Error() const override { return "excluded by go.mod"; }
  // Same contract as ModuleRetractedError::Is: exclusion and retraction both count as
  // ErrDisallowed, so callers need not tell them apart.
  bool Is(const error& target) const override { return target == ErrDisallowed; }
};

class queryDisabledError final : public golib::ErrorValue {
public:
  std::string Error() const override {
    if (cfg::BuildModReason.empty())
      return fmt::Sprintf("cannot query module due to -mod=%s", cfg::BuildMod);
    return fmt::Sprintf("cannot query module due to -mod=%s\n\t(%s)", cfg::BuildMod,
                        cfg::BuildModReason);
  }
};

// Reports that retractions could not be read, which is different from being retracted. It has no
// Is of its own, so unless the wrapped error matches ErrDisallowed, the version stays eligible in
// queries.
class retractionLoadingError final : public golib::ErrorValue {
public:
  retractionLoadingError(Version m, error err) : m(std::move(m)), err(std::move(err)) {}
  std::string Error() const override {
    return fmt::Sprintf("loading module retractions for %v: %v", m, err);
  }
  // Exposes the cause to errors::Is and errors::As, so a not-exist failure underneath can still be
  // recognised.
  std::vector<error> Unwraps() const override { return {err}; }
  Version m;
  error err;
};

bool isNotExist(const error& err) {
  return errors::Is(err, golib::os::ErrNotExist);
}

// The repository of a path that the module-path check refuses: nothing in it.
class emptyRepo final : public modfetch::Repo {
public:
  emptyRepo(std::string path, error err) : path(std::move(path)), err(std::move(err)) {}
  Result<std::string> GoMod(std::string_view) override { return {"", err}; }
  RevResult Latest() override { return {nullptr, err}; }
  std::string ModulePath() const override { return path; }
  RevResult Stat(std::string_view) override { return {nullptr, err}; }
  // An empty list rather than the path error: replacementRepo can then add replaced versions to
  // it, and without a replacement queryProxy goes on to its later steps, where Latest reports the
  // error.
  Result<std::vector<std::string>> Versions(std::string_view) override { return {{}, nullptr}; }
  error Zip(golib::io::Writer&, std::string_view) override { return err; }

private:
  std::string path;
  error err;
};

// The versions of path that some main module's replace directives name ("" for a
// path-wide replacement); ok is false when no main module replaces the path.
std::pair<std::vector<std::string>, bool> replacedVersions(std::string_view path) {
  // May hold duplicates when the workspace and a main module replace the same version;
  // replacementRepo::Versions removes them, and Latest is unaffected because it takes a maximum.
  std::vector<std::string> vs;
  bool ok = false;
  if (!MainModules)
    return {vs, ok};
  auto scan = [&](const std::unordered_map<Version, Version>& replace) {
    for (const auto& [from, to] : replace)
      if (from.Path == path) {
        ok = true;
        vs.push_back(from.Version);
      }
  };
  scan(MainModules->WorkFileReplaceMap());
  // The workspace's replacements come from a map of their own, so both that map and the index of
  // each main module must be scanned. A main module without an index is skipped.
  for (const Version& mm : MainModules->Versions())
    if (auto index = MainModules->Index(mm))
      scan(index->replace);
  return {vs, ok};
}

// Builds the info from the version string alone, without asking a repository. An ordinary version
// leaves Time zero, which makes queryProxy skip its age comparison; a pseudo-version carries its
// own time and revision.
std::shared_ptr<RevInfo> revFromVersion(const std::string& v) {
  auto info = std::make_shared<RevInfo>();
  info->Version = v;
  if (module::IsPseudoVersion(v)) {
    if (auto [t, err] = module::PseudoVersionTime(v); !err)
      info->Time = t;
    if (auto [rev, err] = module::PseudoVersionRev(v); !err) {
      info->Name = rev;
      info->Short = rev;
    }
  }
  return info;
}

// A repository whose path a main module replaces: replaced versions count as versions of
// the module even when the repository lacks them.
class replacementRepo final : public modfetch::Repo {
public:
  explicit replacementRepo(std::shared_ptr<modfetch::Repo> repo) : repo(std::move(repo)) {}
  Result<std::string> GoMod(std::string_view v) override { return repo->GoMod(v); }
  std::string ModulePath() const override { return repo->ModulePath(); }
  error Zip(golib::io::Writer& w, std::string_view v) override { return repo->Zip(w, v); }

  Result<std::vector<std::string>> Versions(std::string_view prefix) override {
    auto [list, err] = repo->Versions(prefix);
    // A missing module is tolerated because replacements alone can supply its versions; any other
    // failure is passed on, since the list would be incomplete.
    if (err && !isNotExist(err))
      return {{}, err};
    for (const std::string& v : replacedVersions(ModulePath()).first)
      if (!v.empty() && strings::HasPrefix(v, prefix) && !module::IsPseudoVersion(v))
        list.push_back(v);
    // Sorting must come before std::unique, which drops adjacent duplicates only. The ascending
    // order is also what queryProxy relies on when it takes the front or back of a list.
    semver::Sort(list);
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return {list, nullptr};
  }

  RevResult Stat(std::string_view rev) override {
    auto [info, err] = repo->Stat(rev);
    // The repository's answer wins when it has one. A branch name, a hash or a short form such as
    // v1.2 is not a canonical version and cannot name a replaced version, so its error is returned
    // unchanged.
    if (!err || rev != semver::Canonical(rev))
      return {info, err};
    std::string path = ModulePath();
    std::string v(rev);
    auto split = module::SplitPathVersion(path);
    // A path without a major suffix holds v2 and above only as "+incompatible" versions: for
    // example.com/m, v2.0.0 is looked up as v2.0.0+incompatible.
    if (split.ok && split.pathMajor.empty() && semver::Major(v) != "v0" &&
        semver::Major(v) != "v1" && semver::Build(v).empty())
      v += "+incompatible";
    if (Replacement({path, v}).Path.empty())
      return {info, err};
    return {revFromVersion(v), nullptr};
  }

  RevResult Latest() override {
    auto [info, err] = repo->Latest();
    std::string path = ModulePath();
    std::string highest;
    for (const std::string& v : replacedVersions(path).first) {
      std::string cand = v;
      // A path-wide replacement names no version, so a zero pseudo-version stands in for it and
      // loses the comparison to higher replaced versions.
      if (cand.empty())
        cand = zeroPseudoVersionOfPath(path);
      if (highest.empty() || semver::Compare(cand, highest) > 0)
        highest = cand;
    }
    // err is tested first because info may be null when the repository failed. With replaced
    // versions v1.4.0 and v1.6.0 and a repository latest of v1.5.0, the result is v1.6.0; had the
    // repository failed, it would be v1.6.0 as well.
    if (!highest.empty() && (err || semver::Compare(highest, info->Version) > 0))
      return {revFromVersion(highest), nullptr};
    return {info, err};
  }

private:
  std::shared_ptr<modfetch::Repo> repo;
};

std::shared_ptr<modfetch::Repo> repoForPath(std::string_view proxy, std::string_view path) {
  std::shared_ptr<modfetch::Repo> repo;
  // An invalid path is not looked up, but it still gets a repository object, so a replace
  // directive can make such a path usable through the wrapper below.
  if (error err = module::CheckPath(path))
    repo = std::make_shared<emptyRepo>(std::string(path), err);
  else
    repo = modfetch::Lookup(proxy, path);
  if (replacedVersions(path).second)
    return std::make_shared<replacementRepo>(repo);
  return repo;
}

// A parsed query. The prefix, filter and allowed tests decide which versions qualify, and the
// flags tell queryProxy where to look and which end of the sorted list to take.
struct queryMatcher {
  std::string path;
  std::string prefix;
  std::function<bool(std::string_view)> filter;
  AllowedFunc allowed;
  bool canStat = false;
  bool preferLower = false;
  bool mayUseLatest = false;
  bool preferIncompatible = false;

  bool allowsVersion(Context ctx, const std::string& v) const {
    if (!strings::HasPrefix(v, prefix))
      return false;
    if (filter && !filter(v))
      return false;
    // Only ErrDisallowed rejects a version; another failure, such as retractions that cannot be
    // loaded, leaves it eligible. This check comes last because it may have to query the module,
    // while the two above are string work.
    if (allowed && errors::Is(allowed(ctx, {path, v}), ErrDisallowed))
      return false;
    return true;
  }

  struct split {
    std::vector<std::string> releases, prereleases;
  };
  Result<split> filterVersions(Context ctx, const std::vector<std::string>& versions) const;
};

Result<queryMatcher> newQueryMatcher(std::string_view path, std::string_view query,
                                     std::string_view current, const AllowedFunc& allowed) {
  queryMatcher qm;
  qm.path = std::string(path);
  qm.allowed = allowed;
  // Someone already on an "+incompatible" version may stay on that line, so filterVersions then
  // skips its go.mod test.
  qm.preferIncompatible = strings::HasSuffix(current, "+incompatible");
  auto split = module::SplitPathVersion(path);
  // Asking for a major version the path does not cover, such as v2.0.0 of example.com/m, is taken
  // as a request for incompatible versions.
  auto matchesMajor = [&](std::string_view v) {
    if (!module::MatchPathMajor(v, split.pathMajor))
      qm.preferIncompatible = true;
  };
  std::string cur(current);
  bool noCurrent = current.empty() || current == "none";
  auto cmpFilter = [](std::string v, auto keep) {
    return [v = std::move(v), keep](std::string_view w) { return keep(semver::Compare(w, v)); };
  };
  // Parses the version after an operator of n characters. A short version is refused where its
  // meaning is unclear: "<=v1.2" could stop at v1.2.0 or include v1.2.7. "<v1.2" and ">=v1.2" have
  // the same bound under both readings, so they pass false.
  auto rangeVersion = [&](size_t n, bool refusePrefix) -> Result<std::string> {
    std::string v(query.substr(n));
    if (!semver::IsValid(v))
      return {"", fmt::Errorf("invalid semantic version %q in range %q", v, query)};
    if (refusePrefix && isSemverPrefix(v))
      return {"", fmt::Errorf("ambiguous semantic version %q in range %q", v, query)};
    matchesMajor(v);
    return {v, nullptr};
  };
  auto ge = [](int c) { return c >= 0; };
  if (query == "latest") {
    qm.mayUseLatest = true;
  } else if (query == "upgrade") {
    if (noCurrent) {
      qm.mayUseLatest = true;
    } else {
      // With a pseudo-version as current, the module may have no tagged version at all, so the
      // repository's latest commit is allowed as a fallback. The filter keeps the result from
      // sorting below the current version.
      qm.mayUseLatest = module::IsPseudoVersion(cur);
      qm.filter = cmpFilter(cur, ge);
    }
  } else if (query == "patch") {
    // "patch" means the same major and minor version as now, so without a current version there is
    // nothing to derive the prefix from.
    if (noCurrent)
      return {{}, golib::MakeError<NoPatchBaseError>(std::string(path))};
    qm.mayUseLatest = module::IsPseudoVersion(cur);
    // For v1.4.2 the prefix is "v1.4."; the trailing dot keeps v1.40.0 out.
    qm.prefix = semver::MajorMinor(cur) + ".";
    qm.filter = cmpFilter(cur, ge);
  } else if (strings::HasPrefix(query, "<=")) {
    auto [v, err] = rangeVersion(2, true);
    if (err)
      return {{}, err};
    qm.filter = cmpFilter(v, [](int c) { return c <= 0; });
  } else if (strings::HasPrefix(query, "<")) {
    auto [v, err] = rangeVersion(1, false);
    if (err)
      return {{}, err};
    qm.filter = cmpFilter(v, [](int c) { return c < 0; });
  } else if (strings::HasPrefix(query, ">=")) {
    auto [v, err] = rangeVersion(2, false);
    if (err)
      return {{}, err};
    qm.filter = cmpFilter(v, ge);
    // Lower bounds select the smallest version that satisfies them, so ">=v1.2.0" picks v1.2.0
    // when it is listed even if v1.9.0 exists.
    qm.preferLower = true;
  } else if (strings::HasPrefix(query, ">")) {
    auto [v, err] = rangeVersion(1, true);
    if (err)
      return {{}, err};
    qm.filter = cmpFilter(v, [](int c) { return c > 0; });
    qm.preferLower = true;
  } else if (semver::IsValid(query)) {
    std::string q(query);
    if (isSemverPrefix(q)) {
      // "v1.2" becomes "v1.2.", which admits v1.2.9 but not v1.20.0.
      qm.prefix = q + ".";
      // A prefix never selects the pre-releases of its .0 version.
      qm.filter = cmpFilter(q, ge);
    } else {
      // A full version names a single revision, so queryProxy asks the repository for it directly
      // and returns without listing versions.
      qm.canStat = true;
      qm.filter = cmpFilter(q, [](int c) { return c == 0; });
      qm.prefix = semver::Canonical(q);
    }
    matchesMajor(q);
  } else {
    // What remains is not a semantic version, for instance a branch name or a commit hash; just
    // the repository can resolve it.
    qm.canStat = true;
  }
  return {std::move(qm), nullptr};
}

// Splits the qualifying versions into releases and pre-releases, keeping the input order, which
// must be ascending for the compatibility test and for the caller's choice of front or back.
Result<queryMatcher::split>
queryMatcher::filterVersions(Context ctx, const std::vector<std::string>& versions) const {
  split out;
  bool needIncompatible = preferIncompatible;
  std::string lastCompatible;
  for (const std::string& v : versions) {
    if (!allowsVersion(ctx, v))
      continue;
    // Take v1.0.0, v1.1.0 and v2.0.0+incompatible. At the third, the go.mod of v1.1.0 is read: if
    // it is a real one, the loop stops with the first two; if it equals the synthesized legacy
    // file, v2.0.0+incompatible is kept and later ones need no further read. With no compatible
    // version before it, an incompatible one is kept without a test.
    if (!needIncompatible) {
      if (semver::Build(v) != "+incompatible") {
        lastCompatible = v;
      } else if (!lastCompatible.empty()) {
        // A module whose latest compatible version has a go.mod has opted into
        // major-version suffixes: its "+incompatible" tags are not its versions.
        auto [data, err] = readGoModData({path, lastCompatible});
        if (err)
          return {{}, err};
        if (data != modfetch::LegacyGoMod(path))
          break;
        needIncompatible = true;
      }
    }
    (semver::Prerelease(v).empty() ? out.releases : out.prereleases).push_back(v);
  }
  return {std::move(out), nullptr};
}

// Resolves a query against one proxy. Revisions and full versions go straight to Stat; other
// queries list versions, filter them and pick one, then fall back to the repository's latest and
// finally to the current version.
RevResult queryProxy(Context ctx, std::string_view proxy, std::string_view path,
                     std::string_view query, std::string_view current, AllowedFunc allowed) {
  if (!current.empty() && current != "none" && !semver::IsValid(current))
    return {nullptr, fmt::Errorf("invalid previous version %q", current)};
  if (cfg::BuildMod == "vendor")
    return {nullptr, golib::MakeError<queryDisabledError>()};
  if (!allowed)
    allowed = [](Context, const Version&) -> error { return nullptr; };

  // A main module has no version to choose, so "upgrade" and "patch" answer with an empty RevInfo,
  // meaning the module as it stands. Other queries on its path go on to the repository.
  if (MainModules && MainModules->Contains(path) && (query == "upgrade" || query == "patch")) {
    if (error err = allowed(ctx, {std::string(path), ""}); errors::Is(err, ErrDisallowed))
      return {nullptr, fmt::Errorf("internal error: main module version is not allowed: %w", err)};
    return {std::make_shared<RevInfo>(), nullptr};
  }
  if (path == "std" || path == "cmd")
    return {nullptr, fmt::Errorf("can't query specific version (%q) of standard-library module %q",
                                 query, path)};

  auto repo = repoForPath(proxy, path);
  auto [qm, qerr] = newQueryMatcher(path, query, current, allowed);
  if (qerr)
    return {nullptr, qerr};
  std::string p(path);

  if (qm.canStat) {
    auto [info, err] = repo->Stat(query);
    if (err) {
      std::string canonical = semver::Canonical(query);
      // The query may carry extra text, as v1.2.3+meta does, while the repository knows v1.2.3.
      // The canonical form's result replaces the first one unless it merely says not found; then
      // the first error stays, as it names what the user typed.
      if (semver::IsValid(query) && canonical != query) {
        auto [info2, err2] = repo->Stat(canonical);
        if (!err2 || !isNotExist(err2)) {
          info = info2;
          err = err2;
        }
      }
      if (err)
        return {nullptr, err};
    }
    // The check uses the resolved version, so a branch or hash that leads to an excluded version
    // is refused as well.
    if (error aerr = allowed(ctx, {p, info->Version}); errors::Is(aerr, ErrDisallowed))
      return {nullptr, aerr};
    return {info, nullptr};
  }

  bool fromPseudo = (query == "upgrade" || query == "patch") && module::IsPseudoVersion(current);
  // Turns the chosen version into its info; the list, latest and current-version paths below all
  // finish here.
  auto lookup = [&](std::string_view v) -> RevResult {
    auto [rev, err] = repo->Stat(v);
    if (err)
      return {nullptr, err};
    // Keep a pseudo-version current version that is newer than the version found.
    if (fromPseudo && !rev->Time.IsZero()) {
      auto [currentTime, terr] = module::PseudoVersionTime(current);
      if (!terr && rev->Time.Before(currentTime)) {
        if (error aerr = allowed(ctx, {p, std::string(current)}); errors::Is(aerr, ErrDisallowed))
          return {nullptr, aerr};
        return repo->Stat(current);
      }
    }
    return {rev, nullptr};
  };

  auto [versions, verr] = repo->Versions(qm.prefix);
  if (verr)
    return {nullptr, verr};
  auto [lists, ferr] = qm.filterVersions(ctx, versions);
  if (ferr)
    return {nullptr, ferr};
  const auto& rel = lists.releases;
  const auto& pre = lists.prereleases;
  // Releases are tried before pre-releases in both directions. Given v1.3.0-rc.1, v1.3.0, v1.4.0
  // and v1.5.0-beta.1, "latest" gives v1.4.0 and ">=v1.3.0-rc.1" gives v1.3.0; a pre-release is
  // used when no release qualifies.
  if (qm.preferLower) {
    if (!rel.empty())
      return lookup(rel.front());
    if (!pre.empty())
      return lookup(pre.front());
  } else {
    if (!rel.empty())
      return lookup(rel.back());
    if (!pre.empty())
      return lookup(pre.back());
  }

  // Reached when no listed version qualified, as in a repository without tags. The latest version
  // must still pass the matcher, and a not-exist error is ignored so that the current version
  // below gets its chance.
  if (qm.mayUseLatest) {
    auto [latest, err] = repo->Latest();
    if (!err) {
      if (qm.allowsVersion(ctx, latest->Version))
        return lookup(latest->Version);
    } else if (!isNotExist(err)) {
      return {nullptr, err};
    }
  }
  // With nothing better found, an upgrade keeps the current version instead of failing, unless
  // that version is itself disallowed.
  if ((query == "upgrade" || query == "patch") && !current.empty() && current != "none" &&
      !errors::Is(allowed(ctx, {p, std::string(current)}), ErrDisallowed))
    return lookup(current);
  return {nullptr,
          golib::MakeError<NoMatchingVersionError>(std::string(query), std::string(current))};
}

// The error is part of the cached value, so a failed lookup is remembered along with successful
// ones.
struct latestResult {
  Version m;
  error err;
};

// The latest version of path with retractions ignored (they are read from it), or the
// replacement standing in for it.
latestResult queryLatestVersionIgnoringRetractions(Context ctx, const std::string& path) {
  static par::Cache<std::string, latestResult> cache;
  return cache.Do(path, [&]() -> latestResult {
    // A path-wide replacement is used for whatever version would be chosen, so it is checked first
    // and saves the query.
    if (Version r = Replacement({path, ""}); !r.Path.empty())
      return {r, nullptr};
    // The null filter is essential: CheckRetractions itself calls this function, so filtering by
    // retractions here would recurse. It also lets a version that retracts itself be read.
    auto [rev, err] = Query(ctx, path, "latest", "", nullptr);
    if (err)
      return {{}, err};
    Version latest{path, rev->Version};
    if (Version r = Replacement(latest); !r.Path.empty())
      return {r, nullptr};
    return {latest, nullptr};
  });
}

// The raw summary of the latest version of m's path, or nothing when m needs no check.
Result<std::shared_ptr<const modFileSummary>> latestSummary(Context ctx, const Version& m) {
  // A main module has no version, and a module replaced as a whole is no longer the author's code,
  // so neither is checked. The null summary tells callers there is nothing to report.
  if (m.Version.empty() || !Replacement({m.Path, ""}).Path.empty())
    return {nullptr, nullptr};
  auto [latest, err] = queryLatestVersionIgnoringRetractions(ctx, m.Path);
  if (err)
    return {nullptr, err};
  return rawGoModSummary(latest);
}

// The packages matching m's pattern in the tree at root, whose import path is prefix;
// nested modules are left out when pruneNested, vendor directories always.
void matchInTree(search::Match& m, const std::string& root, const std::string& prefix,
                 bool pruneNested) {
  std::set<std::string> have;
  walkTree(m, imports::AnyTags(), root, prefix, {pruneNested, true}, have,
           search::MatchPattern(m.Pattern()), search::TreeCanMatchPattern(m.Pattern()));
}

// Ends a trace span when the value goes.
std::shared_ptr<void> endSpan(trace::SpanPtr span) {
  // A shared_ptr runs its custom deleter even when the pointer it holds is null, so this null
  // pointer works as a scope guard. The caller must keep the returned value in a variable, or the
  // span ends at once.
  return std::shared_ptr<void>(nullptr, [span = std::move(span)](void*) {
    if (span)
      span->Done();
  });
}

using queryModuleFunc = std::function<Result<QueryResult>(Context ctx, const std::string& path)>;

// Queries every candidate module path at once; the results in candidate order, or the most
// telling error when none was found.
Result<std::vector<QueryResult>> queryPrefixModules(Context ctx0,
                                                    const std::vector<std::string>& candidates,
                                                    const queryModuleFunc& queryModule) {
  trace::SpanResult started = trace::StartSpan(ctx0, "modload.queryPrefixModules");
  Context ctx = started.ctx;
  auto end = endSpan(started.span);
  struct slot {
    QueryResult r;
    error err;
  };
  // Sized in advance so that each task writes its own slot without a lock; the vector must not be
  // resized while tasks run.
  std::vector<slot> results(candidates.size());
  {
    par::Queue queue(std::max(1, golib::runtime::GOMAXPROCS(0)));
    // The index is captured by value because the loop changes it; the rest is captured by
    // reference and must outlive the queue.
    for (size_t i = 0; i < candidates.size(); i++)
      queue.Add([&, i] {
        auto [r, err] = queryModule(ctx, candidates[i]);
        results[i] = {std::move(r), std::move(err)};
      });
    // Waits until the tasks are finished. The slots are read and the captured references go away
    // only after this.
    queue.Idle().Recv();
  }

  std::vector<QueryResult> found;
  // Failures are sorted into kinds and one of each is kept, so the choice below depends on how
  // informative the kind is, not on which query finished first.
  error err, noPackage, noVersion, noPatchBase, invalidPath, notExist;
  for (slot& s : results) {
    if (!s.err) {
      found.push_back(std::move(s.r));
      continue;
    }
    std::shared_ptr<const PackageNotInModuleError> pe;
    std::shared_ptr<const NoMatchingVersionError> ve;
    std::shared_ptr<const NoPatchBaseError> be;
    std::shared_ptr<const module::InvalidPathError> ie;
    if (errors::As(s.err, &pe)) {
      std::shared_ptr<const PackageNotInModuleError> prev;
      // One about a module of the build list says more than one about a main module.
      if (!noPackage ||
          (errors::As(noPackage, &prev) && MainModules && MainModules->Contains(prev->Mod.Path)))
        noPackage = s.err;
    } else if (errors::As(s.err, &ve)) {
      if (!noVersion)
        noVersion = s.err;
    } else if (errors::As(s.err, &be)) {
      if (!noPatchBase)
        noPatchBase = s.err;
    } else if (errors::As(s.err, &ie)) {
      if (!invalidPath)
        invalidPath = s.err;
    } else if (isNotExist(s.err)) {
      if (!notExist)
        notExist = s.err;
    } else if (!err && found.empty() && !noPackage) {
      err = s.err;
    }
  }
  if (found.empty() && !err) {
    // Listed from most to least informative: if example.com/a/b does not exist but example.com/a
    // lacks the package, the user sees the second error.
    for (const error& e : {noPackage, noVersion, noPatchBase, invalidPath, notExist})
      if (e) {
        err = e;
        break;
      }
    if (!err)
      golib::runtime::Panic("queryPrefixModules: no modules found, but no error detected");
  }
  return {std::move(found), err};
}

} // namespace

// Looks for the pattern in the main modules first, then queries each path prefix that could be a
// module. Results with packages go to pkgMods; a module that matches by path alone goes to
// modOnly.
Result<QueryPatternResult> QueryPattern(Context ctx0, const std::string& pattern,
                                        const std::string& query, const CurrentFunc& current,
                                        const AllowedFunc& allowed) {
  trace::SpanResult started =
      trace::StartSpan(ctx0, "modload.QueryPattern " + pattern + " " + query);
  Context ctx = started.ctx;
  auto end = endSpan(started.span);
  AllowedFunc allow = allowed;
  if (!allow)
    allow = [](Context, const Version&) -> error { return nullptr; };
  std::string base = pattern;
  bool wildcard = false;
  if (size_t i = pattern.find("..."); i != std::string::npos) {
    wildcard = true;
    // For "example.com/foo.../bar" the cut gives "example.com/foo..." and the base is
    // "example.com". For "foo.../bar" the base is ".", which leaves no module path to start from.
    base = golib::path::Dir(pattern.substr(0, i + 3));
    if (base == ".")
      return {{}, golib::MakeError<WildcardInFirstElementError>(pattern, query)};
  }
  auto matchPattern = search::MatchPattern(pattern);
  // Finds the pattern's packages in one module's directory. A literal pattern gives one package or
  // none; a directory without Go files gives an empty match with no error, and the callers decide
  // what that means.
  auto match = [&](const Version& mod, const std::string& root, bool isLocal) {
    search::Match m(pattern);
    bool isMain = mod.Version.empty() && MainModules->Contains(mod.Path);
    std::string prefix = isMain ? MainModules->PathPrefix(mod) : mod.Path;
    if (wildcard) {
      matchInTree(m, root, prefix, isMain);
    } else if (auto [pd, err] = packageDirInModule(pattern, prefix, root, isLocal); err) {
      m.AddError(err);
    } else if (pd.haveGoFiles) {
      m.Pkgs = {pattern};
    }
    return m;
  };
  bool upgradeOrPatch = query == "upgrade" || query == "patch";

  QueryPatternResult out;
  std::vector<Version> mainModuleMatches;
  for (const Version& mainModule : MainModules->Versions()) {
    std::string root = MainModules->ModRoot(mainModule);
    // A main module without a root directory has no tree to search, so it gets an empty match.
    search::Match m = root.empty() ? search::Match(pattern) : match(mainModule, root, true);
    if (!m.Pkgs.empty()) {
      // A package in a main module has no other version to fetch, so a specific query is an error,
      // while "upgrade" and "patch" return the main module itself and query nothing.
      if (!upgradeOrPatch)
        return {{},
                golib::MakeError<QueryMatchesPackagesInMainModuleError>(pattern, query, m.Pkgs)};
      if (error err = allow(ctx, mainModule))
        return {{},
                fmt::Errorf("internal error: package %s is in the main module (%s), but version "
                            "is not allowed: %w",
                            pattern, mainModule.Path, err)};
      auto rev = std::make_shared<RevInfo>();
      out.pkgMods.push_back({mainModule, rev, m.Pkgs});
      return {std::move(out), nullptr};
    }
    if (!m.Errs.empty())
      return {{}, m.Errs[0]};
    if (matchPattern(mainModule.Path)) {
      // The pattern matches the module's path but no package in it. The module is remembered so
      // that a later failure can say the main module was matched.
      mainModuleMatches.push_back(mainModule);
      if (upgradeOrPatch && !allow(ctx, mainModule))
        out.modOnly = QueryResult{mainModule, std::make_shared<RevInfo>(), {}};
    }
  }

  std::vector<std::string> candidates;
  // For example.com/a/b the candidates are example.com/a/b, example.com/a and example.com, longest
  // first; queryPrefixModules depends on that order. The slash test comes after the push so that
  // the last element is included.
  for (std::string p = base;; p = golib::path::Dir(p)) {
    if (!MainModules->Contains(p) && module::SplitPathVersion(p).ok)
      candidates.push_back(p);
    if (p.find('/') == std::string::npos)
      break;
  }
  if (candidates.empty()) {
    if (out.modOnly)
      return {std::move(out), nullptr};
    if (!mainModuleMatches.empty())
      return {{},
              golib::MakeError<QueryMatchesMainModulesError>(mainModuleMatches, pattern, query)};
    return {{},
            golib::MakeError<PackageNotInModuleError>(mainModuleMatches, Version{}, Version{},
                                                      query, pattern)};
  }

  error err = modfetch::TryProxies([&](std::string_view proxy) -> error {
    auto queryModule = [&](Context mctx0, const std::string& path) -> Result<QueryResult> {
      trace::SpanResult mstarted = trace::StartSpan(mctx0, "modload.QueryPattern.queryModule [" +
                                                               std::string(proxy) + "] " + path);
      Context mctx = mstarted.ctx;
      auto mend = endSpan(mstarted.span);
      QueryResult r;
      r.Mod.Path = path;
      auto [rev, qerr] = queryProxy(mctx, proxy, path, query, current ? current(path) : "", allow);
      if (qerr)
        return {std::move(r), qerr};
      r.Rev = rev;
      r.Mod.Version = rev->Version;
      // Whether a module contains a package can only be seen in its files, so the resolved version
      // is fetched before matching.
      auto [fetched, ferr] = fetchModule(mctx, r.Mod);
      if (ferr)
        return {std::move(r), ferr};
      search::Match m = match(r.Mod, fetched.dir, fetched.local);
      r.Packages = m.Pkgs;
      // A module with no matching package is still a result if the pattern matches its own path,
      // as when example.com/m is requested and its root has no Go files. Otherwise a search error
      // takes precedence over the plain "does not contain" one.
      if (r.Packages.empty() && !matchPattern(path)) {
        if (!m.Errs.empty())
          return {std::move(r), m.Errs[0]};
        error notIn = golib::MakeError<PackageNotInModuleError>(std::vector<Version>{}, r.Mod,
                                                                Replacement(r.Mod), query, pattern);
        return {std::move(r), notIn};
      }
      return {std::move(r), nullptr};
    };
    auto [all, qerr] = queryPrefixModules(ctx, candidates, queryModule);
    // This callback can run again for another proxy, so packages gathered in an earlier attempt
    // must not remain.
    out.pkgMods.clear();
    for (QueryResult& r : all) {
      if (r.Packages.empty())
        out.modOnly = std::move(r);
      else
        out.pkgMods.push_back(std::move(r));
    }
    return qerr;
  });
  // When nothing was found outside and the pattern matched a main module's path, naming the main
  // module helps more than a not-found error.
  if (!mainModuleMatches.empty() && out.pkgMods.empty() && !out.modOnly && isNotExist(err))
    return {{}, golib::MakeError<QueryMatchesMainModulesError>(mainModuleMatches, pattern, query)};
  return {std::move(out), err};
}

Result<std::vector<QueryResult>> QueryPackages(Context ctx, const std::string& pattern,
                                               const std::string& query, const CurrentFunc& current,
                                               const AllowedFunc& allowed) {
  auto [res, err] = QueryPattern(ctx, pattern, query, current, allowed);
  // For a caller that needs packages, a match by module path alone is a failure; the error names
  // that module if there was one.
  if (res.pkgMods.empty() && !err) {
    Version mod = res.modOnly ? res.modOnly->Mod : Version{};
    return {{},
            golib::MakeError<PackageNotInModuleError>(std::vector<Version>{}, mod, Replacement(mod),
                                                      query, pattern)};
  }
  return {std::move(res.pkgMods), err};
}

// Counts dots and expects a valid semantic version: "v1" and "v1.2" are prefixes, while "v1.2.3"
// has two dots and is complete. A pre-release or build part also means the version is complete.
bool isSemverPrefix(std::string_view v) {
  int dots = 0;
  for (char c : v) {
    if (c == '-' || c == '+')
      return false;
    if (c == '.' && ++dots > 1)
      return false;
  }
  return true;
}

// True for queries that name one revision, such as v1.2.3, a branch or a hash; false for those
// that choose among versions, such as "latest", ">=v1.2.0" or "v1.2".
bool IsRevisionQuery(std::string_view vers) {
  if (vers == "latest" || vers == "upgrade" || vers == "patch" || strings::HasPrefix(vers, "<") ||
      strings::HasPrefix(vers, ">") || (semver::IsValid(vers) && isSemverPrefix(vers)))
    return false;
  return true;
}

RevResult Query(Context ctx, std::string_view path, std::string_view query,
                std::string_view current, const AllowedFunc& allowed) {
  std::shared_ptr<RevInfo> info;
  error err = modfetch::TryProxies([&](std::string_view proxy) -> error {
    auto [i, e] = queryProxy(ctx, proxy, path, query, current, allowed);
    // Overwritten on each attempt, so after success it holds the answer of the proxy that
    // succeeded.
    info = i;
    return e;
  });
  if (err)
    return {nullptr, err};
  return {info, nullptr};
}

error CheckAllowed(Context ctx, const Version& m) {
  // Exclusions are read from go.mod data already loaded, while retractions may need a query, so
  // the cheaper check runs first and can spare the other.
  if (error err = CheckExclusions(ctx, m))
    return err;
  return CheckRetractions(ctx, m);
}

error CheckExclusions(Context, const Version& m) {
  if (!MainModules)
    return nullptr;
  for (const Version& mm : MainModules->Versions())
    if (auto index = MainModules->Index(mm); index && index->exclude.count({m.Path, m.Version}))
      return module::VersionError(m, golib::MakeError<excludedError>());
  return nullptr;
}

error CheckRetractions(Context ctx, const Version& m) {
  auto [summary, err] = latestSummary(ctx, m);
  if (err) {
    std::shared_ptr<const module::ModuleError> merr;
    // The ModuleError layer is removed because retractionLoadingError already names the module,
    // and the message would repeat it.
    if (errors::As(err, &merr))
      err = merr->Err;
    return golib::MakeError<retractionLoadingError>(m, err);
  }
  if (!summary)
    return nullptr;
  std::vector<std::string> rationale;
  // Kept apart from the rationale list, since a retraction may give no reason and must still
  // count.
  bool retracted = false;
  for (const retraction& r : summary->retract) {
    // Both ends are included: an interval from v1.0.0 to v1.2.0 covers v1.2.0 itself. The loop
    // does not stop at the first hit, so the reasons of overlapping retractions are all collected.
    if (semver::Compare(r.interval.Low, m.Version) <= 0 &&
        semver::Compare(m.Version, r.interval.High) <= 0) {
      retracted = true;
      if (!r.Rationale.empty())
        rationale.push_back(r.Rationale);
    }
  }
  if (!retracted)
    return nullptr;
  return module::VersionError(m, golib::MakeError<ModuleRetractedError>(std::move(rationale)));
}

Result<std::string> CheckDeprecation(Context ctx, const Version& m) {
  auto [summary, err] = latestSummary(ctx, m);
  if (err)
    return {"", fmt::Errorf("loading deprecation for %s: %w", m.Path, err)};
  // An empty string means the module is not deprecated or needed no check.
  return {summary ? summary->deprecated : "", nullptr};
}

std::string ShortMessage(std::string_view message, std::string_view emptyDefault) {
  // Without a newline find returns npos, and substr then takes the whole message.
  std::string_view line = message.substr(0, message.find('\n'));
  std::string s(strings::TrimSpace(line));
  if (s.empty())
    return std::string(emptyDefault);
  // The limit is in bytes after trimming: 500 bytes pass, 501 do not. An overlong message is
  // replaced as a whole rather than cut.
  if (s.size() > 500)
    return "(message omitted: too long)";
  // Checks whole code points instead of bytes so that non-English text passes while control
  // characters such as escape are refused. The loop advances by the decoded size until the view is
  // empty.
  for (std::string_view rest = s; !rest.empty();) {
    auto d = golib::utf8::DecodeRuneInString(rest);
    if (!golib::unicode::IsGraphic(d.r) && !golib::unicode::IsSpace(d.r))
      return "(message omitted: contains non-printable characters)";
    rest.remove_prefix(static_cast<size_t>(d.size));
  }
  return s;
}

} // namespace modload
