// Files over descriptors, the standard streams, and the error properties of os.
#include "golib/os/os.h"
#include "golib/syscall/syscall.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace golib::os {

// Reads and writes descriptors through File, classifies errors, and signals child processes.
// OpenFile is the way in for Open, Create and ReadFile, and hands out a File that owns its
// descriptor until Close or destruction. Two pieces of state are guarded by locks: the first
// failed write to standard output, and each Process's done flag.
const int NoFollow = O_NOFOLLOW;

const error ErrNotExist = errors::New("file does not exist");
const error ErrExist = errors::New("file already exists");
const error ErrPermission = errors::New("permission denied");
const error ErrClosed = errors::New("file already closed");

error MakePathError(std::string op, std::string path, error err) {
  return MakeError<PathError>(std::move(op), std::move(path), std::move(err));
}

bool IsNotExist(const error& err) {
  return errors::Is(err, ErrNotExist);
}
bool IsExist(const error& err) {
  return errors::Is(err, ErrExist);
}
bool IsPermission(const error& err) {
  return errors::Is(err, ErrPermission);
}

// Descriptors 0 to 2 stay open, so the end of the static stream objects does not close them. An
// error from close is lost here; callers who care must call Close.
File::~File() {
  if (fd_ > 2)
    ::close(fd_);
}

io::IOResult File::Read(std::span<char> p) {
  if (fd_ < 0)
    return {0, MakePathError("read", name_, ErrClosed)};
  // A zero-length read would return 0 and look like the end of the file.
  if (p.empty())
    return {0, nullptr};
  for (;;) {
    ssize_t n = ::read(fd_, p.data(), p.size());
    if (n > 0)
      return {static_cast<size_t>(n), nullptr};
    if (n == 0)
      return {0, io::ErrEOF};
    if (errno != EINTR)
      return {0, MakePathError("read", name_, syscall::MakeErrno(errno))};
  }
}

namespace {

// The first write to standard output that failed: output lost is an error of the program
// whatever the caller did with the write's own result.
std::mutex stdoutErrorMutex;
error stdoutError;

void noteStdoutError(const error& err) {
  std::lock_guard<std::mutex> hold(stdoutErrorMutex);
  // Later failures are usually consequences, so the first one stays.
  if (!stdoutError)
    stdoutError = err;
}

} // namespace

error StdoutError() {
  std::lock_guard<std::mutex> hold(stdoutErrorMutex);
  return stdoutError;
}

io::IOResult File::Write(std::string_view p) {
  if (fd_ < 0)
    return {0, MakePathError("write", name_, ErrClosed)};
  size_t done = 0;
  while (done < p.size()) {
    ssize_t n = ::write(fd_, p.data() + done, p.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      error err = MakePathError("write", name_, syscall::MakeErrno(errno));
      // Compares the object, not the descriptor: another File made over descriptor 1 is not
      // recorded.
      if (this == &Stdout())
        noteStdoutError(err);
      return {done, err};
    }
    done += static_cast<size_t>(n);
  }
  return {done, nullptr};
}

error File::Close() {
  if (fd_ < 0)
    return MakePathError("close", name_, ErrClosed);
  int fd = fd_;
  // Cleared before the call, so the descriptor is given up even if close fails. Closing again
  // could hit a number that another thread has just been given; Linux frees it even on EINTR,
  // which thus counts as success.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR)
    return MakePathError("close", name_, syscall::MakeErrno(errno));
  return nullptr;
}

Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flag, unsigned perm) {
  std::string path(name);
  int fd;
  // O_CLOEXEC is set in the open itself, so a child started by another thread cannot inherit the
  // descriptor in between. The perm argument matters only when a file is created, and the umask is
  // taken from it.
  do
    fd = ::open(path.c_str(), flag | O_CLOEXEC, perm);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return {nullptr, MakePathError("open", path, syscall::MakeErrno(errno))};
  return {std::make_unique<File>(fd, std::move(path)), nullptr};
}

Result<std::unique_ptr<File>> Open(std::string_view name) {
  return OpenFile(name, O_RDONLY, 0);
}

Result<std::unique_ptr<File>> Create(std::string_view name) {
  return OpenFile(name, O_RDWR | O_CREATE | O_TRUNC, 0666);
}

Result<std::string> ReadFile(std::string_view name) {
  auto [f, err] = Open(name);
  if (err)
    return {"", err};
  return io::ReadAll(*f);
}

// Built on first use and the same object on each call, which the comparison in Write depends on.
File& Stdin() {
  static File f(0, "/dev/stdin");
  return f;
}
File& Stdout() {
  static File f(1, "/dev/stdout");
  return f;
}
File& Stderr() {
  static File f(2, "/dev/stderr");
  return f;
}

const error ErrProcessDone = errors::New("os: process already finished");

error Process::Signal(os::Signal signal) {
  // The lock is held across kill, so SetDone cannot slip in between the check and the signal. As
  // the waiter calls SetDone before reaping, the number still belongs to this child when kill
  // runs.
  std::lock_guard<std::mutex> hold(mutex_);
  if (done_)
    return ErrProcessDone;
  if (::kill(Pid, signal.Number()) < 0) {
    if (errno == ESRCH)
      return ErrProcessDone;
    return MakeError<SyscallError>("kill", syscall::MakeErrno(errno));
  }
  return nullptr;
}

error Process::Kill() {
  return Signal(os::Kill);
}

// Waits for a signal being sent to finish, after which new ones are refused.
void Process::SetDone() {
  std::lock_guard<std::mutex> hold(mutex_);
  done_ = true;
}

bool Process::Done() {
  std::lock_guard<std::mutex> hold(mutex_);
  return done_;
}

void Exit(int code) {
  // The process ends at once, as Go's does: other threads may still be running, and
  // tearing down static objects and libraries under them crashes them. Only C stdio's
  // buffers are written out first.
  std::fflush(nullptr);
  std::_Exit(code);
}

} // namespace golib::os
