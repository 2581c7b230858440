// Digests through libcrypto's EVP interface.
#include "golib/crypto/digest.h"
#include "golib/crypto/sha1/sha1.h"
#include "golib/crypto/sha256/sha256.h"

#include "golib/crypto/libcrypto.h"

#include <cstdlib>

namespace golib::crypto {

// Keeps OpenSSL's types out of digest.h. md is borrowed from libcrypto and not freed here, while
// ctx is owned and freed in the destructor.
struct Digest::State {
  const EVP_MD* md;
  EVP_MD_CTX* ctx;
};

namespace {
// The algorithms are fixed at build time; failing to get one is a broken installation.
const EVP_MD* Algorithm(const char* name) {
  const EVP_MD* md = libcrypto().EVP_get_digestbyname(name);
  if (!md)
    std::abort();
  return md;
}
} // namespace

// A new context has no algorithm yet, so Reset must run here before the first Write.
Digest::Digest(const char* algorithm)
    : state_(new State{Algorithm(algorithm), libcrypto().EVP_MD_CTX_new()}) {
  if (!state_->ctx)
    std::abort();
  Reset();
}

// Defined in this file because unique_ptr needs the complete State to delete it. The raw ctx has
// to be freed by hand first.
Digest::~Digest() {
  libcrypto().EVP_MD_CTX_free(state_->ctx);
}

io::IOResult Digest::Write(std::string_view p) {
  libcrypto().EVP_DigestUpdate(state_->ctx, p.data(), p.size());
  return {p.size(), nullptr};
}

// Finalising ends a context, so it is done on a copy: Write("a"), Sum, Write("b"), Sum gives the
// digest of "a" and then of "ab".
std::string Digest::Sum(std::string prefix) const {
  EVP_MD_CTX* copy = libcrypto().EVP_MD_CTX_new();
  if (!copy || libcrypto().EVP_MD_CTX_copy_ex(copy, state_->ctx) != 1)
    std::abort();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  libcrypto().EVP_DigestFinal_ex(copy, out, &n);
  libcrypto().EVP_MD_CTX_free(copy);
  // out has room for the largest digest, and n is the length really produced. With SHA256 and a
  // 3-byte prefix the result has 3 + 32 = 35 bytes.
  prefix.append(reinterpret_cast<const char*>(out), n);
  return prefix;
}

// Starts the same context over with the md kept in State, dropping what was written so far.
void Digest::Reset() {
  if (libcrypto().EVP_DigestInit_ex(state_->ctx, state_->md, nullptr) != 1)
    std::abort();
}

size_t Digest::Size() const {
  return static_cast<size_t>(libcrypto().EVP_MD_get_size(state_->md));
}
size_t Digest::BlockSize() const {
  return static_cast<size_t>(libcrypto().EVP_MD_get_block_size(state_->md));
}

std::string DigestOf(const char* algorithm, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (libcrypto().EVP_Digest(data.data(), data.size(), out, &n, Algorithm(algorithm), nullptr) != 1)
    std::abort();
  return std::string(reinterpret_cast<const char*>(out), n);
}

} // namespace golib::crypto

namespace golib::sha256 {
std::unique_ptr<crypto::Digest> New() {
  return std::make_unique<crypto::Digest>("SHA256");
}
std::array<uint8_t, Size> Sum256(std::string_view data) {
  std::string d = crypto::DigestOf("SHA256", data);
  std::array<uint8_t, Size> out;
  // The copy is bounded by d alone, so Size must equal the digest length; here both are 32, which
  // also fills the uninitialised array completely.
  std::copy(d.begin(), d.end(), out.begin());
  return out;
}
} // namespace golib::sha256

namespace golib::sha1 {
std::unique_ptr<crypto::Digest> New() {
  return std::make_unique<crypto::Digest>("SHA1");
}
std::array<uint8_t, Size> Sum(std::string_view data) {
  std::string d = crypto::DigestOf("SHA1", data);
  std::array<uint8_t, Size> out;
  std::copy(d.begin(), d.end(), out.begin());
  return out;
}
} // namespace golib::sha1
