/*
 * Opens libzip and fills one static function table on the first call to libzip().
 */
#include "golib/archive/zip/libzip.h"

#include <mutex>

namespace golib::zip {

namespace {
error Load(LibZip* api) {
  constexpr const char* what = "archive/zip: libzip";
  void* handle;
  if (error err = dynlib::Open(GOLIB_LIBZIP_SONAME, what, &handle))
    return err;
  return dynlib::Bind(handle, what, {GOLIB_LIBZIP_FUNCTIONS(GOLIB_DYNLIB_SLOT)});
}
} // namespace

const LibZip& libzip() {
  static std::once_flag once;
  static LibZip api;
  // Threads that arrive during the load wait here until it is done.
  std::call_once(once, [] {
    if (error err = Load(&api))
      dynlib::Fatal(err);
  });
  return api;
}

} // namespace golib::zip
