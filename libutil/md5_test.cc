// MD5 against the RFC 1321 test suite and against digests from OpenSSL for inputs around
// the 56-byte padding boundary and the 4096-byte stream buffer.
#include "libutil/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string hex(const unsigned char* digest) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

std::string digest_buffer(const std::string& data) {
  unsigned char digest[16];
  md5_digest_buffer(data.data(), data.size(), digest);
  return hex(digest);
}

std::string digest_stream(const std::string& data) {
  FILE* f = fmemopen(const_cast<char*>(data.data()), data.size(), "r");
  if (data.empty())
    f = std::fopen("/dev/null", "r");
  EXPECT_NE(f, nullptr);
  unsigned char digest[16];
  EXPECT_EQ(md5_digest_stream(f, digest), 0);
  std::fclose(f);
  return hex(digest);
}

// A deterministic byte pattern that covers all byte values, including those above 127.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = char((i * 7 + 3) & 0xff);
  return s;
}

struct vector_case {
  std::string input;
  const char* digest;
};

std::vector<vector_case> cases() {
  return {
      // RFC 1321, appendix A.5.
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Padding and buffer boundaries (digests from OpenSSL).
      {pattern(55), "52c0e574e1198de5fe3f8f11440dcb1b"},
      {pattern(56), "46c9907fc908ee68b1e7b8e71286a518"},
      {pattern(63), "a62f6d59e837867693f042f5b8f5a236"},
      {pattern(64), "7160b8fb5e9e4023d549c3971fbaeead"},
      {pattern(65), "70bd662e7aefbda85a0f7244167b7897"},
      {pattern(4095), "53de317667ca40d9642e2d859bfbfd16"},
      {pattern(4096), "d105289f5617c241f52a191c6b2fc809"},
      {pattern(4097), "c7cfb8a6d3d4929f9035e0918250b62d"},
      {pattern(8192), "e7d9befc38280c62a9fa40eae7633c90"},
      {pattern(10000), "941546d1c333e2f0d9efd902e5cb94b7"},
  };
}

TEST(Md5, KnownDigestsAsBufferAndStream) {
  for (const auto& c : cases()) {
    SCOPED_TRACE("input of " + std::to_string(c.input.size()) + " bytes");
    EXPECT_EQ(digest_buffer(c.input), c.digest);
    EXPECT_EQ(digest_stream(c.input), c.digest);
  }
}

// Feeding the same bytes in pieces of every size, at odd offsets, must not change the
// digest: this walks every path through the buffering (partial fill, flush of more than
// one block, unaligned direct blocks).
TEST(Md5, PiecewiseFeedingMatchesOneShot) {
  const std::string data = pattern(1000);
  const std::string expected = digest_buffer(data);
  std::vector<unsigned char> shifted(data.size() + 1);
  std::memcpy(shifted.data() + 1, data.data(), data.size()); // misaligned by one byte
  for (size_t piece = 1; piece <= 200; ++piece) {
    md5_context ctx;
    md5_init_context(&ctx);
    for (size_t off = 0; off < data.size(); off += piece)
      md5_process_bytes(shifted.data() + 1 + off, std::min(piece, data.size() - off), &ctx);
    unsigned char digest[16];
    md5_finish(&ctx, digest);
    ASSERT_EQ(hex(digest), expected) << "piece size " << piece;
  }
}

TEST(Md5, MillionAs) {
  std::string data(1000000, 'a');
  EXPECT_EQ(digest_buffer(data), "7707d6ae4e027c70eea2a935c2296f21");
}

// A stream whose reads fail after some data has been delivered.
ssize_t failing_read(void* cookie, char* buf, size_t size) {
  int* calls = static_cast<int*>(cookie);
  if ((*calls)++ < 3) {
    std::memset(buf, 'x', size < 1000 ? size : 1000);
    return size < 1000 ? ssize_t(size) : 1000;
  }
  errno = EIO;
  return -1;
}

TEST(Md5, ReadErrorReturnsOneAndLeavesResult) {
  int calls = 0;
  cookie_io_functions_t io = {failing_read, nullptr, nullptr, nullptr};
  FILE* f = fopencookie(&calls, "r", io);
  ASSERT_NE(f, nullptr);
  unsigned char digest[16];
  std::memset(digest, 0xab, sizeof digest);
  EXPECT_EQ(md5_digest_stream(f, digest), 1);
  for (unsigned char b : digest)
    EXPECT_EQ(b, 0xab);
  std::fclose(f);
}

} // namespace
