#include "cmd/go/internal/lockedfile/lockedfile.h"

#include "cmd/go/internal/lockedfile/internal/filelock/filelock.h"
#include "golib/fmt/fmt.h"
#include "golib/runtime/panic.h"
#include "golib/syscall/syscall.h"

#include <cerrno>

namespace lockedfile {

namespace os = golib::os;
using golib::error;
using golib::Result;

File::~File() {
  if (!closed_)
    golib::runtime::Panic(golib::fmt::Sprintf(
        "lockedfile.File %s became unreachable without a call to Close", f_->Name()));
}

error File::Close() {
  if (closed_)
    return os::MakePathError("close", f_->Name(), os::ErrClosed);
  closed_ = true;
  // Locks belong to the descriptor: unlock it before it is closed and its number reused.
  error err = filelock::Unlock(*f_);
  error close_err = f_->Close();
  return err ? err : close_err;
}

Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flag, unsigned perm) {
  // Truncating before the lock is held would destroy what another process is reading.
  auto [f, err] = os::OpenFile(name, flag & ~os::O_TRUNC, perm);
  if (err) {
    if ((flag & os::NoFollow) && golib::errors::Is(err, golib::syscall::MakeErrno(ELOOP)))
      if (auto [info, lerr] = os::Lstat(name); !lerr && info.Mode().Type() == os::ModeSymlink)
        err = os::MakePathError("open", std::string(name),
                                golib::errors::New("refusing to follow a symbolic link"));
    return {nullptr, err};
  }
  int mode = flag & (os::O_RDONLY | os::O_WRONLY | os::O_RDWR);
  err = mode == os::O_WRONLY || mode == os::O_RDWR ? filelock::Lock(*f) : filelock::RLock(*f);
  if (err) {
    f->Close();
    return {nullptr, err};
  }
  if (flag & os::O_TRUNC) {
    if (error terr = f->Truncate(0)) {
      // Devices and pipes cannot be truncated and need not be.
      auto [info, serr] = f->Stat();
      if (serr || info.Mode().IsRegular()) {
        filelock::Unlock(*f);
        f->Close();
        return {nullptr, terr};
      }
    }
  }
  return {std::make_unique<File>(std::move(f)), nullptr};
}

Result<std::unique_ptr<File>> Open(std::string_view name) {
  return OpenFile(name, os::O_RDONLY, 0);
}

Result<std::unique_ptr<File>> Create(std::string_view name) {
  return OpenFile(name, os::O_RDWR | os::O_CREATE | os::O_TRUNC, 0666);
}

Result<std::unique_ptr<File>> Edit(std::string_view name) {
  return OpenFile(name, os::O_RDWR | os::O_CREATE, 0666);
}

Result<std::string> Read(std::string_view name) {
  auto [f, err] = Open(name);
  if (err)
    return {"", err};
  auto [data, rerr] = golib::io::ReadAll(*f);
  error cerr = f->Close();
  return {std::move(data), rerr ? rerr : cerr};
}

error Write(std::string_view name, golib::io::Reader& r, unsigned perm) {
  auto [f, err] = OpenFile(name, os::O_WRONLY | os::O_CREATE | os::O_TRUNC, perm);
  if (err)
    return err;
  auto [n, cerr] = golib::io::Copy(*f, r);
  (void)n;
  error close_err = f->Close();
  return cerr ? cerr : close_err;
}

namespace {

// The rewrite itself, on a file opened by Transform.
error rewrite(File& f, const TransformFunc& t) {
  auto [old, err] = golib::io::ReadAll(f);
  if (err)
    return err;
  auto [new_contents, terr] = t(old);
  if (terr)
    return terr;
  int64_t old_len = static_cast<int64_t>(old.size());
  std::string_view next = new_contents;
  if (next.size() > old.size()) {
    // Reserve the space first: running out of it is noticed before the old contents are
    // touched.
    if (auto [n, werr] = f.WriteAt(next.substr(old.size()), old_len); werr) {
      f.Truncate(old_len);
      return werr;
    }
  }
  error werr;
  if (next.size() >= old.size()) {
    werr = f.WriteAt(next.substr(0, old.size()), 0).err;
  } else {
    werr = f.WriteAt(next, 0).err;
    // Truncating last keeps the space reserved if the write fails.
    if (!werr)
      werr = f.Truncate(static_cast<int64_t>(next.size()));
  }
  if (werr) {
    if (!f.WriteAt(old, 0).err)
      f.Truncate(old_len);
  }
  return werr;
}

// The file at name, write-locked, and whether this call created it. Once the lock is held
// the name must still lead to the file locked: a creator whose first write failed removes
// what it created, and a process that opened it meanwhile would write into the file removed.
Result<std::pair<std::unique_ptr<File>, bool>> editOrCreate(std::string_view name) {
  for (;;) {
    bool created = false;
    Result<std::unique_ptr<File>> r = OpenFile(name, os::O_RDWR, 0);
    if (r.err && os::IsNotExist(r.err)) {
      r = OpenFile(name, os::O_RDWR | os::O_CREATE | os::O_EXCL, 0666);
      if (r.err && os::IsExist(r.err))
        continue;
      created = !r.err;
    }
    if (r.err)
      return {{nullptr, false}, r.err};
    std::unique_ptr<File>& f = r.value;
    auto [mine, merr] = f->Stat();
    auto [now, nerr] = os::Stat(name);
    if (!merr && !nerr && os::SameFile(mine, now))
      return {{std::move(f), created}, nullptr};
    (void)f->Close();
    if (merr)
      return {{nullptr, false}, merr};
  }
}

} // namespace

error Transform(std::string_view name, const TransformFunc& t) {
  auto [opened, err] = editOrCreate(name);
  if (err)
    return err;
  auto& [f, created] = opened;
  err = rewrite(*f, t);
  // A first write that failed leaves no file behind: an empty one is not the file it was
  // to be (an empty go.sum says that nothing is verified).
  if (err && created) {
    if (auto [info, serr] = f->Stat(); !serr && info.Size() == 0)
      (void)os::Remove(name);
  }
  error cerr = f->Close();
  return err ? err : cerr;
}

Result<std::function<void()>> Mutex::Lock() {
  if (Path.empty())
    golib::runtime::Panic("lockedfile.Mutex: missing Path during Lock");
  // The file lock excludes other processes; mu_ the other tasks of this one (the lock of a
  // descriptor this process already holds on another description would not).
  auto [f, err] = OpenFile(Path, os::O_RDWR | os::O_CREATE | flag_, 0666);
  if (err)
    return {nullptr, err};
  mu_.lock();
  std::shared_ptr<File> held(std::move(f));
  return {[this, held] {
            mu_.unlock();
            held->Close();
          },
          nullptr};
}

std::string Mutex::String() const {
  return golib::fmt::Sprintf("lockedfile.Mutex(%s)", Path);
}

std::unique_ptr<Mutex> MutexAt(std::string_view path, int flag) {
  if (path.empty())
    golib::runtime::Panic("lockedfile.MutexAt: path must be non-empty");
  return std::make_unique<Mutex>(std::string(path), flag);
}

} // namespace lockedfile
