#include "cmd/go/internal/fsys/fsys.h"

#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace fsys {

namespace os = golib::os;
namespace filepath = golib::filepath;
using golib::error;
using golib::Result;

std::string OverlayFile;

namespace {

// A replaced file (actual set), a directory (children set) or a deleted file (neither).
struct Node {
  std::string actual;
  std::unique_ptr<std::map<std::string, Node*>> children;
  bool isDir() const { return actual.empty() && children != nullptr; }
  bool isDeleted() const { return actual.empty() && children == nullptr; }
};

// Nodes live as long as the overlay: a parent may still point at a node that a later key
// put out of the map.
struct Overlay {
  std::map<std::string, Node*, std::less<>> nodes;
  std::vector<std::unique_ptr<Node>> arena;
  Node* make() { return arena.emplace_back(std::make_unique<Node>()).get(); }
};

// Built once by Init, before any concurrent work, and only read afterwards.
Overlay* overlay = nullptr;
std::string cwd;

const error errNotDir = golib::errors::New("not a directory");

// Whether path is absolute and already in the form Clean gives it: the loaders pass such
// paths nearly always, and Clean would copy each one again only to return it unchanged.
bool isCleanAbs(std::string_view path) {
  if (path.empty() || path[0] != '/')
    return false;
  if (path.size() == 1)
    return true;
  if (path.back() == '/')
    return false;
  // Every element after a separator must be non-empty and neither "." nor "..".
  for (size_t i = 0; i < path.size();) {
    size_t j = path.find('/', i + 1);
    std::string_view elem = path.substr(i + 1, j == std::string_view::npos ? j : j - i - 1);
    if (elem.empty() || elem == "." || elem == "..")
      return false;
    if (j == std::string_view::npos)
      break;
    i = j;
  }
  return true;
}

std::string canonicalize(std::string_view path) {
  if (path.empty())
    return "";
  if (isCleanAbs(path))
    return std::string(path);
  if (filepath::IsAbs(path))
    return filepath::Clean(path);
  return filepath::Join(cwd, path);
}

const Node* lookup(std::string_view cpath) {
  if (!overlay)
    return nullptr;
  auto it = overlay->nodes.find(cpath);
  return it == overlay->nodes.end() ? nullptr : it->second;
}

// The first path from dir upwards that the overlay holds as a file or a deleted file.
std::pair<std::string, bool> parentIsOverlayFile(std::string dir) {
  if (!overlay)
    return {"", false};
  for (;;) {
    if (const Node* n = lookup(dir); n && !n->isDir())
      return {dir, true};
    std::string parent = filepath::Dir(dir);
    if (parent == dir)
      return {"", false};
    dir = std::move(parent);
  }
}

error usedAsBoth(const std::string& path) {
  return golib::fmt::Errorf("invalid overlay: path %v is used as both file and directory", path);
}

Result<std::unique_ptr<Overlay>> build(const OverlayJSON& json) {
  auto ov = std::make_unique<Overlay>();
  std::map<std::string, std::string> reverse; // canonical form -> key
  // std::map keeps the keys sorted: the result and the error do not depend on the file's
  // order.
  for (const auto& [key, replacement] : json.Replace) {
    if (key.empty())
      return {nullptr, golib::errors::New("empty string key in overlay file Replace map")};
    std::string from = canonicalize(key);
    std::string to = replacement.empty() ? "" : canonicalize(replacement);
    if (auto it = reverse.find(from); it != reverse.end())
      return {nullptr, golib::fmt::Errorf("paths %q and %q both canonicalize to %q in overlay file "
                                          "Replace map",
                                          it->second, key, from)};
    reverse[from] = key;
    if (auto it = ov->nodes.find(from); it != ov->nodes.end() && it->second->children) {
      // Created as the parent of an earlier key: only deleted files may lie below it.
      for (const auto& [name, child] : *it->second->children)
        if (!child->isDeleted())
          return {nullptr, usedAsBoth(from)};
    }
    Node* child = ov->make();
    child->actual = to;
    ov->nodes[from] = child;

    std::string dir = filepath::Dir(from), base = filepath::Base(from);
    for (;;) {
      Node*& slot = ov->nodes[dir];
      if (!slot || slot->isDeleted()) {
        slot = ov->make();
        slot->children = std::make_unique<std::map<std::string, Node*>>();
      }
      Node* dir_node = slot;
      if (child->isDeleted()) {
        // A directory holding only deleted files does not make its own parents exist.
        if (dir_node->isDir())
          (*dir_node->children)[base] = child;
        break;
      }
      if (!dir_node->isDir())
        return {nullptr, usedAsBoth(dir)};
      (*dir_node->children)[base] = child;
      std::string parent = filepath::Dir(dir);
      if (parent == dir)
        break; // the root
      base = filepath::Base(dir);
      dir = std::move(parent);
      child = dir_node;
    }
  }
  return {std::move(ov), nullptr};
}

os::FileInfo fakeDir(std::string name) {
  os::FileInfo fi;
  fi.name = std::move(name);
  fi.mode = os::ModeDir | 0500;
  fi.mod_time = golib::time::Unix(0, 0);
  return fi;
}

os::FileInfo missingFile(std::string name) {
  os::FileInfo fi;
  fi.name = std::move(name);
  fi.mode = os::ModeIrregular;
  fi.mod_time = golib::time::Unix(0, 0);
  return fi;
}

os::FileInfo fakeFile(std::string name, os::FileInfo real) {
  real.name = std::move(name);
  return real;
}

// One disk listing, kept for as long as the directory shows the same identity and
// modification time. A listing made less than a second after the directory last changed is
// not kept: on a file system with coarse time stamps a later change could keep that time.
// The entries are shared and never changed once kept, so a caller copies them out after
// the lock is let go: the loaders' workers list directories all at once.
struct DiskListing {
  uint64_t dev = 0, ino = 0;
  int64_t mtime = 0;
  std::shared_ptr<const std::vector<os::FileInfo>> infos;
};

constexpr int64_t kRacyNanos = 1'000'000'000;

// Spread over shards with a lock each, so that workers listing different directories do
// not queue on one lock.
struct ListingShard {
  std::mutex mu;
  std::unordered_map<std::string, DiskListing> listings; // guarded by mu
};
std::array<ListingShard, 16> listingShards;
ListingShard& listingShardOf(const std::string& dir) {
  return listingShards[std::hash<std::string>{}(dir) % listingShards.size()];
}

std::string moduleCache; // set once, before the loaders start

// Whether dir lies inside a module extracted into the module cache.
bool inExtractedModule(std::string_view dir) {
  if (moduleCache.empty() || dir.size() <= moduleCache.size() ||
      dir.compare(0, moduleCache.size(), moduleCache) != 0 || dir[moduleCache.size()] != '/')
    return false;
  std::string_view rest = dir.substr(moduleCache.size() + 1);
  if (rest == "cache" || rest.starts_with("cache/") || rest.starts_with('.') ||
      rest.find("/.") != std::string_view::npos || rest.find("//") != std::string_view::npos)
    return false; // the cache's own files, or a path that is not clean
  // An element with "@" names module@version: it and what lies below it are the module's.
  return rest.find('@') != std::string_view::npos;
}

// A listing's entries as file information: the name and the type the listing gives.
std::vector<os::FileInfo> infosOf(std::vector<os::DirEntry>& entries) {
  std::vector<os::FileInfo> infos;
  infos.reserve(entries.size());
  for (os::DirEntry& e : entries) {
    os::FileInfo& fi = infos.emplace_back();
    fi.name = e.Name();
    fi.mode = e.Type();
  }
  return infos;
}

// The disk listing as file information. Each entry carries the name and the type the
// listing gives (Lstat only where the file system does not say), not its size or time:
// package loading asks no more, and a loader lists each directory several times.
Result<std::vector<os::FileInfo>> readDiskDir(const std::string& dir) {
  ListingShard& sh = listingShardOf(dir);
  if (inExtractedModule(dir)) {
    std::shared_ptr<const std::vector<os::FileInfo>> kept;
    {
      std::lock_guard<std::mutex> lock(sh.mu);
      if (auto it = sh.listings.find(dir); it != sh.listings.end())
        kept = it->second.infos;
    }
    if (kept)
      return {*kept, nullptr};
    if (auto [entries, err] = os::ReadDir(dir); !err) {
      std::vector<os::FileInfo> infos = infosOf(entries);
      auto shared = std::make_shared<const std::vector<os::FileInfo>>(infos);
      std::lock_guard<std::mutex> lock(sh.mu);
      sh.listings[dir] = DiskListing{0, 0, 0, std::move(shared)};
      return {std::move(infos), nullptr};
    }
    // Failures are told apart below.
  }
  auto [st, serr] = os::Stat(dir);
  if (!serr) {
    std::shared_ptr<const std::vector<os::FileInfo>> kept;
    {
      std::lock_guard<std::mutex> lock(sh.mu);
      if (auto it = sh.listings.find(dir); it != sh.listings.end()) {
        const DiskListing& l = it->second;
        if (l.dev == st.dev && l.ino == st.ino && l.mtime == st.ModTime().UnixNano())
          kept = l.infos;
        else
          sh.listings.erase(it);
      }
    }
    if (kept)
      return {*kept, nullptr};
  }
  int64_t listed_at = golib::time::Now().UnixNano();
  auto [entries, err] = os::ReadDir(dir);
  if (err) {
    if (os::IsNotExist(err))
      return {{}, err};
    if (!serr && !st.IsDir())
      return {{}, os::MakePathError("ReadDir", dir, errNotDir)};
    return {{}, err};
  }
  std::vector<os::FileInfo> infos = infosOf(entries);
  if (!serr && st.IsDir() && st.ModTime().UnixNano() < listed_at - kRacyNanos) {
    auto kept = std::make_shared<const std::vector<os::FileInfo>>(infos);
    std::lock_guard<std::mutex> lock(sh.mu);
    sh.listings[dir] = DiskListing{st.dev, st.ino, st.ModTime().UnixNano(), std::move(kept)};
  }
  return {std::move(infos), nullptr};
}

Result<os::FileInfo> overlayStat(std::string_view path, const char* op,
                                 Result<os::FileInfo> (*os_stat)(std::string_view)) {
  if (!overlay)
    return os_stat(path);
  std::string cpath = canonicalize(path);
  if (parentIsOverlayFile(filepath::Dir(cpath)).second)
    return {{}, os::MakePathError(op, cpath, os::ErrNotExist)};
  const Node* n = lookup(cpath);
  if (!n)
    return os_stat(path);
  if (n->isDeleted())
    return {{}, os::MakePathError(op, cpath, os::ErrNotExist)};
  if (n->isDir())
    return {fakeDir(filepath::Base(path)), nullptr};
  auto [info, err] = os_stat(n->actual);
  if (err)
    return {{}, err};
  return {fakeFile(filepath::Base(path), std::move(info)), nullptr};
}

bool hasMeta(std::string_view path) {
  return path.find_first_of("*?[\\") != std::string_view::npos;
}

std::string cleanGlobPath(std::string_view path) {
  if (path.empty())
    return ".";
  if (path == "/")
    return std::string(path);
  return std::string(path.substr(0, path.size() - 1));
}

// Appends to matches the names in dir that match pattern.
error globIn(const std::string& dir, std::string_view pattern, std::vector<std::string>& matches) {
  auto [info, err] = Stat(dir);
  if (err || !info.IsDir())
    return nullptr; // unreadable directories give no matches
  auto [list, lerr] = ReadDir(dir);
  if (lerr)
    return nullptr;
  std::vector<std::string> names;
  for (const os::FileInfo& fi : list)
    names.push_back(fi.Name());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    auto [matched, merr] = filepath::Match(pattern, n);
    if (merr)
      return merr;
    if (matched)
      matches.push_back(filepath::Join(dir, n));
  }
  return nullptr;
}

error walk(const std::string& path, const os::FileInfo& info, const WalkFunc& fn) {
  if (!info.IsDir())
    return fn(path, &info, nullptr);
  auto [list, read_err] = ReadDir(path);
  error walk_err = fn(path, &info, read_err);
  if (read_err || walk_err)
    return walk_err;
  // A listing's names are single elements, so below a clean path the child's path is clean
  // as it is put together and needs no Join (which would clean it again).
  const bool clean = isCleanAbs(path);
  for (const os::FileInfo& fi : list) {
    const std::string& name = fi.Name();
    std::string child;
    if (clean && !name.empty() && name != "." && name != ".." &&
        name.find('/') == std::string::npos) {
      child.reserve(path.size() + 1 + name.size());
      child.append(path);
      if (path.size() > 1)
        child += '/';
      child.append(name);
    } else {
      child = filepath::Join(path, name);
    }
    if (error err = walk(child, fi, fn)) {
      if (!fi.IsDir() || err != filepath::SkipDir)
        return err;
    }
  }
  return nullptr;
}

} // namespace

void SetModuleCache(std::string_view dir) {
  std::string clean = filepath::Clean(dir);
  moduleCache = !dir.empty() && filepath::IsAbs(clean) && clean != "/" ? clean : "";
}

error Init(std::string_view wd) {
  if (overlay)
    return nullptr;
  cwd = std::string(wd);
  if (OverlayFile.empty())
    return nullptr;
  auto [data, err] = os::ReadFile(OverlayFile);
  if (err)
    return golib::fmt::Errorf("reading overlay file: %v", err);
  OverlayJSON json;
  if (error jerr = golib::json::Unmarshal(data, &json))
    return golib::fmt::Errorf("parsing overlay JSON: %v", jerr);
  auto [ov, berr] = build(json);
  if (berr)
    return berr;
  overlay = ov.release(); // kept for the life of the process
  return nullptr;
}

std::pair<std::string, bool> OverlayPath(std::string_view path) {
  if (const Node* n = lookup(canonicalize(path)); n && !n->isDir())
    return {n->actual, true};
  return {std::string(path), false};
}

Result<os::FileInfo> Stat(std::string_view path) {
  return overlayStat(path, "stat", &os::Stat);
}

Result<os::FileInfo> Lstat(std::string_view path) {
  return overlayStat(path, "lstat", &os::Lstat);
}

Result<bool> IsDir(std::string_view path) {
  std::string cpath = canonicalize(path);
  if (parentIsOverlayFile(cpath).second)
    return {false, nullptr};
  if (const Node* n = lookup(cpath))
    return {n->isDir(), nullptr};
  auto [info, err] = os::Stat(cpath);
  if (err)
    return {false, err};
  return {info.IsDir(), nullptr};
}

Result<std::vector<os::FileInfo>> ReadDir(std::string_view dir_path) {
  std::string dir = canonicalize(dir_path);
  if (parentIsOverlayFile(dir).second)
    return {{}, os::MakePathError("ReadDir", dir, errNotDir)};
  const Node* dir_node = lookup(dir);
  if (!dir_node)
    return readDiskDir(dir);
  if (dir_node->isDeleted())
    return {{}, os::MakePathError("ReadDir", dir, os::ErrNotExist)};
  auto [disk, err] = readDiskDir(dir);
  if (err && !os::IsNotExist(err) && !golib::errors::Is(err, errNotDir))
    return {{}, err};
  std::map<std::string, os::FileInfo> files;
  for (os::FileInfo& fi : disk)
    files[fi.name] = std::move(fi);
  for (const auto& [name, to] : *dir_node->children) {
    if (to->isDir()) {
      files[name] = fakeDir(name);
    } else if (to->isDeleted()) {
      files.erase(name);
    } else {
      auto [info, lerr] = os::Lstat(to->actual);
      if (lerr) {
        files[name] = missingFile(name);
      } else if (info.IsDir()) {
        return {{},
                golib::fmt::Errorf("for overlay of %q to %q: overlay Replace entries can't point "
                                   "to dirctories",
                                   filepath::Join(dir, name), to->actual)};
      } else {
        files[name] = fakeFile(name, std::move(info));
      }
    }
  }
  std::vector<os::FileInfo> out;
  out.reserve(files.size());
  for (auto& [name, fi] : files)
    out.push_back(std::move(fi));
  return {std::move(out), nullptr};
}

Result<bool> IsDirWithGoFiles(std::string_view dir) {
  auto [list, err] = ReadDir(dir);
  if (os::IsNotExist(err) || golib::errors::Is(err, errNotDir))
    return {false, nullptr};
  if (err)
    return {false, err};
  error first_err;
  for (const os::FileInfo& fi : list) {
    if (fi.IsDir() || !golib::strings::HasSuffix(fi.Name(), ".go"))
      continue;
    if (fi.Mode().IsRegular())
      return {true, nullptr};
    // A symbolic link or a missing replacement: ask about the file itself.
    auto [actual, overlaid] = OverlayPath(filepath::Join(dir, fi.Name()));
    (void)overlaid;
    auto [info, serr] = os::Stat(actual);
    if (!serr && info.Mode().IsRegular())
      return {true, nullptr};
    if (serr && !first_err)
      first_err = serr;
  }
  return {false, first_err};
}

Result<std::unique_ptr<os::File>> Open(std::string_view path) {
  return OpenFile(path, os::O_RDONLY, 0);
}

Result<std::unique_ptr<os::File>> OpenFile(std::string_view path, int flag, unsigned perm) {
  std::string cpath = canonicalize(path);
  if (const Node* n = lookup(cpath)) {
    if (n->isDir())
      return {nullptr,
              os::MakePathError(
                  "OpenFile", std::string(path),
                  golib::errors::New("fsys.OpenFile doesn't support opening directories yet"))};
    if (perm != 0)
      return {nullptr,
              os::MakePathError("OpenFile", std::string(path),
                                golib::errors::New("overlaid files can't be opened for write"))};
    return os::OpenFile(n->actual, flag, perm);
  }
  if (auto [parent, ok] = parentIsOverlayFile(filepath::Dir(cpath)); ok)
    return {nullptr,
            os::MakePathError("Open", std::string(path),
                              golib::fmt::Errorf("file %s does not exist: parent directory %s is "
                                                 "replaced by a file in overlay",
                                                 path, parent))};
  return os::OpenFile(cpath, flag, perm);
}

error Walk(std::string_view root, const WalkFunc& fn) {
  std::string r(root);
  auto [info, err] = Lstat(root);
  error result = err ? fn(r, nullptr, err) : walk(r, info, fn);
  if (result == filepath::SkipDir)
    return nullptr;
  return result;
}

Result<std::vector<std::string>> Glob(std::string_view pattern) {
  if (error err = filepath::Match(pattern, "").err)
    return {{}, err};
  if (!hasMeta(pattern)) {
    if (Lstat(pattern).err)
      return {{}, nullptr};
    return {{std::string(pattern)}, nullptr};
  }
  auto [dir_part, file] = filepath::Split(pattern);
  std::string dir = cleanGlobPath(dir_part);
  std::vector<std::string> matches;
  if (!hasMeta(dir)) {
    error err = globIn(dir, file, matches);
    return {std::move(matches), err};
  }
  if (dir == pattern)
    return {{}, filepath::ErrBadPattern};
  auto [dirs, err] = Glob(dir);
  if (err)
    return {{}, err};
  for (const std::string& d : dirs)
    if (error gerr = globIn(d, file, matches))
      return {std::move(matches), gerr};
  return {std::move(matches), nullptr};
}

} // namespace fsys
