/*
 * Takes and releases flock locks: the three public calls hand their mode and name to one helper,
 * which wraps a failure in a path error. IsNotSupported takes such a wrapping off again to look at
 * the cause.
 */
#include "cmd/go/internal/lockedfile/internal/filelock/filelock.h"

#include "golib/syscall/syscall.h"

#include <cerrno>

namespace filelock {

const golib::error ErrNotSupported = golib::errors::New("operation not supported");

namespace {

golib::error lock(const golib::os::File& f, int how, const char* op) {
  // Flock repeats the call while it is interrupted.
  if (golib::error err = golib::syscall::Flock(f.Fd(), how))
    return golib::os::MakePathError(op, f.Name(), err);
  return nullptr;
}

} // namespace

golib::error Lock(const golib::os::File& f) {
  return lock(f, golib::syscall::LockExclusive, "Lock");
}

golib::error RLock(const golib::os::File& f) {
  return lock(f, golib::syscall::LockShared, "RLock");
}

golib::error Unlock(const golib::os::File& f) {
  return lock(f, golib::syscall::LockUnlock, "Unlock");
}

bool IsNotSupported(const golib::error& err) {
  // Removes at most one layer of wrapping. A null err passes through every test below and gives
  // false.
  golib::error e = err;
  if (e && dynamic_cast<const golib::os::PathError*>(e.get()))
    e = static_cast<const golib::os::PathError*>(e.get())->Err;
  else if (e && dynamic_cast<const golib::os::LinkError*>(e.get()))
    e = static_cast<const golib::os::LinkError*>(e.get())->Err;
  else if (e && dynamic_cast<const golib::os::SyscallError*>(e.get()))
    e = static_cast<const golib::os::SyscallError*>(e.get())->Err;
  if (e == ErrNotSupported)
    return true;
  if (auto* errno_value = dynamic_cast<const golib::syscall::Errno*>(e.get())) {
    int n = errno_value->Number();
    // ENOTSUP and EOPNOTSUPP are the same number on Linux but may differ elsewhere, so both are
    // compared.
    return n == ENOSYS || n == ENOTSUP || n == EOPNOTSUPP;
  }
  return false;
}

} // namespace filelock
