// Base64 in both directions, strict about padding and trailing bits as Go's decoder is.
#include "golib/encoding/base64/base64.h"

#include <array>

namespace golib::base64 {

namespace {
constexpr char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
} // namespace

// The constructor is constexpr and its arguments are constants, so these objects are ready before
// any dynamic initializer runs.
const Encoding StdEncoding(kStd, true);
const Encoding URLEncoding(kURL, true);
const Encoding RawStdEncoding(kStd, false);
const Encoding RawURLEncoding(kURL, false);

std::string CorruptInputError::Error() const {
  return "illegal base64 data at input byte " + std::to_string(offset_);
}

// Padded output rounds up to whole groups of four, unpadded output to whole symbols: 4 bytes give
// 6 / 3 * 4 = 8 or 37 / 6 = 6.
size_t Encoding::EncodedLen(size_t n) const {
  return padding_ ? (n + 2) / 3 * 4 : (n * 8 + 5) / 6;
}

std::string Encoding::EncodeToString(std::string_view src) const {
  std::string out;
  out.reserve(EncodedLen(src.size()));
  size_t i = 0;
  // Going through unsigned char keeps a byte such as 0xfb from sign-extending into the bits of its
  // neighbours.
  auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(src[k])); };
  for (; i + 3 <= src.size(); i += 3) {
    uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out.push_back(alphabet_[v >> 18 & 63]);
    out.push_back(alphabet_[v >> 12 & 63]);
    out.push_back(alphabet_[v >> 6 & 63]);
    out.push_back(alphabet_[v & 63]);
  }
  size_t rest = src.size() - i;
  if (rest == 0)
    return out;
  // The missing low bytes stay zero, so a lone "f" (0x66) splits into 25 and 32, "Zg".
  uint32_t v = byte(i) << 16;
  if (rest == 2)
    v |= byte(i + 1) << 8;
  out.push_back(alphabet_[v >> 18 & 63]);
  out.push_back(alphabet_[v >> 12 & 63]);
  if (rest == 2) {
    out.push_back(alphabet_[v >> 6 & 63]);
    if (padding_)
      out.push_back('=');
  } else if (padding_) {
    out += "==";
  }
  return out;
}

Result<std::string> Encoding::DecodeString(std::string_view s) const {
  // Maps a byte to its six bits, or -1 outside the alphabet. '=' stays -1, which is how the
  // unpadded encodings reject it.
  std::array<int8_t, 256> value;
  value.fill(-1);
  for (int k = 0; k < 64; ++k)
    value[static_cast<unsigned char>(alphabet_[k])] = static_cast<int8_t>(k);
  std::string out;
  out.reserve(s.size() / 4 * 3 + 3);
  size_t i = 0;
  for (;;) {
    // One quantum of up to four symbols; newlines between them are skipped.
    uint32_t bits = 0;
    int n = 0;
    size_t start = i;
    bool padded = false;
    while (n < 4) {
      while (i < s.size() && (s[i] == '\n' || s[i] == '\r'))
        ++i;
      if (i == s.size())
        break;
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '=' && padding_) {
        // Padding ends the input: "xx==" or "xxx=".
        if (n < 2)
          return {out, MakeError<CorruptInputError>(static_cast<int64_t>(i))};
        // Remembered because "Zg=" ends before its second '=': the error then names the first one,
        // byte 2. If another character stands there, its own offset is used.
        size_t eq = i++;
        if (n == 2) {
          while (i < s.size() && (s[i] == '\n' || s[i] == '\r'))
            ++i;
          if (i == s.size() || s[i] != '=')
            return {out,
                    MakeError<CorruptInputError>(static_cast<int64_t>(i == s.size() ? eq : i))};
          ++i;
        }
        while (i < s.size() && (s[i] == '\n' || s[i] == '\r'))
          ++i;
        if (i < s.size())
          return {out, MakeError<CorruptInputError>(static_cast<int64_t>(i))};
        padded = true;
        break;
      }
      if (value[c] < 0)
        return {out, MakeError<CorruptInputError>(static_cast<int64_t>(i))};
      bits = bits << 6 | static_cast<uint32_t>(value[c]);
      ++n;
      ++i;
    }
    if (n == 4) {
      out.push_back(static_cast<char>(bits >> 16));
      out.push_back(static_cast<char>(bits >> 8 & 0xff));
      out.push_back(static_cast<char>(bits & 0xff));
      continue;
    }
    // The input ended on a quantum boundary, which also covers empty input.
    if (n == 0)
      return {out, nullptr};
    // A short quantum: padding must have ended it (unless unpadded), and its unused bits
    // must be zero.
    if (n == 1 || (padding_ && !padded))
      return {out, MakeError<CorruptInputError>(
                       static_cast<int64_t>(padding_ && n > 1 ? i : start + n - 1))};
    // Two symbols hold 12 bits, 8 of them data. "Zh==" gives 0x661, whose low four bits are not
    // zero, and i - 3 = 1 points at the 'h'.
    if (n == 2) {
      if (bits & 0xf)
        return {out, MakeError<CorruptInputError>(static_cast<int64_t>(i - (padded ? 3 : 1)))};
      out.push_back(static_cast<char>(bits >> 4));
    } else {
      // Three symbols hold 18 bits, 16 of them data, so two must be zero.
      if (bits & 0x3)
        return {out, MakeError<CorruptInputError>(static_cast<int64_t>(i - (padded ? 2 : 1)))};
      out.push_back(static_cast<char>(bits >> 10));
      out.push_back(static_cast<char>(bits >> 2 & 0xff));
    }
    return {out, nullptr};
  }
}

} // namespace golib::base64
