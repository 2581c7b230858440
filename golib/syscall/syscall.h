// Go's syscall.Errno: a system error number as an error value, compared by value, with the
// C library's text in Go's form (first letter lowered: "no such file or directory").
#pragma once

#include "golib/errors/errors.h"
#include "golib/syscall/signal.h"

namespace golib::syscall {

class Errno final : public ErrorValue {
public:
  explicit Errno(int number) : number_(number) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "syscall.Errno"; }
  // ENOENT is os.ErrNotExist, EEXIST os.ErrExist, EACCES and EPERM os.ErrPermission.
  bool Is(const error& target) const override;
  bool SameValue(const ErrorValue& other) const override {
    return static_cast<const Errno&>(other).number_ == number_;
  }
  int Number() const { return number_; }

private:
  int number_;
};

error MakeErrno(int number);

// flock operations: shared, exclusive, not blocking (or'ed in), unlock. Go's LOCK_SH,
// LOCK_EX, LOCK_NB and LOCK_UN, renamed: the C library owns those names as macros.
inline constexpr int LockShared = 1, LockExclusive = 2, LockNonBlocking = 4, LockUnlock = 8;

// flock on a descriptor, repeated while it fails with EINTR; the Errno of any other failure.
error Flock(int fd, int how);

} // namespace golib::syscall
