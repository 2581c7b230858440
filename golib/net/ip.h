// Go's net: IP addresses, and host:port splitting. An IP is 16 bytes (an IPv4 address in its
// IPv4-mapped form) or empty, which is Go's nil IP.
#pragma once

#include "golib/errors/errors.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace golib::net {

class IP {
public:
  IP() = default; // nil
  static IP V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  static IP From16(const std::array<uint8_t, 16>& bytes);

  bool IsNil() const { return !set_; }
  // 127.0.0.0/8 and ::1.
  bool IsLoopback() const;
  // 0.0.0.0 and ::.
  bool IsUnspecified() const;
  // Whether this is an IPv4 address (IPv4-mapped).
  bool IsV4() const;
  // "1.2.3.4", "::1", "<nil>" for nil.
  std::string String() const;
  const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

  friend bool operator==(const IP&, const IP&) = default;

private:
  std::array<uint8_t, 16> bytes_{};
  bool set_ = false;
};

// Dotted IPv4 ("192.0.2.1", no leading zeros) or IPv6 ("2001:db8::68", "::ffff:1.2.3.4");
// nil for anything else, zones included.
IP ParseIP(std::string_view s);

// An address and a prefix length: "10.0.0.0/8".
struct IPNet {
  IP ip;
  int bits = 0; // prefix length in the 128-bit form
  bool Contains(const IP& ip) const;
};
// "invalid CIDR address: TEXT" when s is not an address, "/" and a prefix length.
Result<IPNet> ParseCIDR(std::string_view s);

// Splits "host:port", "[v6]:port"; errors as *net.AddrError ("missing port in address").
struct HostPort {
  std::string host, port;
};
Result<HostPort> SplitHostPort(std::string_view hostport);
// "host:port", with brackets when host holds a colon.
std::string JoinHostPort(std::string_view host, std::string_view port);

} // namespace golib::net
