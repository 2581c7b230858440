// The web layer against loopback HTTP and HTTPS servers (testdata/server.py, with a
// certificate authority made for the run and trusted through SSL_CERT_FILE): scheme rules,
// redirects, error excerpts, file URLs, .netrc credentials and the network test hook.
#include "cmd/go/internal/web/web.h"

#include "cmd/go/internal/auth/auth.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "golib/internal/testserver/testserver.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace web {
namespace {

using namespace golib;

url::URL Parse(std::string_view s) {
  auto [u, err] = url::Parse(s);
  EXPECT_FALSE(err) << s;
  return u;
}

class WebTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto [dir, err] = os::MkdirTemp("", "web-test-*");
    ASSERT_FALSE(err);
    dir_ = new std::string(dir);
    // The .netrc is read once per process: it must be in place before the first request.
    std::string netrc = dir + "/netrc";
    ASSERT_FALSE(os::WriteFile(netrc, "machine 127.0.0.1 login user password secret\n", 0600));
    os::Setenv("NETRC", netrc);

    server_ = new testserver::Server({"python3", WEB_TEST_SERVER, dir});
    ASSERT_FALSE(server_->err) << server_->err.Error();
    const std::string& line = server_->line;
    char ca[4096] = {};
    ASSERT_GE(std::sscanf(line.c_str(), "http=%d https=%d ca=%4095s", &http_, &https_, ca), 2)
        << line;
    os::Setenv("SSL_CERT_FILE", ca);
  }
  static void TearDownTestSuite() {
    delete server_;
    if (dir_)
      os::RemoveAll(*dir_);
    delete dir_;
  }
  void SetUp() override {
    if (https_ == 0)
      GTEST_SKIP() << "openssl is missing: no HTTPS server";
  }

  static std::string HTTP(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(http_) + std::string(path);
  }
  static std::string HTTPS(std::string_view path) {
    return "https://127.0.0.1:" + std::to_string(https_) + std::string(path);
  }
  static std::string Body(Response& r) {
    auto [text, err] = io::ReadAll(*r.Body);
    EXPECT_FALSE(err);
    return text;
  }

  static inline testserver::Server* server_ = nullptr;
  static inline std::string* dir_ = nullptr;
  static inline int http_ = 0, https_ = 0;
};

TEST_F(WebTest, Redirects) {
  auto [r1, err1] = Get(DefaultSecurity, Parse(HTTPS("/to-http")));
  ASSERT_TRUE(err1);
  EXPECT_NE(err1.Error().find("redirected from secure URL " + HTTPS("/to-http") +
                              " to insecure URL " + HTTP("/ok")),
            std::string::npos)
      << err1.Error();

  auto [r2, err2] = Get(DefaultSecurity, Parse(HTTPS("/chain/11")));
  ASSERT_TRUE(err2);
  EXPECT_NE(err2.Error().find("stopped after 10 redirects"), std::string::npos) << err2.Error();
  auto [r3, err3] = Get(Insecure, Parse(HTTPS("/chain/11")));
  ASSERT_TRUE(err3);
  EXPECT_NE(err3.Error().find("stopped after 10 redirects"), std::string::npos) << err3.Error();

  auto [r4, err4] = Get(DefaultSecurity, Parse(HTTPS("/chain/10")));
  ASSERT_FALSE(err4) << err4.Error();
  EXPECT_EQ(Body(*r4), "end of chain");
  EXPECT_EQ(r4->URL, HTTPS("/chain/10"));
}

TEST_F(WebTest, SchemeRules) {
  // No scheme, a host that speaks only plain HTTP: the HTTPS attempt fails.
  url::URL bare;
  bare.Host = "127.0.0.1:" + std::to_string(http_);
  bare.Path = "/ok";
  auto [r, err] = Get(Insecure, bare);
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(r->URL, HTTP("/ok"));
  EXPECT_EQ(Body(*r), "ok\n");
  for (SecurityMode m : {SecureOnly, DefaultSecurity}) {
    auto [r2, err2] = Get(m, bare);
    ASSERT_TRUE(err2) << m;
    EXPECT_NE(err2.Error().find("https://127.0.0.1:"), std::string::npos) << err2.Error();
  }

  struct Case {
    SecurityMode mode;
    std::string url;
    std::string want;
  };
  const Case refused[] = {
      {SecureOnly, HTTP("/ok"), "insecure URL: " + HTTP("/ok")},
      {DefaultSecurity, "ftp://127.0.0.1/x", "unsupported scheme: ftp://127.0.0.1/x"},
      {DefaultSecurity, "http://u:pw@127.0.0.1:" + std::to_string(http_) + "/ok",
       "refusing to pass credentials to insecure URL: http://u:xxxxx@127.0.0.1:" +
           std::to_string(http_) + "/ok"},
  };
  for (const Case& c : refused) {
    auto [r3, err3] = Get(c.mode, Parse(c.url));
    ASSERT_TRUE(err3) << c.url;
    EXPECT_EQ(err3.Error(), c.want);
  }
  auto [r4, err4] = Get(DefaultSecurity, Parse(HTTP("/ok")));
  ASSERT_FALSE(err4) << err4.Error();
  EXPECT_FALSE(r4->Err());
}

TEST_F(WebTest, ErrorDetail) {
  struct Case {
    std::string path;
    std::string want;
    bool notExist;
  };
  std::string lines = "\n\tserver response:";
  for (int i = 1; i <= 8; i++)
    lines += "\n\tline " + std::to_string(i);
  lines += "\n\t[Truncated: too many lines.]";
  const Case cases[] = {
      {"/lines404", "reading " + HTTPS("/lines404") + ": 404 Not Found" + lines, true},
      {"/one404", "reading " + HTTPS("/one404") + ": 410 Gone\n\tserver response: gone for good",
       true},
      {"/ctrl404", "reading " + HTTPS("/ctrl404") + ": 404 Not Found", true},
      {"/html404", "reading " + HTTPS("/html404") + ": 404 Not Found", true},
      // No Content-Type: nothing is quoted.
      {"/nothing", "reading " + HTTPS("/nothing") + ": 400 Bad Request", false},
  };
  for (const Case& c : cases) {
    auto [r, err] = Get(DefaultSecurity, Parse(HTTPS(c.path)));
    ASSERT_FALSE(err) << c.path << ": " << err.Error();
    error e = r->Err();
    ASSERT_TRUE(e) << c.path;
    EXPECT_EQ(e.Error(), c.want);
    EXPECT_EQ(errors::Is(e, os::ErrNotExist), c.notExist) << c.path;
    auto [b, berr] = GetBytes(Parse(HTTPS(c.path)));
    EXPECT_EQ(berr.Error(), c.want);
  }
}

TEST(FormatErrorDetail, Limits) {
  std::string line79(79, 'x');
  std::string nine;
  for (int i = 0; i < 9; i++)
    nine += line79 + "\n";
  std::string wide(700, 'y');
  std::string want8 = line79;
  for (int i = 1; i < 8; i++)
    want8 += "\n\t" + line79;
  EXPECT_EQ(formatErrorDetail(nine), want8 + "\n\t[Truncated: too many lines.]");
  EXPECT_EQ(formatErrorDetail("short\n" + wide), "short\n\t[Truncated: too long.]");
  EXPECT_EQ(formatErrorDetail("a\n  \nb"), "a");
  EXPECT_EQ(formatErrorDetail("caf\xc3\xa9\ttab"), "caf\xc3\xa9\ttab");
  EXPECT_EQ(formatErrorDetail("bad \xff utf-8"), "");
  EXPECT_EQ(formatErrorDetail("esc \x1b[31m"), "");
}

TEST_F(WebTest, FileURLs) {
  std::string present = *dir_ + "/present";
  ASSERT_FALSE(os::WriteFile(present, "content", 0644));
  auto [b, err] = GetBytes(Parse("file://" + present));
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(b, "content");

  std::string missing = "file://" + *dir_ + "/missing";
  auto [r, gerr] = Get(SecureOnly, Parse(missing));
  ASSERT_FALSE(gerr) << gerr.Error();
  EXPECT_EQ(r->StatusCode, 404);
  EXPECT_EQ(r->Status, "404 Not Found");
  error e = r->Err();
  EXPECT_TRUE(errors::Is(e, os::ErrNotExist));
  EXPECT_EQ(e.Error(), "reading " + missing + ": no such file or directory");

  const std::pair<const char*, const char*> bad[] = {
      {"file://elsewhere/x", "file URL specifies non-local host"},
      {"file:relative", "path is not absolute"},
      {"file://localhost", "file URL missing path"},
  };
  for (auto [u, want] : bad) {
    auto [r2, err2] = Get(DefaultSecurity, Parse(u));
    ASSERT_TRUE(err2) << u;
    EXPECT_EQ(err2.Error(), want);
  }
}

TEST_F(WebTest, NetrcCredentialsOnlyOverVerifiedHTTPS) {
  ASSERT_FALSE(auth::NetrcErr());
  struct Case {
    SecurityMode mode;
    std::string url;
    std::string want;
  };
  const Case cases[] = {
      {DefaultSecurity, HTTPS("/auth"), "Basic dXNlcjpzZWNyZXQ="},
      {DefaultSecurity, HTTP("/auth"), "none"},
      {Insecure, HTTPS("/auth"), "none"},
  };
  for (const Case& c : cases) {
    auto [b, err] = [&]() -> Result<std::string> {
      auto [r, err] = Get(c.mode, Parse(c.url));
      if (err)
        return {"", err};
      return io::ReadAll(*r->Body);
    }();
    ASSERT_FALSE(err) << c.url << ": " << err.Error();
    EXPECT_EQ(b, c.want) << c.url << " mode " << c.mode;
  }
}

TEST(Web, TestHooks) {
  os::Setenv("TESTGOPROXY404", "1");
  auto [r, err] = Get(DefaultSecurity, Parse("https://proxy.kob.example/m/@v/list"));
  os::Unsetenv("TESTGOPROXY404");
  ASSERT_FALSE(err);
  EXPECT_EQ(r->Status, "404 testing");
  EXPECT_TRUE(errors::Is(r->Err(), os::ErrNotExist));

  auto [r2, err2] = Get(DefaultSecurity, Parse("https://proxy.dev.invalid/x"));
  ASSERT_TRUE(err2);
  EXPECT_NE(err2.Error().find("no such host"), std::string::npos) << err2.Error();
}

TEST(WebDeathTest, NetworkUseForbidden) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        os::Setenv("TESTGONETWORK", "panic");
        Get(DefaultSecurity, Parse("https://example.invalid/x"));
      },
      "use of network: https://example.invalid/x");
}

TEST(Web, Join) {
  struct Case {
    const char* base;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"https://h/a", "b", "https://h/a/b"},          {"https://h/a/", "/b", "https://h/a/b"},
      {"https://h/a//", "//b", "https://h/a///b"},    {"https://h", "b/c", "https://h/b/c"},
      {"https://h/a%2Fx/", "b", "https://h/a%2Fx/b"}, {"https://h/a?q=1", "", "https://h/a?q=1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Join(Parse(c.base), c.path).String(), c.want) << c.base << " + " << c.path;
}

// Text that may be a URL, parsed or not: the password never survives.
TEST(Web, RedactedText) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"https://u:pw@h/r", "https://u:xxxxx@h/r"},
      {"https://u@h/r", "https://u@h/r"},
      {"--", "--"},
      {"git3:name", "git3:name"},
      {"https://u:pw@h:badport/x", "https://u:xxxxx@h:badport/x"},
      {"https://u:p/w@h/x", "https://u:xxxxx@h/x"},
      {"https://token@h:bad/x", "https://h:bad/x"},
      // Text that does not parse cannot say where a password ends: up to the last "@".
      {"https://h:bad/x?a@b", "https://h:xxxxx@b"},
      {"https://alice:Pa55#word@h/", "https://alice:xxxxx@h/"},
      {"https://alice:Pa55?word@h/", "https://alice:xxxxx@h/"},
      {"https://alice:Pa@55:x@h:bad/", "https://alice:xxxxx@h:bad/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RedactedText(c.in), c.want) << c.in;
}

TEST(Web, RedactedParseError) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"https://alice:pw@h:badport/x", "parse \"https://alice:xxxxx@h:badport/x\": invalid port "
                                       "\":badport\" after host"},
      {"https://alice:secret/piece@h:1/x",
       "parse \"https://alice:xxxxx@h:1/x\": invalid port \":xxxxx\" after host"},
      {"https://h:badport/x",
       "parse \"https://h:badport/x\": invalid port \":badport\" after host"},
      // An escape the user information holds is a piece of the password or of a token
      // given as the user name; one in the path is not.
      {"https://alice:S3KRIT%zz@h/x",
       "parse \"https://alice:xxxxx@h/x\": invalid URL escape \"xxxxx\""},
      {"https://alice:S3KRIT%z@h/x",
       "parse \"https://alice:xxxxx@h/x\": invalid URL escape \"xxxxx\""},
      {"https://t0ken%zz@h/x", "parse \"https://h/x\": invalid URL escape \"xxxxx\""},
      {"https://alice:pw@h/%zz", "parse \"https://alice:xxxxx@h/%zz\": invalid URL escape "
                                 "\"%zz\""},
      // A password holding "/" and an escape: the host ends at the "/", and the port it
      // leaves names the password.
      {"https://alice:s%zz/t@h/x",
       "parse \"https://alice:xxxxx@h/x\": invalid port \":xxxxx\" after host"},
  };
  for (const Case& c : cases) {
    auto [u, err] = url::Parse(c.in);
    ASSERT_TRUE(err) << c.in;
    EXPECT_EQ(RedactedParseError(err).Error(), c.want) << c.in;
  }
  EXPECT_FALSE(RedactedParseError(nullptr));
}

} // namespace
} // namespace web
