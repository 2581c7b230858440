// IP addresses through the C library's text conversions, with Go's stricter rules.
#include "golib/net/ip.h"

#include <arpa/inet.h>
#include <cstring>

namespace golib::net {

namespace {

constexpr uint8_t kV4Prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// *net.AddrError: "MESSAGE" or "address ADDR: MESSAGE".
class AddrError final : public ErrorValue {
public:
  AddrError(std::string err, std::string addr) : err_(std::move(err)), addr_(std::move(addr)) {}
  std::string Error() const override {
    return addr_.empty() ? err_ : "address " + addr_ + ": " + err_;
  }
  std::string_view TypeName() const override { return "*net.AddrError"; }

private:
  std::string err_, addr_;
};

// *net.ParseError: "invalid CIDR address: TEXT".
class ParseError final : public ErrorValue {
public:
  ParseError(std::string type, std::string text) : type_(std::move(type)), text_(std::move(text)) {}
  std::string Error() const override { return "invalid " + type_ + ": " + text_; }
  std::string_view TypeName() const override { return "*net.ParseError"; }

private:
  std::string type_, text_;
};

} // namespace

IP IP::V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IP ip;
  std::memcpy(ip.bytes_.data(), kV4Prefix, 12);
  ip.bytes_[12] = a;
  ip.bytes_[13] = b;
  ip.bytes_[14] = c;
  ip.bytes_[15] = d;
  ip.set_ = true;
  return ip;
}

// set_ goes true whatever the bytes are. It alone tells "::" from nil, since both hold sixteen
// zero bytes.
IP IP::From16(const std::array<uint8_t, 16>& bytes) {
  IP ip;
  ip.bytes_ = bytes;
  ip.set_ = true;
  return ip;
}

bool IP::IsV4() const {
  return set_ && std::memcmp(bytes_.data(), kV4Prefix, 12) == 0;
}

bool IP::IsLoopback() const {
  if (IsV4())
    return bytes_[12] == 127;
  static constexpr std::array<uint8_t, 16> kLoopback = {0, 0, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 1};
  return set_ && bytes_ == kLoopback;
}

bool IP::IsUnspecified() const {
  if (IsV4())
    return bytes_[12] == 0 && bytes_[13] == 0 && bytes_[14] == 0 && bytes_[15] == 0;
  return set_ && bytes_ == std::array<uint8_t, 16>{};
}

std::string IP::String() const {
  if (!set_)
    return "<nil>";
  // INET6_ADDRSTRLEN counts the terminating NUL and covers the longest IPv6 text, so the shorter
  // IPv4 form fits too.
  char text[INET6_ADDRSTRLEN];
  if (IsV4())
    ::inet_ntop(AF_INET, bytes_.data() + 12, text, sizeof text);
  else
    ::inet_ntop(AF_INET6, bytes_.data(), text, sizeof text);
  return text;
}

IP ParseIP(std::string_view s) {
  // A length equal to the limit is refused too, because the copy below needs one more byte for its
  // terminator.
  if (s.empty() || s.size() >= INET6_ADDRSTRLEN)
    return IP();
  char text[INET6_ADDRSTRLEN];
  std::memcpy(text, s.data(), s.size());
  text[s.size()] = '\0';
  if (std::memchr(text, '\0', s.size()))
    return IP();
  uint8_t v4[4];
  // The C library refuses leading zeros in dotted quads, as Go does (no octal guesses).
  if (s.find(':') == std::string_view::npos) {
    if (::inet_pton(AF_INET, text, v4) != 1)
      return IP();
    return IP::V4(v4[0], v4[1], v4[2], v4[3]);
  }
  std::array<uint8_t, 16> v6;
  if (::inet_pton(AF_INET6, text, v6.data()) != 1)
    return IP();
  return IP::From16(v6);
}

// Compares the leading bits of the two 16-byte forms. Nil on either side, or an IPv4 address
// against an IPv6 one, is no match whatever the prefix length.
bool IPNet::Contains(const IP& other) const {
  if (ip.IsNil() || other.IsNil() || ip.IsV4() != other.IsV4())
    return false;
  const auto& a = ip.Bytes();
  const auto& b = other.Bytes();
  int left = bits;
  for (int i = 0; i < 16 && left > 0; ++i, left -= 8) {
    // A partial byte keeps its high bits: with left at 4, 0xff << 4 is 0xff0, which the cast cuts
    // to 0xf0. The loop ends once left reaches 0, so the shift stays between 1 and 7.
    uint8_t mask = left >= 8 ? 0xff : static_cast<uint8_t>(0xff << (8 - left));
    if ((a[i] & mask) != (b[i] & mask))
      return false;
  }
  return true;
}

Result<IPNet> ParseCIDR(std::string_view s) {
  size_t slash = s.find('/');
  auto fail = [&] {
    return Result<IPNet>{IPNet(), MakeError<ParseError>("CIDR address", std::string(s))};
  };
  if (slash == std::string_view::npos)
    return fail();
  IP ip = ParseIP(s.substr(0, slash));
  std::string_view len = s.substr(slash + 1);
  // At most three digits keep n at 999 or less, far from overflow. "0" is a valid length, while
  // "08" is refused for its leading zero.
  if (ip.IsNil() || len.empty() || len.size() > 3 || (len.size() > 1 && len[0] == '0'))
    return fail();
  int n = 0;
  for (char c : len) {
    if (c < '0' || c > '9')
      return fail();
    n = n * 10 + (c - '0');
  }
  int max = ip.IsV4() ? 32 : 128;
  if (n > max)
    return fail();
  // The prefix counts from byte 0 of the 16-byte form, so an IPv4 length gains the 96 bits of
  // kV4Prefix: /8 becomes 104. Host bits stay in ip, as Contains masks both sides.
  return {IPNet{ip, ip.IsV4() ? n + 96 : n}, nullptr};
}

Result<HostPort> SplitHostPort(std::string_view hostport) {
  auto fail = [&](std::string why) {
    return Result<HostPort>{HostPort(),
                            MakeError<AddrError>(std::move(why), std::string(hostport))};
  };
  size_t colon = hostport.rfind(':');
  if (colon == std::string_view::npos)
    return fail("missing port in address");
  std::string_view host;
  if (!hostport.empty() && hostport[0] == '[') {
    size_t end = hostport.find(']');
    if (end == std::string_view::npos)
      return fail("missing ']' in address");
    if (end + 1 == hostport.size())
      return fail("missing port in address");
    // The last colon must directly follow the bracket. "[::1]:80:90" has a colon there but a later
    // one too, so it has too many; "[::1]x:80" has no port where one is due.
    if (end + 1 != colon)
      return fail(hostport[end + 1] == ':' ? "too many colons in address"
                                           : "missing port in address");
    host = hostport.substr(1, end - 1);
  } else {
    host = hostport.substr(0, colon);
    if (host.find(':') != std::string_view::npos)
      return fail("too many colons in address");
  }
  std::string_view rest = hostport.substr(0, colon);
  if (rest.find('[', 1) != std::string_view::npos)
    return fail("unexpected '[' in address");
  if (hostport.substr(colon + 1).find(']') != std::string_view::npos ||
      (hostport[0] != '[' && hostport.find(']') != std::string_view::npos))
    return fail("unexpected ']' in address");
  // The port is not checked to be a number: "h:http" gives "http" and "h:" an empty port.
  return {HostPort{std::string(host), std::string(hostport.substr(colon + 1))}, nullptr};
}

// host must come without brackets: "[::1]" holds colons and would be wrapped again, giving
// "[[::1]]:80".
std::string JoinHostPort(std::string_view host, std::string_view port) {
  if (host.find(':') != std::string_view::npos)
    return "[" + std::string(host) + "]:" + std::string(port);
  return std::string(host) + ":" + std::string(port);
}

} // namespace golib::net
