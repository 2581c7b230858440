// File-name forms of paths over the file system: Abs, Rel, EvalSymlinks, Glob, WalkDir.
#include "golib/path/filepath/filepath.h"
#include "golib/syscall/syscall.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace golib::filepath {

// SkipDir and SkipAll are signals from the callback and not failures: WalkDir turns either into
// nil before returning.
const error SkipDir = errors::New("skip this directory");
const error SkipAll = errors::New("skip everything and stop the walk");

// An empty list gives no elements, not one empty element; otherwise n separators give n + 1
// elements, and two in a row leave an empty one between them.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  if (list.empty())
    return out;
  size_t start = 0;
  for (;;) {
    size_t colon = list.find(ListSeparator, start);
    out.emplace_back(list.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos)
      return out;
    start = colon + 1;
  }
}

Result<std::string> Abs(std::string_view p) {
  if (IsAbs(p))
    return {Clean(p), nullptr};
  auto [wd, err] = os::Getwd();
  if (err)
    return {"", err};
  return {Join(wd, p), nullptr};
}

// Works on the text alone, without looking at the file system. From /a/b to /a/c/d the common part
// is /a/, one element of base remains, and the result is ../c/d.
Result<std::string> Rel(std::string_view basepath, std::string_view targpath) {
  std::string base = Clean(basepath);
  std::string targ = Clean(targpath);
  if (targ == base)
    return {".", nullptr};
  if (base == ".")
    base.clear();
  auto cannot = [&] {
    return Result<std::string>{"", errors::New("Rel: can't make " + std::string(targpath) +
                                               " relative to " + std::string(basepath))};
  };
  bool base_slashed = !base.empty() && base[0] == '/';
  bool targ_slashed = !targ.empty() && targ[0] == '/';
  if (base_slashed != targ_slashed)
    return cannot();
  // The common leading elements.
  size_t bl = base.size(), tl = targ.size();
  size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  // b0 and t0 mark the start of the first element not yet matched. Equal paths have returned
  // above, so some pair of elements differs and the loop ends.
  for (;;) {
    while (bi < bl && base[bi] != '/')
      ++bi;
    while (ti < tl && targ[ti] != '/')
      ++ti;
    if (std::string_view(targ).substr(t0, ti - t0) != std::string_view(base).substr(b0, bi - b0))
      break;
    if (bi < bl)
      ++bi;
    if (ti < tl)
      ++ti;
    b0 = bi;
    t0 = ti;
  }
  // An unmatched ".." in base stands for a directory whose name is unknown, so there is no way to
  // write the step back down from it.
  if (std::string_view(base).substr(b0, bi - b0) == "..")
    return cannot();
  if (b0 == bl)
    return {targ.substr(t0), nullptr};
  // One ".." per remaining element of base, then the rest of targ.
  size_t seps =
      static_cast<size_t>(std::count(base.begin() + static_cast<long>(b0), base.end(), '/'));
  std::string out = "..";
  for (size_t i = 0; i < seps; ++i)
    out += "/..";
  if (t0 != tl) {
    out += '/';
    out += targ.substr(t0);
  }
  return {out, nullptr};
}

// p is the text still to be read and dest the resolved result so far. For /a/l/f with l linking to
// b, dest reaches /a/l, goes back to /a, p becomes b/f, and the result is /a/b/f.
Result<std::string> EvalSymlinks(std::string_view input) {
  std::string p(input);
  size_t vol_len = !p.empty() && p[0] == '/' ? 1 : 0;
  std::string vol = p.substr(0, vol_len);
  std::string dest = vol;
  int links = 0;
  for (size_t start = vol_len, end = vol_len; start < p.size(); start = end) {
    while (start < p.size() && p[start] == '/')
      ++start;
    end = start;
    while (end < p.size() && p[end] != '/')
      ++end;
    std::string_view element = std::string_view(p).substr(start, end - start);
    if (element.empty())
      break;
    if (element == ".")
      continue;
    if (element == "..") {
      // Back up to the previous element if there is one to take back.
      size_t r = dest.size();
      while (r > vol_len && dest[r - 1] != '/')
        --r;
      // Links in dest are already resolved, so dropping its last element really gives the parent:
      // a/b becomes a. A lone first element stays and gets the dots, a/.., which the final Clean
      // folds.
      bool no_slash = r <= vol_len;
      if (no_slash || std::string_view(dest).substr(r) == "..") {
        if (dest.size() > vol_len)
          dest += '/';
        dest += "..";
      } else {
        dest.resize(r - 1);
      }
      continue;
    }
    if (dest.size() > vol_len && dest.back() != '/')
      dest += '/';
    dest += element;
    auto [info, err] = os::Lstat(dest);
    if (err)
      return {"", err};
    if (!(info.Mode() & os::ModeSymlink)) {
      // Anything left in p, even a single trailing slash, requires this element to be a directory.
      if (!info.IsDir() && end < p.size())
        return {"", syscall::MakeErrno(ENOTDIR)};
      continue;
    }
    // Links that lead back to themselves would never finish; the 256th link followed ends the
    // attempt.
    if (++links > 255)
      return {"", errors::New("EvalSymlinks: too many links")};
    auto [link, lerr] = os::Readlink(dest);
    if (lerr)
      return {"", lerr};
    // The link's text goes in front of the unread rest, so end must be reset to the place in the
    // new p where reading resumes: 1 after a leading slash, otherwise 0.
    p = link + p.substr(end);
    if (!link.empty() && link[0] == '/') {
      vol = "/";
      vol_len = 1;
      dest = "/";
      end = 1;
    } else {
      // Relative: the link replaces the last element of dest.
      size_t r = dest.size();
      while (r > vol_len && dest[r - 1] != '/')
        --r;
      if (r <= vol_len)
        dest = vol;
      else
        dest.resize(r - 1);
      end = 0;
    }
  }
  return {Clean(dest), nullptr};
}

namespace {

// A backslash counts because it escapes the next character: such a pattern must go through Match,
// not be looked up as a literal name.
bool HasMeta(std::string_view p) {
  return p.find_first_of("*?[\\") != std::string_view::npos;
}

// The directory part of a glob pattern without its trailing separator.
std::string CleanGlobPath(std::string_view p) {
  if (p.empty())
    return ".";
  if (p == "/")
    return std::string(p);
  // Drops the last byte without checking it, so p must still end in the separator.
  return std::string(p.substr(0, p.size() - 1));
}

// Appends the names in dir matching pattern, sorted; an unreadable dir adds nothing.
error GlobIn(const std::string& dir, std::string_view pattern, std::vector<std::string>& matches) {
  // Stat follows links, so a link to a directory is searched like the directory itself.
  auto [info, serr] = os::Stat(dir);
  if (serr || !info.IsDir())
    return nullptr;
  auto [entries, rerr] = os::ReadDir(dir);
  if (rerr && entries.empty())
    return nullptr;
  for (const os::DirEntry& e : entries) {
    auto [ok, merr] = Match(pattern, e.Name());
    if (merr)
      return merr;
    if (ok)
      matches.push_back(Join(dir, e.Name()));
  }
  return nullptr;
}

Result<std::vector<std::string>> GlobDepth(std::string_view pattern, int depth) {
  // A pattern of thousands of nested directory parts is refused, not recursed into.
  if (depth > 10000)
    return {{}, ErrBadPattern};
  std::vector<std::string> matches;
  // The result of matching is ignored; this only brings out a malformed pattern, even when no file
  // would be compared with it.
  if (auto [ok, err] = Match(pattern, ""); err)
    return {{}, err};
  // A literal name is only checked for existence. Lstat lets a dangling link count, and a missing
  // name gives an empty list without an error.
  if (!HasMeta(pattern)) {
    if (auto [info, err] = os::Lstat(pattern); !err)
      matches.emplace_back(pattern);
    return {matches, nullptr};
  }
  auto [dir, file] = Split(pattern);
  dir = CleanGlobPath(dir);
  if (!HasMeta(dir)) {
    error err = GlobIn(dir, file, matches);
    return {matches, err};
  }
  // Recursing on an unchanged pattern would make no progress.
  if (dir == pattern)
    return {{}, ErrBadPattern};
  auto [dirs, err] = GlobDepth(dir, depth + 1);
  if (err)
    return {{}, err};
  for (const std::string& d : dirs)
    if (error gerr = GlobIn(d, file, matches))
      return {matches, gerr};
  return {matches, nullptr};
}

// Walks the directory path (already reported to fn as d). Gives SkipDir, SkipAll, another
// error, or nil.
error WalkDirTree(std::string& path, const os::DirEntry& d, const WalkDirFunc& fn) {
  // SkipDir from a directory skips just that directory. From any other entry it is passed up,
  // where the caller's loop breaks and skips the remaining siblings.
  if (error err = fn(path, &d, nullptr); err || !d.IsDir()) {
    if (err == SkipDir && d.IsDir())
      return nullptr;
    return err;
  }
  auto [entries, rerr] = os::ReadDir(path);
  if (rerr) {
    // Called again with the listing error; it may skip the directory or stop the walk.
    error err = fn(path, &d, rerr);
    if (err) {
      if (err == SkipDir)
        return nullptr;
      return err;
    }
  }
  // One string serves the whole walk: each entry's name is appended and then cut off again at this
  // length, so the callback must copy a path it wants to keep.
  size_t length = path.size();
  for (const os::DirEntry& e : entries) {
    if (path.empty() || path.back() != '/')
      path += '/';
    path += e.Name();
    error err = WalkDirTree(path, e, fn);
    path.resize(length);
    if (err) {
      if (err == SkipDir)
        break;
      return err;
    }
  }
  return nullptr;
}

} // namespace

Result<std::vector<std::string>> Glob(std::string_view pattern) {
  return GlobDepth(pattern, 0);
}

error WalkDir(std::string_view root, const WalkDirFunc& fn) {
  std::string path(root);
  // Lstat does not follow a link, so a root that is a link is reported as a single entry and not
  // walked.
  auto [info, err] = os::Lstat(path);
  if (err) {
    // There is no entry to describe here, so the callback gets a null one with the error and must
    // check for it.
    err = fn(path, nullptr, err);
  } else {
    os::DirEntry d(info);
    err = WalkDirTree(path, d, fn);
  }
  if (err == SkipDir || err == SkipAll)
    return nullptr;
  return err;
}

} // namespace golib::filepath
