// Stand-in for the C++ run-time core's services the debug-mode object uses on the host:
// __cxa_demangle over our demangler, and a stack walker over our backtrace library (its
// state is a backtrace_state of this executable).
#include <cstdlib>
#include <cstring>

#include "libutil/backtrace/state.h"
#include "libutil/demangle/demangle.h"

extern "C" char* __cxa_demangle(const char* mangled, char* buffer, size_t* length, int* status) {
  if (!mangled) {
    if (status)
      *status = -3;
    return nullptr;
  }
  char* text = demangle::demangle_symbol(mangled, demangle::opt_params | demangle::opt_types);
  if (!text) {
    if (status)
      *status = -2;
    return nullptr;
  }
  if (buffer) {
    size_t n = std::strlen(text) + 1;
    if (length && *length >= n) {
      std::memcpy(buffer, text, n);
      std::free(text);
      text = buffer;
    } else {
      std::free(buffer);
    }
    if (length)
      *length = n;
  }
  if (status)
    *status = 0;
  return text;
}

int fake_backtrace_full(void* state, int skip,
                        int (*frame)(void*, uintptr_t, const char*, int, const char*),
                        void (*error)(void*, const char*, int), void* data) {
  return backtrace::collect_backtrace(static_cast<backtrace::backtrace_state*>(state), skip + 1,
                                      frame, error, data);
}

void* fake_backtrace_state() {
  static backtrace::backtrace_state* state =
      backtrace::create_backtrace_state(nullptr, 1, nullptr, nullptr);
  return state;
}
