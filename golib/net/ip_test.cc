// IP addresses: parsing, the loopback and unspecified tests, text forms, CIDR blocks and
// host:port splitting.
#include "golib/net/ip.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

TEST(IP, ParseAndClassify) {
  struct {
    const char* text;
    const char* printed; // "<nil>" when refused
    bool loopback, unspecified;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", true, false},
      {"127.255.0.9", "127.255.0.9", true, false},
      {"::1", "::1", true, false},
      {"0.0.0.0", "0.0.0.0", false, true},
      {"::", "::", false, true},
      {"::ffff:127.0.0.1", "127.0.0.1", true, false},
      {"192.0.2.1", "192.0.2.1", false, false},
      {"2001:DB8:0:0:0:0:0:68", "2001:db8::68", false, false},
      {"010.0.0.1", "<nil>", false, false},
      {"1.2.3", "<nil>", false, false},
      {"256.1.1.1", "<nil>", false, false},
      {"fe80::1%eth0", "<nil>", false, false},
      {"localhost", "<nil>", false, false},
      {"", "<nil>", false, false},
  };
  for (const auto& c : cases) {
    net::IP ip = net::ParseIP(c.text);
    EXPECT_EQ(ip.String(), c.printed) << c.text;
    EXPECT_EQ(ip.IsLoopback(), c.loopback) << c.text;
    EXPECT_EQ(ip.IsUnspecified(), c.unspecified) << c.text;
  }
}

TEST(IP, CIDRAndHostPort) {
  auto [block, err] = net::ParseCIDR("10.1.0.0/16");
  ASSERT_FALSE(err);
  EXPECT_TRUE(block.Contains(net::ParseIP("10.1.200.3")));
  EXPECT_FALSE(block.Contains(net::ParseIP("10.2.0.1")));
  EXPECT_FALSE(block.Contains(net::ParseIP("::1")));
  // 33 is one more than an IPv4 prefix can have; the error quotes the whole text, not just the
  // length.
  EXPECT_EQ(net::ParseCIDR("10.0.0.0/33").err.Error(), "invalid CIDR address: 10.0.0.0/33");

  auto [hp, err2] = net::SplitHostPort("[::1]:8080");
  ASSERT_FALSE(err2);
  EXPECT_EQ(hp.host, "::1");
  EXPECT_EQ(hp.port, "8080");
  EXPECT_EQ(net::SplitHostPort("h").err.Error(), "address h: missing port in address");
  EXPECT_EQ(net::SplitHostPort("a:b:c").err.Error(), "address a:b:c: too many colons in address");
  // Joining puts back the brackets that splitting removed, because the host holds colons.
  EXPECT_EQ(net::JoinHostPort("::1", "80"), "[::1]:80");
  EXPECT_EQ(net::JoinHostPort("h", "80"), "h:80");
}

} // namespace
} // namespace golib
