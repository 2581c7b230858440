/*
 * Maps tags and commits of a version-control repository to module versions, and serves the go.mod
 * text and zip archive for each version. NewCodeRepo splits a module path into repository root,
 * subdirectory and major-version suffix; the resulting fields steer the rest of the code. Lookups
 * go through Stat or Latest into convert, which picks a tag or builds a pseudo-version, while
 * GoMod and Zip take a canonical version and use findDir to locate the module's directory at that
 * revision. Both call Stat first for a pseudo-version, because findDir uses only the revision held
 * in it.
 */
#include "cmd/go/internal/modfetch/modfetch.h"

#include "cmd/go/internal/str/str.h"
#include "golib/archive/zip/zip.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/path/path.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "x/mod/modfile/modfile.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"
#include "x/mod/zip/zip.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace modfetch {

using namespace golib;
namespace strs = golib::strings;

// Builds the one-line go.mod that GoMod returns when a revision has no such file. The path is
// quoted only if the go.mod syntax requires it.
std::string LegacyGoMod(std::string_view modPath) {
  return "module " +
         (modfile::MustQuote(modPath) ? strconv::Quote(modPath) : std::string(modPath)) + "\n";
}

namespace {

const std::string versionedHostPrefix = std::string(module::VersionedImportHost) + "/";

// Whether path is root or lies below it; a root ending in "/" needs only be a leading part.
bool underRoot(std::string_view path, std::string_view root) {
  // Such a root already ends at an element boundary, so a plain string prefix is enough here.
  if (!root.empty() && root.back() == '/')
    return strs::HasPrefix(path, root);
  // Matches whole path elements: root example.com/foo accepts example.com/foo/bar but not
  // example.com/foobar. An empty root is refused explicitly, so that it can't match every path.
  return str::HasPathPrefix(path, root) && !root.empty();
}

error moduleErr(std::string_view path, std::string_view version, error err) {
  return MakeError<module::ModuleError>(std::string(path), std::string(version), std::move(err));
}
error invalidVersion(std::string_view v, bool pseudo, error err) {
  return MakeError<module::InvalidVersionError>(std::string(v), pseudo, std::move(err));
}

// Wraps an error so that it counts as not existing.
class notExist final : public ErrorValue {
public:
  explicit notExist(error e) : err(std::move(e)) {}
  std::string Error() const override { return err.Error(); }
  std::vector<error> Unwraps() const override { return {err}; }
  bool Is(const error& target) const override { return target == os::ErrNotExist; }
  error err;
};

// A file of the repository's archive offered to the module zip.
class zipFile final : public ::zip::File {
public:
  zipFile(std::string name, const golib::zip::File* f) : name_(std::move(name)), f_(f) {}
  std::string Path() const override { return name_; }
  Result<os::FileInfo> Lstat() const override {
    os::FileInfo fi;
    fi.name = path::Base(name_);
    fi.size = int64_t(f_->UncompressedSize64);
    fi.mode = f_->Mode();
    fi.mod_time = f_->Modified;
    return {fi, nullptr};
  }
  Result<std::unique_ptr<io::Reader>> Open() const override { return f_->Open(); }

private:
  std::string name_;
  const golib::zip::File* f_;
};

// Reads at most n bytes of r.
class limitedReader final : public io::Reader {
public:
  limitedReader(io::Reader& r, int64_t n) : r_(r), n_(n) {}
  // Reports an ordinary end of file once the limit is used up, so a copy through it ends without
  // error. The caller has to compare the byte count to detect oversized input.
  io::IOResult Read(std::span<char> p) override {
    if (n_ <= 0)
      return {0, io::ErrEOF};
    if (int64_t(p.size()) > n_)
      p = p.first(size_t(n_));
    auto res = r_.Read(p);
    // Subtracts what was really read, since a reader may return fewer bytes than requested.
    n_ -= int64_t(res.n);
    return res;
  }

private:
  io::Reader& r_;
  int64_t n_;
};

class codeRepo final : public Repo, public std::enable_shared_from_this<codeRepo> {
public:
  // For path example.com/foo/bar/v2 with root example.com/foo: codeDir is bar, pathPrefix is
  // example.com/foo/bar, pathMajor is /v2 and pseudoMajor is v2. pathMajor keeps its leading
  // separator, a slash or a dot, so code comparing majors drops the first character.
  std::string modPath, codeRoot, codeDir, pathPrefix, pathMajor, pseudoMajor;
  std::shared_ptr<codehost::Repo> code;

  std::string ModulePath() const override { return modPath; }
  Result<std::vector<std::string>> Versions(std::string_view prefix) override;
  Result<std::shared_ptr<RevInfo>> Stat(std::string_view rev) override;
  Result<std::shared_ptr<RevInfo>> Latest() override;
  Result<std::string> GoMod(std::string_view version) override;
  error Zip(io::Writer& dst, std::string_view version) override;

  std::string revToRev(std::string_view rev) const;
  Result<std::string> versionToRev(std::string_view version) const;
  Result<std::shared_ptr<RevInfo>> convert(const codehost::RevInfo& info,
                                           std::string_view statVers);
  error validatePseudoVersion(const codehost::RevInfo& info, std::string_view version);
  // On failure only err is filled. On success gomod may still be empty, which means that the
  // module has no go.mod file and sits at the repository root.
  struct dirResult {
    std::string rev, dir, gomod;
    error err;
  };
  dirResult findDir(std::string_view version);
  Result<std::function<bool(std::string_view)>> retractedVersions();
  Result<std::vector<std::string>>
  appendIncompatibleVersions(std::vector<std::string> list, std::vector<std::string> incompatible);
  // Lets a module path without a major suffix accept a go.mod whose declared path is on the
  // versioned host, whatever major that path names. findDir consults it only for the go.mod in
  // codeDir.
  bool canReplaceMismatchedVersionDueToBug(std::string_view mpath) const {
    return pathMajor.empty() && strs::HasPrefix(mpath, versionedHostPrefix);
  }
  // Tags of a module in a subdirectory carry that directory, as in bar/v1.2.0; tags of a root
  // module are bare versions.
  std::string tagPrefix() const { return codeDir.empty() ? "" : codeDir + "/"; }
};

// Lists tagged versions in semver order, with +incompatible ones last. With codeDir bar and prefix
// v1 it asks for tags starting with bar/v1, and then removes only bar/, so bar/v1.2.0 becomes
// v1.2.0.
Result<std::vector<std::string>> codeRepo::Versions(std::string_view prefix) {
  if (strs::HasPrefix(modPath, versionedHostPrefix) &&
      strs::HasSuffix(modPath, module::VersionedImportUnstable))
    return {{}, nullptr};
  std::string p = codeDir.empty() ? std::string(prefix) : codeDir + "/" + std::string(prefix);
  auto [tags, err] = code->Tags(p);
  if (err)
    return {{}, moduleErr(modPath, "", err)};
  std::vector<std::string> list, incompatible;
  for (const auto& tag : tags) {
    if (!strs::HasPrefix(tag, p))
      continue;
    std::string v = tag;
    if (!codeDir.empty())
      v = v.substr(codeDir.size() + 1);
    if (v.empty() || v != module::CanonicalVersion(v) || module::IsPseudoVersion(v))
      continue;
    // A failed check means that the tag's major doesn't fit the module path. Such a tag is kept as
    // a candidate only for a root module without a major suffix, since only there can v2 and above
    // be +incompatible.
    if (module::CheckPathMajor(v, pathMajor)) {
      if (codeDir.empty() && pathMajor.empty() && semver::Major(v) > "v1")
        incompatible.push_back(v);
      continue;
    }
    list.push_back(v);
  }
  semver::Sort(list);
  semver::Sort(incompatible);
  return appendIncompatibleVersions(std::move(list), std::move(incompatible));
}

// Adds the +incompatible versions whose major doesn't appear to have adopted go.mod. Both lists
// must be sorted: the last compatible entry is taken as the latest, and equal majors must be
// adjacent for the search below.
Result<std::vector<std::string>>
codeRepo::appendIncompatibleVersions(std::vector<std::string> list,
                                     std::vector<std::string> incompatible) {
  if (incompatible.empty() || !pathMajor.empty())
    return {list, nullptr};
  auto versionHasGoMod = [&](std::string_view v) -> Result<bool> {
    // The version serves directly as the revision name. That works because Versions fills the
    // incompatible list only when codeDir is empty, so the tags have no directory prefix.
    auto [_, err] = code->ReadFile(v, "go.mod", codehost::MaxGoMod);
    if (!err)
      return {true, nullptr};
    if (errors::Is(err, os::ErrNotExist))
      return {false, nullptr};
    return {false, moduleErr(modPath, v, invalidVersion(v, false, err))};
  };
  if (!list.empty()) {
    auto [ok, err] = versionHasGoMod(list.back());
    if (err)
      return {{}, err};
    // The latest compatible version has a go.mod: the module is past +incompatible versions.
    if (ok)
      return {list, nullptr};
  }
  std::string lastMajor;
  bool lastMajorHasGoMod = false;
  for (size_t i = 0; i < incompatible.size(); i++) {
    const std::string& v = incompatible[i];
    std::string major = semver::Major(v);
    // Only the highest version of each major is probed, and its answer holds for the whole major.
    // For v2.0.0, v2.1.0 and v3.0.0 the files read are those at v2.1.0 and v3.0.0; if just v3.0.0
    // has a go.mod, both v2 versions are added and v3.0.0 is left out.
    if (major != lastMajor) {
      size_t rem = i;
      // The highest version of this major version.
      size_t j = rem, hi = incompatible.size();
      // Binary search for the first entry of another major, which leaves j one past the last entry
      // of this one. As entry i itself matches, j - 1 is a valid index.
      while (j < hi) {
        size_t mid = j + (hi - j) / 2;
        if (semver::Major(incompatible[mid]) == major)
          j = mid + 1;
        else
          hi = mid;
      }
      auto [ok, err] = versionHasGoMod(incompatible[j - 1]);
      if (err)
        return {{}, err};
      lastMajor = major;
      lastMajorHasGoMod = ok;
    }
    if (lastMajorHasGoMod)
      continue;
    list.push_back(v + "+incompatible");
  }
  return {list, nullptr};
}

Result<std::shared_ptr<RevInfo>> codeRepo::Stat(std::string_view rev) {
  if (rev == "latest")
    return Latest();
  std::string codeRev = revToRev(rev);
  auto [info, err] = code->Stat(codeRev);
  if (err)
    return {nullptr, moduleErr(modPath, "", invalidVersion(rev, false, err))};
  // Passes on the request as typed rather than codeRev, because convert needs to see a
  // +incompatible suffix or a pseudo-version.
  return convert(*info, rev);
}

Result<std::shared_ptr<RevInfo>> codeRepo::Latest() {
  auto [info, err] = code->Latest();
  if (err)
    return {nullptr, err};
  // The empty request tells convert that no particular version was asked for, which turns off its
  // checks against the requested version.
  return convert(*info, "");
}

// Gives the repository's name for a version: the commit part of a pseudo-version, or else the tag.
// With codeDir bar, v1.2.0 becomes bar/v1.2.0; at the root, v2.3.0+incompatible becomes v2.3.0.
// Anything that isn't semver, such as a branch name, is returned unchanged.
std::string codeRepo::revToRev(std::string_view rev) const {
  if (semver::IsValid(rev)) {
    if (module::IsPseudoVersion(rev)) {
      auto [r, _] = module::PseudoVersionRev(rev);
      return r;
    }
    std::string v(rev);
    if (semver::Build(v) == "+incompatible")
      v = v.substr(0, v.size() - std::string_view("+incompatible").size());
    if (codeDir.empty())
      return v;
    return codeDir + "/" + v;
  }
  return std::string(rev);
}

// Stricter than revToRev: a branch or commit name is an error here, so findDir works only from
// real versions.
Result<std::string> codeRepo::versionToRev(std::string_view version) const {
  if (!semver::IsValid(version))
    return {"", moduleErr(modPath, version,
                          invalidVersion(version, false, errors::New("syntax error")))};
  return {revToRev(version), nullptr};
}

// Chooses the version for a resolved commit. A requested pseudo-version is verified and kept.
// Otherwise the order is the version reported by the host, a tag equal to the request, the highest
// usable tag on the commit, and finally a new pseudo-version. Each candidate goes through
// checkCanonical before it is returned.
Result<std::shared_ptr<RevInfo>> codeRepo::convert(const codehost::RevInfo& info,
                                                   std::string_view statVers) {
  // Whether +incompatible versions are possible at this revision, per major version.
  std::map<std::string, bool> incompatibleMemo;
  // False for a module with a subdirectory or major suffix, and for a commit with a go.mod at its
  // root. A file such as v2/go.mod also rules out v2 versions, unless the request itself ends in
  // +incompatible. An empty v tests the root file alone.
  auto canUseIncompatible = [&](std::string_view v) -> bool {
    if (!codeDir.empty() || !pathMajor.empty())
      return false;
    std::string major = semver::Major(v);
    if (auto it = incompatibleMemo.find(major); it != incompatibleMemo.end())
      return it->second;
    bool ok = true;
    if (auto [_, err] = code->ReadFile(info.Name, "go.mod", codehost::MaxGoMod); !err)
      ok = false;
    else if (!v.empty() && !strs::HasSuffix(statVers, "+incompatible")) {
      if (auto [_, err2] = code->ReadFile(info.Name, major + "/go.mod", codehost::MaxGoMod); !err2)
        ok = false;
    }
    incompatibleMemo[major] = ok;
    return ok;
  };

  // Final gate for a candidate version: it must have a usable module directory, its major must fit
  // the path, and +incompatible must be present exactly when needed. With a request for v2.1.0 on
  // a root module without go.mod, the result is v2.1.0+incompatible.
  auto checkCanonical = [&](std::string v) -> Result<std::shared_ptr<RevInfo>> {
    auto d = findDir(v);
    if (d.err)
      return {nullptr,
              moduleErr(modPath, "", invalidVersion(v, false, MakeError<notExist>(d.err)))};
    std::string statBase(statVers);
    if (strs::HasSuffix(statBase, "+incompatible"))
      statBase.resize(statBase.size() - 13);
    // Takes over the suffix the user typed, so that v1.0.0+incompatible is rejected below instead
    // of quietly resolving to v1.0.0.
    if (v == statBase)
      v = statVers;
    std::string base = v;
    if (strs::HasSuffix(base, "+incompatible"))
      base.resize(base.size() - 13);
    error invalid;
    if (module::CheckPathMajor(base, pathMajor)) {
      if (canUseIncompatible(base)) {
        v = base + "+incompatible";
      } else if (!pathMajor.empty()) {
        invalid =
            errors::New("module path includes a major version suffix, so major version must match");
      } else {
        invalid = fmt::Errorf(
            "module contains a go.mod file, so module path must match major version (%q)",
            path::Join(pathPrefix, semver::Major(base)));
      }
    } else if (strs::HasSuffix(v, "+incompatible")) {
      invalid = fmt::Errorf("+incompatible suffix not allowed: major version %s is compatible",
                            semver::Major(v));
    }
    // A canonical request must resolve to itself, apart from the +incompatible suffix. If v1.2.3
    // turns out to be a branch and the commit yields a pseudo-version, this is an error. Names
    // such as main have no canonical form and may resolve to anything.
    if (!statVers.empty() && statVers == module::CanonicalVersion(statVers) && statBase != base)
      return {nullptr,
              moduleErr(modPath, statVers,
                        invalidVersion(
                            statVers, false,
                            fmt::Errorf("resolves to version %v (%s is not a tag)", v, statBase)))};
    if (invalid)
      return {nullptr, moduleErr(modPath, "", invalidVersion(v, false, invalid))};
    auto ri = std::make_shared<RevInfo>();
    ri->Version = v;
    ri->Name = info.Name;
    ri->Short = info.Short;
    ri->Time = info.Time;
    return {ri, nullptr};
  };

  // Directory and major are checked before validatePseudoVersion, which may have to list tags and
  // query ancestry.
  if (module::IsPseudoVersion(statVers)) {
    auto r = checkCanonical(std::string(statVers));
    if (r.err)
      return r;
    if (error err = validatePseudoVersion(info, statVers))
      return {nullptr, err};
    return r;
  }

  const std::string prefix = tagPrefix();
  auto retracted = retractedVersions();
  std::function<bool(std::string_view)> isRetracted = retracted.value;
  // Failing to read the retractions doesn't fail the lookup; all versions then count as not
  // retracted.
  if (retracted.err || !isRetracted)
    isRetracted = [](std::string_view) { return false; };

  struct tagVersion {
    std::string v;
    bool canonical;
  };
  // Yields the version in a tag and whether the tag spells it canonically. With prefix bar/, the
  // tag bar/v1.2.3+meta gives v1.2.3 and false. bar/v1.2 gives nothing, because its canonical form
  // v1.2.0 isn't a prefix of v1.2.
  auto tagToVersion = [&](std::string_view tag) -> tagVersion {
    if (!strs::HasPrefix(tag, prefix))
      return {"", false};
    std::string trimmed(tag.substr(prefix.size()));
    if (module::IsPseudoVersion(tag))
      return {"", false};
    std::string v = semver::Canonical(trimmed);
    if (v.empty() || !strs::HasPrefix(trimmed, v))
      return {"", false};
    return {v, v == trimmed};
  };

  // A host-supplied version that fails the checks is dropped without an error, and the search goes
  // on with the commit's tags.
  if (!info.Version.empty()) {
    auto tv = tagToVersion(info.Version);
    if (!tv.v.empty() && tv.canonical)
      if (auto r = checkCanonical(tv.v); !r.err)
        return r;
  }

  std::string pseudoBase;
  std::string highestCanonical;
  for (const auto& pathTag : info.Tags) {
    auto tv = tagToVersion(pathTag);
    // Comparison ignores build metadata, so a request for v1.2.3+meta matches a tag of that name.
    // Several such tags could sit on different commits, so a non-canonical match only becomes the
    // base of a pseudo-version, here v1.2.4-0 followed by time and commit.
    if (!statVers.empty() && semver::Compare(tv.v, statVers) == 0) {
      if (tv.canonical)
        return checkCanonical(tv.v);
      pseudoBase = tv.v;
    }
    if (tv.v.empty() || !tv.canonical || isRetracted(tv.v))
      continue;
    if (module::MatchPathMajor(tv.v, pathMajor) || canUseIncompatible(tv.v)) {
      // An empty string is not valid semver and compares lower than any valid version, so the
      // first usable tag always replaces it.
      if (semver::Compare(tv.v, highestCanonical) > 0)
        highestCanonical = tv.v;
    }
  }
  if (!highestCanonical.empty())
    return checkCanonical(highestCanonical);

  if (pseudoBase.empty()) {
    std::string tag;
    // Looks for an earlier tag as the base, so that the pseudo-version sorts just above it. In
    // this branch a single major is required, or, where +incompatible is possible, none in
    // particular.
    if (!pseudoMajor.empty() || canUseIncompatible("")) {
      auto [t, _] = code->RecentTag(info.Name, prefix, [&](std::string_view t) {
        auto tv = tagToVersion(std::string(prefix) + std::string(t));
        if (tv.v.empty())
          return false;
        if (!pseudoMajor.empty() && semver::Major(tv.v) != pseudoMajor)
          return false;
        return !isRetracted(tv.v);
      });
      tag = t;
    } else {
      // The root has a go.mod here, or the module is in a subdirectory, so tags of v2 and above
      // must not serve as base. v1 tags are tried before v0 ones.
      for (std::string_view major : {"v1", "v0"}) {
        auto [t, _] = code->RecentTag(info.Name, prefix, [&](std::string_view t) {
          auto tv = tagToVersion(std::string(prefix) + std::string(t));
          return !tv.v.empty() && semver::Major(tv.v) == major && !isRetracted(tv.v);
        });
        if (!t.empty()) {
          tag = t;
          break;
        }
      }
    }
    pseudoBase = tagToVersion(tag).v; // the tag found keeps its prefix
  }
  // A base of v1.4.0 gives v1.4.1-0 followed by time and commit. With an empty base the result
  // starts from v0.0.0, or from v2.0.0 if pseudoMajor is v2.
  return checkCanonical(module::PseudoVersion(pseudoMajor, pseudoBase, info.Time, info.Short));
}

// Checks each part of a pseudo-version against the real commit: short name, time and preceding
// tag. Without this, a made-up base could give a commit a higher precedence than its history
// supports.
error codeRepo::validatePseudoVersion(const codehost::RevInfo& info, std::string_view version) {
  // Errors that already name a module or an invalid version pass through unchanged, which avoids
  // wrapping them twice.
  auto wrap = [&](error err) -> error {
    std::shared_ptr<const module::ModuleError> me;
    std::shared_ptr<const module::InvalidVersionError> ive;
    if (errors::As(err, &me) || errors::As(err, &ive))
      return err;
    return moduleErr(modPath, "", invalidVersion(version, true, err));
  };
  auto [rev, rerr] = module::PseudoVersionRev(version);
  if (rerr)
    return wrap(rerr);
  if (rev != info.Short) {
    if (strs::HasPrefix(rev, info.Short))
      return wrap(fmt::Errorf("revision is longer than canonical (expected %s)", info.Short));
    if (strs::HasPrefix(info.Short, rev))
      return wrap(fmt::Errorf("revision is shorter than canonical (expected %s)", info.Short));
    return wrap(fmt::Errorf("does not match short name of revision (expected %s)", info.Short));
  }
  auto [t, terr] = module::PseudoVersionTime(version);
  if (terr)
    return wrap(terr);
  // The encoded time has only whole seconds, so the commit time is cut to the same precision
  // before comparing.
  if (!t.Equal(info.Time.Truncate(time::Second)))
    return wrap(fmt::Errorf("does not match version-control timestamp (expected %s)",
                            info.Time.UTC().Format("20060102150405")));
  // The suffix is not part of the tag name that the base is compared with below.
  std::string vNoInc(version);
  if (strs::HasSuffix(vNoInc, "+incompatible"))
    vNoInc.resize(vNoInc.size() - 13);
  auto [base, berr] = module::PseudoVersionBase(vNoInc);
  if (berr)
    return wrap(berr);
  // An empty base means that the version claims no earlier tag, as in v0.0.0 followed by time and
  // commit. Without a major suffix only v0 may do that; a /v2 module may use v2.0.0.
  if (base.empty()) {
    if (pseudoMajor.empty() && semver::Major(version) == "v1")
      return wrap(errors::New("major version without preceding tag must be v0, not v1"));
    return nullptr;
  }
  const std::string prefix = tagPrefix();
  // Only a literal match is refused. A tag such as v1.1.0+meta on this commit may still be the
  // base of a pseudo-version.
  for (const auto& tag : info.Tags)
    if (tag == prefix + base)
      return wrap(fmt::Errorf("tag (%s) found on revision %s is already canonical, so should not "
                              "be replaced with a pseudo-version derived from that tag",
                              tag, rev));
  auto [tags, terr2] = code->Tags(prefix + base);
  if (terr2)
    return wrap(terr2);
  std::string lastTag;
  bool ancestorFound = false;
  error descErr;
  for (const auto& tag : tags) {
    std::string v = tag.substr(std::min(prefix.size(), tag.size()));
    // The query is by prefix, so base v1.2.3 may also bring back v1.2.30; the comparison drops
    // that but keeps v1.2.3+meta. One matching tag in the commit's ancestry is enough, and an
    // ancestry error is reported only if no tag qualifies.
    if (semver::Compare(v, base) == 0) {
      lastTag = tag;
      auto [ok, derr] = code->DescendsFrom(info.Name, tag);
      if (derr)
        descErr = derr;
      if (ok) {
        ancestorFound = true;
        break;
      }
    }
  }
  if (lastTag.empty())
    return wrap(fmt::Errorf("preceding tag (%s) not found", base));
  if (!ancestorFound) {
    if (descErr)
      return wrap(descErr);
    if (auto [r, e] = module::PseudoVersionRev(version); !e)
      return wrap(fmt::Errorf("revision %s is not a descendent of preceding tag (%s)", r, lastTag));
    return wrap(fmt::Errorf("not a descendent of preceding tag (%s)", lastTag));
  }
  return nullptr;
}

// Finds the module's directory at a version's revision. The go.mod may be in codeDir or, for a /vN
// path, in the vN directory below it, and its declared path must have a matching major. Only the
// major is compared, not the whole path, so a fork that keeps the original module path is still
// accepted.
codeRepo::dirResult codeRepo::findDir(std::string_view version) {
  auto revRes = versionToRev(version);
  if (revRes.err)
    return {"", "", "", revRes.err};
  const std::string rev = revRes.value;
  auto readGoMod = [&](const std::string& file) -> Result<std::string> {
    return code->ReadFile(rev, file, codehost::MaxGoMod);
  };
  std::string file1 = path::Join(codeDir, "go.mod");
  auto [gomod1, err1] = readGoMod(file1);
  if (err1 && !errors::Is(err1, os::ErrNotExist))
    return {"", "", "",
            fmt::Errorf("reading %s/%s at revision %s: %v", pathPrefix, file1, rev, err1)};
  std::string mpath1 = modfile::ModulePath(gomod1);
  auto isMajor = [&](std::string_view mpath) {
    if (mpath.empty())
      return false;
    auto sp = module::SplitPathVersion(mpath);
    if (!sp.ok)
      return false;
    // A path without a suffix stands for v0 and v1, so a declared suffix meaning either of these
    // also matches.
    if (pathMajor.empty()) {
      std::string pm = module::PathMajorPrefix(sp.pathMajor);
      return pm.empty() || pm == "v0" || pm == "v1";
    }
    if (sp.pathMajor.empty())
      return false;
    // Skips the separators, so .v2 and /v2 count as the same major.
    return sp.pathMajor.substr(1) == std::string_view(pathMajor).substr(1);
  };
  bool found1 = !err1 && (isMajor(mpath1) || canReplaceMismatchedVersionDueToBug(mpath1));

  std::string file2;
  // With codeDir bar and pathMajor /v2 this tries bar/v2/go.mod. It is skipped when the repository
  // root is the whole module path, since the suffix then belongs to the root, and for dotted
  // suffixes, which name no directory.
  if (!pathMajor.empty() && codeRoot != modPath && pathMajor[0] != '.') {
    std::string dir2 = path::Join(codeDir, pathMajor.substr(1));
    file2 = path::Join(dir2, "go.mod");
    auto [gomod2, err2] = readGoMod(file2);
    if (err2 && !errors::Is(err2, os::ErrNotExist))
      return {"", "", "",
              fmt::Errorf("reading %s/%s at revision %s: %v", pathPrefix, file2, rev, err2)};
    std::string mpath2 = modfile::ModulePath(gomod2);
    bool found2 = !err2 && isMajor(mpath2);
    // Two directories claiming the same major would make the module's location ambiguous, so
    // neither is preferred.
    if (found1 && found2)
      return {"", "", "",
              fmt::Errorf("%s/%s and ...%s/go.mod both have ...%s module paths at revision %s",
                          pathPrefix, file1, pathMajor, pathMajor, rev)};
    if (found2)
      return {rev, dir2, gomod2, nullptr};
    if (!err2) {
      if (mpath2.empty())
        return {"", "", "",
                fmt::Errorf("%s/%s is missing module path at revision %s", pathPrefix, file2, rev)};
      return {"", "", "",
              fmt::Errorf("%s/%s has non-...%s module path %q at revision %s", pathPrefix, file2,
                          pathMajor, mpath2, rev)};
    }
  }
  if (found1)
    return {rev, codeDir, gomod1, nullptr};
  // The go.mod exists but declares an unsuitable path. It can't be ignored in favour of the
  // implicit module below, so each case ends in a specific error.
  if (!err1) {
    std::string suffix;
    if (!file2.empty())
      suffix = fmt::Sprintf(" (and ...%s/go.mod does not exist)", pathMajor);
    if (mpath1.empty())
      return {"", "", "",
              fmt::Errorf("%s is missing module path%s at revision %s", file1, suffix, rev)};
    if (!pathMajor.empty())
      return {"", "", "",
              fmt::Errorf("%s has non-...%s module path %q%s at revision %s", file1, pathMajor,
                          mpath1, suffix, rev)};
    if (!module::SplitPathVersion(mpath1).ok)
      return {"", "", "",
              fmt::Errorf("%s has malformed module path %q%s at revision %s", file1, mpath1, suffix,
                          rev)};
    return {"", "", "",
            fmt::Errorf("%s has post-%s module path %q%s at revision %s", file1,
                        semver::Major(version), mpath1, suffix, rev)};
  }
  // A missing go.mod is tolerated only at the repository root, and only for paths without a suffix
  // or with a dotted one.
  if (codeDir.empty() && (pathMajor.empty() || pathMajor[0] == '.'))
    return {rev, "", "", nullptr};
  if (!file2.empty())
    return {"", "", "",
            fmt::Errorf("missing %s/go.mod and ...%s/go.mod at revision %s", pathPrefix, pathMajor,
                        rev)};
  return {"", "", "", fmt::Errorf("missing %s/go.mod at revision %s", pathPrefix, rev)};
}

// Reads the retract directives from the go.mod of the highest release, or of the highest
// prerelease if there is no release. Versions omits pseudo-versions, so GoMod doesn't go through
// Stat here, which would lead back to convert and this method.
Result<std::function<bool(std::string_view)>> codeRepo::retractedVersions() {
  auto none = [](std::string_view) { return false; };
  auto [versions, err] = Versions("");
  if (err)
    return {nullptr, err};
  // +incompatible versions come last in the list, so cutting at the first one leaves the
  // compatible versions.
  for (size_t i = 0; i < versions.size(); i++)
    if (strs::HasSuffix(versions[i], "+incompatible")) {
      versions.resize(i);
      break;
    }
  if (versions.empty())
    return {none, nullptr};
  std::string highest = versions.back();
  for (auto it = versions.rbegin(); it != versions.rend(); ++it)
    if (semver::Prerelease(*it).empty()) {
      highest = *it;
      break;
    }
  auto [data, gerr] = GoMod(highest);
  if (gerr)
    return {nullptr, gerr};
  auto [f, perr] = modfile::ParseLax("go.mod", data, nullptr);
  if (perr)
    return {nullptr, moduleErr(modPath, highest, perr)};
  std::vector<modfile::VersionInterval> retractions;
  for (const auto& r : f->Retract)
    retractions.push_back(r.Interval);
  return {[retractions](std::string_view v) {
            // Intervals include both ends: a retraction from v1.0.0 to v1.2.0 covers both of those
            // versions.
            for (const auto& r : retractions)
              if (semver::Compare(r.Low, v) <= 0 && semver::Compare(v, r.High) <= 0)
                return true;
            return false;
          },
          nullptr};
}

Result<std::string> codeRepo::GoMod(std::string_view version) {
  if (version != module::CanonicalVersion(version))
    return {"", fmt::Errorf("version %s is not canonical", version)};
  // findDir would accept a pseudo-version with a wrong time or base as long as its commit exists.
  // Stat compares these parts with the commit first.
  if (module::IsPseudoVersion(version))
    if (auto [_, err] = Stat(version); err)
      return {"", err};
  auto d = findDir(version);
  if (d.err)
    return {"", d.err};
  // Reuses the text findDir has already read; an empty one leads to the read below, where a
  // missing file yields the generated go.mod.
  if (!d.gomod.empty())
    return {d.gomod, nullptr};
  auto [data, err] = code->ReadFile(d.rev, path::Join(d.dir, "go.mod"), codehost::MaxGoMod);
  if (err) {
    if (errors::Is(err, os::ErrNotExist))
      return {LegacyGoMod(modPath), nullptr};
    return {"", err};
  }
  return {data, nullptr};
}

error codeRepo::Zip(io::Writer& dst, std::string_view version) {
  if (version != module::CanonicalVersion(version))
    return fmt::Errorf("version %s is not canonical", version);
  if (module::IsPseudoVersion(version))
    if (auto [_, err] = Stat(version); err)
      return err;
  auto d = findDir(version);
  if (d.err)
    return d.err;
  auto [zr, zerr] = code->ReadZip(d.rev, d.dir, codehost::MaxZipFile);
  if (zerr)
    return zerr;
  // The archive is spooled to a temporary file, read through a limit one byte past the
  // largest allowed size.
  auto [tmp, terr] = os::CreateTemp("", "go-codehost-");
  if (terr) {
    (void)zr->Close();
    return terr;
  }
  const std::string tmpName = tmp->Name();
  // Removes the file on every later return. The archive is declared after this object and is
  // therefore destroyed before the removal.
  struct cleanup {
    std::string name;
    ~cleanup() { (void)os::Remove(name); }
  } removeTmp{tmpName};
  // The extra byte separates an archive of exactly the maximum size, which is accepted, from a
  // larger one, which makes n exceed the limit.
  limitedReader lr(*zr, codehost::MaxZipFile + 1);
  auto [n, cerr] = io::Copy(*tmp, lr);
  (void)zr->Close();
  if (error e = tmp->Close(); e && !cerr)
    cerr = e;
  if (cerr)
    return cerr;
  if (n > codehost::MaxZipFile)
    return errors::New("downloaded zip file too large");
  auto [archive, rerr] = golib::zip::OpenReader(tmpName);
  if (rerr)
    return rerr;

  // Entries point into the archive's file list, so this vector is declared after the archive and
  // destroyed before it.
  std::vector<std::unique_ptr<::zip::File>> files;
  std::string topPrefix;
  bool haveLICENSE = false;
  const std::string subdir = d.dir.empty() ? "" : d.dir + "/";
  for (const auto& zf : archive->Files) {
    // The first entry sets the top-level directory, and every later entry must share it. With
    // foo-abc/ as that directory and module directory bar, foo-abc/bar/x.go is stored as x.go.
    if (topPrefix.empty()) {
      size_t i = zf.Name.find('/');
      if (i == std::string::npos)
        return errors::New("missing top-level directory prefix");
      topPrefix = zf.Name.substr(0, i + 1);
    }
    if (!strs::HasPrefix(zf.Name, topPrefix))
      return errors::New("zip file contains more than one top-level directory");
    std::string name = zf.Name.substr(topPrefix.size());
    if (!strs::HasPrefix(name, subdir))
      continue;
    name = name.substr(subdir.size());
    if (name.empty() || strs::HasSuffix(name, "/"))
      continue;
    if (name == "LICENSE")
      haveLICENSE = true;
    files.push_back(std::make_unique<zipFile>(name, &zf));
  }
  // A module in a subdirectory without its own LICENSE gets the one from the repository root. If
  // that can't be read, the zip is built without it.
  if (!haveLICENSE && !d.dir.empty()) {
    if (auto [data, lerr] = code->ReadFile(d.rev, "LICENSE", codehost::MaxLICENSE); !lerr)
      files.push_back(::zip::DataFile("LICENSE", data));
  }
  return ::zip::Create(dst, module::Version{modPath, std::string(version)}, files);
}

} // namespace

Result<std::shared_ptr<Repo>> NewCodeRepo(std::shared_ptr<codehost::Repo> code,
                                          std::string_view codeRoot, std::string_view path) {
  if (!underRoot(path, codeRoot))
    return {nullptr, fmt::Errorf("mismatched repo: found %s for %s", codeRoot, path)};
  auto sp = module::SplitPathVersion(path);
  if (!sp.ok)
    return {nullptr, fmt::Errorf("invalid module path %q", path)};
  auto r = std::make_shared<codeRepo>();
  r->modPath = path;
  r->code = std::move(code);
  r->codeRoot = codeRoot;
  r->pathPrefix = sp.prefix;
  r->pathMajor = sp.pathMajor;
  // If the repository root is the full path, including a suffix such as /v2, the prefix keeps that
  // suffix and codeDir stays empty.
  if (codeRoot == path)
    r->pathPrefix = path;
  r->pseudoMajor = module::PathMajorPrefix(sp.pathMajor);
  if (codeRoot != path) {
    // Also guarantees that the prefix is at least as long as the root, which the substr call below
    // relies on.
    if (!underRoot(r->pathPrefix, codeRoot))
      return {nullptr,
              fmt::Errorf("repository rooted at %s cannot contain module %s", codeRoot, path)};
    std::string_view rest = std::string_view(r->pathPrefix).substr(codeRoot.size());
    while (!rest.empty() && rest.front() == '/')
      rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '/')
      rest.remove_suffix(1);
    r->codeDir = rest;
  }
  return {r, nullptr};
}

} // namespace modfetch
