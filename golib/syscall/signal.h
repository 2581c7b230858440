// Go's syscall.Signal: a signal number that prints as the C library's text, first letter
// lowered ("killed", "interrupt").
#pragma once

#include <string>
#include <string_view>

namespace golib::syscall {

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

// Signals are named by the C library's macros, Signal(SIGTERM): the macros own the names.
// os::Interrupt and os::Kill are Go's two portable ones.

} // namespace golib::syscall
