// Whole-file reads, writes and read-modify-write under advisory locks, and a mutex that
// other processes see, built on a lock file. Every go process that shares go.mod, go.sum,
// the module cache or the build cache's trim time goes through here.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace lockedfile {

// An open file holding a lock: a read lock when opened read-only, else a write lock. The
// descriptor stays private so that the one unlocked is the one locked. Destroying a File
// that was never closed is a programming error and stops the program.
class File final : public golib::io::Reader, public golib::io::Writer {
public:
  explicit File(std::unique_ptr<golib::os::File> f) : f_(std::move(f)) {}
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  golib::io::IOResult Read(std::span<char> p) override { return f_->Read(p); }
  golib::io::IOResult Write(std::string_view p) override { return f_->Write(p); }
  golib::io::IOResult ReadAt(std::span<char> p, int64_t off) { return f_->ReadAt(p, off); }
  golib::io::IOResult WriteAt(std::string_view p, int64_t off) { return f_->WriteAt(p, off); }
  golib::Result<int64_t> Seek(int64_t offset, int whence) { return f_->Seek(offset, whence); }
  golib::error Truncate(int64_t size) { return f_->Truncate(size); }
  golib::error Sync() { return f_->Sync(); }
  golib::Result<golib::os::FileInfo> Stat() const { return f_->Stat(); }
  const std::string& Name() const { return f_->Name(); }

  // Unlocks, then closes. A second call is a path error with the operation "close".
  golib::error Close();

private:
  std::unique_ptr<golib::os::File> f_;
  bool closed_ = false;
};

// Opens name with flag and perm (O_TRUNC applied only once the lock is held). With
// os::NoFollow in flag a symbolic link at name is refused: "open NAME: refusing to follow
// a symbolic link".
golib::Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flag, unsigned perm);
// Read-only, read-locked.
golib::Result<std::unique_ptr<File>> Open(std::string_view name);
// Read-write, created or truncated (0666), write-locked.
golib::Result<std::unique_ptr<File>> Create(std::string_view name);
// Read-write, created when missing but never truncated (0666), write-locked.
golib::Result<std::unique_ptr<File>> Edit(std::string_view name);

// The whole file under a read lock.
golib::Result<std::string> Read(std::string_view name);
// Replaces the file's contents with what r gives, under a write lock.
golib::error Write(std::string_view name, golib::io::Reader& r, unsigned perm);

using TransformFunc = std::function<golib::Result<std::string>(std::string_view old)>;
// Reads the file (empty when missing, which creates it), calls t and writes its result in
// place, all under one write lock. Other processes lock this very file, so it is written
// in place rather than replaced: on an error from t nothing is written, and a failed write
// restores the old contents.
golib::error Transform(std::string_view name, const TransformFunc& t);

// A mutual exclusion among processes (and the tasks of this one) through a lock file.
class Mutex {
public:
  // flag: further flags for opening the lock file (os::NoFollow).
  explicit Mutex(std::string path, int flag = 0) : Path(std::move(path)), flag_(flag) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Blocks until held; the function releases it. Unlike an in-process mutex this can fail
  // (the lock file may not be writable).
  golib::Result<std::function<void()>> Lock();
  // "lockedfile.Mutex(PATH)".
  std::string String() const;

  const std::string Path;

private:
  int flag_;
  std::mutex mu_;
};

// A Mutex on the lock file path; an empty path panics.
std::unique_ptr<Mutex> MutexAt(std::string_view path, int flag = 0);

} // namespace lockedfile
