// Go's syscall.Errno: a system error number as an error value, compared by value, with the
// C library's text in Go's form (first letter lowered: "no such file or directory").
#pragma once

#include "golib/errors/errors.h"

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

// A signal number; String is the C library's text, first letter lowered ("killed",
// "interrupt").
class Signal {
public:
  static constexpr std::string_view GoType = "syscall.Signal";
  constexpr Signal() = default;
  constexpr explicit Signal(int number) : number_(number) {}
  std::string String() const;
  constexpr int Number() const { return number_; }
  int Underlying() const { return number_; }
  friend constexpr bool operator==(Signal a, Signal b) { return a.number_ == b.number_; }

private:
  int number_ = 0;
};

inline constexpr Signal SIGHUP{1}, SIGINT{2}, SIGQUIT{3}, SIGKILL{9}, SIGPIPE{13}, SIGTERM{15};

// flock operations: shared, exclusive, not blocking (or'ed in), unlock. Go's LOCK_SH,
// LOCK_EX, LOCK_NB and LOCK_UN, renamed: the C library owns those names as macros.
inline constexpr int LockShared = 1, LockExclusive = 2, LockNonBlocking = 4, LockUnlock = 8;

// flock on a descriptor, repeated while it fails with EINTR; the Errno of any other failure.
error Flock(int fd, int how);

} // namespace golib::syscall
