// Module zips over golib's zip reader and writer. Unzip checks the whole central directory
// before it creates anything, creates every directory and file itself (O_EXCL, O_NOFOLLOW,
// so no link planted in the tree is followed) and counts the bytes it copies.
#include "x/mod/zip/zip.h"

#include "golib/archive/zip/zip.h"
#include "golib/fmt/fmt.h"
#include "golib/path/filepath/filepath.h"
#include "golib/path/path.h"
#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <set>

namespace zip {

namespace {

using namespace golib;

// The text with every rune replaced by the smallest rune of its case-folding orbit, so that
// two names equal under case folding have equal keys.
std::string FoldKey(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto [r, size] = utf8::DecodeRuneInString(s);
    s.remove_prefix(static_cast<size_t>(size));
    rune min = r;
    for (rune f = unicode::SimpleFold(r); f != r; f = unicode::SimpleFold(f))
      min = std::min(min, f);
    utf8::AppendRune(out, min);
  }
  return out;
}

bool IsVCSDir(std::string_view elem) {
  return elem == ".bzr" || elem == ".git" || elem == ".hg" || elem == ".svn";
}

// Copies src to dst, counting into *copied; past limit bytes in all it stops with tooLarge.
error CopyLimited(io::Writer& dst, io::Reader& src, int64_t limit, int64_t* copied,
                  const error& tooLarge) {
  std::string buf(256 << 10, '\0');
  for (;;) {
    auto [n, err] = src.Read(std::span<char>(buf.data(), buf.size()));
    if (n > 0) {
      *copied += static_cast<int64_t>(n);
      if (*copied > limit)
        return tooLarge;
      if (auto w = dst.Write(std::string_view(buf.data(), n)); w.err)
        return w.err;
    }
    if (err == io::ErrEOF)
      return nullptr;
    if (err)
      return err;
  }
}

error TooLarge(std::string_view what, int64_t max) {
  return fmt::Errorf("%s too large (max size is %d bytes)", std::string(what), max);
}

class DiskFileImpl final : public File {
public:
  DiskFileImpl(std::string path, std::string disk)
      : path_(std::move(path)), disk_(std::move(disk)) {}
  std::string Path() const override { return path_; }
  Result<os::FileInfo> Lstat() const override { return os::Lstat(disk_); }
  Result<std::unique_ptr<io::Reader>> Open() const override {
    auto [f, err] = os::Open(disk_);
    if (err)
      return {nullptr, err};
    return {std::move(f), nullptr};
  }

private:
  std::string path_, disk_;
};

class StringReader final : public io::Reader {
public:
  explicit StringReader(std::string_view s) : s_(s) {}
  io::IOResult Read(std::span<char> p) override {
    if (s_.empty())
      return {0, io::ErrEOF};
    size_t n = std::min(p.size(), s_.size());
    std::copy_n(s_.data(), n, p.data());
    s_.remove_prefix(n);
    return {n, nullptr};
  }

private:
  std::string_view s_;
};

class DataFileImpl final : public File {
public:
  DataFileImpl(std::string path, std::string data)
      : path_(std::move(path)), data_(std::move(data)) {}
  std::string Path() const override { return path_; }
  Result<os::FileInfo> Lstat() const override {
    os::FileInfo info;
    info.name = path::Base(path_);
    info.size = static_cast<int64_t>(data_.size());
    info.mode = 0644;
    return {info, nullptr};
  }
  Result<std::unique_ptr<io::Reader>> Open() const override {
    return {std::make_unique<StringReader>(data_), nullptr};
  }

private:
  std::string path_, data_;
};

// The names of one module zip as they are added, under the rules that Create and CheckZip
// share: no two paths, nor any two of their parent directories, are equal under case
// folding unless they are the same directory; no file is also a directory of another; and
// the only go.mod is the root's, under that exact name (a "GO.MOD", or a go.mod below the
// root, is a go.mod where case is folded or to a tool that walks the tree).
class NameSet {
public:
  error AddFile(std::string_view p) {
    for (size_t cut = p.find('/'); cut != std::string_view::npos; cut = p.find('/', cut + 1))
      if (error err = AddDir(p.substr(0, cut)))
        return err;
    auto [it, fresh] = folded_.emplace(FoldKey(p), Name{std::string(p), false});
    if (!fresh)
      return it->second.dir ? bothError(p)
                            : fmt::Errorf("case-insensitive file name collision: %q and %q",
                                          it->second.name, std::string(p));
    std::string base = path::Base(p);
    if (FoldKey(base) == FoldKey("go.mod") && p != "go.mod")
      return fmt::Errorf("file %q: a go.mod file may stand only at the module root, named "
                         "\"go.mod\"",
                         std::string(p));
    return nullptr;
  }

  error AddDir(std::string_view d) {
    auto [it, fresh] = folded_.emplace(FoldKey(d), Name{std::string(d), true});
    if (fresh || (it->second.dir && it->second.name == d))
      return nullptr;
    if (!it->second.dir)
      return bothError(it->second.name);
    return fmt::Errorf("case-insensitive file name collision: %q and %q", it->second.name,
                       std::string(d));
  }

private:
  struct Name {
    std::string name;
    bool dir;
  };
  static error bothError(std::string_view p) {
    return fmt::Errorf("entry %q is both a file and a directory", std::string(p));
  }
  std::map<std::string, Name> folded_;
};

// Whether path lies in a directory (other than the root) that holds a go.mod of its own, or
// in a version-control directory.
bool LeftOut(std::string_view p, const std::set<std::string, std::less<>>& nested) {
  std::vector<std::string> elems = strings::Split(p, "/");
  for (size_t i = 0; i + 1 < elems.size(); i++)
    if (IsVCSDir(elems[i]))
      return true;
  for (size_t cut = p.find('/'); cut != std::string_view::npos; cut = p.find('/', cut + 1))
    if (nested.count(p.substr(0, cut)))
      return true;
  return false;
}

// Removes what Unzip made in dir (which it found empty), and dir when it made that too.
void Undo(const std::string& dir, bool madeDir) {
  if (madeDir) {
    os::RemoveAll(dir);
    return;
  }
  auto [entries, err] = os::ReadDir(dir);
  for (const os::DirEntry& e : entries)
    os::RemoveAll(filepath::Join(dir, e.Name()));
}

// Makes dir/rel's parent directories one element at a time, refusing anything on the way
// that is not a directory (a symbolic link in particular).
error MakeParents(const std::string& dir, std::string_view rel,
                  std::set<std::string, std::less<>>& made) {
  for (size_t cut = rel.find('/'); cut != std::string_view::npos; cut = rel.find('/', cut + 1)) {
    std::string_view sub = rel.substr(0, cut);
    if (made.count(sub))
      continue;
    std::string full = filepath::Join(dir, sub);
    if (error err = os::Mkdir(full, 0777); err && !os::IsExist(err))
      return err;
    auto [info, err] = os::Lstat(full);
    if (err)
      return err;
    if (!info.IsDir())
      return fmt::Errorf("%s is not a directory", full);
    made.emplace(sub);
  }
  return nullptr;
}

} // namespace

std::unique_ptr<File> DiskFile(std::string path, std::string disk_name) {
  return std::make_unique<DiskFileImpl>(std::move(path), std::move(disk_name));
}

std::unique_ptr<File> DataFile(std::string path, std::string data) {
  return std::make_unique<DataFileImpl>(std::move(path), std::move(data));
}

error Create(io::Writer& w, const module::Version& m,
             const std::vector<std::unique_ptr<File>>& files) {
  auto fail = [&](const error& err) { return fmt::Errorf("create zip: %w", err); };
  if (error err = module::Check(m.Path, m.Version))
    return fail(err);

  std::set<std::string, std::less<>> nested;
  for (const auto& f : files) {
    std::string p = f->Path();
    if (p.size() > 7 && p.ends_with("/go.mod"))
      nested.insert(p.substr(0, p.size() - 7));
  }

  struct Kept {
    const File* file;
    std::string path;
    int64_t size;
  };
  std::vector<Kept> kept;
  NameSet names;
  int64_t total = 0;
  for (const auto& f : files) {
    std::string p = f->Path();
    if (LeftOut(p, nested))
      continue;
    auto [info, err] = f->Lstat();
    if (err)
      return fail(err);
    if (!info.Mode().IsRegular())
      continue;
    if (error cerr = module::CheckFilePath(p))
      return fail(cerr);
    if (error nerr = names.AddFile(p))
      return fail(nerr);
    if (p == "go.mod" && info.Size() > MaxGoMod)
      return fail(TooLarge("go.mod file", MaxGoMod));
    if (p == "LICENSE" && info.Size() > MaxLICENSE)
      return fail(TooLarge("LICENSE file", MaxLICENSE));
    total += info.Size();
    if (total > MaxZipFile)
      return fail(TooLarge("module source tree", MaxZipFile));
    kept.push_back({f.get(), p, info.Size()});
  }

  golib::zip::Writer zw(w);
  std::string prefix = m.Path + "@" + m.Version + "/";
  int64_t written = 0;
  error tooLarge = TooLarge("module source tree", MaxZipFile);
  for (const Kept& k : kept) {
    auto [r, err] = k.file->Open();
    if (err)
      return fail(err);
    auto [entry, cerr] = zw.Create(prefix + k.path);
    if (cerr)
      return fail(cerr);
    // A file that grew since Lstat still keeps its limit.
    int64_t limit = MaxZipFile - written;
    if (k.path == "go.mod")
      limit = std::min(limit, MaxGoMod);
    else if (k.path == "LICENSE")
      limit = std::min(limit, MaxLICENSE);
    int64_t n = 0;
    if (error e = CopyLimited(*entry, *r, limit, &n, tooLarge))
      return fail(e);
    written += n;
  }
  if (error err = zw.Close())
    return fail(err);
  return nullptr;
}

error CreateFromDir(io::Writer& w, const module::Version& m, std::string_view dir) {
  std::vector<std::unique_ptr<File>> files;
  std::string root(dir);
  error err = filepath::WalkDir(
      root, [&](const std::string& p, const os::DirEntry* d, const error& werr) -> error {
        if (werr)
          return werr;
        std::string rel = p.size() > root.size() ? p.substr(root.size() + 1) : "";
        if (d->IsDir()) {
          // Nested modules and version-control data never enter the zip: skip their trees.
          if (!rel.empty() && IsVCSDir(path::Base(rel)))
            return filepath::SkipDir;
          if (!rel.empty()) {
            auto [info, serr] = os::Lstat(filepath::Join(p, "go.mod"));
            if (!serr && !info.IsDir())
              return filepath::SkipDir;
          }
          return nullptr;
        }
        files.push_back(DiskFile(rel, p));
        return nullptr;
      });
  if (err)
    return fmt::Errorf("create zip: %w", err);
  return Create(w, m, files);
}

Result<std::vector<CheckedFile>> CheckZip(const module::Version& m, const golib::zip::Reader& z) {
  if (error err = module::Check(m.Path, m.Version))
    return {{}, err};
  std::string prefix = m.Path + "@" + m.Version + "/";
  std::vector<CheckedFile> out;
  NameSet names;
  uint64_t total = 0;
  for (size_t i = 0; i < z.Files.size(); i++) {
    const golib::zip::File& f = z.Files[i];
    if (!f.Name.starts_with(prefix))
      return {{}, fmt::Errorf("unexpected file name %s", f.Name)};
    std::string_view rel = std::string_view(f.Name).substr(prefix.size());
    bool isDir = !rel.empty() && rel.back() == '/';
    if (isDir)
      rel.remove_suffix(1);
    if (rel.empty() && isDir)
      continue; // the prefix directory itself
    if (error err = module::CheckFilePath(rel))
      return {{}, err};
    os::FileMode mode = f.Mode();
    if (isDir ? !mode.IsDir() : !mode.IsRegular())
      return {{}, fmt::Errorf("%s: not a regular file or directory", f.Name)};
    if (error nerr = isDir ? names.AddDir(rel) : names.AddFile(rel))
      return {{}, nerr};
    if (isDir)
      continue;
    if (rel == "go.mod" && f.UncompressedSize64 > static_cast<uint64_t>(MaxGoMod))
      return {{}, TooLarge("go.mod file", MaxGoMod)};
    if (rel == "LICENSE" && f.UncompressedSize64 > static_cast<uint64_t>(MaxLICENSE))
      return {{}, TooLarge("LICENSE file", MaxLICENSE)};
    total += f.UncompressedSize64;
    if (f.UncompressedSize64 > static_cast<uint64_t>(MaxZipFile) ||
        total > static_cast<uint64_t>(MaxZipFile))
      return {{}, TooLarge("total uncompressed size of module contents", MaxZipFile)};
    out.push_back({std::string(rel), i, f.UncompressedSize64});
  }
  return {std::move(out), nullptr};
}

error Unzip(std::string_view dirArg, const module::Version& m, std::string_view zipFile) {
  std::string dir(dirArg);
  auto fail = [&](const error& err) {
    return fmt::Errorf("unzip %s: %w", std::string(zipFile), err);
  };

  // The target: missing (made here) or an empty directory, itself no symbolic link.
  bool madeDir = false;
  if (auto [info, err] = os::Lstat(dir); err) {
    if (!os::IsNotExist(err))
      return fail(err);
    madeDir = true;
  } else {
    if (!info.IsDir())
      return fail(fmt::Errorf("target %s is not a directory", dir));
    auto [entries, rerr] = os::ReadDir(dir);
    if (rerr)
      return fail(rerr);
    if (!entries.empty())
      return fail(fmt::Errorf("target directory %v exists and is not empty", dir));
  }

  if (auto [info, err] = os::Stat(zipFile); err)
    return fail(err);
  else if (info.Size() > MaxZipFile)
    return fail(TooLarge("module zip file", MaxZipFile));
  auto [z, zerr] = golib::zip::OpenReader(zipFile);
  if (zerr)
    return fail(zerr);
  auto [checked, cerr] = CheckZip(m, *z);
  if (cerr)
    return fail(cerr);

  if (madeDir) {
    if (error err = os::MkdirAll(dir, 0777))
      return fail(err);
  }
  std::set<std::string, std::less<>> made;
  int64_t total = 0;
  error tooLarge = TooLarge("total uncompressed size of module contents", MaxZipFile);
  for (const CheckedFile& c : checked) {
    error err = MakeParents(dir, c.name, made);
    std::unique_ptr<os::File> out;
    if (!err) {
      std::string target = filepath::Join(dir, c.name);
      auto opened = os::OpenFile(target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0444);
      out = std::move(opened.value);
      err = opened.err;
    }
    if (!err) {
      auto [r, oerr] = z->Files[c.index].Open();
      err = oerr;
      if (!err)
        err = CopyLimited(*out, *r, MaxZipFile - total, &total, tooLarge);
    }
    if (!err)
      err = out->Close();
    if (err) {
      out.reset();
      Undo(dir, madeDir);
      return fail(err);
    }
  }
  return nullptr;
}

} // namespace zip
