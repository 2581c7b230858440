// Base64: the test vectors of its RFC both ways, the unpadded and URL alphabets, and the
// offsets of corrupt input.
#include "golib/encoding/base64/base64.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

TEST(Base64, VectorsBothWays) {
  struct {
    const char* plain;
    const char* std;
    const char* raw;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64::StdEncoding.EncodeToString(c.plain), c.std);
    EXPECT_EQ(base64::RawStdEncoding.EncodeToString(c.plain), c.raw);
    auto [d, err] = base64::StdEncoding.DecodeString(c.std);
    EXPECT_FALSE(err) << c.std;
    EXPECT_EQ(d, c.plain);
    auto [r, rerr] = base64::RawStdEncoding.DecodeString(c.raw);
    EXPECT_FALSE(rerr) << c.raw;
    EXPECT_EQ(r, c.plain);
  }
  // All 256 byte values, and the alphabets' last two symbols.
  std::string all;
  for (int i = 0; i < 256; ++i)
    all.push_back(static_cast<char>(i));
  EXPECT_EQ(base64::StdEncoding.DecodeString(base64::StdEncoding.EncodeToString(all)).value, all);
  EXPECT_EQ(base64::StdEncoding.EncodeToString("\xfb\xff"), "+/8=");
  EXPECT_EQ(base64::URLEncoding.EncodeToString("\xfb\xff"), "-_8=");
  // Line ends are skipped.
  EXPECT_EQ(base64::StdEncoding.DecodeString("Zm9v\r\nYmFy\n").value, "foobar");
}

TEST(Base64, CorruptInput) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Zm9v!mFy", "illegal base64 data at input byte 4"},
      {"Zg", "illegal base64 data at input byte 2"},  // padding missing
      {"Zg=", "illegal base64 data at input byte 2"}, // half the padding
      {"Z===", "illegal base64 data at input byte 1"},
      {"Zg==Zg==", "illegal base64 data at input byte 4"}, // data after padding
      {"Zh==", "illegal base64 data at input byte 1"},     // bits left over
      {"Zm9vY", "illegal base64 data at input byte 4"},
  };
  for (const auto& c : cases) {
    auto [d, err] = base64::StdEncoding.DecodeString(c.text);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err.Error(), c.error) << c.text;
  }
  EXPECT_TRUE(base64::RawStdEncoding.DecodeString("Zg==").err);
}

} // namespace
} // namespace golib
