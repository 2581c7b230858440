// The git repository: the remote's refs from ls-remote, then as little fetching as answers
// the question (one ref at depth 1 first, everything only when that is not enough), with
// every read done against the bare copy in the module cache.
#include "cmd/go/internal/modfetch/codehost/internal.h"

#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/web/web.h"
#include "golib/net/url/url.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/sort/sort.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "x/mod/semver/semver.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace codehost {

using namespace golib;

// Answers questions about a git remote by running git commands against a bare copy on disk, which
// newGitRepo sets up before any other call. Stat turns a name into a commit: it tries the local
// copy, then the remote's ref list, then a depth-1 fetch of one ref, then a full fetch, and
// parseGitLog turns the log line into the answer. The other reads lean on Stat, so that the commit
// is present before git is asked for its contents. The ref list and the local tag list are loaded
// once per repository object, while fetchLevel and the commands that change the copy are guarded
// by mu.
Result<std::shared_ptr<RevInfo>> parseGitLog(std::string_view version, std::string_view out) {
  auto [f, info, err] = parseHashTimeLine("git", out, 2);
  if (err)
    return {nullptr, err};
  const std::string& hash = info->Name;
  // A decoration such as "HEAD -> main, tag: v1.1.0, tag: v1.0.0" splits into fields where a tag's
  // name follows a "tag:" field and may carry the comma of the list. The bound i + 1 keeps that
  // lookup inside f.
  for (size_t i = 0; i + 1 < f.size(); i++) {
    if (f[i] != "tag:")
      continue;
    std::string tag = f[i + 1];
    if (!tag.empty() && tag.back() == ',')
      tag.pop_back();
    info->Tags.push_back(tag);
  }
  // stat searches this list with binary_search, so it must be sorted.
  std::sort(info->Tags.begin(), info->Tags.end());
  // A prefix of the hash asks for the hash; a tag on the commit is kept as asked.
  std::string asked(version);
  if (strings::HasPrefix(hash, asked))
    asked = hash;
  // Version already holds the hash, so a request that matches no tag, such as HEAD, keeps the hash
  // as its version.
  for (const std::string& tag : info->Tags)
    if (tag == asked)
      info->Version = tag;
  return {info, nullptr};
}

namespace {

// Levels are compared with <= and >=, so they must stay in order from least to most fetched.
enum fetchLevelT { fetchNone, fetchSome, fetchAll };

// The leading newline ends a last line that a present attributes file may have left open, so the
// rule stands on a line of its own.
constexpr std::string_view exportAttributes = "\n* -export-subst -export-ignore\n";

// One remote and its bare copy. The maps filled under the once flags do not change after that
// load, which is why they are read without mu.
class gitRepo final : public Repo, public std::enable_shared_from_this<gitRepo> {
public:
  gitRepo(std::string remoteURL, std::string dir, std::string lockfile)
      : remote("origin"), remoteURL(std::move(remoteURL)), dir(std::move(dir)),
        mu(std::move(lockfile), os::NoFollow) {}

  Result<bool> DescendsFrom(std::string_view rev, std::string_view tag) override;
  Result<std::shared_ptr<const RevInfo>> Latest() override;
  Result<std::string> ReadFile(std::string_view rev, std::string_view file,
                               int64_t maxSize) override;
  Result<std::unique_ptr<ReadCloser>> ReadZip(std::string_view rev, std::string_view subdir,
                                              int64_t maxSize) override;
  Result<std::string> RecentTag(std::string_view rev, std::string_view prefix,
                                const std::function<bool(std::string_view)>& allowed) override;
  Result<std::shared_ptr<const RevInfo>> Stat(std::string_view rev) override;
  Result<std::vector<std::string>> Tags(std::string_view prefix) override;

  std::string remote, remoteURL, dir;
  // Held while fetching, tagging, setting up the copy or writing its attributes; log and blob
  // reads may run without it.
  lockedfile::Mutex mu;

private:
  error loadRefs();
  void loadLocalTags();
  Result<std::shared_ptr<const RevInfo>> stat(const std::string& rev);
  Result<std::shared_ptr<const RevInfo>> statLocal(std::string_view version, std::string_view rev);
  error fetchRefsLocked();

  int fetchLevel = fetchNone; // under mu
  par::Cache<std::string, Result<std::shared_ptr<const RevInfo>>> statCache;

  std::once_flag refsOnce;
  std::map<std::string, std::string> refs;
  error refsErr;

  std::once_flag localTagsOnce;
  std::set<std::string> localTags;
};

// Fills refs once; a failure is kept in refsErr and returned to later callers too, with no second
// try.
error gitRepo::loadRefs() {
  std::call_once(refsOnce, [&] {
    auto [out, err] = Run(dir, {"git", "ls-remote", "-q", remote});
    if (err) {
      std::shared_ptr<const RunError> rerr;
      if (errors::As(err, &rerr) &&
          rerr->Stderr.find("fatal: could not read Username") != std::string::npos) {
        // The error may be shared, so the help text goes on a copy.
        auto withHelp = std::make_shared<RunError>(*rerr);
        withHelp->HelpText = "Confirm the import path was entered correctly.\n"
                             "If this is a private repository, see " +
                             std::string(cfg::settings::DocURL) +
                             "/faq#git_https for additional information.";
        err = error(std::move(withHelp));
      }
      // A web server that says the repository is not there: the module does not exist.
      auto [u, perr] = url::Parse(remoteURL);
      if (!perr && (u.Scheme == "http" || u.Scheme == "https")) {
        auto [body, gerr] = web::GetBytes(u);
        if (errors::Is(gerr, os::ErrNotExist))
          err = MakeError<notExistError>(err);
      }
      refsErr = err;
      return;
    }
    for (const std::string& line : strings::Split(out, "\n")) {
      std::vector<std::string> f = strings::Fields(line);
      if (f.size() != 2)
        continue;
      // Refs outside these namespaces are dropped, so a hash that just such a ref names is not
      // found through this map.
      if (f[1] == "HEAD" || strings::HasPrefix(f[1], "refs/heads/") ||
          strings::HasPrefix(f[1], "refs/tags/"))
        refs[f[1]] = f[0];
    }
    // An annotated tag names the tag object; its "^{}" entry names the commit.
    for (auto it = refs.begin(); it != refs.end();) {
      // With refs/tags/v1 = A and refs/tags/v1^{} = B, v1 becomes B and the "^{}" entry goes. Map
      // insertion leaves iterators valid and erase returns the next one, so the loop may change
      // the map as it walks.
      if (strings::HasSuffix(it->first, "^{}")) {
        refs[it->first.substr(0, it->first.size() - 3)] = it->second;
        it = refs.erase(it);
      } else {
        ++it;
      }
    }
  });
  return refsErr;
}

// A snapshot taken once: tags that later fetches bring in are not added to the set.
void gitRepo::loadLocalTags() {
  std::call_once(localTagsOnce, [&] {
    // Without a tag list the answer is only slower: every tag goes to the remote.
    auto [out, err] = Run(dir, {"git", "tag", "-l"});
    if (err)
      return;
    for (const std::string& line : strings::Split(out, "\n"))
      if (!line.empty())
        localTags.insert(line);
  });
}

// Lists the remote's tags, not the local ones. The prefix is plain text: "v1" matches v1.0.0 and
// v10.0.0 alike.
Result<std::vector<std::string>> gitRepo::Tags(std::string_view prefix) {
  if (error err = loadRefs())
    return {{}, err};
  std::vector<std::string> tags;
  for (const auto& [ref, hash] : refs) {
    auto [tag, ok] = strings::CutPrefix(ref, "refs/tags/");
    if (ok && strings::HasPrefix(tag, prefix))
      tags.emplace_back(tag);
  }
  std::sort(tags.begin(), tags.end());
  return {tags, nullptr};
}

Result<std::shared_ptr<const RevInfo>> gitRepo::Latest() {
  if (error err = loadRefs())
    return {nullptr, err};
  auto it = refs.find("HEAD");
  if (it == refs.end())
    return {nullptr, ErrNoCommits};
  return Stat(it->second);
}

// rev is what git resolves, while version is the name the caller asked for, which parseGitLog
// keeps if it is a tag on the commit. The closing "--" stops git from taking rev for a path.
Result<std::shared_ptr<const RevInfo>> gitRepo::statLocal(std::string_view version,
                                                          std::string_view rev) {
  auto [out, err] = Run(dir, {"git", "-c", "log.showsignature=false", "log", "-n1",
                              "--format=format:%H %ct %D", std::string(rev), "--"});
  if (err)
    return {nullptr, MakeError<UnknownRevisionError>(std::string(rev))};
  auto [info, perr] = parseGitLog(version, out);
  return {info, perr};
}

// The caller must hold mu. The level is raised last, so a fetch that fails is tried again by the
// next call.
error gitRepo::fetchRefsLocked() {
  if (fetchLevel >= fetchAll)
    return nullptr;
  if (auto [out, err] = Run(dir, {"git", "fetch", "-f", remote, "refs/heads/*:refs/heads/*",
                                  "refs/tags/*:refs/tags/*"});
      err)
    return err;
  // Fetching the refs does not deepen history that an earlier depth-1 fetch cut short. Git keeps
  // the file "shallow" while history is cut, and refuses --unshallow on a complete repository,
  // hence the test.
  if (auto [st, serr] = os::Stat(filepath::Join(dir, "shallow")); !serr)
    if (auto [out, err] = Run(dir, {"git", "fetch", "--unshallow", "-f", remote}); err)
      return err;
  fetchLevel = fetchAll;
  return nullptr;
}

Result<std::shared_ptr<const RevInfo>> gitRepo::Stat(std::string_view rev) {
  if (rev == "latest")
    return Latest();
  std::string r(rev);
  // The whole Result is cached, so an unknown revision is remembered as well as a found one.
  return statCache.Do(r, [&] { return stat(r); });
}

Result<std::shared_ptr<const RevInfo>> gitRepo::stat(const std::string& rev) {
  if (looksLikeOption(rev))
    return {nullptr, MakeError<UnknownRevisionError>(rev)};
  bool hexRev = rev.size() >= 7 && rev.size() <= 40 && AllHex(rev);
  bool didStatLocal = false;
  if (hexRev) {
    // When this read fails the commit is not here under that hash, and the second local read
    // further down is skipped.
    didStatLocal = true;
    auto [info, err] = statLocal(rev, rev);
    if (!err)
      return {info, nullptr};
  }
  loadLocalTags();
  if (localTags.count(rev)) {
    auto [info, err] = statLocal(rev, "refs/tags/" + rev);
    if (!err)
      return {info, nullptr};
  }

  if (error err = loadRefs())
    return {nullptr, err};
  std::string version = rev, ref, hash;
  if (auto it = refs.find("refs/tags/" + rev); it != refs.end()) {
    ref = it->first;
    hash = it->second;
  } else if (auto h = refs.find("refs/heads/" + rev); h != refs.end()) {
    ref = h->first;
    hash = h->second;
    version = hash;
  } else if (rev == "HEAD" && refs.count("HEAD")) {
    // The count test comes first because refs[...] would insert a missing key into a map that
    // other callers read without a lock.
    ref = "HEAD";
    hash = refs["HEAD"];
    version = hash;
  } else if (hexRev) {
    for (const auto& [name, h] : refs) {
      if (!strings::HasPrefix(h, rev))
        continue;
      // A commit named by both HEAD and refs/heads/main gets ref "HEAD", as 'H' sorts before 'r'.
      // Several refs on one hash are fine; two different hashes under the prefix are ambiguous.
      if (hash.empty()) {
        hash = h;
        ref = name; // refs are in name order: the first is the smallest
      } else if (h != hash) {
        return {nullptr, fmt::Errorf("ambiguous revision %s", rev)};
      }
    }
    // A full hash that no ref names goes on with ref empty, which skips the single-ref fetch and
    // leads to the full one.
    if (hash.empty() && rev.size() == 40)
      hash = rev;
    if (hash.empty())
      return {nullptr, MakeError<UnknownRevisionError>(rev)};
    version = hash;
  } else {
    return {nullptr, MakeError<UnknownRevisionError>(rev)};
  }

  lockHeld held(mu);
  if (held.Err)
    return {nullptr, held.Err};
  // The commit may be here already without its tag, for instance through another ref, and then no
  // fetch is needed.
  if (!didStatLocal) {
    auto [info, err] = statLocal(version, hash);
    if (!err) {
      auto [tag, isTag] = strings::CutPrefix(ref, "refs/tags/");
      if (!isTag)
        return {info, nullptr};
      // Remember the tag locally so that the next lookup needs no remote, and answer as
      // that lookup will: the tag is on the commit.
      (void)Run(dir, {"git", "tag", std::string(tag), hash});
      // The result of statLocal is const, so the tag is added to a copy.
      auto tagged = std::make_shared<RevInfo>(*info);
      if (!std::binary_search(tagged->Tags.begin(), tagged->Tags.end(), tag)) {
        tagged->Tags.emplace_back(tag);
        std::sort(tagged->Tags.begin(), tagged->Tags.end());
      }
      tagged->Version = std::string(tag);
      return {tagged, nullptr};
    }
  }
  // After a full fetch this step is skipped, since a depth-1 fetch could cut the history short
  // again. If the fetch fails, for instance because the server refuses a bare hash, control falls
  // through to the full fetch.
  if (fetchLevel <= fetchSome && !ref.empty() && !hash.empty()) {
    fetchLevel = fetchSome;
    // HEAD is fetched under a name nothing reads; the bare copy's own HEAD does not move,
    // so the commit is then read by its hash.
    bool head = ref == "HEAD";
    std::string refspec = head ? hash + ":refs/dummy" : ref + ":" + ref;
    auto [out, err] = Run(dir, {"git", "fetch", "-f", "--depth=1", remote, refspec});
    if (!err) {
      auto [info, serr] = statLocal(version, head ? hash : ref);
      return {info, serr};
    }
  }
  if (error err = fetchRefsLocked())
    return {nullptr, err};
  // For a tag, version is the tag's name; for a branch, HEAD or hash prefix it is the full hash
  // found above.
  auto [info, serr] = statLocal(version, version);
  return {info, serr};
}

Result<std::string> gitRepo::ReadFile(std::string_view rev, std::string_view file, int64_t) {
  auto [info, err] = Stat(rev);
  if (err)
    return {"", err};
  // Stat has made sure of the commit, so a failure here is reported as the file not existing.
  auto [out, rerr] = Run(dir, {"git", "cat-file", "blob", info->Name + ":" + std::string(file)});
  if (rerr)
    return {"", os::ErrNotExist};
  return {std::move(out), nullptr};
}

Result<std::string> gitRepo::RecentTag(std::string_view rev, std::string_view prefix,
                                       const std::function<bool(std::string_view)>& allowed) {
  auto [info, err] = Stat(rev);
  if (err)
    return {"", err};
  std::string hash = info->Name;
  std::string tagPrefix = "refs/tags/" + std::string(prefix);

  // Returns the highest allowed semver tag merged into hash, with prefix put back, or "" when
  // there is none among the local tags.
  auto describe = [&]() -> Result<std::string> {
    auto [out, err] =
        Run(dir, {"git", "for-each-ref", "--format", "%(refname)", "refs/tags", "--merged", hash});
    if (err)
      return {"", err};
    std::string highest;
    for (const std::string& line : strings::Split(out, "\n")) {
      auto [semtag, ok] = strings::CutPrefix(strings::TrimSpace(line), tagPrefix);
      // The canonical test drops short forms: "v1.2" has the canonical form "v1.2.0", which is no
      // prefix of it. "v1.2.0+meta" passes, since its canonical form is "v1.2.0".
      if (!ok || !semver::IsValid(semtag) || !strings::HasPrefix(semtag, semver::Canonical(semtag)))
        continue;
      if (allowed && !allowed(semtag))
        continue;
      // The empty start value is no valid version and compares below all valid ones, so the first
      // candidate wins over it.
      if (semver::Compare(semtag, highest) > 0)
        highest = std::string(semtag);
    }
    if (highest.empty())
      return {"", nullptr};
    return {std::string(prefix) + highest, nullptr};
  };

  auto [tag, derr] = describe();
  if (derr || (!tag.empty() && !AllHex(tag)))
    return {tag, derr};
  // Tags beyond the fetched history may still be merged into rev: fetch them all, unless
  // there are none to find.
  auto [tags, terr] = Tags(std::string(prefix) + "v");
  if (terr)
    return {"", terr};
  if (tags.empty())
    return {"", nullptr};
  {
    lockHeld held(mu);
    if (held.Err)
      return {"", held.Err};
    if (error ferr = fetchRefsLocked())
      return {"", ferr};
  }
  return describe();
}

// Asks git whether tag is an ancestor of rev, first on the history at hand and then, if that does
// not say yes, on the full one.
Result<bool> gitRepo::DescendsFrom(std::string_view rev, std::string_view tag) {
  if (looksLikeOption(rev))
    return {false, MakeError<UnknownRevisionError>(std::string(rev))};
  if (looksLikeOption(tag))
    return {false, MakeError<UnknownRevisionError>(std::string(tag))};
  const std::vector<std::string> cmd = {"git", "merge-base",     "--is-ancestor",
                                        "--",  std::string(tag), std::string(rev)};
  if (auto [out, err] = Run(dir, cmd); !err)
    return {true, nullptr};

  // No: perhaps the history is shallow. Unless the tag is not there at all, fetch it all
  // and ask again.
  auto [tags, terr] = Tags(tag);
  if (terr)
    return {false, terr};
  if (tags.empty())
    return {false, nullptr};
  if (auto [info, serr] = Stat(rev); serr)
    return {false, serr};
  {
    lockHeld held(mu);
    if (held.Err)
      return {false, held.Err};
    if (error ferr = fetchRefsLocked())
      return {false, ferr};
  }
  auto [out, err] = Run(dir, cmd);
  if (!err)
    return {true, nullptr};
  // Status 1 is git's plain "not an ancestor"; other failures are errors. The first run could not
  // draw that line, as cut history also gives a no.
  if (exitedWith(err, 1))
    return {false, nullptr};
  return {false, err};
}

Result<std::unique_ptr<ReadCloser>> gitRepo::ReadZip(std::string_view rev, std::string_view subdir,
                                                     int64_t) {
  auto [info, err] = Stat(rev);
  if (err)
    return {nullptr, err};
  lockHeld held(mu);
  if (held.Err)
    return {nullptr, held.Err};

  // Archives hold the files as committed: no substituted text, nothing left out.
  std::string infoDir = filepath::Join(dir, "info");
  if (error merr = os::MkdirAll(infoDir, 0755))
    return {nullptr, merr};
  // Git ranks info/attributes above the .gitattributes files in the tree. Later lines win there,
  // so the rule must come last: it is appended unless the file already ends with it, which keeps
  // the file from growing with each zip.
  auto [attr, oerr] = os::OpenFile(filepath::Join(infoDir, "attributes"),
                                   os::O_CREATE | os::O_APPEND | os::O_RDWR | os::NoFollow, 0666);
  if (oerr)
    return {nullptr, oerr};
  auto [have, rerr] = io::ReadAll(*attr);
  if (rerr) {
    attr->Close();
    return {nullptr, rerr};
  }
  if (!strings::HasSuffix(have, exportAttributes)) {
    if (auto [n, werr] = attr->Write(exportAttributes); werr) {
      attr->Close();
      return {nullptr, werr};
    }
  }
  if (error cerr = attr->Close())
    return {nullptr, cerr};

  std::vector<std::string> args = {
      "git",     "-c",           "core.autocrlf=input", "-c",      "core.eol=lf",
      "archive", "--format=zip", "--prefix=prefix/",    info->Name};
  if (!subdir.empty()) {
    args.push_back("--");
    args.emplace_back(subdir);
  }
  auto [archive, aerr] = Run(dir, args);
  if (aerr) {
    // Git says this when subdir does not exist in the commit.
    if (runStderr(aerr).find("did not match any files") != std::string::npos)
      return {nullptr, os::ErrNotExist};
    return {nullptr, aerr};
  }
  return {std::make_unique<memReadCloser>(std::move(archive)), nullptr};
}

} // namespace

Result<std::shared_ptr<Repo>> newGitRepo(std::string_view remote) {
  if (remote.find("://") == std::string_view::npos) {
    if (remote.find(':') != std::string_view::npos)
      return {nullptr, errors::New("git remote cannot use host:path syntax")};
    return {nullptr, errors::New("git remote must not be local directory")};
  }
  WorkDirResult wd = WorkDir("git3", remote);
  if (wd.err)
    return {nullptr, wd.err};
  auto r = std::make_shared<gitRepo>(std::string(remote), wd.dir, wd.lockfile);
  lockHeld held(r->mu);
  if (held.Err)
    return {nullptr, held.Err};
  // The "objects" directory marks a copy that is set up. The lock spans test and setup, so two
  // callers do not both run init.
  if (auto [st, serr] = os::Stat(filepath::Join(wd.dir, "objects")); serr) {
    if (auto [out, err] = Run(wd.dir, {"git", "init", "--bare"}); err) {
      os::RemoveAll(wd.dir);
      return {nullptr, err};
    }
    // The remote is passed after "--" so that no URL is read as an option.
    if (auto [out, err] = Run(wd.dir, {"git", "remote", "add", "origin", "--", r->remoteURL});
        err) {
      // After init "objects" exists, so a copy left without its remote would pass the test above
      // next time. The whole directory is removed instead.
      os::RemoveAll(wd.dir);
      return {nullptr, err};
    }
  }
  return {r, nullptr};
}

} // namespace codehost
