// Ed25519 signatures (RFC 8032) over libcrypto: keys and signatures are byte strings as in
// Go's crypto/ed25519. A private key is the 32-byte seed followed by the public key.
#pragma once

#include "golib/errors/errors.h"

#include <string>
#include <string_view>

namespace golib::ed25519 {

inline constexpr size_t PublicKeySize = 32;
inline constexpr size_t PrivateKeySize = 64;
inline constexpr size_t SignatureSize = 64;
inline constexpr size_t SeedSize = 32;

using PublicKey = std::string;
using PrivateKey = std::string;

// Whether sig is a valid signature of message by publicKey; a key or signature of the wrong
// size is false.
bool Verify(std::string_view publicKey, std::string_view message, std::string_view sig);

// For tests and test servers: signing and keys.
std::string Sign(std::string_view privateKey, std::string_view message);
// The private key of a 32-byte seed.
PrivateKey NewKeyFromSeed(std::string_view seed);
// A new key pair from the system's random source.
struct KeyPair {
  PublicKey pub;
  PrivateKey priv;
};
Result<KeyPair> GenerateKey();

} // namespace golib::ed25519
