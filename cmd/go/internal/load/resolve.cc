// Import-path resolution as an importer sees it, and the package-data memo: the vendor
// search, the rewrite of paths written for modules, the pseudo import paths of directories
// outside every workspace. The functions here run concurrently from the preload tasks;
// they touch only memos that are safe for that.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/imports/imports.h"
#include "cmd/go/internal/load/internal.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/par/par.h"
#include "cmd/go/internal/str/str.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/strconv/strconv.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <set>

namespace load {

using golib::error;
namespace build = golib::build;
namespace filepath = golib::filepath;
namespace strings = golib::strings;

using detail::expandPath;
using detail::isVersionElement;

namespace detail {

// Asked once per path: the loader expands the same roots and directories for every import,
// and their links stay as they are while a command runs.
std::string expandPath(const std::string& p) {
  static par::Cache<std::string, std::string> expanded;
  return expanded.Do(p, [&] {
    auto [x, err] = filepath::EvalSymlinks(p);
    return err ? p : x;
  });
}

} // namespace detail

namespace {

struct importSpec {
  std::string path, parentPath, parentDir, parentRoot;
  bool parentIsStd = false;
  int mode = 0;
  bool operator==(const importSpec&) const = default;
};

struct importSpecHash {
  size_t operator()(const importSpec& k) const {
    std::hash<std::string> h;
    size_t v = h(k.path);
    for (const std::string* s : {&k.parentPath, &k.parentDir, &k.parentRoot})
      v = v * 1000003u ^ h(*s);
    return v * 31u + static_cast<size_t>(k.mode) * 2u + (k.parentIsStd ? 1u : 0u);
  }
};

struct resolvedImport {
  std::string path, dir;
  error err;
};

struct packageData {
  std::shared_ptr<build::Package> p;
  error err;
};

par::Cache<importSpec, resolvedImport, importSpecHash> resolvedImportCache;
par::Cache<std::string, packageData> packageDataCache;
par::Cache<std::string, std::string> goModPathCache;
par::Cache<std::string, bool> isDirCache;
par::Cache<std::string, bool> hasGoFilesCache;

bool isDir(const std::string& dir) {
  return isDirCache.Do(dir, [&] {
    auto [ok, err] = fsys::IsDir(dir);
    return !err && ok;
  });
}

bool hasGoFiles(const std::string& dir) {
  return hasGoFilesCache.Do(dir, [&] {
    auto [ok, err] = fsys::IsDirWithGoFiles(dir);
    return !err && ok;
  });
}

// The lengths of the directories from dir up to root (dir below root, both clean) that hold
// a vendor directory, longest first. Every import of a package asks the same question, so it
// is asked once per directory.
par::Cache<std::string, std::vector<size_t>> vendorDirsCache;

std::vector<size_t> vendorDirsAbove(const std::string& dir, const std::string& root) {
  return vendorDirsCache.Do(dir + '\0' + root, [&] {
    std::vector<size_t> out;
    for (size_t i = dir.size() + 1; i-- > root.size();) {
      if (i < dir.size() && dir[i] != filepath::Separator)
        continue;
      // dir.substr(0, i) is a clean directory below the root, so the name needs no Join.
      if (isDir(dir.substr(0, i) + filepath::Separator + "vendor"))
        out.push_back(i);
    }
    return out;
  });
}

// The module path of a go.mod's text: the first line beginning "module ", trimmed and
// unquoted; "" when there is none or it does not unquote.
std::string modulePathOf(std::string_view data) {
  size_t i = 0;
  for (;;) {
    if (strings::HasPrefix(data.substr(i), "module "))
      break;
    size_t nl = data.find('\n', i);
    if (nl == std::string_view::npos)
      return "";
    i = nl + 1;
  }
  std::string_view line = data.substr(i + 7);
  if (size_t nl = line.find('\n'); nl != std::string_view::npos)
    line = line.substr(0, nl);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  std::string mpath(strings::TrimSpace(line));
  if (!mpath.empty() && mpath[0] == '"') {
    auto [s, err] = golib::strconv::Unquote(mpath);
    if (err)
      return "";
    return s;
  }
  return mpath;
}

// The module path named by dir/go.mod, "" when there is none.
std::string goModPath(const std::string& dir) {
  return goModPathCache.Do(dir, [&] {
    auto [f, err] = fsys::Open(filepath::Join(dir, "go.mod"));
    if (err)
      return std::string();
    auto [data, rerr] = golib::io::ReadAll(*f);
    if (rerr)
      return std::string();
    return modulePathOf(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  });
}

// The path of the import as written below a vendor directory between the parent's
// directory and its root, or path itself.
std::string vendoredImportPath(const std::string& path, const std::string& parentPath,
                               const std::string& parentDir, const std::string& parentRoot) {
  if (parentRoot.empty())
    return path;
  std::string dir = filepath::Clean(parentDir);
  std::string root = filepath::Join(parentRoot, "src");
  bool cmdline = parentPath == "command-line-arguments";
  if (!str::HasFilePathPrefix(dir, root) || (!cmdline && filepath::Join(root, parentPath) != dir)) {
    dir = expandPath(dir);
    root = expandPath(root);
  }
  if (!str::HasFilePathPrefix(dir, root) || dir.size() <= root.size() ||
      dir[root.size()] != filepath::Separator ||
      (!cmdline && !detail::isLocal(parentPath) && filepath::Join(root, parentPath) != dir)) {
    std::string sep(1, filepath::Separator);
    base::Fatalf("unexpected directory layout:\n"
                 "\timport path: %s\n"
                 "\troot: %s\n"
                 "\tdir: %s\n"
                 "\texpand root: %s\n"
                 "\texpand dir: %s\n"
                 "\tseparator: %s",
                 parentPath, filepath::Join(parentRoot, "src"), filepath::Clean(parentDir),
                 parentRoot, parentDir, sep);
  }
  std::string vpath = "vendor/" + path;
  for (size_t i : vendorDirsAbove(dir, root)) {
    std::string up = dir.substr(0, i);
    std::string targ = filepath::Join(up, vpath);
    if (!isDir(targ) || !hasGoFiles(targ))
      continue;
    std::string importPath = parentPath;
    if (cmdline)
      importPath = dir.substr(root.size() + 1);
    // As many bytes as were cut from the directory are cut from its import path; cutting
    // the whole path and its separator means the vendor directory is at the root.
    size_t chopped = dir.size() - i;
    if (chopped == importPath.size() + 1)
      return vpath;
    if (chopped > importPath.size())
      return path;
    return importPath.substr(0, importPath.size() - chopped) + "/" + vpath;
  }
  return path;
}

bool findsDirectory(const std::string& path) {
  auto [bp, err] = cfg::BuildContext.Import(path, "", build::IgnoreVendor | build::FindOnly);
  return !err;
}

// The path without its major-version element, when the import was written for a module
// whose code lives without it in GOPATH.
std::string moduleImportPath(const std::string& path, const std::string& parentDir,
                             const std::string& parentRoot) {
  if (parentRoot.empty())
    return path;
  bool hasVersion = false;
  for (size_t i = path.find('/'); i != std::string::npos && !hasVersion;
       i = path.find('/', i + 1)) {
    size_t j = path.find('/', i + 1);
    hasVersion = isVersionElement(std::string_view(path).substr(i + 1, j - (i + 1)));
  }
  if (!hasVersion)
    return path;
  // Some directory from the parent's up to the root must name a module.
  std::string root = filepath::Join(parentRoot, "src");
  bool haveModule = false;
  for (std::string d = filepath::Clean(parentDir); str::HasFilePathPrefix(d, root);) {
    if (!goModPath(d).empty()) {
      haveModule = true;
      break;
    }
    std::string up = filepath::Dir(d);
    if (up == d)
      break;
    d = up;
  }
  if (!haveModule || findsDirectory(path))
    return path;
  for (size_t end = path.size(); end > 0;) {
    size_t i = path.rfind('/', end - 1);
    if (i == std::string::npos)
      break;
    size_t j = path.find('/', i + 1);
    if (j == std::string::npos || j > end)
      j = end;
    std::string_view elem = std::string_view(path).substr(i + 1, j - (i + 1));
    end = i;
    if (!isVersionElement(elem))
      continue;
    std::string prefix = path.substr(0, i);
    auto [bp, err] = cfg::BuildContext.Import(prefix, "", build::IgnoreVendor | build::FindOnly);
    if (err)
      continue;
    std::string mpath = goModPath(bp.Dir);
    if (mpath.empty())
      continue;
    if (mpath == path.substr(0, j))
      return prefix + path.substr(j);
    return path;
  }
  return path;
}

} // namespace

std::string DirToImportPath(std::string_view dir) {
  static constexpr std::string_view illegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
  std::string slash = filepath::ToSlash(dir);
  std::string out;
  out.reserve(slash.size());
  for (size_t i = 0; i < slash.size();) {
    auto [r, size] = golib::utf8::DecodeRuneInString(std::string_view(slash).substr(i));
    bool bad = !golib::unicode::IsGraphic(r) || golib::unicode::IsSpace(r) || r == 0xFFFD ||
               (r < 0x80 && illegal.find(static_cast<char>(r)) != std::string_view::npos);
    if (bad)
      out += '_';
    else
      out.append(slash, i, static_cast<size_t>(size));
    i += static_cast<size_t>(size);
  }
  return golib::path::Join({"_", out});
}

namespace detail {

std::string resolveImportPath(const std::string& path, const std::string& parentPath,
                              const std::string& parentDir, const std::string& parentRoot, bool) {
  std::string found = vendoredImportPath(path, parentPath, parentDir, parentRoot);
  if (found != path)
    return found;
  return moduleImportPath(path, parentDir, parentRoot);
}

packageDataResult loadPackageData(const std::string& path, const std::string& parentPath,
                                  const std::string& parentDir, const std::string& parentRoot,
                                  bool parentIsStd, int mode) {
  if (path.empty())
    golib::runtime::Panic("loadPackageData called with empty package path");
  if (strings::HasPrefix(path, "mod/"))
    return {nullptr, false, golib::fmt::Errorf("disallowed import path %q", path)};
  if (path.find('@') != std::string::npos)
    return {nullptr, false,
            golib::errors::New("can only use path@version syntax with 'go get' and 'go install' "
                               "in module-aware mode")};

  auto resolve = [&] {
    resolvedImport r;
    if (cfg::ModulesEnabled) {
      modload::LookupResult lr = modload::Lookup(parentPath, parentIsStd, path);
      r.dir = std::move(lr.dir);
      r.path = std::move(lr.realPath);
      r.err = std::move(lr.err);
    } else if (isLocal(path)) {
      r.dir = filepath::Join(parentDir, path);
      r.path = DirToImportPath(r.dir);
    } else if (mode & ResolveImport) {
      r.path = resolveImportPath(path, parentPath, parentDir, parentRoot, parentIsStd);
    } else if (mode & ResolveModule) {
      r.path = moduleImportPath(path, parentDir, parentRoot);
    }
    if (r.path.empty())
      r.path = path;
    return r;
  };
  // The module loader has resolved every import already and looks it up by the package's
  // path, in a table of the packages: asking it again costs less than a memo of every
  // import of every package would. The GOPATH resolution (the vendor search, the paths
  // written for modules) is remembered per import.
  const resolvedImport r =
      cfg::ModulesEnabled
          ? resolve()
          : resolvedImportCache.Do(
                importSpec{path, parentPath, parentDir, parentRoot, parentIsStd, mode}, resolve);

  bool loaded = false;
  packageData data = packageDataCache.Do(r.path, [&] {
    loaded = true;
    packageData d;
    if (!r.dir.empty()) {
      build::Context ctxt = cfg::BuildContext;
      unsigned buildMode = build::ImportComment;
      if (cfg::ModulesEnabled) {
        ctxt.GOPATH.clear(); // module packages are never GOPATH packages
        buildMode = 0;
      }
      auto [bp, err] = ctxt.ImportDir(r.dir, buildMode);
      d.p = std::make_shared<build::Package>(std::move(bp));
      d.err = err;
      if (cfg::ModulesEnabled)
        if (auto info = modload::PackageModuleInfo(golib::context::Background(), path);
            info && !info->Dir.empty())
          d.p->Root = info->Dir;
      // The scanner's own error says more; a module loader that saw no Go files where the
      // scanner found some is overruled.
      if (r.err && !d.err && !golib::errors::Is(r.err, imports::ErrNoGo))
        d.err = r.err;
    } else if (r.err) {
      d.p = std::make_shared<build::Package>();
      d.err = r.err;
    } else if (cfg::ModulesEnabled && path != "unsafe") {
      d.p = std::make_shared<build::Package>();
      d.err = golib::fmt::Errorf(
          "unknown import path %q: internal error: module loader did not resolve import", r.path);
    } else {
      unsigned buildMode = build::ImportComment;
      // Not vendoring, or the vendored path is already found.
      if (!(mode & ResolveImport) || r.path != path)
        buildMode |= build::IgnoreVendor;
      auto [bp, err] = cfg::BuildContext.Import(r.path, parentDir, buildMode);
      d.p = std::make_shared<build::Package>(std::move(bp));
      d.err = err;
    }
    d.p->ImportPath = r.path;
    if (!d.p->Goroot) {
      if (!cfg::GOBIN.empty())
        d.p->BinDir = cfg::GOBIN;
      else if (cfg::ModulesEnabled)
        d.p->BinDir = modload::BinDir();
    }
    if (!cfg::ModulesEnabled && !d.err && !d.p->ImportComment.empty() &&
        d.p->ImportComment != path && path.find("/vendor/") == std::string::npos &&
        !strings::HasPrefix(path, "vendor/"))
      d.err = golib::fmt::Errorf("code in directory %s expects import %q", d.p->Dir,
                                 d.p->ImportComment);
    return d;
  });
  return {data.p, loaded, data.err};
}

void clearDataCaches() {
  resolvedImportCache.Clear();
  packageDataCache.Clear();
  clearEmbedCache();
}

void clearDataCachesFor(const std::vector<std::string>& paths) {
  std::set<std::string, std::less<>> set(paths.begin(), paths.end());
  resolvedImportCache.DeleteIf([&](const importSpec& k) { return set.count(k.path) > 0; });
  packageDataCache.DeleteIf([&](const std::string& k) { return set.count(k) > 0; });
  clearEmbedCache(); // keyed by directory: forgetting all of it is only a recomputation
}

} // namespace detail

std::string ResolveImportPath(const Package* parent, const std::string& path) {
  // In module mode the module loader owns resolution: GOPATH's vendor search and layout
  // checks do not apply to a module's directory.
  if (cfg::ModulesEnabled) {
    modload::LookupResult lr = modload::Lookup(parent->ImportPath, parent->Standard, path);
    if (!lr.err && !lr.realPath.empty())
      return lr.realPath;
    return path;
  }
  return detail::resolveImportPath(path, parent->ImportPath, parent->Dir, parent->Root, false);
}

std::vector<std::string> Package::Resolve(const std::vector<std::string>& imports) const {
  if (&imports == &Imports)
    golib::runtime::Panic("internal error: p.Resolve(p.Imports) called");
  std::vector<std::string> all;
  std::set<std::string> have;
  for (const std::string& path : imports) {
    std::string r = ResolveImportPath(this, path);
    if (have.insert(r).second)
      all.push_back(std::move(r));
  }
  std::sort(all.begin(), all.end());
  return all;
}

} // namespace load
