#include "cmd/go/internal/modfetch/cache.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/robustio/robustio.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/math/rand/rand.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"
#include "x/mod/semver/semver.h"

#include <mutex>
#include <vector>

namespace modfetch {

using namespace golib;

bool DownloadDirPartialError::Is(const error& target) const {
  return target == os::ErrNotExist;
}

namespace {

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

Result<std::string> DownloadDir(std::string_view path, std::string_view version) {
  auto [esc, err] = escapedVersion(path, version);
  if (err)
    return {"", err};
  const auto& [enc, encVer] = esc;
  std::string dir = filepath::Join(cfg::GOMODCACHE, enc + "@" + encVer);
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
  return {dir, nullptr};
}

namespace {

// Rewrites dir's "list" file to the canonical versions that have a ".mod" file there, in
// ascending order, unless it already says exactly that.
void rewriteVersionList(const std::string& dir) {
  if (filepath::Base(dir) != "@v")
    base::Fatalf("go: internal error: misuse of rewriteVersionList");
  std::string listFile = filepath::Join(dir, "list");
  auto [f, err] = lockedfile::Edit(listFile);
  if (err)
    return;
  auto [entries, rerr] = os::ReadDir(dir);
  if (rerr) {
    (void)f->Close();
    return;
  }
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
  auto [old, oerr] = io::ReadAll(*f);
  if (!oerr && old == text) {
    (void)f->Close();
    return;
  }
  // Readers hold the same lock, so the file is rewritten in place.
  if (!f->Truncate(0) && !f->Truncate(static_cast<int64_t>(text.size()))) {
    auto [n, werr] = f->WriteAt(text, 0);
    if (werr || n != text.size())
      (void)f->Truncate(0);
  }
  (void)f->Close();
}

} // namespace

error writeCacheFile(const std::string& file, std::string_view data) {
  if (file.empty())
    return nullptr;
  std::string dir = filepath::Dir(file);
  if (error err = os::MkdirAll(dir, 0777))
    return err;
  std::unique_ptr<os::File> tmp;
  std::string tmpName;
  for (int i = 0; i < 10000; i++) {
    tmpName = file + std::to_string(rand::Int63n(1000000000)) + ".tmp";
    auto [f, err] = os::OpenFile(tmpName, os::O_RDWR | os::O_CREATE | os::O_EXCL, 0666);
    if (!err) {
      tmp = std::move(f);
      break;
    }
    if (!errors::Is(err, os::ErrExist))
      return err;
  }
  if (!tmp)
    return fmt::Errorf("creating a temporary file for %s: too many collisions", file);
  auto [n, werr] = tmp->Write(data);
  error cerr = tmp->Close();
  if (!werr && n != data.size())
    werr = io::ErrShortWrite;
  if (!werr)
    werr = cerr;
  if (!werr)
    werr = robustio::Rename(tmpName, file);
  if (werr) {
    (void)os::Remove(tmpName);
    return werr;
  }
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
      auto [f, err] = lockedfile::OpenFile(file, os::O_CREATE | os::O_RDWR, 0666);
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
