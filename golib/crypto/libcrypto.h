// libcrypto reached at run time: hashing and signatures open the library on first use, so
// a program that never hashes does not pay at start for mapping and relocating it.
// Types, constants and declarations still come from OpenSSL's own headers.
#pragma once

#include "golib/internal/dynlib/dynlib.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace golib::crypto {

#define GOLIB_LIBCRYPTO_FUNCTIONS(X)                                                               \
  X(EVP_get_digestbyname)                                                                          \
  X(EVP_MD_get_size)                                                                               \
  X(EVP_MD_get_block_size)                                                                         \
  X(EVP_MD_CTX_new)                                                                                \
  X(EVP_MD_CTX_free)                                                                               \
  X(EVP_MD_CTX_copy_ex)                                                                            \
  X(EVP_DigestInit_ex)                                                                             \
  X(EVP_DigestUpdate)                                                                              \
  X(EVP_DigestFinal_ex)                                                                            \
  X(EVP_Digest)                                                                                    \
  X(EVP_PKEY_new_raw_public_key)                                                                   \
  X(EVP_PKEY_new_raw_private_key)                                                                  \
  X(EVP_PKEY_get_raw_public_key)                                                                   \
  X(EVP_PKEY_free)                                                                                 \
  X(EVP_DigestSignInit)                                                                            \
  X(EVP_DigestSign)                                                                                \
  X(EVP_DigestVerifyInit)                                                                          \
  X(EVP_DigestVerify)                                                                              \
  X(RAND_bytes)

// The libcrypto functions golib calls, looked up once in GOLIB_LIBCRYPTO_SONAME.
struct LibCrypto {
  GOLIB_LIBCRYPTO_FUNCTIONS(GOLIB_DYNLIB_FIELD)
};

// The table, loading the library on the first call (once per process, safe from any
// thread). Hashing has no error result, so a missing libcrypto stops the program with
// "fatal error: crypto: libcrypto not available: <reason>", as failing to start with it
// linked would have.
const LibCrypto& libcrypto();

} // namespace golib::crypto
