// The file system half of os: file information, directories, links, removal, temporary
// files and the working directory, over the C library's calls with EINTR retried.
#include "golib/math/rand/rand.h"
#include "golib/os/os.h"
#include "golib/syscall/syscall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace golib::os {

namespace {

// Turns C library calls on paths and descriptors into values paired with error values. The File
// methods here first turn away a closed file, marked by a negative fd_, and then work on the
// descriptor; the free functions work on names. Stat results and directory listings share ModeOf
// for translating the platform's mode. Larger operations build on smaller ones: MkdirAll on Stat
// and Mkdir, RemoveAll on a recursive helper, the temporary names on exclusive creation with
// retries. The working directory and the environment are state of the whole process, read afresh
// at each call that needs them.
error PathErr(std::string op, std::string_view path, int number) {
  return MakePathError(std::move(op), std::string(path), syscall::MakeErrno(number));
}

// The file type in mode_t is a code within S_IFMT, not a set of flags, so the whole field is
// compared. On Linux S_IFBLK (060000) contains the bits of both S_IFDIR (040000) and S_IFCHR
// (020000), and testing single bits would mix them up. A regular file gets no type bit, which is
// what IsRegular looks for: 0100644 becomes plain 0644.
FileMode ModeOf(mode_t m) {
  uint32_t bits = m & 0777;
  switch (m & S_IFMT) {
  case S_IFDIR:
    bits |= ModeDir;
    break;
  case S_IFLNK:
    bits |= ModeSymlink;
    break;
  case S_IFIFO:
    bits |= ModeNamedPipe;
    break;
  case S_IFSOCK:
    bits |= ModeSocket;
    break;
  case S_IFBLK:
    bits |= ModeDevice;
    break;
  case S_IFCHR:
    // A character device carries both bits, so a test for ModeDevice alone finds block and
    // character devices alike.
    bits |= ModeDevice | ModeCharDevice;
    break;
  default:
    break;
  }
  if (m & S_ISUID)
    bits |= ModeSetuid;
  if (m & S_ISGID)
    bits |= ModeSetgid;
  if (m & S_ISVTX)
    bits |= ModeSticky;
  return bits;
}

// Trailing slashes go first, then everything up to the last slash: "a/b//" becomes "a/b" and then
// "b". The size checks keep the root, so "/" and "//" both give "/"; an empty name stays empty.
std::string BaseName(std::string_view name) {
  while (name.size() > 1 && name.back() == '/')
    name.remove_suffix(1);
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && name.size() > 1)
    name.remove_prefix(slash + 1);
  return std::string(name);
}

// The name is the one the caller used, cut to its last element, not one the file system reports.
// The dev and ino fields must be filled here because SameFile compares nothing else.
FileInfo InfoOf(std::string_view name, const struct stat& st) {
  FileInfo info;
  info.name = BaseName(name);
  info.size = st.st_size;
  info.mode = ModeOf(st.st_mode);
  info.mod_time = time::Unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  info.dev = st.st_dev;
  info.ino = st.st_ino;
  return info;
}

// The view is copied into a string because the C calls need a terminating NUL, which a string_view
// does not promise. The error names the call that was made, "stat" or "lstat".
Result<FileInfo> StatWith(std::string_view name, bool follow) {
  std::string path(name);
  struct stat st;
  int rc;
  do
    rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  while (rc < 0 && errno == EINTR);
  if (rc < 0)
    return {{}, PathErr(follow ? "stat" : "lstat", name, errno)};
  return {InfoOf(name, st), nullptr};
}

// Random digits for temporary names.
std::string RandomText() {
  return std::to_string(rand::Uint32());
}

// Splits a temporary-name pattern at its last "*".
Result<std::pair<std::string, std::string>> SplitPattern(std::string_view op,
                                                         std::string_view pattern) {
  if (pattern.find('/') != std::string_view::npos)
    return {{},
            MakePathError(std::string(op), std::string(pattern),
                          errors::New("pattern contains path separator"))};
  // Only the last star is replaced: "a*b*c" splits into "a*b" and "c", while "golib-exec-*" gives
  // "golib-exec-" and an empty suffix. Without a star the whole pattern is the prefix, so the
  // digits land at the end.
  size_t star = pattern.rfind('*');
  if (star == std::string_view::npos)
    return {{std::string(pattern), ""}, nullptr};
  return {{std::string(pattern.substr(0, star)), std::string(pattern.substr(star + 1))}, nullptr};
}

// The result ends in a slash, so callers can append the pattern's prefix directly: "/tmp" becomes
// "/tmp/".
std::string TempPrefix(std::string_view dir) {
  std::string d = dir.empty() ? TempDir() : std::string(dir);
  if (!d.empty() && d.back() != '/')
    d += '/';
  return d;
}

} // namespace

// Letter i stands for bit 31 - i, so the order of type_letters must follow the Mode constants from
// ModeDir (bit 31) down to ModeIrregular (bit 19). A single "-" takes their place when none is
// set. The nine permission letters follow from bit 8 down to bit 0: ModeDevice | ModeCharDevice |
// 0620 gives "Dcrw--w----".
std::string FileMode::String() const {
  static constexpr char type_letters[] = "dalTLDpSugct?";
  std::string out;
  for (int i = 0; i < 13; ++i)
    if (bits_ & (1u << (31 - i)))
      out += type_letters[i];
  if (out.empty())
    out = "-";
  static constexpr char perm_letters[] = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i)
    out += (bits_ & (1u << (8 - i))) ? perm_letters[i] : '-';
  return out;
}

// Inode numbers are unique only within one device, so both must match. Infos built by hand that
// leave both fields at 0 compare equal to each other.
bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.dev == b.dev && a.ino == b.ino;
}

// Leaves dir_ null and name_ empty; Name and Info look at info_ first and so never need them.
DirEntry::DirEntry(FileInfo info) : type_(info.mode.Type()), info_(std::move(info)) {}

// An entry from a listing is looked up anew at each call, so the file may have changed or gone
// since the listing, and then Lstat's error comes back. With no directory the name is used alone,
// relative to the working directory.
Result<FileInfo> DirEntry::Info() const {
  if (info_)
    return {*info_, nullptr};
  return Lstat(!dir_ || dir_->empty() ? name_ : *dir_ + "/" + name_);
}

// Uses pread, so the offset that Read and Seek work with does not move. It loops until p is full,
// and a short count always comes with an error: reading 8 bytes at offset 6 of a 10-byte file gets
// 4, then 0, and returns 4 with ErrEOF. An empty p gives 0 and no error.
io::IOResult File::ReadAt(std::span<char> p, int64_t off) {
  if (fd_ < 0)
    return {0, MakePathError("read", name_, ErrClosed)};
  if (off < 0)
    return {0, MakePathError("readat", name_, errors::New("negative offset"))};
  size_t done = 0;
  while (done < p.size()) {
    ssize_t n = ::pread(fd_, p.data() + done, p.size() - done, off + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return {done, PathErr("read", name_, errno)};
    if (n == 0)
      return {done, io::ErrEOF};
    done += static_cast<size_t>(n);
  }
  return {done, nullptr};
}

// Continues after short writes, each time at off + done, without moving the file's own offset. On
// failure the count says how many bytes were written before it. On Linux, pwrite to a file opened
// with O_APPEND appends whatever the offset.
io::IOResult File::WriteAt(std::string_view p, int64_t off) {
  if (fd_ < 0)
    return {0, MakePathError("write", name_, ErrClosed)};
  if (off < 0)
    return {0, MakePathError("writeat", name_, errors::New("negative offset"))};
  size_t done = 0;
  while (done < p.size()) {
    ssize_t n = ::pwrite(fd_, p.data() + done, p.size() - done, off + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return {done, PathErr("write", name_, errno)};
    done += static_cast<size_t>(n);
  }
  return {done, nullptr};
}

// The whence values 0, 1 and 2 go to lseek unchanged, where they mean SEEK_SET, SEEK_CUR and
// SEEK_END. Pipes and terminals cannot seek and give an error.
Result<int64_t> File::Seek(int64_t offset, int whence) {
  if (fd_ < 0)
    return {0, MakePathError("seek", name_, ErrClosed)};
  off_t at = ::lseek(fd_, offset, whence);
  if (at < 0)
    return {0, PathErr("seek", name_, errno)};
  return {at, nullptr};
}

// Growing the file fills the new part with zero bytes. The current offset stays put, so a write
// after shrinking may leave a gap unless the caller seeks first.
error File::Truncate(int64_t size) {
  if (fd_ < 0)
    return MakePathError("truncate", name_, ErrClosed);
  int rc;
  do
    rc = ::ftruncate(fd_, size);
  while (rc < 0 && errno == EINTR);
  return rc < 0 ? PathErr("truncate", name_, errno) : nullptr;
}

error File::Sync() {
  if (fd_ < 0)
    return MakePathError("sync", name_, ErrClosed);
  int rc;
  do
    rc = ::fsync(fd_);
  while (rc < 0 && errno == EINTR);
  return rc < 0 ? PathErr("sync", name_, errno) : nullptr;
}

// Asks through the descriptor, so it describes the opened file even if its name has since been
// renamed or removed; the info still carries the name given at opening.
Result<FileInfo> File::Stat() const {
  if (fd_ < 0)
    return {{}, MakePathError("stat", name_, ErrClosed)};
  struct stat st;
  if (::fstat(fd_, &st) < 0)
    return {{}, PathErr("stat", name_, errno)};
  return {InfoOf(name_, st), nullptr};
}

error WriteFile(std::string_view name, std::string_view data, unsigned perm) {
  auto [f, err] = OpenFile(name, O_WRONLY | O_CREATE | O_TRUNC, perm);
  if (err)
    return err;
  // The file is closed even when the write failed, and the write's error wins as the earlier
  // cause. Close's error still counts after a good write, since some file systems report a failed
  // write only then.
  auto [n, werr] = f->Write(data);
  (void)n;
  error cerr = f->Close();
  return werr ? werr : cerr;
}

Result<FileInfo> Stat(std::string_view name) {
  return StatWith(name, true);
}

Result<FileInfo> Lstat(std::string_view name) {
  return StatWith(name, false);
}

// FileMode keeps the special bits at other places than mode_t, so they are moved one by one. A raw
// octal 04755 therefore sets just 0755; setuid has to be given as ModeSetuid | 0755. Type bits are
// ignored.
error Chmod(std::string_view name, FileMode mode) {
  std::string path(name);
  mode_t m = mode & 0777;
  if (mode & ModeSetuid)
    m |= S_ISUID;
  if (mode & ModeSetgid)
    m |= S_ISGID;
  if (mode & ModeSticky)
    m |= S_ISVTX;
  if (::chmod(path.c_str(), m) < 0)
    return PathErr("chmod", name, errno);
  return nullptr;
}

error Chtimes(std::string_view name, const time::Time& atime, const time::Time& mtime) {
  std::string path(name);
  struct timespec times[2];
  // The zero Time leaves that time as it is.
  for (int i = 0; i < 2; ++i) {
    const time::Time& t = i == 0 ? atime : mtime;
    if (t.IsZero()) {
      times[i].tv_sec = 0;
      // With UTIME_OMIT the kernel ignores tv_sec and leaves this timestamp alone, so either time
      // can be set without reading the other first.
      times[i].tv_nsec = UTIME_OMIT;
    } else {
      times[i].tv_sec = t.Unix();
      times[i].tv_nsec = t.Nanosecond();
    }
  }
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) < 0)
    return PathErr("chtimes", name, errno);
  return nullptr;
}

// The old name is stored as text and need not exist; a relative one is resolved from the link's
// directory, not from the working directory.
error Symlink(std::string_view oldname, std::string_view newname) {
  std::string o(oldname), n(newname);
  if (::symlink(o.c_str(), n.c_str()) < 0)
    return MakeError<LinkError>("symlink", o, n, syscall::MakeErrno(errno));
  return nullptr;
}

Result<std::string> Readlink(std::string_view name) {
  std::string path(name);
  std::string buffer(128, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0)
      return {"", PathErr("readlink", name, errno)};
    // readlink cuts a long target silently and adds no NUL, so a result that fills the buffer may
    // be incomplete. A target of exactly 128 bytes fills the first buffer and is read again with
    // 256.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return {buffer, nullptr};
    }
    buffer.resize(buffer.size() * 2);
  }
}

// An existing file at newpath is replaced in one step. Names on different file systems give an
// error; nothing is copied.
error Rename(std::string_view oldpath, std::string_view newpath) {
  std::string o(oldpath), n(newpath);
  if (::rename(o.c_str(), n.c_str()) < 0)
    return MakeError<LinkError>("rename", o, n, syscall::MakeErrno(errno));
  return nullptr;
}

// Tries unlink and then rmdir rather than asking for the type first, which could change in
// between. For a directory with entries rmdir's "not empty" is reported; for a file that cannot be
// unlinked rmdir says ENOTDIR, so unlink's error is the useful one.
error Remove(std::string_view name) {
  std::string path(name);
  if (::unlink(path.c_str()) == 0)
    return nullptr;
  int unlink_error = errno;
  if (::rmdir(path.c_str()) == 0)
    return nullptr;
  int rmdir_error = errno;
  // Report the error of the call that fits the kind of file.
  return PathErr("remove", name, rmdir_error == ENOTDIR ? unlink_error : rmdir_error);
}

namespace {

// Removes what dirfd/name names, descending into directories through descriptors so that
// no symbolic link is followed. The first error is kept, the rest of the tree is still tried.
int RemoveAt(int dirfd, const std::string& name) {
  if (::unlinkat(dirfd, name.c_str(), 0) == 0 || errno == ENOENT)
    return 0;
  // These three codes may mean that the name is a directory: Linux answers EISDIR, POSIX allows
  // EPERM, and a permission failure can hide the type. Other errors are final.
  if (errno != EISDIR && errno != EPERM && errno != EACCES)
    return errno;
  int unlink_error = errno;
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // ENOTDIR or ELOOP shows that the name is no directory after all, perhaps a symbolic link, so
  // the reason unlink gave is the one to report.
  if (fd < 0)
    return errno == ENOTDIR || errno == ELOOP ? unlink_error : errno;
  // From here the stream owns fd and closedir closes it; only when fdopendir fails must fd be
  // closed by hand, with errno saved before that call can change it.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int e = errno;
    ::close(fd);
    return e;
  }
  int first = 0;
  for (;;) {
    // Entries are gathered a batch at a time: removing while reading may skip entries.
    std::vector<std::string> names;
    ::rewinddir(dir);
    while (dirent* entry = ::readdir(dir)) {
      std::string_view n = entry->d_name;
      if (n != "." && n != "..")
        names.emplace_back(n);
      if (names.size() >= 1024)
        break;
    }
    if (names.empty())
      break;
    size_t failed = 0;
    for (const std::string& child : names)
      if (int e = RemoveAt(::dirfd(dir), child)) {
        if (!first)
          first = e;
        ++failed;
      }
    // Each further pass needs at least one removal in this one, so the loop ends even when some
    // entries can never be removed. Without this check the same failing names would be gathered
    // forever.
    if (failed == names.size())
      break; // nothing more can be removed here
  }
  ::closedir(dir);
  if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
    return 0;
  // A child's error explains more than the "not empty" that the directory's own removal would then
  // give.
  return first ? first : errno;
}

} // namespace

// An error carries the name passed in, even if the entry that failed lies deeper in the tree.
error RemoveAll(std::string_view name) {
  if (name.empty())
    return nullptr;
  std::string path(name);
  // Go refuses to remove "." or a path ending in "/.".
  if (path == "." || (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0))
    return PathErr("RemoveAll", name, EINVAL);
  if (int e = RemoveAt(AT_FDCWD, path))
    return PathErr("unlinkat", name, e);
  return nullptr;
}

error Mkdir(std::string_view name, FileMode perm) {
  std::string path(name);
  if (::mkdir(path.c_str(), perm & 0777) < 0)
    return PathErr("mkdir", name, errno);
  return nullptr;
}

// Works from the deepest name upwards: for "a/b/c" with only "a" present it recurses to "a/b",
// finds "a", then makes "a/b" and "a/b/c". The first Stat follows links, so a link to a directory
// counts as one. A slash at position 0 ends the recursion, since the root needs no making.
error MkdirAll(std::string_view name, FileMode perm) {
  auto [info, err] = Stat(name);
  if (!err) {
    if (info.IsDir())
      return nullptr;
    return PathErr("mkdir", name, ENOTDIR);
  }
  std::string_view parent = name;
  while (parent.size() > 1 && parent.back() == '/')
    parent.remove_suffix(1);
  size_t slash = parent.rfind('/');
  if (slash != std::string_view::npos && slash > 0) {
    parent = parent.substr(0, slash);
    if (error perr = MkdirAll(parent, perm))
      return perr;
  }
  if (error merr = Mkdir(name, perm)) {
    // Made meanwhile by someone else, or "a/." and the like: fine if it is a directory now.
    auto [again, lerr] = Lstat(name);
    if (!lerr && again.IsDir())
      return nullptr;
    return merr;
  }
  return nullptr;
}

Result<std::vector<DirEntry>> ReadDir(std::string_view name) {
  std::string path(name);
  int fd;
  do
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return {{}, PathErr("open", name, errno)};
  // The entries straight from the kernel, a buffer at a time: a directory stream would
  // also ask for the descriptor's flags and status and take a buffer from the heap, three
  // system calls and an allocation more for each directory the loaders list.
  std::vector<DirEntry> entries;
  // The path is moved from here on, so later errors use name. The entries share this one string
  // instead of holding a copy each.
  auto shared_path = std::make_shared<const std::string>(std::move(path));
  error err;
  alignas(struct dirent64) char buf[16384];
  size_t at = 0, got = 0;
  for (;;) {
    // The bytes from at up to got are records not yet handled; the buffer is refilled only when
    // they are used up. Records vary in length, so at advances by d_reclen and not by the size of
    // the struct.
    if (at == got) {
      ssize_t n;
      do
        n = ::getdents64(fd, buf, sizeof buf);
      while (n < 0 && errno == EINTR);
      // Zero means the end of the directory. After an error the entries read so far are still
      // sorted and returned beside it.
      if (n <= 0) {
        if (n < 0)
          err = PathErr("readdirent", name, errno);
        break;
      }
      at = 0;
      got = static_cast<size_t>(n);
    }
    auto* entry = reinterpret_cast<struct dirent64*>(buf + at);
    at += entry->d_reclen;
    std::string_view n = entry->d_name;
    if (n == "." || n == "..")
      continue;
    FileMode type;
    switch (entry->d_type) {
    case DT_DIR:
      type = ModeDir;
      break;
    case DT_LNK:
      type = ModeSymlink;
      break;
    case DT_REG:
      break;
    case DT_FIFO:
      type = ModeNamedPipe;
      break;
    case DT_SOCK:
      type = ModeSocket;
      break;
    case DT_BLK:
      type = ModeDevice;
      break;
    case DT_CHR:
      type = ModeDevice | ModeCharDevice;
      break;
    default: {
      // The file system did not say: ask it.
      struct stat st;
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = ModeOf(st.st_mode).Type();
      else if (errno == ENOENT)
        continue;
      break;
    }
    }
    entries.emplace_back(shared_path, std::string(n), type);
  }
  ::close(fd);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.Name() < b.Name(); });
  return {std::move(entries), err};
}

std::string TempDir() {
  std::string dir = Getenv("TMPDIR");
  if (dir.empty())
    return "/tmp";
  // Stops at one character so that a root directory stays "/".
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  return dir;
}

Result<std::unique_ptr<File>> CreateTemp(std::string_view dir, std::string_view pattern) {
  auto [parts, perr] = SplitPattern("createtemp", pattern);
  if (perr)
    return {nullptr, perr};
  std::string prefix = TempPrefix(dir) + parts.first;
  for (int attempt = 0;; ++attempt) {
    std::string name = prefix + RandomText() + parts.second;
    auto [f, err] = OpenFile(name, O_RDWR | O_CREATE | O_EXCL, 0600);
    // O_EXCL makes the check and the creation one step, so two processes cannot both get the same
    // name. Only "already exists" leads to another try with new digits; other errors return at
    // once. Attempts run from 0 to 10000, so the last collision is returned after 10001 tries.
    if (!err || !IsExist(err) || attempt >= 10000)
      return {std::move(f), err};
  }
}

// Needs no exclusive flag, because mkdir itself fails when the name exists; collisions are retried
// as in CreateTemp.
Result<std::string> MkdirTemp(std::string_view dir, std::string_view pattern) {
  auto [parts, perr] = SplitPattern("mkdirtemp", pattern);
  if (perr)
    return {"", perr};
  std::string prefix = TempPrefix(dir) + parts.first;
  for (int attempt = 0;; ++attempt) {
    std::string name = prefix + RandomText() + parts.second;
    error err = Mkdir(name, 0700);
    if (!err)
      return {name, nullptr};
    if (!IsExist(err) || attempt >= 10000)
      return {"", err};
  }
}

Result<std::string> Getwd() {
  struct stat dot;
  if (::stat(".", &dot) < 0)
    return {"", MakeError<SyscallError>("getwd", syscall::MakeErrno(errno))};
  // $PWD is preferred because it keeps the symbolic links the user went through, which getcwd
  // resolves. It is only believed when absolute and when device and inode match ".", so a value
  // left stale by Chdir is passed over.
  std::string pwd = Getenv("PWD");
  struct stat st;
  if (!pwd.empty() && pwd[0] == '/' && ::stat(pwd.c_str(), &st) == 0 && st.st_dev == dot.st_dev &&
      st.st_ino == dot.st_ino)
    return {pwd, nullptr};
  std::string buffer(PATH_MAX, '\0');
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE)
      return {"", MakeError<SyscallError>("getwd", syscall::MakeErrno(errno))};
    buffer.resize(buffer.size() * 2);
  }
  // The buffer is longer than the path, so it is cut at the terminating NUL; otherwise the string
  // would carry the padding.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return {buffer, nullptr};
}

// Moves the whole process, all its threads included, and leaves $PWD as it was.
error Chdir(std::string_view dir) {
  std::string path(dir);
  if (::chdir(path.c_str()) < 0)
    return PathErr("chdir", dir, errno);
  return nullptr;
}

Result<std::string> UserHomeDir() {
  std::string home = Getenv("HOME");
  if (home.empty())
    return {"", errors::New("$HOME is not defined")};
  return {home, nullptr};
}

namespace {

// A variable that is set is used as it stands, with nothing appended. With HOME=/home/u and the
// variable unset or empty, "/.cache" gives "/home/u/.cache".
Result<std::string> XdgDir(const char* variable, const char* under_home) {
  std::string dir = Getenv(variable);
  if (!dir.empty())
    return {dir, nullptr};
  std::string home = Getenv("HOME");
  if (home.empty())
    return {"", errors::New(std::string("neither $") + variable + " nor $HOME are defined")};
  return {home + under_home, nullptr};
}

} // namespace

Result<std::string> UserCacheDir() {
  return XdgDir("XDG_CACHE_HOME", "/.cache");
}

Result<std::string> UserConfigDir() {
  return XdgDir("XDG_CONFIG_HOME", "/.config");
}

Result<std::string> Hostname() {
  char buffer[256];
  if (::gethostname(buffer, sizeof buffer) < 0)
    return {"", MakeError<SyscallError>("hostname", syscall::MakeErrno(errno))};
  // POSIX leaves open whether a name cut to fit the buffer is terminated, so the last byte is set
  // by hand.
  buffer[sizeof buffer - 1] = '\0';
  return {buffer, nullptr};
}

int Getpid() {
  return ::getpid();
}

} // namespace golib::os
