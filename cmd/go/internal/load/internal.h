// What the loader's files share among themselves: the package-data lookup with its memos,
// embedding as the loader runs it, and build information.
#pragma once

#include "cmd/go/internal/load/load.h"

#include <memory>
#include <string>
#include <vector>

namespace load::detail {

// The scan record of path as the parent sees it, whether this call did the reading, and the
// error met. A null record comes with an error about the path itself.
struct packageDataResult {
  std::shared_ptr<golib::build::Package> p;
  bool loaded = false;
  golib::error err;
};
packageDataResult loadPackageData(const std::string& path, const std::string& parentPath,
                                  const std::string& parentDir, const std::string& parentRoot,
                                  bool parentIsStd, int mode);

// The resolution as seen from a parent (vendor search, then the module rewrite).
std::string resolveImportPath(const std::string& path, const std::string& parentPath,
                              const std::string& parentDir, const std::string& parentRoot,
                              bool parentIsStd);

void clearDataCaches();
// Drops the resolved-import entries whose source path is among paths and the package-data
// entries of those paths.
void clearDataCachesFor(const std::vector<std::string>& paths);

// The path with its symbolic links resolved, or the path itself when that fails.
std::string expandPath(const std::string& p);
// v2, v3, v10, ...: the letter v and digits, not v0 or v1 and no leading zero.
bool isVersionElement(std::string_view s);

// Whether the path is local ("." or "..", or starts with "./" or "../").
inline bool isLocal(std::string_view path) {
  return golib::build::IsLocalImport(path);
}

struct embedResult {
  std::vector<std::string> files;
  std::map<std::string, std::vector<std::string>> pmap;
  golib::error err; // an EmbedError naming the failing pattern
};
embedResult resolveEmbed(const std::string& pkgdir, const std::vector<std::string>& patterns);
// resolveEmbed once per directory and patterns for the run (the preloader fills it ahead of
// the loader); clearEmbedCache forgets them with the package data.
std::shared_ptr<const embedResult> resolveEmbedOnce(const std::string& pkgdir,
                                                    const std::vector<std::string>& patterns);
void clearEmbedCache();

void setBuildInfo(Package* p);

// Records in the loader's arena, which lives until exit: a zero one and a copy.
Package* newRecord();
Package* copyRecord(const Package* p);
// Recomputes Deps and DepsErrors from the loaded imports.
void computeDeps(Package* p);
// Stores an error met reading path's sources as p's error (scan errors with their position).
void setDataError(Package* p, golib::error err, const std::string& path, ImportStack* stk);

} // namespace load::detail
