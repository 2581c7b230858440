// The module cache below GOMODCACHE: file names of cache/download/P/@v/V.SUFFIX, the state
// of extracted trees P@V, crash-safe writes of metadata files (and of the "list" file of
// the versions with a ".mod" file), the side lock and the removal of read-only trees.
#pragma once

#include "golib/errors/errors.h"

#include <functional>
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

// The file V.suffix of module path's download directory.
golib::Result<std::string> CachePath(std::string_view path, std::string_view version,
                                     std::string_view suffix);

// The extracted tree of a module version, with an error unless it is complete.
golib::Result<std::string> DownloadDir(std::string_view path, std::string_view version);

// Writes data to file through a temporary file and a rename; a ".mod" file also updates
// its directory's "list" file.
golib::error writeCacheFile(const std::string& file, std::string_view data);

// Clears the write bits of every directory of the tree at dir, children before parents.
golib::error makeDirsReadOnly(const std::string& dir);

// Removes a tree of the cache whose directories may be read-only.
golib::error RemoveAll(const std::string& dir);

// A lock on cache/lock among processes; re-entrant within this process (one descriptor and
// a holder count), so that holding it while calling a writer that takes it again is safe.
golib::Result<std::function<void()>> SideLock();

} // namespace modfetch
