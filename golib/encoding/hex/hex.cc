// Hexadecimal encoding.
#include "golib/encoding/hex/hex.h"
#include "golib/fmt/fmt.h"

namespace golib::hex {

// DecodeString returns this very value for odd input, so callers can compare against it.
const error ErrLength = errors::New("encoding/hex: odd length hex string");

std::string InvalidByteError::Error() const {
  return fmt::Sprintf("encoding/hex: invalid byte: %#U", static_cast<char32_t>(b_));
}

// Appends after whatever the string already holds, two digits for each byte.
void AppendEncode(std::string& out, std::string_view src) {
  static constexpr char digits[] = "0123456789abcdef";
  out.reserve(out.size() + 2 * src.size());
  for (char ch : src) {
    // With a signed char, bytes from 0x80 up would shift to a negative index.
    auto c = static_cast<unsigned char>(ch);
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
}

std::string EncodeToString(std::string_view src) {
  std::string out;
  AppendEncode(out, src);
  return out;
}

namespace {
int from_hex(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}
} // namespace

// Takes digits in pairs and, on an error, returns the bytes finished before it: "abc" yields 0xab
// with ErrLength.
Result<std::string> DecodeString(std::string_view s) {
  std::string out;
  out.reserve(s.size() / 2);
  size_t i = 0;
  // Written as i + 1 < size because size - 1 would wrap around on empty input. After an odd
  // length, i is left on the unpaired last digit.
  for (; i + 1 < s.size(); i += 2) {
    int a = from_hex(s[i]), b = from_hex(s[i + 1]);
    if (a < 0)
      return {out, MakeError<InvalidByteError>(static_cast<unsigned char>(s[i]))};
    if (b < 0)
      return {out, MakeError<InvalidByteError>(static_cast<unsigned char>(s[i + 1]))};
    out.push_back(static_cast<char>(a << 4 | b));
  }
  if (s.size() % 2 == 1) {
    // An invalid last byte is reported before the odd length.
    if (from_hex(s[i]) < 0)
      return {out, MakeError<InvalidByteError>(static_cast<unsigned char>(s[i]))};
    return {out, ErrLength};
  }
  return {out, nullptr};
}

} // namespace golib::hex
