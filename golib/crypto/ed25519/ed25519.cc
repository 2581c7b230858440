// Ed25519 through libcrypto's EVP_PKEY interface.
#include "golib/crypto/ed25519/ed25519.h"

#include "golib/runtime/panic.h"

#include "golib/crypto/libcrypto.h"

namespace golib::ed25519 {

using crypto::libcrypto;

namespace {

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Frees the key on every return path. A null key is fine, as EVP_PKEY_free ignores it. Don't copy
// a PKey: both copies would free the same key.
struct PKey {
  EVP_PKEY* key;
  ~PKey() { libcrypto().EVP_PKEY_free(key); }
};

struct MDContext {
  EVP_MD_CTX* ctx = libcrypto().EVP_MD_CTX_new();
  ~MDContext() { libcrypto().EVP_MD_CTX_free(ctx); }
};

} // namespace

// Malformed input, a key libcrypto refuses and a failed setup are all reported as false, just like
// a wrong signature.
bool Verify(std::string_view publicKey, std::string_view message, std::string_view sig) {
  if (publicKey.size() != PublicKeySize || sig.size() != SignatureSize)
    return false;
  PKey key{libcrypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey),
                                                   publicKey.size())};
  MDContext md;
  // The digest arguments stay null because Ed25519 does its own hashing and libcrypto accepts no
  // separate digest for it.
  if (!key.key || !md.ctx ||
      libcrypto().EVP_DigestVerifyInit(md.ctx, nullptr, nullptr, nullptr, key.key) != 1)
    return false;
  // The result must be compared with 1: a mismatch gives 0, but other failures may be negative,
  // which would convert to true.
  return libcrypto().EVP_DigestVerify(md.ctx, Bytes(sig), sig.size(), Bytes(message),
                                      message.size()) == 1;
}

std::string Sign(std::string_view privateKey, std::string_view message) {
  if (privateKey.size() != PrivateKeySize)
    runtime::Panic("ed25519: bad private key length: " + std::to_string(privateKey.size()));
  // Only the first 32 of the 64 bytes, the seed, are passed on; libcrypto derives the public half
  // from them again.
  PKey key{libcrypto().EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(privateKey),
                                                    SeedSize)};
  MDContext md;
  std::string sig(SignatureSize, '\0');
  // n goes in as the room available in sig and comes back as the length written.
  size_t n = sig.size();
  if (!key.key || !md.ctx ||
      libcrypto().EVP_DigestSignInit(md.ctx, nullptr, nullptr, nullptr, key.key) != 1 ||
      libcrypto().EVP_DigestSign(md.ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                                 Bytes(message), message.size()) != 1)
    runtime::Panic("ed25519: signing failed");
  return sig;
}

// Derives the public key from the seed and appends it, giving the 32 + 32 = 64 bytes that Sign
// requires.
PrivateKey NewKeyFromSeed(std::string_view seed) {
  if (seed.size() != SeedSize)
    runtime::Panic("ed25519: bad seed length: " + std::to_string(seed.size()));
  PKey key{libcrypto().EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(seed),
                                                    seed.size())};
  std::string pub(PublicKeySize, '\0');
  size_t n = pub.size();
  if (!key.key || libcrypto().EVP_PKEY_get_raw_public_key(
                      key.key, reinterpret_cast<unsigned char*>(pub.data()), &n) != 1)
    runtime::Panic("ed25519: deriving the public key failed");
  return std::string(seed) + pub;
}

Result<KeyPair> GenerateKey() {
  std::string seed(SeedSize, '\0');
  // A failing random source is returned as an error, whereas a wrong length or a failed derivation
  // in NewKeyFromSeed panics.
  if (libcrypto().RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()),
                             static_cast<int>(seed.size())) != 1)
    return {KeyPair(), errors::New("ed25519: no random source")};
  PrivateKey priv = NewKeyFromSeed(seed);
  // The public key is the second half of priv, from byte 32 on.
  return {KeyPair{priv.substr(SeedSize), priv}, nullptr};
}

} // namespace golib::ed25519
