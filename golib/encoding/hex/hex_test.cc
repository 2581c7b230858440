// Hexadecimal encoding and its errors.
#include "golib/encoding/hex/hex.h"

#include <gtest/gtest.h>

namespace golib::hex {
namespace {

TEST(HexTest, EncodeDecode) {
  // The explicit length is needed because the leading zero byte would otherwise end the string.
  EXPECT_EQ(EncodeToString(std::string("\x00\xab\xff", 3)), "00abff");
  auto [bytes, err] = DecodeString("00ABff");
  EXPECT_FALSE(err);
  EXPECT_EQ(bytes, std::string("\x00\xab\xff", 3));
  EXPECT_EQ(DecodeString("abc").err, ErrLength);
  EXPECT_EQ(DecodeString("zz").err.Error(), "encoding/hex: invalid byte: U+007A 'z'");
  // Here the first digit is valid, so the error must name the second.
  EXPECT_EQ(DecodeString("ag").err, MakeError<InvalidByteError>('g'));
}

} // namespace
} // namespace golib::hex
