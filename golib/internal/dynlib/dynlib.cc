/*
 * Opens a shared library and fills a caller's table of function pointers from it, turning the
 * loader's messages into errors.
 */
#include "golib/internal/dynlib/dynlib.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace golib::dynlib {

namespace {
error Unavailable(const char* what, const char* why) {
  return errors::New(std::string(what) + " not available: " + why);
}
} // namespace

error Open(const char* soname, const char* what, void** handle) {
  // Clears an older message, so that the dlerror below speaks of this dlopen.
  dlerror();
  *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!*handle) {
    const char* why = dlerror();
    return Unavailable(what, why ? why : soname);
  }
  return nullptr;
}

error Bind(void* handle, const char* what, std::initializer_list<Slot> slots) {
  for (const Slot& slot : slots) {
    dlerror();
    *slot.target = dlsym(handle, slot.name);
    if (!*slot.target) {
      const char* why = dlerror();
      std::string text = why ? why : std::string(slot.name) + ": symbol not found";
      dlclose(handle);
      return Unavailable(what, text.c_str());
    }
  }
  return nullptr;
}

void Fatal(const error& err) {
  std::fprintf(stderr, "fatal error: %s\n", err.Error().c_str());
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors, and is not bound to flush stdio, hence
  // the fflush before it.
  std::_Exit(2);
}

} // namespace golib::dynlib
