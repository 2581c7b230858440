// Panics: "panic: " and the value's text on standard error, a blank line, the stack of the
// panicking thread with demangled function names, and exit status 2. A panic is not
// recovered: the Go family reports failures as error values and keeps panics for
// internal inconsistencies ("internal error: ...").
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>

namespace golib::runtime {

[[noreturn]] void Panic(std::string_view text);
[[noreturn]] void Panic(const error& err);

// The calling thread's stack in the form a panic prints it (Go's debug.Stack): the
// "goroutine N [running]:" line, then per frame the function and "\tfile:line".
std::string Stack();

} // namespace golib::runtime
