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

} // namespace golib::syscall
