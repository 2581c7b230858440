// The module cache below GOMODCACHE: file names of cache/download/P/@v/V.SUFFIX, the state
// of extracted trees P@V, crash-safe writes of metadata files (and of the "list" file of
// the versions with a ".mod" file), the side lock and the removal of read-only trees.
#pragma once

#include "cmd/go/internal/modfetch/modfetch.h"
#include "golib/errors/errors.h"
#include "golib/os/os.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace modfetch {

// An extracted tree that is not complete; counts as not existing.
class DownloadDirPartialError final : public golib::ErrorValue {
public:
  DownloadDirPartialError(std::string dir, golib::error err)
      : Dir(std::move(dir)), Err(std::move(err)) {}
  std::string Error() const override { return Dir + ": " + Err.Error(); }
  bool Is(const golib::error& target) const override;
  std::string_view TypeName() const override { return "*modfetch.DownloadDirPartialError"; }
  std::string Dir;
  golib::error Err;
};

// The check of GOMODCACHE: set, absolute, and a directory (made when missing, asked once).
golib::error checkCacheDir();

// The file V.suffix of module path's download directory.
golib::Result<std::string> CachePath(std::string_view path, std::string_view version,
                                     std::string_view suffix);

// The extracted tree of a module version, with an error unless it is complete.
golib::Result<std::string> DownloadDir(std::string_view path, std::string_view version);
// Forgets which module versions DownloadDir found complete (for Reset).
void ForgetExtracted();

// Writes data to file through a temporary file and a rename; a ".mod" file also updates
// its directory's "list" file.
golib::error writeCacheFile(const std::string& file, std::string_view data);
// Writes the "list" file of an "@v" directory anew (through a temporary file and a rename,
// under the lock file "list.lock") unless it already names the versions of its ".mod"
// files; failures leave it as it was.
void rewriteVersionList(const std::string& dir);

// Holds the lock file at path as a mutex among processes. Like every file the go command
// writes in the cache, it is opened without following a symbolic link: one planted there
// is refused.
golib::Result<std::function<void()>> lockCacheFile(const std::string& path);

// A new file beside file (its name, a random number, ".tmp"), opened read-write with 0666,
// and recorded until renameCacheTemp or removeCacheTemp: the command's end, by an interrupt
// too, removes every one still recorded, and after it none is made.
golib::Result<std::pair<std::unique_ptr<golib::os::File>, std::string>>
createCacheTemp(const std::string& file);
// Renames a temporary file of createCacheTemp over file (removing it when that fails).
golib::error renameCacheTemp(const std::string& tmp, const std::string& file);
// Removes a temporary file of createCacheTemp.
void removeCacheTemp(const std::string& tmp);

// Clears the write bits of every directory of the tree at dir, children before parents.
golib::error makeDirsReadOnly(const std::string& dir);

// Removes a tree of the cache whose directories may be read-only.
golib::error RemoveAll(const std::string& dir);

// A lock on cache/lock among processes; re-entrant within this process (one descriptor and
// a holder count), so that holding it while calling a writer that takes it again is safe.
golib::Result<std::function<void()>> SideLock();

// "not in cache": a metadata file that is missing, unreadable or does not decode.
extern const golib::error errNotCached;

// The ".info" record of rev from the cache, with its file name. The file name is also given
// with errNotCached when rev names a cache file. A record that is not in canonical form is
// rewritten; with GOPROXY=off a commit hash of 12 or more hex digits finds the highest
// cached pseudo-version that ends in its first 12.
struct diskStat {
  std::string file;
  std::shared_ptr<RevInfo> info;
};
golib::Result<diskStat> readDiskStat(std::string_view path, std::string_view rev);
golib::error writeDiskStat(const std::string& file, const RevInfo& info);

// The ".mod" file of rev from the cache, checked against go.sum; a file of the old
// converter ("//vgo 0.0.") counts as not cached.
struct diskGoMod {
  std::string file;
  std::string data;
};
golib::Result<diskGoMod> readDiskGoMod(std::string_view path, std::string_view rev);

// The ".info" encoding: {"Version":...,"Time":...}.
golib::Result<std::string> encodeRevInfo(const RevInfo& info);
golib::Result<std::shared_ptr<RevInfo>> decodeRevInfo(std::string_view data);

// The cached ".info" file of a version, asking the proxies (which fills the cache) when it
// is not there yet.
golib::Result<std::string> InfoFile(std::string_view path, std::string_view version);
// The go.mod file of path at rev (a version, or a revision resolved to one first), from the
// cache or the proxies; checked against go.sum either way.
golib::Result<std::string> GoMod(std::string_view path, std::string_view rev);
// GoMod, then the name of the cached ".mod" file.
golib::Result<std::string> GoModFile(std::string_view path, std::string_view version);
// The "h1:" hash of the version's go.mod file, as go.sum records it.
golib::Result<std::string> GoModSum(std::string_view path, std::string_view version);

} // namespace modfetch
