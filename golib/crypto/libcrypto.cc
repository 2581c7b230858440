/*
 * Opens libcrypto on the first call of libcrypto() and fills the one static table its callers
 * share; call_once makes concurrent first callers wait until it is filled.
 */
#include "golib/crypto/libcrypto.h"

#include <mutex>

namespace golib::crypto {

namespace {
error Load(LibCrypto* api) {
  constexpr const char* what = "crypto: libcrypto";
  void* handle;
  if (error err = dynlib::Open(GOLIB_LIBCRYPTO_SONAME, what, &handle))
    return err;
  return dynlib::Bind(handle, what, {GOLIB_LIBCRYPTO_FUNCTIONS(GOLIB_DYNLIB_SLOT)});
}
} // namespace

const LibCrypto& libcrypto() {
  static std::once_flag once;
  static LibCrypto api;
  std::call_once(once, [] {
    if (error err = Load(&api))
      dynlib::Fatal(err);
  });
  return api;
}

} // namespace golib::crypto
