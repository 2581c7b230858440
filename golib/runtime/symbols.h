// The backtrace library's state shared by every stack walk and symbol lookup of golib
// (panics, stack texts, CPU profiles): created once, on first use, in threaded mode.
#pragma once

#include "libutil/backtrace/state.h"

#include <string>

namespace golib::runtime {

// Null when the state could not be created.
backtrace::backtrace_state* shared_backtrace_state();

// The demangled form of a symbol, or the symbol itself when it is not a mangled name.
std::string demangled_name(const char* symbol);

} // namespace golib::runtime
