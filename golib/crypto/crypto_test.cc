// SHA-256 and SHA-1 of the standard test strings, whole and streamed; Ed25519 against the
// first test vector of its RFC, and signatures made here.
#include "golib/crypto/ed25519/ed25519.h"
#include "golib/crypto/sha1/sha1.h"
#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/hex/hex.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// Checks the digests and signatures against known answers, using hex helpers to compare raw bytes
// with readable constants. Each digest case is computed in one call and again through a streaming
// object, which is then reset and reused. The signature test verifies a fixed vector, damages its
// inputs one at a time, and then signs with both the vector's key and a newly generated one.
std::string Hex(std::string_view bytes) {
  return hex::EncodeToString(bytes);
}
template <size_t N> std::string Hex(const std::array<uint8_t, N>& a) {
  return Hex(std::string_view(reinterpret_cast<const char*>(a.data()), N));
}
std::string Unhex(std::string_view s) {
  auto [b, err] = hex::DecodeString(s);
  EXPECT_FALSE(err);
  return b;
}

TEST(Digest, StandardStrings) {
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string million(1000000, 'a');
  struct {
    // The string literals create temporaries here; brace initialisation of the aggregate extends
    // their lives to that of the array.
    const std::string& text;
    const char* sha256;
    const char* sha1;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {two_blocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(sha256::Sum256(c.text)), c.sha256);
    EXPECT_EQ(Hex(sha1::Sum(c.text)), c.sha1);
    // Streamed in uneven pieces, with a Sum half-way that does not disturb the state.
    auto h256 = sha256::New();
    auto h1 = sha1::New();
    // 997 is not a multiple of the 64-byte block, so pieces straddle block boundaries. The
    // million-byte text takes 1004 pieces, the last of 9 bytes; the empty text takes none.
    for (size_t i = 0; i < c.text.size(); i += 997) {
      std::string_view piece = std::string_view(c.text).substr(i, 997);
      h256->Write(piece);
      h1->Write(piece);
      if (i == 0)
        (void)h256->Sum();
    }
    EXPECT_EQ(Hex(h256->Sum()), c.sha256);
    // Sum appends the digest to the bytes it is given, so the expected hex starts with that of
    // "prefix".
    EXPECT_EQ(Hex(h1->Sum("prefix")), Hex("prefix") + c.sha1);
    h256->Reset();
    // After Reset the object must give the digest of empty input, which is the first case.
    EXPECT_EQ(Hex(h256->Sum()), cases[0].sha256);
  }
  EXPECT_EQ(sha256::New()->Size(), sha256::Size);
  EXPECT_EQ(sha1::New()->BlockSize(), sha1::BlockSize);
}

TEST(Ed25519, TestVectorVerifiesAndOneFlippedBitFails) {
  const std::string seed =
      Unhex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const std::string pub = Unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const std::string sig = Unhex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701"
      "cf9b46bd25bf5f0595bbe24655141438e7a100b");
  EXPECT_TRUE(ed25519::Verify(pub, "", sig));
  // The signature has 512 bits, so these touch its first byte, byte 12 (bit 4) and the top bit of
  // its last byte, covering both halves.
  for (size_t bit : {0u, 100u, 511u}) {
    std::string bad = sig;
    bad[bit / 8] = static_cast<char>(bad[bit / 8] ^ (1 << (bit % 8)));
    EXPECT_FALSE(ed25519::Verify(pub, "", bad)) << bit;
  }
  EXPECT_FALSE(ed25519::Verify(pub, "x", sig));
  // A 31-byte key and a 63-byte signature must be refused with a plain false.
  EXPECT_FALSE(ed25519::Verify(pub.substr(1), "", sig));
  EXPECT_FALSE(ed25519::Verify(pub, "", sig.substr(1)));

  // The key made from the seed is the vector's, and signing gives the vector's signature.
  ed25519::PrivateKey priv = ed25519::NewKeyFromSeed(seed);
  // The private key is the 32-byte seed followed by the public key.
  EXPECT_EQ(priv, seed + pub);
  // Ed25519 signing is deterministic, so the result can be compared byte for byte.
  EXPECT_EQ(ed25519::Sign(priv, ""), sig);

  auto [pair, err] = ed25519::GenerateKey();
  ASSERT_FALSE(err);
  std::string note = "go.sum database tree\n1\nhash\n";
  std::string s = ed25519::Sign(pair.priv, note);
  EXPECT_TRUE(ed25519::Verify(pair.pub, note, s));
  // The same note and signature must fail under a key that did not sign them.
  EXPECT_FALSE(ed25519::Verify(pub, note, s));
}

} // namespace
} // namespace golib
