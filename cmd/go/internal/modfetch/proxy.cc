/*
 * Turns GOPROXY and GONOPROXY into an ordered list of sources and finds the repository that
 * answers for a module at each of them. TryProxies hands one source after another to a callback,
 * which can pass it to Lookup for a shared cachingRepo. That object calls resolveRepo on first
 * need and gets an HTTP or file proxy, a version-control repository or an error. Control moves
 * along the list by error kind: errors matching os::ErrNotExist let the next source be tried,
 * while others stop the walk unless the entry permits falling back.
 */
#include "cmd/go/internal/modfetch/proxy.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/str/str.h"
#include "cmd/go/internal/vcs/vcs.h"
#include "cmd/go/internal/web/web.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/net/url/url.h"
#include "golib/os/os.h"
#include "golib/path/path.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"
#include "x/mod/zip/zip.h"

#include <map>
#include <mutex>

namespace modfetch {

using namespace golib;

// Makes errors::Is(err, os::ErrNotExist) true for a wrapped error of another kind, which is what
// lets tryProxyList go on to the next entry.
bool notExistError::Is(const error& target) const {
  return target == os::ErrNotExist;
}

const error errLookupOff =
    MakeError<notExistError>(errors::New("module lookup disabled by GOPROXY=off"));
const error errPrivatePath =
    MakeError<notExistError>(errors::New("disabled by GOPRIVATE/GONOPROXY"));
// tryProxyList compares with this very object, so a callback has to return it unwrapped for the
// "noproxy" entry to count as not applicable.
const error errPublicPath =
    MakeError<notExistError>(errors::New("path does not match GOPRIVATE/GONOPROXY"));

// A separator belongs to the entry before it. With A and B standing for proxy URLs, "A,B|direct"
// yields A with fallBackOnError false, B with true and direct with false.
proxyList parseGoproxy(std::string_view goproxy, std::string_view gonoproxy) {
  proxyList out;
  // The "noproxy" entry goes first so that paths matching GONOPROXY are fetched directly before a
  // proxy is considered. With GOPROXY=direct it would only repeat the same fetch.
  if (!gonoproxy.empty() && goproxy != "direct")
    out.list.push_back({"noproxy", false});
  std::string_view rest = goproxy;
  while (!rest.empty()) {
    std::string_view entry = rest;
    bool fallBackOnError = false;
    size_t i = rest.find_first_of(",|");
    if (i != std::string_view::npos) {
      entry = rest.substr(0, i);
      fallBackOnError = rest[i] == '|';
      rest = rest.substr(i + 1);
    } else {
      rest = {};
    }
    std::string url(strings::TrimSpace(entry));
    // Empty entries, as in "A,,B", are dropped along with their separator.
    if (url.empty())
      continue;
    // Both words end the list: whatever follows them is neither used nor checked.
    if (url == "off" || url == "direct") {
      out.list.push_back({url, false});
      break;
    }
    if (url.find_first_of(".:/") != std::string::npos && url.find(":/") == std::string::npos &&
        url[0] != '/')
      url = "https://" + url;
    // An entry that cannot be opened for some module is an error of the whole list.
    if (auto [repo, err] = newProxyRepo(url, cfg::settings::ProxySampleModule); err) {
      out.err = err;
      return out;
    }
    out.list.push_back({url, fallBackOnError});
  }
  // "noproxy" was added here and not by the user, so a list holding nothing else counts as empty.
  if (out.list.empty() || (out.list.size() == 1 && out.list[0].url == "noproxy"))
    out.err = errors::New("GOPROXY list is not the empty string, but contains no entries");
  return out;
}

// Returns null at the first success, otherwise the most telling error and not simply the last one.
// Say a proxy fails with a server error and falls back to "direct", which fails too: direct's
// error is returned. If a proxy's server error is followed by another proxy's not-exist error, the
// server error is kept.
error tryProxyList(const proxyList& list, const std::function<error(std::string_view)>& f) {
  if (list.err)
    return list.err;
  // Ranks: 0 not-exist (also the initial state), 1 a proxy's error, 2 direct's error.
  error best;
  int rank = 0;
  for (const proxySpec& p : list.list) {
    error err = f(p.url);
    if (!err)
      return nullptr;
    bool notExist = errors::Is(err, os::ErrNotExist);
    // A "noproxy" failure other than errPublicPath means the path is private and was fetched
    // directly, so it ranks with direct's errors. The errPrivatePath answers of later proxies then
    // cannot hide it.
    if (p.url == "direct" || (p.url == "noproxy" && err != errPublicPath)) {
      best = err;
      rank = 2;
    } else if (rank < 2 && !notExist) {
      best = err;
      rank = 1;
    } else if (rank == 0) {
      best = err;
    }
    // A not-exist error passes both "," and "|"; any other error passes only "|".
    if (!p.fallBackOnError && !notExist)
      break;
  }
  return best;
}

error TryProxies(const std::function<error(std::string_view)>& f) {
  // Parsed once, at the first call, so cfg::GOPROXY and cfg::GONOPROXY must be final by then.
  // resetLookup does not renew this list.
  static const proxyList list = parseGoproxy(cfg::GOPROXY, cfg::GONOPROXY);
  return tryProxyList(list, f);
}

namespace {

// Escapes text as one path segment, leaving its slashes as they are.
std::string escapeRawPath(std::string_view s) {
  // PathEscape treats its input as one segment and would turn "a b/c" into "a%20b%2Fc"; putting
  // the slashes back gives "a%20b/c".
  return strings::ReplaceAll(url::PathEscape(s), "%2F", "/");
}

// 500 MiB, or 524288000 bytes. Zip streams its data and so never holds this much in memory.
constexpr int64_t maxZipFile = 500 << 20;
// The other answers are read whole into memory: a go.mod as large as a module zip may hold
// one, a version list as large, and a version's record far smaller.
constexpr int64_t maxGoModFile = ::zip::MaxGoMod;
constexpr int64_t maxListFile = 16 << 20;
constexpr int64_t maxInfoFile = 1 << 20;

// Speaks the proxy protocol for one module. url_ already ends in the escaped module path, so each
// request only adds a part such as "@v/list". Nothing is remembered between calls, and data is not
// checked against go.sum here.
class proxyRepo final : public Repo, public std::enable_shared_from_this<proxyRepo> {
public:
  proxyRepo(url::URL u, std::string path, std::string redacted)
      : url_(std::move(u)), path_(std::move(path)), redactedURL_(std::move(redacted)) {}

  std::string ModulePath() const override { return path_; }

  // Only the first field of a line counts, so lines with a timestamp are accepted too.
  // Pseudo-versions are left out because the result is to hold tagged versions only.
  Result<std::vector<std::string>> Versions(std::string_view prefix) override {
    auto [data, err] = getBytes("@v/list", maxListFile);
    if (err)
      return {{}, versionError("", err)};
    std::vector<std::string> list;
    for (std::string_view line : strings::Split(data, "\n")) {
      auto f = strings::Fields(line);
      if (!f.empty() && versionOfPath(f[0]) && strings::HasPrefix(f[0], prefix) &&
          !module::IsPseudoVersion(f[0]))
        list.emplace_back(f[0]);
    }
    semver::Sort(list);
    return {list, nullptr};
  }

  Result<std::shared_ptr<RevInfo>> Stat(std::string_view rev) override {
    auto [encRev, eerr] = module::EscapeVersion(rev);
    if (eerr)
      return {nullptr, versionError(rev, eerr)};
    auto [data, err] = getBytes("@v/" + encRev + ".info", maxInfoFile);
    if (err)
      return {nullptr, versionError(rev, err)};
    auto [info, jerr] = decodeInfo(data);
    if (jerr)
      return {nullptr, versionError(rev, jerr)};
    // A branch or hash may resolve to any version, but a canonical version that fits the path must
    // come back unchanged: asking for v1.2.3 and getting v1.2.4 is an error.
    if (info->Version != rev && rev == module::CanonicalVersion(rev) && !module::Check(path_, rev))
      return {nullptr, versionError(rev, fmt::Errorf("proxy returned info for version %s "
                                                     "instead of requested version",
                                                     str::Printable(info->Version)))};
    return {info, nullptr};
  }

  Result<std::shared_ptr<RevInfo>> Latest() override {
    auto [data, err] = getBytes("@latest", maxInfoFile);
    if (err) {
      // Proxies need not offer "@latest", so only its absence leads to the version list. Other
      // failures are reported, as the list might then give a different answer.
      if (!errors::Is(err, os::ErrNotExist))
        return {nullptr, versionError("", err)};
      return latestFromList();
    }
    auto [info, jerr] = decodeInfo(data);
    if (jerr)
      return {nullptr, versionError("", jerr)};
    return {info, nullptr};
  }

  Result<std::string> GoMod(std::string_view version) override {
    if (version != module::CanonicalVersion(version))
      return {"", versionError(version, errors::New("internal error: version passed to GoMod "
                                                    "is not canonical"))};
    auto [encVer, eerr] = module::EscapeVersion(version);
    if (eerr)
      return {"", versionError(version, eerr)};
    auto [data, err] = getBytes("@v/" + encVer + ".mod", maxGoModFile);
    if (err)
      return {"", versionError(version, err)};
    return {data, nullptr};
  }

  // Writes to dst while reading, so after an error dst may hold part of a zip and the caller must
  // discard it.
  error Zip(io::Writer& dst, std::string_view version) override {
    if (version != module::CanonicalVersion(version))
      return versionError(version, errors::New("internal error: version passed to Zip is not "
                                               "canonical"));
    auto [encVer, eerr] = module::EscapeVersion(version);
    if (eerr)
      return versionError(version, eerr);
    auto [resp, err] = getBody("@v/" + encVer + ".zip", maxZipFile);
    if (err)
      return versionError(version, err);
    // Copies at most one byte past the limit: reaching it means the zip is too large.
    int64_t left = maxZipFile + 1;
    std::vector<char> buf(64 << 10);
    error cerr;
    while (left > 0) {
      size_t want = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
      auto [n, rerr] = resp->Body->Read(std::span<char>(buf.data(), want));
      // The bytes are written before rerr is looked at, because a Read may deliver its last data
      // together with the end-of-file error.
      if (n > 0) {
        left -= static_cast<int64_t>(n);
        auto [wn, werr] = dst.Write(std::string_view(buf.data(), n));
        if (werr) {
          cerr = werr;
          break;
        }
        if (wn != n) {
          cerr = io::ErrShortWrite;
          break;
        }
      }
      if (rerr) {
        // A transfer cut short (a body shorter than its length) names what was read.
        if (rerr != io::ErrEOF)
          cerr = fmt::Errorf("reading %s: %v", target("@v/" + encVer + ".zip").Redacted(), rerr);
        break;
      }
    }
    (void)resp->Body->Close();
    if (cerr)
      return versionError(version, cerr);
    // left began at the limit plus one: a zip of exactly 524288000 bytes leaves 1 and passes, one
    // byte more leaves 0 and fails.
    if (left <= 0)
      return versionError(version, errors::New("downloaded zip file too large"));
    return nullptr;
  }

private:
  // err as a module error naming the path, and the version when one is known.
  error versionError(std::string_view version, error err) const {
    // A revision such as "main" is not a module version, so it goes into an InvalidVersionError
    // and the ModuleError's version field stays empty. For v1.2.3 the version goes into the
    // ModuleError itself.
    if (!version.empty() && version != module::CanonicalVersion(version))
      return MakeError<module::ModuleError>(
          path_, "",
          MakeError<module::InvalidVersionError>(std::string(version),
                                                 module::IsPseudoVersion(version), err));
    return MakeError<module::ModuleError>(path_, std::string(version), err);
  }

  // Path and RawPath are extended side by side so that the plain and the escaped form keep naming
  // the same resource.
  url::URL target(std::string_view rel) const {
    url::URL u = url_;
    u.Path = path::Join({url_.Path, std::string(rel)});
    u.RawPath = path::Join({url_.RawPath, escapeRawPath(rel)});
    return u;
  }

  // On success the caller owns the response and closes its body. A response that reports an error
  // is closed here.
  Result<std::unique_ptr<web::Response>> getBody(std::string_view rel, int64_t limit) {
    auto [resp, err] = web::Get(web::DefaultSecurity, target(rel), limit);
    if (err)
      return {nullptr, err};
    if (error rerr = resp->Err()) {
      (void)resp->Body->Close();
      return {nullptr, rerr};
    }
    return {std::move(resp), nullptr};
  }

  // The whole answer, which may hold at most limit bytes as decoded: a hostile proxy cannot
  // make the command hold (or decompress) more than that.
  Result<std::string> getBytes(std::string_view rel, int64_t limit) {
    return web::GetBytes(target(rel), limit);
  }

  // Whether a line of "@v/list" can name a version of this module: a valid version that the
  // path's major-version suffix allows (a lying list can name no other).
  bool versionOfPath(std::string_view v) const {
    // For a path ending in "/v2", v2.1.0 is accepted and v1.0.0 is not.
    return semver::IsValid(v) && !module::Check(path_, v);
  }

  Result<std::shared_ptr<RevInfo>> decodeInfo(std::string_view data) const {
    auto [info, err] = decodeRevInfo(data);
    // Names the proxy by its redacted URL, which keeps a password out of the message; %w leaves
    // the cause open to errors::Is.
    if (err)
      return {nullptr, fmt::Errorf("invalid response from proxy %q: %w", redactedURL_, err)};
    return {info, nullptr};
  }

  // The latest version of "@v/list" by the times on its lines (or in pseudo-versions).
  Result<std::shared_ptr<RevInfo>> latestFromList() {
    auto [data, err] = getBytes("@v/list", maxListFile);
    if (err)
      return {nullptr, versionError("", err)};
    std::string bestVersion;
    golib::time::Time bestTime;
    bool found = false, bestFromPseudo = false;
    for (std::string_view line : strings::Split(data, "\n")) {
      auto f = strings::Fields(line);
      if (f.empty() || !versionOfPath(f[0]))
        continue;
      golib::time::Time t;
      bool fromPseudo = false;
      // A timestamp on the line wins over the time inside a pseudo-version. If it does not parse,
      // the whole line is skipped.
      if (f.size() >= 2) {
        auto [pt, perr] = golib::time::Parse(golib::time::RFC3339, f[1]);
        if (perr)
          continue;
        t = pt;
      } else if (module::IsPseudoVersion(f[0])) {
        auto [pt, perr] = module::PseudoVersionTime(f[0]);
        if (perr)
          continue;
        t = pt;
        fromPseudo = true;
      } else {
        // A tagged version without a timestamp cannot be ordered by time. A list of nothing but
        // such lines ends in ErrNoCommits.
        continue;
      }
      // Only a strictly later time replaces the choice, so the first of several equal times stays.
      if (!found || t.After(bestTime)) {
        found = true;
        bestVersion = std::string(f[0]);
        bestTime = t;
        bestFromPseudo = fromPseudo;
      }
    }
    if (!found)
      return {nullptr, versionError("", codehost::ErrNoCommits)};
    // A pseudo-version's own time is coarse: the proxy's record has the exact one.
    if (bestFromPseudo)
      return Stat(bestVersion);
    auto info = std::make_shared<RevInfo>();
    info->Version = info->Name = info->Short = bestVersion;
    info->Time = bestTime;
    return {info, nullptr};
  }

  url::URL url_;
  std::string path_;
  std::string redactedURL_;
};

// A repository whose every operation fails with one error.
class errRepo final : public Repo {
public:
  errRepo(std::string path, error err) : modulePath_(std::move(path)), err_(std::move(err)) {}
  std::string ModulePath() const override { return modulePath_; }
  Result<std::shared_ptr<RevInfo>> Stat(std::string_view) override { return {nullptr, err_}; }
  Result<std::shared_ptr<RevInfo>> Latest() override { return {nullptr, err_}; }
  Result<std::vector<std::string>> Versions(std::string_view) override { return {{}, err_}; }
  Result<std::string> GoMod(std::string_view) override { return {"", err_}; }
  error Zip(io::Writer&, std::string_view) override { return err_; }

private:
  std::string modulePath_;
  error err_;
};

// Finds the repository behind an import path and opens it without a configured proxy. A failed
// root lookup is marked as not existing, so after a failing "noproxy" entry the walk continues.
Result<std::shared_ptr<Repo>> directRepo(std::string_view path) {
  web::SecurityMode security = web::SecureOnly;
  if (module::MatchPrefixPatterns(cfg::GOINSECURE, path))
    security = web::Insecure;
  auto [rr, err] = vcs::RepoRootForImportPath(path, vcs::PreferMod, security);
  if (err)
    return {nullptr, MakeError<notExistError>(err)};
  // A repository URL from a go-import tag may name any scheme: a plaintext one (http,
  // git, bzr, svn) would send the code, and any password the URL or the tool holds, in the
  // clear. Only GOINSECURE allows that, whatever the tool.
  if (security != web::Insecure && rr->VCS && !rr->VCS->IsSecure(rr->Repo))
    return {nullptr,
            fmt::Errorf("cannot download, %v uses insecure protocol", web::RedactedText(rr->Repo))};
  // "mod" means the import path's host names a module proxy instead of a repository, so the proxy
  // protocol is used with the full module path.
  if (rr->VCS && rr->VCS->Name == "mod")
    return newProxyRepo(rr->Repo, path);
  auto [code, cerr] = codehost::NewRepo(rr->VCS ? rr->VCS->Cmd : "", rr->Repo);
  if (cerr) {
    std::shared_ptr<const codehost::VCSError> vcsErr;
    // A VCSError is passed on with its type intact. The %v below turns other errors into plain
    // text, so errors::Is no longer finds their cause.
    if (errors::As(cerr, &vcsErr))
      return {nullptr, cerr};
    return {nullptr, fmt::Errorf("lookup %s: %v", rr->Root, cerr)};
  }
  return NewCodeRepo(code, rr->Root, path);
}

// The order of the tests matters. Vendoring forbids every lookup, so it comes first. The GONOPROXY
// match comes before the proxy is used, which keeps private paths from being sent to one.
Result<std::shared_ptr<Repo>> resolveRepo(const std::string& proxy, const std::string& path) {
  if (cfg::BuildMod == "vendor") {
    std::string msg = "module lookup disabled by -mod=" + cfg::BuildMod;
    if (!cfg::BuildModReason.empty())
      msg += "\n\t(" + cfg::BuildModReason + ")";
    return {nullptr, errors::New(msg)};
  }
  if (module::MatchPrefixPatterns(cfg::GONOPROXY, path)) {
    if (proxy == "noproxy" || proxy == "direct")
      return directRepo(path);
    return {nullptr, errPrivatePath};
  }
  // Succeeds with a repository whose operations fail, so the error appears only when an answer is
  // really asked for.
  if (proxy == "off")
    return {std::make_shared<errRepo>(path, errLookupOff), nullptr};
  if (proxy == "direct")
    return directRepo(path);
  if (proxy == "noproxy")
    return {nullptr, errPublicPath};
  return newProxyRepo(proxy, path);
}

// Memoises the answers of the repository it creates on first need.
class cachingRepo final : public Repo {
public:
  cachingRepo(std::string proxy, std::string path)
      : proxy_(std::move(proxy)), path_(std::move(path)) {}

  std::string ModulePath() const override { return path_; }

  // Looks in memory, then on disk, then in the repository. A disk hit returns before repo_() is
  // called, so known versions resolve even where lookups are disabled.
  Result<std::shared_ptr<RevInfo>> Stat(std::string_view rev) override {
    auto r = cache_.Do("stat:" + std::string(rev), [&]() -> Result<std::shared_ptr<RevInfo>> {
      auto [ds, derr] = readDiskStat(path_, rev);
      if (!derr)
        return {ds.info, nullptr};
      auto [repo, err] = repo_();
      if (err)
        return {nullptr, err};
      auto res = repo->Stat(rev);
      if (res.err)
        return res;
      std::string file = ds.file;
      // A revision resolved to a version is also known under that version.
      if (res.value->Version != rev) {
        file = CachePath(path_, res.value->Version, "info").value;
        // Stored only under a different key: entering Do again for the key now being computed
        // would make it wait for itself.
        cache_.Do("stat:" + res.value->Version, [&] { return res; });
      }
      // A failed cache write costs only a later repeat of the request, so it is a warning and the
      // answer still stands.
      if (error werr = writeDiskStat(file, *res.value))
        fmt::Fprintf(os::Stderr(), "go: writing stat cache: %v\n", werr);
      return res;
    });
    // Callers get their own RevInfo, so changing it cannot alter the memoised one.
    return copyInfo(r);
  }

  Result<std::shared_ptr<RevInfo>> Latest() override {
    // Never answered from disk, because the latest version changes over time. The result is also
    // stored under its version, which spares a later Stat the request.
    auto r = cache_.Do("latest:", [&]() -> Result<std::shared_ptr<RevInfo>> {
      auto [repo, err] = repo_();
      if (err)
        return {nullptr, err};
      auto res = repo->Latest();
      if (!res.err) {
        cache_.Do("stat:" + res.value->Version, [&] { return res; });
        if (auto [ds, derr] = readDiskStat(path_, res.value->Version); derr)
          (void)writeDiskStat(ds.file, *res.value);
      }
      return res;
    });
    return copyInfo(r);
  }

  Result<std::vector<std::string>> Versions(std::string_view prefix) override {
    return lists_.Do(std::string(prefix), [&]() -> Result<std::vector<std::string>> {
      auto [repo, err] = repo_();
      if (err)
        return {{}, err};
      return repo->Versions(prefix);
    });
  }

  Result<std::string> GoMod(std::string_view version) override {
    return mods_.Do(std::string(version), [&]() -> Result<std::string> {
      // The cached file has passed the go.sum check already.
      auto [dm, derr] = readDiskGoMod(path_, version);
      if (!derr)
        return {dm.data, nullptr};
      auto [repo, err] = repo_();
      if (err)
        return {"", err};
      auto res = repo->GoMod(version);
      if (res.err)
        return res;
      // Must stay ahead of the write below: files found on disk are returned without a new check.
      // On failure the data is returned along with the error and is not written.
      if (error cerr = checkGoMod(path_, version, res.value))
        return {res.value, cerr};
      if (error werr = writeCacheFile(dm.file, res.value))
        fmt::Fprintf(os::Stderr(), "go: writing go.mod cache: %v\n", werr);
      return res;
    });
  }

  error Zip(io::Writer& dst, std::string_view version) override {
    // Neither memoised nor looked up on disk; each call streams the zip from the repository again.
    auto [repo, err] = repo_();
    if (err)
      return err;
    return repo->Zip(dst, version);
  }

private:
  static Result<std::shared_ptr<RevInfo>> copyInfo(const Result<std::shared_ptr<RevInfo>>& r) {
    if (r.err)
      return {nullptr, r.err};
    return {std::make_shared<RevInfo>(*r.value), nullptr};
  }

  // Resolves the repository once, even with concurrent callers. A failure is kept as well and
  // returned by every later call on this object.
  Result<std::shared_ptr<Repo>> repo_() {
    std::call_once(once_, [&] { r_ = resolveRepo(proxy_, path_); });
    return r_;
  }

  std::string proxy_, path_;
  std::once_flag once_;
  Result<std::shared_ptr<Repo>> r_;
  // Holds both Stat and Latest answers. The prefixes keep Stat("latest"), stored as "stat:latest",
  // apart from Latest(), stored as "latest:".
  par::Cache<std::string, Result<std::shared_ptr<RevInfo>>> cache_;
  par::Cache<std::string, Result<std::vector<std::string>>> lists_;
  par::Cache<std::string, Result<std::string>> mods_;
};

} // namespace

// Checks the URL and builds the repository without contacting the proxy, which is why parseGoproxy
// can use it to test each entry.
Result<std::shared_ptr<Repo>> newProxyRepo(std::string_view proxyURL, std::string_view path) {
  auto [base, err] = url::Parse(proxyURL);
  if (err)
    return {nullptr, web::RedactedParseError(err)};
  if (base.Scheme == "file") {
    url::URL bare;
    bare.Scheme = base.Scheme;
    bare.Path = base.Path;
    bare.RawPath = base.RawPath;
    // Comparing with a URL that has only scheme and path rejects a host, user, query or fragment
    // in a file URL.
    if (!(base == bare))
      return {nullptr,
              fmt::Errorf("invalid file:// proxy URL with non-path elements: %s", base.Redacted())};
  } else if (base.Scheme.empty()) {
    return {nullptr, fmt::Errorf("invalid proxy URL missing scheme: %s", base.Redacted())};
  } else if (base.Scheme != "http" && base.Scheme != "https") {
    return {nullptr, fmt::Errorf("invalid proxy URL scheme (must be https, http, file): %s",
                                 base.Redacted())};
  }
  // Upper-case letters are escaped, so "Tool" becomes "!tool", which keeps paths distinct on file
  // systems that ignore case.
  auto [enc, eerr] = module::EscapePath(path);
  if (eerr)
    return {nullptr, eerr};
  std::string redacted = base.Redacted();
  // One trailing slash is removed first, so a proxy URL written with or without it gives the same
  // path.
  base.Path = std::string(strings::TrimSuffix(base.Path, "/")) + "/" + enc;
  base.RawPath = std::string(strings::TrimSuffix(base.RawPath, "/")) + "/" + escapeRawPath(enc);
  return {std::make_shared<proxyRepo>(std::move(base), std::string(path), std::move(redacted)),
          nullptr};
}

namespace {
// Guards lookupTable, whose key is the pair of proxy and module path.
std::mutex lookupMu;
std::map<std::pair<std::string, std::string>, std::shared_ptr<Repo>> lookupTable;
} // namespace

// Repositories already handed out stay valid through their shared_ptr; later lookups create new
// ones with empty memory.
void resetLookup() {
  std::lock_guard lock(lookupMu);
  lookupTable.clear();
}

// Returns the same object for the same pair, so its memoised answers are shared. The lock is held
// only briefly, as creating a cachingRepo does no lookup yet.
std::shared_ptr<Repo> Lookup(std::string_view proxy, std::string_view path) {
  auto& mu = lookupMu;
  auto& table = lookupTable;
  std::lock_guard lock(mu);
  auto& slot = table[{std::string(proxy), std::string(path)}];
  if (!slot)
    slot = std::make_shared<cachingRepo>(std::string(proxy), std::string(path));
  return slot;
}

} // namespace modfetch
