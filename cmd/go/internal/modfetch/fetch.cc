// Downloads into the module cache (trees, zips and their hash files) and the go.sum state
// every hash is checked against. The checksum database is in sumdb.cc.
#include "cmd/go/internal/modfetch/fetch.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modfetch/proxy.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/trace/trace.h"
#include "golib/archive/zip/zip.h"
#include "golib/bytes/bytes.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "x/mod/dirhash/dirhash.h"
#include "x/mod/zip/zip.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace modfetch {

using namespace golib;

std::string GoSumFile;
std::vector<std::string> WorkspaceGoSumFiles;
const error ErrGoSumDirty = errors::New("updates to go.sum needed, disabled by -mod=readonly");

namespace {

// The ".ziphash" content: "h1:" and the 44 base64 characters of a SHA-256 digest.
bool isValidSum(std::string_view data) {
  return data.find('\0') == std::string_view::npos && data.size() == 3 + 44;
}

// A module zip that cannot be read or extracted, as extraction reports it, under the module
// and version.
error unzipError(const module::Version& mod, const std::string& zipfile, const error& err) {
  return module::VersionError(mod, fmt::Errorf("unzip %s: %w", zipfile, err));
}

// Holds the version's ".lock" file as a mutex among processes.
Result<std::function<void()>> lockVersion(const module::Version& mod) {
  auto [path, err] = CachePath(mod.Path, mod.Version, "lock");
  if (err)
    return {nullptr, err};
  if (error merr = os::MkdirAll(filepath::Dir(path), 0777))
    return {nullptr, merr};
  return lockCacheFile(path);
}

struct spanGuard {
  explicit spanGuard(trace::SpanPtr s) : span(std::move(s)) {}
  ~spanGuard() {
    if (span)
      span->Done();
  }
  trace::SpanPtr span;
};

par::Cache<module::Version, Result<std::string>> downloadCache;
par::Cache<module::Version, Result<std::string>> downloadZipCache;

error downloadZip(const context::Context& ctx, const module::Version& mod,
                  const std::string& zipfile) {
  spanGuard span(trace::StartSpan(ctx, "modfetch.downloadZip " + zipfile).span);
  // Another process may have finished while this one waited for the lock.
  const std::string ziphashfile = zipfile + "hash";
  bool zipExists = !os::Stat(zipfile).err;
  bool ziphashExists = !os::Stat(ziphashfile).err;
  if (zipExists && ziphashExists)
    return nullptr;
  const std::string dir = filepath::Dir(zipfile);
  if (error err = os::MkdirAll(dir, 0777))
    return err;
  // Temporary files of earlier runs: their writers held the lock this process holds now.
  if (auto [old, gerr] = filepath::Glob(filepath::Join(dir, filepath::Base(zipfile) + "*.tmp"));
      !gerr)
    for (const std::string& p : old)
      (void)os::Remove(p);
  // The hash file alone was lost: hash the zip as it is.
  if (zipExists)
    return hashZipFile(mod, zipfile, ziphashfile);

  // An interrupt, or a checksum mismatch that ends the process from inside the check,
  // removes the partial zip with every other temporary file of the run.
  auto [tmp, terr] = createCacheTemp(zipfile);
  if (terr)
    return terr;
  std::unique_ptr<os::File> f = std::move(tmp.first);
  const std::string tmpName = tmp.second;
  auto fail = [&](error err) {
    if (f)
      (void)f->Close();
    removeCacheTemp(tmpName);
    return err;
  };
  error unrecoverable;
  error err = TryProxies([&](std::string_view proxy) -> error {
    if (unrecoverable)
      return unrecoverable;
    error zerr = Lookup(proxy, mod.Path)->Zip(*f, mod.Version);
    if (zerr) {
      // The next proxy must start from an empty file, whatever this one wrote.
      if (auto [off, serr] = f->Seek(0, 0); serr)
        return unrecoverable = serr;
      if (error trerr = f->Truncate(0))
        return unrecoverable = trerr;
    }
    return zerr;
  });
  if (err)
    return fail(err);
  {
    // The names and sizes are checked as extraction checks them before anything of the zip
    // is hashed: go.sum must never record a hash over a tree that cannot be extracted.
    auto [z, zerr] = golib::zip::OpenReader(tmpName);
    if (zerr)
      return fail(unzipError(mod, zipfile, zerr));
    const std::string prefix = mod.Path + "@" + mod.Version + "/";
    for (const golib::zip::File& zf : z->Files)
      if (!strings::HasPrefix(zf.Name, prefix))
        return fail(fmt::Errorf("zip for %s has unexpected file %s",
                                prefix.substr(0, prefix.size() - 1), zf.Name));
    if (auto [_, cerr] = ::zip::CheckZip(mod, *z); cerr)
      return fail(unzipError(mod, zipfile, cerr));
  }
  error cerr = f->Close();
  f.reset();
  if (cerr)
    return fail(cerr);
  if (error herr = hashZipFile(mod, tmpName, ziphashfile, zipfile))
    return fail(herr);
  if (error rerr = renameCacheTemp(tmpName, zipfile))
    return fail(rerr);
  // A run killed after its ".mod" file landed never wrote "list": this one mends it.
  rewriteVersionList(dir);
  return nullptr;
}

Result<std::string> download(const context::Context& ctx0, const module::Version& mod) {
  auto [ctx, span0] = trace::StartSpan(ctx0, "modfetch.download " + mod.String());
  spanGuard span(span0);
  auto [dir, err] = DownloadDir(mod.Path, mod.Version);
  if (!err)
    return {dir, nullptr};
  if (dir.empty() || !errors::Is(err, os::ErrNotExist))
    return {"", err};
  // DownloadZip takes the same lock: before it is held here.
  auto [zipfile, zerr] = DownloadZip(ctx, mod);
  if (zerr)
    return {"", zerr};
  auto [unlock, lerr] = lockVersion(mod);
  if (lerr)
    return {"", lerr};
  struct unlocker {
    std::function<void()> f;
    ~unlocker() { f(); }
  } held{unlock};
  spanGuard unzipSpan(trace::StartSpan(ctx, "unzip " + zipfile).span);

  // Another process may have extracted it meanwhile.
  auto [dir2, dirErr] = DownloadDir(mod.Path, mod.Version);
  if (!dirErr)
    return {dir, nullptr};
  std::shared_ptr<const DownloadDirPartialError> partial;
  bool dirExists = errors::As(dirErr, &partial);
  // Temporary trees of older tools.
  const std::string parentDir = filepath::Dir(dir);
  if (auto [old, gerr] = filepath::Glob(filepath::Join(parentDir, filepath::Base(dir) + ".tmp-*"));
      !gerr)
    for (const std::string& p : old)
      (void)RemoveAll(p);
  if (dirExists)
    if (error rerr = RemoveAll(dir))
      return {"", rerr};
  auto [partialPath, perr] = CachePath(mod.Path, mod.Version, "partial");
  if (perr)
    return {"", perr};
  if (error merr = os::MkdirAll(parentDir, 0777))
    return {"", merr};
  // Made afresh, never opened through what stands at its name: a marker planted as a
  // symbolic link would have its target truncated.
  if (error rerr = os::Remove(partialPath); rerr && !os::IsNotExist(rerr))
    return {"", rerr};
  if (auto [marker, werr] =
          os::OpenFile(partialPath, os::O_WRONLY | os::O_CREATE | os::O_EXCL | os::NoFollow, 0666);
      werr)
    return {"", werr};
  else if (error cerr = marker->Close())
    return {"", cerr};
  if (error uerr = ::zip::Unzip(dir, mod, zipfile)) {
    fmt::Fprintf(os::Stderr(), "-> %s\n", uerr);
    if (!RemoveAll(dir))
      (void)os::Remove(partialPath);
    return {"", module::VersionError(mod, uerr)};
  }
  if (error rerr = os::Remove(partialPath))
    return {"", rerr};
  if (!cfg::ModCacheRW)
    (void)makeDirsReadOnly(dir);
  return {dir, nullptr};
}

// The zip's recorded hash against go.sum; the hash file is made again when it is not valid.
void checkMod(const module::Version& mod) {
  auto fatal = [&](error err) { base::Fatalf("verifying %v", module::VersionError(mod, err)); };
  auto [ziphash, err] = CachePath(mod.Path, mod.Version, "ziphash");
  if (err)
    fatal(err);
  auto [data, rerr] = lockedfile::Read(ziphash);
  if (rerr)
    fatal(rerr);
  std::string h(strings::TrimSpace(data));
  if (!isValidSum(h)) {
    auto [zipfile, zerr] = CachePath(mod.Path, mod.Version, "zip");
    if (zerr)
      fatal(zerr);
    if (error herr = hashZipFile(mod, zipfile, ziphash))
      fatal(herr);
    return;
  }
  if (!strings::HasPrefix(h, "h1:"))
    fatal(fmt::Errorf("unexpected ziphash: %q", h));
  if (error cerr = checkModSum(mod, h))
    base::Fatalf("%s", cerr.Error());
}

} // namespace

Result<std::string> Download(const context::Context& ctx, const module::Version& mod) {
  if (error err = checkCacheDir())
    base::Fatalf("go: %v", err);
  return downloadCache.Do(mod, [&]() -> Result<std::string> {
    auto [dir, err] = download(ctx, mod);
    if (err)
      return {"", err};
    checkMod(mod);
    return {dir, nullptr};
  });
}

Result<std::string> DownloadZip(const context::Context& ctx, const module::Version& mod) {
  return downloadZipCache.Do(mod, [&]() -> Result<std::string> {
    auto [zipfile, err] = CachePath(mod.Path, mod.Version, "zip");
    if (err)
      return {"", err};
    if (!os::Stat(zipfile).err && !os::Stat(zipfile + "hash").err)
      return {zipfile, nullptr};
    if (cfg::CmdName != "mod download")
      fmt::Fprintf(os::Stderr(), "go: downloading %s %s\n", mod.Path, mod.Version);
    auto [unlock, lerr] = lockVersion(mod);
    if (lerr)
      return {"", lerr};
    error derr = downloadZip(ctx, mod, zipfile);
    unlock();
    if (derr)
      return {"", derr};
    return {zipfile, nullptr};
  });
}

std::string Sum(const module::Version& mod) {
  if (cfg::GOMODCACHE.empty())
    return "";
  auto [ziphash, err] = CachePath(mod.Path, mod.Version, "ziphash");
  if (err)
    return "";
  auto [data, rerr] = lockedfile::Read(ziphash);
  if (rerr)
    return "";
  std::string h(strings::TrimSpace(data));
  return isValidSum(h) ? h : "";
}

// ---- go.sum ----

namespace {

struct modSum {
  module::Version mod;
  std::string sum;
  friend bool operator==(const modSum&, const modSum&) = default;
};
struct modSumHash {
  size_t operator()(const modSum& s) const noexcept {
    return std::hash<module::Version>()(s.mod) * 31 + std::hash<std::string>()(s.sum);
  }
};
struct modSumStatus {
  bool used = false;  // looked at in this run
  bool dirty = false; // added, or marked for removal, in this run
};

struct goSumState {
  std::mutex mu;
  bool tables = false; // the tables below exist (go.sum was initialised)
  sumMap m;
  std::map<std::string, sumMap> w;
  std::unordered_map<modSum, modSumStatus, modSumHash> status;
  bool overwrite = false;
  bool enabled = false;
  error err; // why go.sum could not be read; every later use reports it again
  // The last write of this run: what the file held before (nullopt: it did not exist) and
  // what was written, for RestoreGoSum.
  bool wrote = false;
  std::optional<std::string> before;
  std::string written;
};
goSumState goSum;

const std::string& emptyGoModHash() {
  static const std::string h = goModSum("").value;
  return h;
}

// Reads file into dst: through the overlay when it replaces the file, else under its lock. A
// missing file is empty.
error readGoSumFile(sumMap& dst, const std::string& file) {
  Result<std::string> r;
  if (auto [actual, ok] = fsys::OverlayPath(file); ok)
    r = os::ReadFile(actual);
  else
    r = lockedfile::Read(file);
  if (r.err && !errors::Is(r.err, os::ErrNotExist))
    return r.err;
  return readGoSum(dst, file, r.err ? std::string() : r.value);
}

// With goSum.mu held: whether go.sum is used, reading it on first need.
Result<bool> initGoSum() {
  if (GoSumFile.empty())
    return {false, nullptr};
  if (goSum.tables)
    return {goSum.enabled, goSum.err};
  goSum.tables = true;
  goSum.m.clear();
  goSum.w.clear();
  goSum.status.clear();
  for (const std::string& f : WorkspaceGoSumFiles)
    if ((goSum.err = readGoSumFile(goSum.w[f], f)))
      return {false, goSum.err};
  goSum.err = readGoSumFile(goSum.m, GoSumFile);
  goSum.enabled = !goSum.err;
  return {goSum.enabled, goSum.err};
}

// initGoSum for the entry points: a go.sum that cannot be read (a malformed line among
// them) stops the command, whichever check reads it first. Going on with the part that was
// read would report hashes that are in the file as missing, and write nothing.
bool initGoSumOrStop(std::unique_lock<std::mutex>& lock) {
  auto [on, err] = initGoSum();
  if (err) {
    // Concurrent downloads meet the error together: the first reports it and ends the
    // process, the others wait for that end.
    static bool reported = false;
    bool first = !reported;
    reported = true;
    lock.unlock();
    if (first)
      base::Fatalf("go: %v", err);
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
  }
  return on;
}

std::string sumFileName() {
  return strings::HasSuffix(GoSumFile, "go.work.sum") ? "go.work.sum" : "go.sum";
}

std::string mismatchReport(const module::Version& mod, std::string_view h, std::string_view file,
                           std::string_view recorded) {
  return fmt::Sprintf("verifying %s@%s: checksum mismatch\n\tdownloaded: %v\n\t%s:     %v\n\n"
                      "SECURITY ERROR\n"
                      "This download does NOT match an earlier download recorded in go.sum.\n"
                      "The bits may have been replaced on the origin server, or an attacker may\n"
                      "have intercepted the download attempt.\n\n"
                      "For more information, see 'go help module-auth'.\n",
                      mod.Path, mod.Version, h, file, recorded);
}

// With goSum.mu held: whether h is recorded for mod. A different "h1:" hash gives the
// mismatch report in fatal (the caller ends the process once the mutex is released).
bool haveModSumLocked(const module::Version& mod, std::string_view h, std::string& fatal) {
  if (auto it = goSum.m.find(mod); it != goSum.m.end())
    for (const std::string& v : it->second) {
      if (v == h)
        return true;
      if (strings::HasPrefix(v, "h1:")) {
        fatal = mismatchReport(mod, h, sumFileName(), v);
        return false;
      }
    }
  // Every workspace file is looked at, so that files that disagree are found.
  bool found = false;
  for (auto& [file, sums] : goSum.w) {
    auto it = sums.find(mod);
    if (it == sums.end())
      continue;
    for (const std::string& v : it->second) {
      if (v == h) {
        found = true;
        break;
      }
      if (strings::HasPrefix(v, "h1:")) {
        fatal = mismatchReport(mod, h, file, v);
        return false;
      }
    }
  }
  return found;
}

// With goSum.mu held: records h for mod (a warning when mod has hashes of another kind).
void addModSumLocked(const module::Version& mod, const std::string& h) {
  std::vector<std::string>& list = goSum.m[mod];
  if (std::find(list.begin(), list.end(), h) != list.end())
    return;
  if (!list.empty())
    fmt::Fprintf(os::Stderr(),
                 "warning: verifying %s@%s: unknown hashes in go.sum: %v; adding %v\n\n"
                 "SECURITY WARNING\n"
                 "This download is listed in go.sum, but using an unknown hash algorithm.\n"
                 "The download cannot be verified.\n\n"
                 "For more information, see 'go help module-auth'.\n\n",
                 mod.Path, mod.Version, strings::Join(list, ", "), h);
  list.push_back(h);
}

bool sumInWorkspaceModulesLocked(const module::Version& m) {
  for (auto& [file, sums] : goSum.w)
    if (sums.count(m))
      return true;
  return false;
}

// With goSum.mu held: the new go.sum text from the file's current data.
Result<std::string> tidyGoSum(std::string_view data, const VersionSet& keep) {
  if (!goSum.overwrite) {
    // Keep what other processes added meanwhile, and of this run's hashes only those it
    // looked at: a user may have removed wrong ones from the file on purpose.
    sumMap fresh;
    if (error err = readGoSum(fresh, GoSumFile, data))
      return {"", err};
    goSum.m = std::move(fresh);
    for (const auto& [ms, st] : goSum.status)
      if (st.used && !sumInWorkspaceModulesLocked(ms.mod))
        addModSumLocked(ms.mod, ms.sum);
  }
  std::vector<module::Version> mods;
  mods.reserve(goSum.m.size());
  for (const auto& [m, hs] : goSum.m)
    mods.push_back(m);
  module::Sort(mods);
  std::string out;
  for (const module::Version& m : mods) {
    std::vector<std::string>& list = goSum.m[m];
    std::sort(list.begin(), list.end());
    if (sumInWorkspaceModulesLocked(m))
      continue;
    for (const std::string& h : list) {
      modSumStatus st;
      if (auto it = goSum.status.find({m, h}); it != goSum.status.end())
        st = it->second;
      if (!st.dirty || (st.used && keep.count(m)))
        out += m.Path + " " + m.Version + " " + h + "\n";
    }
  }
  return {out, nullptr};
}

} // namespace

error readGoSum(sumMap& table, std::string_view file, std::string_view data) {
  int lineno = 0;
  while (!data.empty()) {
    std::string_view line = data;
    if (size_t i = data.find('\n'); i != std::string_view::npos) {
      line = data.substr(0, i);
      data = data.substr(i + 1);
    } else {
      data = {};
    }
    lineno++;
    std::vector<std::string> f = strings::Fields(line);
    if (f.empty())
      continue;
    if (f.size() != 3)
      return fmt::Errorf("malformed go.sum:\n%s:%d: wrong number of fields %v", file, lineno,
                         static_cast<int>(f.size()));
    if (f[2] == emptyGoModHash())
      continue;
    table[module::Version{f[0], f[1]}].push_back(f[2]);
  }
  return nullptr;
}

Result<std::string> goModSum(std::string_view data) {
  std::string text(data);
  return dirhash::Hash1({"go.mod"}, [&](const std::string&) -> Result<std::unique_ptr<io::Reader>> {
    return {std::make_unique<bytes::Buffer>(text), nullptr};
  });
}

error checkGoMod(std::string_view path, std::string_view version, std::string_view data) {
  auto [h, err] = goModSum(data);
  if (err)
    return MakeError<module::ModuleError>(std::string(path), std::string(version),
                                          fmt::Errorf("verifying go.mod: %v", err));
  return checkModSum({std::string(path), std::string(version) + "/go.mod"}, h);
}

error checkModSum(const module::Version& mod, std::string_view h0) {
  const std::string h(h0);
  bool inited = false, done = false;
  std::string fatal;
  {
    std::unique_lock lock(goSum.mu);
    inited = initGoSumOrStop(lock);
    if (inited) {
      done = haveModSumLocked(mod, h, fatal);
      goSum.status[{mod, h}].used = true;
    }
  }
  if (!fatal.empty())
    base::Fatalf("%s", fatal);
  if (done)
    return nullptr;
  if (useSumDB(mod))
    if (error err = checkSumDB(mod, h))
      return err;
  if (inited) {
    std::lock_guard lock(goSum.mu);
    addModSumLocked(mod, h);
    goSum.status[{mod, h}].dirty = true;
  }
  return nullptr;
}

error hashZipFile(const module::Version& mod, const std::string& zipfile,
                  const std::string& ziphashfile, const std::string& shownAs) {
  auto [hash, err] = dirhash::HashZip(zipfile, dirhash::DefaultHash);
  if (err)
    return unzipError(mod, shownAs.empty() ? zipfile : shownAs, err);
  if (error cerr = checkModSum(mod, hash))
    return cerr;
  auto [hf, ferr] = lockedfile::OpenFile(
      ziphashfile, os::O_RDWR | os::O_CREATE | os::O_TRUNC | os::NoFollow, 0666);
  if (ferr)
    return ferr;
  error werr = hf->Truncate(static_cast<int64_t>(hash.size()));
  if (!werr)
    werr = hf->WriteAt(hash, 0).err;
  error cerr = hf->Close();
  return werr ? werr : cerr;
}

bool HaveSum(const module::Version& mod) {
  std::unique_lock lock(goSum.mu);
  if (!initGoSumOrStop(lock))
    return false;
  auto recorded = [&](const sumMap& sums) {
    auto it = sums.find(mod);
    if (it == sums.end())
      return false;
    for (const std::string& h : it->second) {
      if (!strings::HasPrefix(h, "h1:"))
        continue;
      auto st = goSum.status.find({mod, h});
      if (st == goSum.status.end() || !st->second.dirty)
        return true;
    }
    return false;
  };
  for (const auto& [file, sums] : goSum.w)
    if (recorded(sums))
      return true;
  return recorded(goSum.m);
}

void TrimGoSum(const VersionSet& keep) {
  std::unique_lock lock(goSum.mu);
  if (!initGoSumOrStop(lock))
    return;
  for (const auto& [m, hs] : goSum.m) {
    if (keep.count(m))
      continue;
    for (const std::string& h : hs)
      goSum.status[{m, h}] = modSumStatus{false, true};
    goSum.overwrite = true;
  }
}

error WriteGoSum(const VersionSet& keep, bool readonly) {
  std::unique_lock lock(goSum.mu);
  if (goSum.tables)
    initGoSumOrStop(lock); // a go.sum read in this run but not understood is never written
  if (!goSum.enabled)
    return nullptr;
  bool dirty = false;
  for (const auto& [m, hs] : goSum.m) {
    for (const std::string& h : hs) {
      auto it = goSum.status.find({m, h});
      if (it != goSum.status.end() && it->second.dirty && (!it->second.used || keep.count(m))) {
        dirty = true;
        break;
      }
    }
    if (dirty)
      break;
  }
  if (!dirty)
    return nullptr;
  if (readonly)
    return ErrGoSumDirty;
  if (fsys::OverlayPath(GoSumFile).second) {
    lock.unlock();
    base::Fatalf("go: updates to go.sum needed, but go.sum is part of the overlay specified with "
                 "-overlay");
  }
  // Best effort: older go commands take only the side lock.
  auto [unlock, serr] = SideLock();
  bool existed = !os::Lstat(GoSumFile).err;
  std::string before, written;
  error err = lockedfile::Transform(GoSumFile, [&](std::string_view data) {
    before = data;
    auto r = tidyGoSum(data, keep);
    written = r.value;
    return r;
  });
  if (!serr)
    unlock();
  if (err)
    return fmt::Errorf("updating go.sum: %w", err);
  goSum.wrote = true;
  goSum.before = existed ? std::optional<std::string>(std::move(before)) : std::nullopt;
  goSum.written = std::move(written);
  goSum.status.clear();
  goSum.overwrite = false;
  return nullptr;
}

error RestoreGoSum() {
  std::lock_guard lock(goSum.mu);
  if (!goSum.wrote)
    return nullptr;
  goSum.wrote = false;
  const error changed = errors::New("changed since it was written");
  std::optional<std::string> before = goSum.before;
  error err = lockedfile::Transform(GoSumFile, [&](std::string_view data) -> Result<std::string> {
    if (data != goSum.written)
      return {"", changed};
    return {before.value_or(""), nullptr};
  });
  if (err == changed)
    return nullptr;
  if (!err && !before)
    err = os::Remove(GoSumFile);
  if (err)
    return fmt::Errorf("restoring go.sum: %w", err);
  return nullptr;
}

void Reset() {
  resetLookup();
  downloadCache.Clear();
  downloadZipCache.Clear();
  ForgetExtracted();
  GoSumFile.clear();
  WorkspaceGoSumFiles.clear();
  std::lock_guard lock(goSum.mu);
  goSum.tables = false;
  goSum.m.clear();
  goSum.w.clear();
  goSum.status.clear();
  goSum.overwrite = false;
  goSum.enabled = false;
  goSum.err = nullptr;
}

} // namespace modfetch
