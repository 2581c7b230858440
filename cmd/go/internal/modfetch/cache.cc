#include "cmd/go/internal/modfetch/cache.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/fetch.h"
#include "cmd/go/internal/modfetch/proxy.h"
#include "cmd/go/internal/robustio/robustio.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/math/rand/rand.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"

#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace modfetch {

using namespace golib;

bool DownloadDirPartialError::Is(const error& target) const {
  return target == os::ErrNotExist;
}

// GOMODCACHE must be set and absolute; whether it exists (or can be made) is asked once.
error checkCacheDir() {
  if (cfg::GOMODCACHE.empty())
    return errors::New("module cache not found: neither GOMODCACHE nor GOPATH is set");
  if (cfg::GOMODCACHE[0] != '/')
    return fmt::Errorf("GOMODCACHE entry is relative; must be absolute path: %q.\n",
                       cfg::GOMODCACHE);
  static std::once_flag once;
  static error statErr;
  std::call_once(once, [] {
    auto [fi, err] = os::Stat(cfg::GOMODCACHE);
    if (err) {
      if (!errors::Is(err, os::ErrNotExist)) {
        statErr = err;
        return;
      }
      if (error merr = os::MkdirAll(cfg::GOMODCACHE, 0777))
        statErr = fmt::Errorf("could not create module cache: %w", merr);
      return;
    }
    if (!fi.IsDir())
      statErr =
          fmt::Errorf("could not create module cache: %q is not a directory", cfg::GOMODCACHE);
  });
  return statErr;
}

namespace {

error checkVersion(std::string_view version) {
  if (!semver::IsValid(version))
    return fmt::Errorf("non-semver module version %q", version);
  if (module::CanonicalVersion(version) != version)
    return fmt::Errorf("non-canonical module version %q", version);
  return nullptr;
}

// The escaped path and version that name a module version in the cache, once the cache
// directory and the version have passed their checks.
Result<std::pair<std::string, std::string>> escapedVersion(std::string_view path,
                                                           std::string_view version) {
  if (error err = checkCacheDir())
    return {{}, err};
  auto [enc, err] = module::EscapePath(path);
  if (err)
    return {{}, err};
  if (error verr = checkVersion(version))
    return {{}, verr};
  auto [encVer, eerr] = module::EscapeVersion(version);
  if (eerr)
    return {{}, eerr};
  return {{enc, encVer}, nullptr};
}

} // namespace

Result<std::string> CachePath(std::string_view path, std::string_view version,
                              std::string_view suffix) {
  auto [esc, err] = escapedVersion(path, version);
  if (err)
    return {"", err};
  const auto& [enc, encVer] = esc;
  std::string dir = filepath::Join(cfg::GOMODCACHE, "cache/download", enc, "/@v");
  return {filepath::Join(dir, encVer + "." + std::string(suffix)), nullptr};
}

namespace {

// The module versions found completely extracted, by path and version: an extracted tree is
// never changed or removed by the command that found it, and the loaders ask after each
// module more than once.
struct byPathAndVersion {
  using is_transparent = void;
  template <typename A, typename B> bool operator()(const A& a, const B& b) const {
    std::string_view ap = a.first, bp = b.first;
    return ap < bp || (ap == bp && std::string_view(a.second) < std::string_view(b.second));
  }
};
std::mutex completeMu;
std::set<std::pair<std::string, std::string>, byPathAndVersion> complete; // by completeMu

} // namespace

void ForgetExtracted() {
  std::lock_guard lock(completeMu);
  complete.clear();
}

Result<std::string> DownloadDir(std::string_view path, std::string_view version) {
  auto [esc, err] = escapedVersion(path, version);
  if (err)
    return {"", err};
  const auto& [enc, encVer] = esc;
  std::string dir = filepath::Join(cfg::GOMODCACHE, enc + "@" + encVer);
  auto key = std::pair<std::string_view, std::string_view>(path, version);
  {
    std::lock_guard lock(completeMu);
    if (complete.find(key) != complete.end())
      return {dir, nullptr};
  }
  auto [fi, serr] = os::Stat(dir);
  if (serr)
    return {dir, serr};
  if (!fi.IsDir())
    return {dir, MakeError<DownloadDirPartialError>(dir, errors::New("not a directory"))};
  for (auto [suffix, present, msg] : {std::tuple{"partial", true, "not completely extracted"},
                                      std::tuple{"ziphash", false, "ziphash file is missing"}}) {
    auto [file, cerr] = CachePath(path, version, suffix);
    if (cerr)
      return {dir, cerr};
    auto [_, ferr] = os::Stat(file);
    bool exists = !ferr;
    if (ferr && !errors::Is(ferr, os::ErrNotExist))
      return {dir, ferr};
    if (exists == present)
      return {dir, MakeError<DownloadDirPartialError>(dir, errors::New(msg))};
  }
  std::lock_guard lock(completeMu);
  complete.emplace(path, version);
  return {dir, nullptr};
}

namespace {

// Writes data to file through a temporary file in its directory and a rename: a reader, or
// a run killed half-way, sees the old file or the new one, never part of one.
error replaceFile(const std::string& file, std::string_view data) {
  auto [created, terr] = createCacheTemp(file);
  if (terr)
    return terr;
  auto& [tmp, tmpName] = created;
  auto [n, werr] = tmp->Write(data);
  error cerr = tmp->Close();
  if (!werr && n != data.size())
    werr = io::ErrShortWrite;
  if (!werr)
    werr = cerr;
  if (werr) {
    removeCacheTemp(tmpName);
    return werr;
  }
  return renameCacheTemp(tmpName, file);
}

// The text of dir's "list" file: the canonical versions of its ".mod" files, ascending,
// each followed by a newline.
Result<std::string> versionListText(const std::string& dir) {
  auto [entries, err] = os::ReadDir(dir);
  if (err)
    return {"", err};
  std::vector<std::string> list;
  for (const os::DirEntry& e : entries) {
    std::string_view name = e.Name();
    if (!strings::HasSuffix(name, ".mod"))
      continue;
    auto [v, uerr] = module::UnescapeVersion(strings::TrimSuffix(name, ".mod"));
    if (!uerr && !v.empty() && semver::Canonical(v) == v)
      list.push_back(v);
  }
  semver::Sort(list);
  std::string text;
  for (const std::string& v : list)
    text += v + "\n";
  return {text, nullptr};
}

} // namespace

void rewriteVersionList(const std::string& dir) {
  if (filepath::Base(dir) != "@v")
    base::Fatalf("go: internal error: misuse of rewriteVersionList");
  // No version at all is no list to write (an empty one would say there are none), and no
  // lock to take for it.
  if (auto [text, err] = versionListText(dir); err || text.empty())
    return;
  std::string listFile = filepath::Join(dir, "list");
  // The lock is on a file of its own: the rename replaces "list", and a lock on the file it
  // replaces would exclude no process that opens the name afterwards.
  auto [unlock, lerr] = lockCacheFile(listFile + ".lock");
  if (lerr)
    return;
  auto [text, err] = versionListText(dir);
  if (auto [old, oerr] = os::ReadFile(listFile); !err && (oerr || old != text))
    (void)replaceFile(listFile, text);
  unlock();
}

Result<std::function<void()>> lockCacheFile(const std::string& path) {
  std::shared_ptr<lockedfile::Mutex> mu = lockedfile::MutexAt(path, os::NoFollow);
  auto [unlock, err] = mu->Lock();
  if (err)
    return {nullptr, err};
  return {[mu, unlock = std::move(unlock)] { unlock(); }, nullptr};
}

namespace {

// The temporary files of this run that are neither renamed nor removed yet. The command's
// end (an interrupt too) removes them all, and from then on no new one is made: a download
// still running in another thread could otherwise leave a whole zip behind under its
// temporary name.
struct cacheTemps {
  std::mutex mu;
  std::set<std::string> names;
  bool closed = false;
  std::thread::id closer;
};
cacheTemps& temps() {
  static cacheTemps* t = new cacheTemps;
  return *t;
}

// With t.mu held by lock, once the temporary files are removed: the process is ending. The
// thread that ends it gets an error for what; the others are kept waiting for the end.
error endingError(std::unique_lock<std::mutex>& lock, const std::string& what) {
  if (temps().closer == std::this_thread::get_id())
    return fmt::Errorf("%s: exiting", what);
  lock.unlock();
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

void removeCacheTemps() {
  cacheTemps& t = temps();
  std::lock_guard lock(t.mu);
  t.closed = true;
  t.closer = std::this_thread::get_id();
  for (const std::string& name : t.names)
    (void)os::Remove(name);
  t.names.clear();
}

} // namespace

Result<std::pair<std::unique_ptr<os::File>, std::string>> createCacheTemp(const std::string& file) {
  static std::once_flag once;
  std::call_once(once, [] {
    base::CleanUpOnSignals();
    base::AtExit(removeCacheTemps);
  });
  cacheTemps& t = temps();
  std::unique_lock lock(t.mu);
  if (t.closed)
    return {{nullptr, ""}, endingError(lock, "creating a temporary file for " + file)};
  for (int i = 0; i < 10000; i++) {
    std::string name = file + std::to_string(rand::Int63n(1000000000)) + ".tmp";
    auto [f, err] = os::OpenFile(name, os::O_RDWR | os::O_CREATE | os::O_EXCL | os::NoFollow, 0666);
    if (!err) {
      t.names.insert(name);
      return {{std::move(f), name}, nullptr};
    }
    if (!errors::Is(err, os::ErrExist))
      return {{nullptr, ""}, err};
  }
  return {{nullptr, ""},
          fmt::Errorf("creating a temporary file for %s: too many collisions", file)};
}

error renameCacheTemp(const std::string& tmp, const std::string& file) {
  cacheTemps& t = temps();
  std::unique_lock lock(t.mu);
  if (t.closed)
    return endingError(lock, "renaming " + tmp);
  if (!t.names.erase(tmp))
    return os::MakePathError("rename", tmp, os::ErrNotExist);
  error err = robustio::Rename(tmp, file);
  if (err)
    (void)os::Remove(tmp);
  return err;
}

void removeCacheTemp(const std::string& tmp) {
  cacheTemps& t = temps();
  std::lock_guard lock(t.mu);
  if (t.names.erase(tmp))
    (void)os::Remove(tmp);
}

error writeCacheFile(const std::string& file, std::string_view data) {
  if (file.empty())
    return nullptr;
  std::string dir = filepath::Dir(file);
  if (error err = os::MkdirAll(dir, 0777))
    return err;
  if (error err = replaceFile(file, data))
    return err;
  if (strings::HasSuffix(file, ".mod"))
    rewriteVersionList(dir);
  return nullptr;
}

error makeDirsReadOnly(const std::string& dir) {
  std::vector<std::pair<std::string, os::FileMode>> dirs;
  (void)filepath::WalkDir(
      dir, [&](const std::string& p, const os::DirEntry* d, const error& err) -> error {
        if (!err && d && d->IsDir()) {
          auto [fi, serr] = os::Lstat(p);
          if (!serr && (fi.Mode() & 0222) != 0)
            dirs.emplace_back(p, fi.Mode());
        }
        return nullptr;
      });
  // Children first: a parent without write bits could not be changed below.
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
    (void)os::Chmod(it->first, it->second.Perm() & ~0222u);
  return nullptr;
}

error RemoveAll(const std::string& dir) {
  (void)filepath::WalkDir(
      dir, [](const std::string& p, const os::DirEntry* d, const error& err) -> error {
        if (err || (d && d->IsDir()))
          (void)os::Chmod(p, 0777);
        return nullptr;
      });
  return robustio::RemoveAll(dir);
}

Result<std::function<void()>> SideLock() {
  if (error err = checkCacheDir())
    return {nullptr, err};
  static std::mutex mu;
  static std::unique_ptr<lockedfile::File> held;
  static int holders = 0;
  std::string file = filepath::Join(cfg::GOMODCACHE, "cache", "lock");
  {
    std::lock_guard lock(mu);
    if (holders > 0) {
      holders++;
    } else {
      if (error err = os::MkdirAll(filepath::Dir(file), 0777))
        return {nullptr, fmt::Errorf("failed to create cache directory: %w", err)};
      auto [f, err] = lockedfile::OpenFile(file, os::O_CREATE | os::O_RDWR | os::NoFollow, 0666);
      if (err)
        return {nullptr, err};
      held = std::move(f);
      holders = 1;
    }
  }
  auto unlock = [] {
    std::lock_guard lock(mu);
    if (--holders == 0) {
      (void)held->Close();
      held.reset();
    }
  };
  return {unlock, nullptr};
}

} // namespace modfetch

namespace modfetch {

namespace {

// The ".info" record as the cache and the proxies store it.
struct infoJSON {
  std::string Version;
  golib::time::Time Time;
  static constexpr std::string_view GoType = "modfetch.RevInfo";
  static void Describe(reflect::Record<infoJSON>& r) {
    r.Field("Version", &infoJSON::Version);
    r.Field("Time", &infoJSON::Time);
  }
};

// The file of rev with suffix and its contents; errNotCached (with the file name when it has
// one) for anything that keeps them from being read.
Result<std::pair<std::string, std::string>>
readDiskCache(std::string_view path, std::string_view rev, std::string_view suffix) {
  auto [file, err] = CachePath(path, rev, suffix);
  if (err)
    return {{"", ""}, errNotCached};
  auto [data, rerr] = robustio::ReadFile(file);
  if (rerr)
    return {{file, ""}, errNotCached};
  return {{file, data}, nullptr};
}

bool allHex(std::string_view s) {
  for (char c : s)
    if (!(('0' <= c && c <= '9') || ('a' <= c && c <= 'f')))
      return false;
  return true;
}

// The highest cached pseudo-version of path whose commit part is rev's first 12 digits.
Result<diskStat> readDiskStatByHash(std::string_view path, std::string_view rev) {
  if (cfg::GOMODCACHE.empty() || rev.size() < 12 || !allHex(rev))
    return {{}, errNotCached};
  auto [enc, err] = module::EscapePath(path);
  if (err || checkCacheDir())
    return {{}, errNotCached};
  std::string dir = filepath::Join(cfg::GOMODCACHE, "cache/download", enc, "/@v");
  auto [entries, rerr] = os::ReadDir(dir);
  if (rerr)
    return {{}, errNotCached};
  std::string suffix = "-" + std::string(rev.substr(0, 12)) + ".info";
  std::string maxVersion;
  Result<diskStat> found{{}, errNotCached};
  for (const os::DirEntry& e : entries) {
    std::string_view name = e.Name();
    if (!strings::HasSuffix(name, suffix))
      continue;
    auto [v, uerr] = module::UnescapeVersion(strings::TrimSuffix(name, ".info"));
    if (!uerr && module::IsPseudoVersion(v) && semver::Compare(v, maxVersion) > 0) {
      maxVersion = v;
      found = readDiskStat(path, v);
    }
  }
  return found;
}

} // namespace

const error errNotCached = errors::New("not in cache");

Result<std::string> encodeRevInfo(const RevInfo& info) {
  return json::Marshal(infoJSON{info.Version, info.Time});
}

Result<std::shared_ptr<RevInfo>> decodeRevInfo(std::string_view data) {
  infoJSON j;
  if (error err = json::Unmarshal(data, &j))
    return {nullptr, err};
  auto info = std::make_shared<RevInfo>();
  info->Version = std::move(j.Version);
  info->Time = j.Time;
  return {info, nullptr};
}

Result<diskStat> readDiskStat(std::string_view path, std::string_view rev) {
  auto [fd, err] = readDiskCache(path, rev, "info");
  auto& [file, data] = fd;
  if (err) {
    // Resolving a hash from the cache would hide tags added since: only when nothing else
    // may be asked.
    if (cfg::GOPROXY == "off")
      if (auto byHash = readDiskStatByHash(path, rev); !byHash.err)
        return byHash;
    return {{file, nullptr}, err};
  }
  auto [info, jerr] = decodeRevInfo(data);
  if (jerr)
    return {{file, nullptr}, errNotCached};
  // Older files may carry more fields: keep the cache in the form written today.
  if (auto [canon, merr] = encodeRevInfo(*info); !merr && canon != data)
    (void)writeCacheFile(file, canon);
  return {{file, info}, nullptr};
}

error writeDiskStat(const std::string& file, const RevInfo& info) {
  if (file.empty())
    return nullptr;
  auto [data, err] = encodeRevInfo(info);
  if (err)
    return err;
  return writeCacheFile(file, data);
}

Result<diskGoMod> readDiskGoMod(std::string_view path, std::string_view rev) {
  auto [fd, err] = readDiskCache(path, rev, "mod");
  auto& [file, data] = fd;
  if (!err && strings::HasPrefix(data, "//vgo 0.0."))
    return {{file, ""}, errNotCached};
  if (err)
    return {{file, ""}, err};
  if (error cerr = checkGoMod(path, rev, data))
    return {{"", ""}, cerr};
  return {{file, data}, nullptr};
}

Result<std::string> InfoFile(std::string_view path, std::string_view version) {
  if (!semver::IsValid(version))
    return {"", fmt::Errorf("invalid version %q", version)};
  if (auto [ds, err] = readDiskStat(path, version); !err)
    return {ds.file, nullptr};
  error err =
      TryProxies([&](std::string_view proxy) { return Lookup(proxy, path)->Stat(version).err; });
  if (err)
    return {"", err};
  // Stat wrote the file.
  return CachePath(path, version, "info");
}

Result<std::string> GoMod(std::string_view path, std::string_view rev) {
  // A revision is named by its version in the cache.
  std::string version(rev);
  if (!semver::IsValid(rev)) {
    if (auto [ds, err] = readDiskStat(path, rev); !err) {
      version = ds.info->Version;
    } else {
      error perr = TryProxies([&](std::string_view proxy) {
        auto [info, serr] = Lookup(proxy, path)->Stat(rev);
        if (!serr)
          version = info->Version;
        return serr;
      });
      if (perr)
        return {"", perr};
    }
  }
  if (auto [dm, err] = readDiskGoMod(path, version); !err)
    return {dm.data, nullptr};
  std::string data;
  error err = TryProxies([&](std::string_view proxy) {
    auto [d, gerr] = Lookup(proxy, path)->GoMod(version);
    if (!gerr)
      data = std::move(d);
    return gerr;
  });
  if (err)
    return {"", err};
  return {data, nullptr};
}

Result<std::string> GoModFile(std::string_view path, std::string_view version) {
  if (!semver::IsValid(version))
    return {"", fmt::Errorf("invalid version %q", version)};
  if (auto [data, err] = GoMod(path, version); err)
    return {"", err};
  // GoMod wrote the file.
  return CachePath(path, version, "mod");
}

Result<std::string> GoModSum(std::string_view path, std::string_view version) {
  if (!semver::IsValid(version))
    return {"", fmt::Errorf("invalid version %q", version)};
  auto [data, err] = GoMod(path, version);
  if (err)
    return {"", err};
  return goModSum(data);
}

} // namespace modfetch
