// Go's os over the C library: error values and their properties, files over descriptors
// (opened close-on-exec), file information, directories, links, temporary files, the
// working directory, the user's cache and configuration directories, the environment and
// Exit.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/syscall/signal.h"
#include "golib/time/time.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golib::os {

extern const error ErrNotExist;   // "file does not exist"
extern const error ErrExist;      // "file already exists"
extern const error ErrPermission; // "permission denied"
extern const error ErrClosed;     // "file already closed"

// "op path: cause"; unwraps to the cause.
class PathError final : public ErrorValue {
public:
  PathError(std::string op, std::string path, error err)
      : Op(std::move(op)), Path(std::move(path)), Err(std::move(err)) {}
  std::string Error() const override { return Op + " " + Path + ": " + Err.Error(); }
  std::string_view TypeName() const override { return "*fs.PathError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Op, Path;
  error Err;
};

error MakePathError(std::string op, std::string path, error err);

// "op old new: cause", for the operations on two names (Rename, Symlink, Link).
class LinkError final : public ErrorValue {
public:
  LinkError(std::string op, std::string old_name, std::string new_name, error err)
      : Op(std::move(op)), Old(std::move(old_name)), New(std::move(new_name)), Err(std::move(err)) {
  }
  std::string Error() const override { return Op + " " + Old + " " + New + ": " + Err.Error(); }
  std::string_view TypeName() const override { return "*os.LinkError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Op, Old, New;
  error Err;
};

// "syscall: cause" for failures that name no file ("setenv: invalid argument").
class SyscallError final : public ErrorValue {
public:
  SyscallError(std::string syscall, error err) : Syscall(std::move(syscall)), Err(std::move(err)) {}
  std::string Error() const override { return Syscall + ": " + Err.Error(); }
  std::string_view TypeName() const override { return "*os.SyscallError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Syscall;
  error Err;
};

// Whether err is or wraps an error that means "does not exist".
bool IsNotExist(const error& err);
bool IsExist(const error& err);
bool IsPermission(const error& err);

// Go's fs.FileMode: the permission bits and the type bits above them.
class FileMode {
public:
  static constexpr std::string_view GoType = "fs.FileMode";
  constexpr FileMode() = default;
  constexpr FileMode(uint32_t bits) : bits_(bits) {}
  constexpr operator uint32_t() const { return bits_; }
  constexpr bool IsDir() const;
  constexpr bool IsRegular() const;
  constexpr FileMode Perm() const { return bits_ & 0777; }
  constexpr FileMode Type() const;
  // "drwxr-xr-x", "Lrwxrwxrwx", "-rw-r--r--".
  std::string String() const;
  uint32_t Underlying() const { return bits_; }

private:
  uint32_t bits_ = 0;
};

inline constexpr uint32_t ModeDir = 1u << 31, ModeAppend = 1u << 30, ModeExclusive = 1u << 29,
                          ModeTemporary = 1u << 28, ModeSymlink = 1u << 27, ModeDevice = 1u << 26,
                          ModeNamedPipe = 1u << 25, ModeSocket = 1u << 24, ModeSetuid = 1u << 23,
                          ModeSetgid = 1u << 22, ModeCharDevice = 1u << 21, ModeSticky = 1u << 20,
                          ModeIrregular = 1u << 19;
inline constexpr uint32_t ModeType = ModeDir | ModeSymlink | ModeNamedPipe | ModeSocket |
                                     ModeDevice | ModeCharDevice | ModeIrregular;
inline constexpr uint32_t ModePerm = 0777;

constexpr bool FileMode::IsDir() const {
  return (bits_ & ModeDir) != 0;
}
constexpr bool FileMode::IsRegular() const {
  return (bits_ & ModeType) == 0;
}
constexpr FileMode FileMode::Type() const {
  return bits_ & ModeType;
}

// What Stat and Lstat report. A value: the file-system overlay makes its own.
struct FileInfo {
  std::string name; // the base name
  int64_t size = 0;
  FileMode mode;
  time::Time mod_time;
  uint64_t dev = 0, ino = 0; // identity, for SameFile

  const std::string& Name() const { return name; }
  int64_t Size() const { return size; }
  FileMode Mode() const { return mode; }
  const time::Time& ModTime() const { return mod_time; }
  bool IsDir() const { return mode.IsDir(); }
};

// Whether two infos describe the same file (device and inode).
bool SameFile(const FileInfo& a, const FileInfo& b);

// One entry of a directory listing: the name and type from the listing itself; Info asks
// the file system (Lstat) unless the entry was made from an info. The entries of one listing
// share their directory's name; an entry made from an info keeps its name there alone.
class DirEntry {
public:
  DirEntry(std::string dir, std::string name, FileMode type)
      : DirEntry(std::make_shared<const std::string>(std::move(dir)), std::move(name), type) {}
  DirEntry(std::shared_ptr<const std::string> dir, std::string name, FileMode type)
      : dir_(std::move(dir)), name_(std::move(name)), type_(type) {}
  explicit DirEntry(FileInfo info);
  const std::string& Name() const { return info_ ? info_->name : name_; }
  bool IsDir() const { return type_.IsDir(); }
  FileMode Type() const { return type_; }
  Result<FileInfo> Info() const;

private:
  std::shared_ptr<const std::string> dir_;
  std::string name_;
  FileMode type_;
  std::optional<FileInfo> info_;
};

class File final : public io::Reader, public io::Writer {
public:
  File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  io::IOResult Read(std::span<char> p) override;
  io::IOResult Write(std::string_view p) override;
  // A second Close is an error (ErrClosed).
  error Close();
  io::IOResult ReadAt(std::span<char> p, int64_t off);
  io::IOResult WriteAt(std::string_view p, int64_t off);
  // whence: 0 from the start, 1 from the current offset, 2 from the end.
  Result<int64_t> Seek(int64_t offset, int whence);
  error Truncate(int64_t size);
  error Sync();
  Result<FileInfo> Stat() const;
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_; }

private:
  int fd_;
  std::string name_;
};

inline constexpr int O_RDONLY = 0, O_WRONLY = 1, O_RDWR = 2;
inline constexpr int O_APPEND = 02000, O_CREATE = 0100, O_EXCL = 0200, O_TRUNC = 01000;
// The open flag that makes opening fail on a symbolic link at the name's last element (the
// platform's O_NOFOLLOW, whose value differs between targets).
extern const int NoFollow;

Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flag, unsigned perm);
Result<std::unique_ptr<File>> Open(std::string_view name);
Result<std::unique_ptr<File>> Create(std::string_view name);
Result<std::string> ReadFile(std::string_view name);
// Creates or truncates name (permission perm before the umask) and writes data.
error WriteFile(std::string_view name, std::string_view data, unsigned perm);

Result<FileInfo> Stat(std::string_view name);
// Does not follow a final symbolic link.
Result<FileInfo> Lstat(std::string_view name);
error Chmod(std::string_view name, FileMode mode);
error Chtimes(std::string_view name, const time::Time& atime, const time::Time& mtime);
error Symlink(std::string_view oldname, std::string_view newname);
Result<std::string> Readlink(std::string_view name);
error Rename(std::string_view oldpath, std::string_view newpath);
// Removes a file or an empty directory.
error Remove(std::string_view name);
// Removes name and everything below it, following no symbolic link; nil when name does not
// exist.
error RemoveAll(std::string_view name);
error Mkdir(std::string_view name, FileMode perm);
// Makes name and every missing parent; nil when name already is a directory.
error MkdirAll(std::string_view name, FileMode perm);
// The entries of a directory, sorted by name.
Result<std::vector<DirEntry>> ReadDir(std::string_view name);

// $TMPDIR, else "/tmp".
std::string TempDir();
// A new file in dir (TempDir() when empty), opened read-write with O_EXCL, mode 0600; the
// last "*" of pattern becomes random digits (appended when there is none). A pattern holding
// a "/" is an error.
Result<std::unique_ptr<File>> CreateTemp(std::string_view dir, std::string_view pattern);
// The same for a directory, mode 0700; gives its name.
Result<std::string> MkdirTemp(std::string_view dir, std::string_view pattern);

// The working directory: $PWD when it names the same directory as ".", else getcwd.
Result<std::string> Getwd();
error Chdir(std::string_view dir);
// $HOME.
Result<std::string> UserHomeDir();
// $XDG_CACHE_HOME, else $HOME/.cache.
Result<std::string> UserCacheDir();
// $XDG_CONFIG_HOME, else $HOME/.config.
Result<std::string> UserConfigDir();

// The environment. These hold one lock among themselves, so that goroutines may change and
// read it at once.
std::string Getenv(std::string_view key);
std::optional<std::string> LookupEnv(std::string_view key);
// An empty key, or one holding "=" or a NUL byte, is "setenv: invalid argument".
error Setenv(std::string_view key, std::string_view value);
error Unsetenv(std::string_view key);
void Clearenv();
// "KEY=value" strings, in the environment's order.
std::vector<std::string> Environ();

Result<std::string> Hostname();
int Getpid();

using Signal = syscall::Signal;
inline constexpr Signal Interrupt{2}; // SIGINT
inline constexpr Signal Kill{9};      // SIGKILL

// "os: process already finished".
extern const error ErrProcessDone;

// A started child. Signal and Kill are refused once the child has been waited for, so a
// signal never reaches another process that took over its number.
class Process {
public:
  explicit Process(int pid) : Pid(pid) {}
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  const int Pid;
  error Signal(os::Signal signal);
  error Kill();
  // Called by the one who waits, after the child ended and before it is reaped.
  void SetDone();
  bool Done();

private:
  std::mutex mutex_;
  bool done_ = false;
};

File& Stdin();
File& Stdout();
File& Stderr();
// The first failed write to Stdout, or nil: a program checks it before it exits with
// success, so that output lost on a full device or a closed descriptor is not reported as
// done.
error StdoutError();

// Ends the process with the status code at once: no exit functions or static destructors
// run (C stdio buffers are flushed).
[[noreturn]] void Exit(int code);

} // namespace golib::os
