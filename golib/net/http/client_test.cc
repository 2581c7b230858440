// The HTTP and HTTPS client against loopback servers (testdata/server.py, with a certificate
// authority that the openssl program makes for the run): streamed bodies, error statuses as
// responses, redirects under the caller's check, certificate checking, basic authentication
// and the overall timeout.
#include "golib/net/http/http.h"

#include "golib/internal/testserver/testserver.h"
#include "golib/net/http/curl_api.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace golib {
namespace {

class HTTPTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    auto [dir, err] = os::MkdirTemp("", "http-test-*");
    ASSERT_FALSE(err);
    dir_ = new std::string(dir);
    server_ = new testserver::Server({"python3", GOLIB_HTTP_TEST_SERVER, dir});
    ASSERT_FALSE(server_->err) << server_->err.Error();
    const std::string& line = server_->line;
    char ca[4096] = {};
    ASSERT_GE(
        std::sscanf(line.c_str(), "http=%d https=%d ca=%4095s", &http_port_, &https_port_, ca), 2)
        << line;
    ca_ = new std::string(ca);
  }
  static void TearDownTestSuite() {
    delete server_;
    if (dir_)
      os::RemoveAll(*dir_);
    delete dir_;
    delete ca_;
  }
  void SetUp() override {
    os::Unsetenv("SSL_CERT_FILE");
    os::Unsetenv("SSL_CERT_DIR");
  }

  static std::string HTTP(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path);
  }
  static std::string HTTPS(std::string_view path) {
    return "https://127.0.0.1:" + std::to_string(https_port_) + std::string(path);
  }
  static std::string Body(http::Response& r) {
    auto [text, err] = io::ReadAll(*r.Body);
    EXPECT_FALSE(err);
    return text;
  }

  static inline testserver::Server* server_ = nullptr;
  static inline std::string* dir_ = nullptr;
  static inline std::string* ca_ = nullptr;
  static inline int http_port_ = 0, https_port_ = 0;
};

TEST_F(HTTPTest, BodyStreamsInChunks) {
  http::Client c;
  auto [resp, err] = c.Get(HTTP("/ok"));
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(resp->StatusCode, 200);
  EXPECT_EQ(resp->Status, "200 OK");
  EXPECT_EQ(resp->Proto, "HTTP/1.1");
  EXPECT_EQ(resp->Header.Get("content-type"), "text/plain");
  EXPECT_EQ(resp->Header.Values("X-Multi"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(resp->ContentLength, 300000);
  std::string body;
  int reads = 0;
  char buf[4096];
  for (;;) {
    auto [n, rerr] = resp->Body->Read(std::span<char>(buf, sizeof buf));
    body.append(buf, n);
    if (rerr) {
      EXPECT_TRUE(errors::Is(rerr, io::ErrEOF)) << rerr.Error();
      break;
    }
    ++reads;
  }
  EXPECT_GT(reads, 3);
  ASSERT_EQ(body.size(), 300000u);
  EXPECT_EQ(body.substr(0, 12), "012345678901");
  EXPECT_FALSE(resp->Body->Close());
}

// A compressed body far larger than what the client holds unread: the transfer pauses and
// resumes under reads of every size, and every byte arrives once, in order; a limit stops
// it at the decoded count.
TEST_F(HTTPTest, CompressedBodyThroughPauses) {
  std::string want;
  for (int i = 0; i < 1 << 20; i++) {
    char line[16];
    std::snprintf(line, sizeof line, "%07d\n", i);
    want += line;
  }
  for (size_t chunk : {size_t{1000}, size_t{64 << 10}, size_t{3 << 20}}) {
    SCOPED_TRACE(chunk);
    auto [resp, err] = http::DefaultClient().Get(HTTP("/gzip-big"));
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(resp->ContentLength, -1);
    std::string body, buf(chunk, '\0');
    for (;;) {
      auto [n, rerr] = resp->Body->Read(std::span<char>(buf.data(), buf.size()));
      body.append(buf.data(), n);
      if (rerr) {
        EXPECT_TRUE(errors::Is(rerr, io::ErrEOF)) << rerr.Error();
        break;
      }
    }
    EXPECT_TRUE(body == want) << body.size() << " bytes";
  }
  auto [req, rerr] = http::NewRequest("GET", HTTP("/gzip-big"));
  ASSERT_FALSE(rerr);
  req->MaxBody = 5 << 20;
  auto [resp, err] = http::DefaultClient().Do(*req);
  ASSERT_FALSE(err) << err.Error();
  auto [body, berr] = io::ReadAll(*resp->Body);
  EXPECT_EQ(berr, http::ErrBodyTooLarge);
  EXPECT_EQ(body.size(), (5u << 20) + 1);
  EXPECT_TRUE(body == want.substr(0, body.size()));
}

TEST_F(HTTPTest, NotFoundIsAResponse) {
  auto [resp, err] = http::DefaultClient().Get(HTTP("/missing"));
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(resp->StatusCode, 404);
  EXPECT_EQ(resp->Status, "404 Not Found");
  EXPECT_EQ(resp->Header.Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(Body(*resp), "no such thing\n");
  EXPECT_EQ(http::StatusText(404), "Not Found");
  EXPECT_EQ(http::StatusText(410), "Gone");
  EXPECT_EQ(http::StatusText(299), "");
}

TEST_F(HTTPTest, RedirectsFollowTheCheck) {
  http::Client c;
  std::vector<std::string> asked;
  error refusal = errors::New("refused");
  size_t limit = 100;
  c.CheckRedirect = [&](const http::Request& next, const std::vector<const http::Request*>& via) {
    asked.push_back(next.URL.Path);
    EXPECT_EQ(via.size(), asked.size());
    return via.size() >= limit ? refusal : error();
  };
  auto [resp, err] = c.Get(HTTP("/chain/3"));
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(resp->StatusCode, 200);
  EXPECT_EQ(Body(*resp), "end of chain");
  EXPECT_EQ(resp->Request->URL.Path, "/chain/0");
  EXPECT_EQ(asked, (std::vector<std::string>{"/chain/2", "/chain/1", "/chain/0"}));

  // A refusal ends the chain with the check's error and the last response.
  asked.clear();
  limit = 2;
  auto [last, err2] = c.Get(HTTP("/chain/3"));
  ASSERT_TRUE(err2);
  EXPECT_TRUE(errors::Is(err2, refusal));
  EXPECT_EQ(err2.Error(), "Get \"" + HTTP("/chain/1") + "\": refused");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->StatusCode, 302);

  // The last response itself, when the check asks for it.
  c.CheckRedirect = [](const http::Request&, const std::vector<const http::Request*>&) {
    return http::ErrUseLastResponse;
  };
  auto [first, err3] = c.Get(HTTP("/chain/3"));
  ASSERT_FALSE(err3);
  EXPECT_EQ(first->StatusCode, 302);
  EXPECT_EQ(first->Header.Get("Location"), "/chain/2");

  // Without a check, ten redirects are the most.
  EXPECT_FALSE(http::DefaultClient().Get(HTTP("/chain/10")).err);
  auto [r11, err11] = http::DefaultClient().Get(HTTP("/chain/11"));
  ASSERT_TRUE(err11);
  EXPECT_EQ(err11.Error(), "Get \"" + HTTP("/chain/0") + "\": stopped after 10 redirects");

  // A relative Location resolves against the request URL.
  auto [rel, err4] = http::DefaultClient().Get(HTTP("/dir/rel"));
  ASSERT_FALSE(err4) << err4.Error();
  EXPECT_EQ(rel->Request->URL.String(), HTTP("/ok"));
  EXPECT_EQ(Body(*rel).size(), 300000u);
}

TEST_F(HTTPTest, CertificatesFromTheTestAuthority) {
  if (https_port_ == 0)
    GTEST_SKIP() << "openssl is not installed";
  // Not among the system's roots.
  auto [r0, err0] = http::DefaultClient().Get(HTTPS("/ok"));
  ASSERT_TRUE(err0);
  EXPECT_EQ(err0.Error().rfind("Get \"" + HTTPS("/ok") + "\": ", 0), 0u) << err0.Error();

  os::Setenv("SSL_CERT_FILE", *ca_);
  auto [r1, err1] = http::DefaultClient().Get(HTTPS("/ok"));
  ASSERT_FALSE(err1) << err1.Error();
  EXPECT_EQ(Body(*r1).size(), 300000u);
  os::Unsetenv("SSL_CERT_FILE");

  http::Client insecure;
  insecure.Transport.InsecureSkipVerify = true;
  auto [r2, err2] = insecure.Get(HTTPS("/missing"));
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(r2->StatusCode, 404);

  // A check refusing a secure-to-insecure hop, as the go command's web access does.
  http::Client secure;
  secure.Transport.InsecureSkipVerify = true;
  secure.CheckRedirect = [](const http::Request& next,
                            const std::vector<const http::Request*>& via) -> error {
    if (via[0]->URL.Scheme == "https" && next.URL.Scheme != "https")
      return errors::New("redirected from secure URL " + via.back()->URL.Redacted() +
                         " to insecure URL " + next.URL.Redacted());
    return nullptr;
  };
  auto [r3, err3] = secure.Get(HTTPS("/to-http"));
  ASSERT_TRUE(err3);
  EXPECT_EQ(err3.Error(), "Get \"" + HTTP("/ok") + "\": redirected from secure URL " +
                              HTTPS("/to-http") + " to insecure URL " + HTTP("/ok"));
}

TEST_F(HTTPTest, BasicAuthenticationArrives) {
  auto [req, err] = http::NewRequest("GET", HTTP("/auth"));
  ASSERT_FALSE(err);
  req->SetBasicAuth("user", "pa:ss");
  EXPECT_EQ(req->BasicAuth().password, "pa:ss");
  auto [resp, err2] = http::DefaultClient().Do(*req);
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(Body(*resp), "Basic dXNlcjpwYTpzcw==");

  // Credentials in the URL are sent the same way and never shown.
  std::string with_user = "http://u:secret@127.0.0.1:" + std::to_string(http_port_) + "/auth";
  auto [r2, err3] = http::DefaultClient().Get(with_user);
  ASSERT_FALSE(err3);
  EXPECT_EQ(Body(*r2), "Basic dTpzZWNyZXQ=");
  auto [r3, err4] = http::DefaultClient().Get("http://u:secret@127.0.0.1:1/");
  ASSERT_TRUE(err4);
  EXPECT_EQ(err4.Error().find("secret"), std::string::npos) << err4.Error();
  EXPECT_EQ(err4.Error().rfind("Get \"http://u:xxxxx@127.0.0.1:1/\": ", 0), 0u) << err4.Error();
}

TEST_F(HTTPTest, ProxiesFromTheEnvironment) {
  // The loopback server stands in as the proxy; the host behind it is never looked up.
  os::Setenv("HTTP_PROXY", "127.0.0.1:" + std::to_string(http_port_));
  auto [resp, err] = http::DefaultClient().Get("http://proxied.invalid/x?y");
  ASSERT_FALSE(err) << err.Error();
  EXPECT_EQ(Body(*resp), "via proxy http://proxied.invalid/x?y");
  // Exemptions for other hosts leave it proxied (one that matched would be looked up).
  os::Setenv("NO_PROXY", "other.invalid, .invalid.example,10.0.0.0/8,proxied.invalid:81");
  auto [still, err1] = http::DefaultClient().Get("http://proxied.invalid/z");
  os::Unsetenv("NO_PROXY");
  ASSERT_FALSE(err1) << err1.Error();
  EXPECT_EQ(Body(*still), "via proxy http://proxied.invalid/z");
  // A loopback host goes direct, and so does everything when the transport says so.
  os::Setenv("HTTP_PROXY", "http://127.0.0.1:1");
  auto [direct, err2] = http::DefaultClient().Get(HTTP("/missing"));
  ASSERT_FALSE(err2) << err2.Error();
  EXPECT_EQ(direct->StatusCode, 404);
  os::Unsetenv("HTTP_PROXY");
}

TEST_F(HTTPTest, TimeoutAndBadRequests) {
  http::Client c;
  c.Timeout = 300 * time::Millisecond;
  auto start = std::chrono::steady_clock::now();
  auto [resp, err] = c.Get(HTTP("/slow"));
  ASSERT_TRUE(err);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  EXPECT_EQ(http::DefaultClient().Get("ftp://127.0.0.1/x").err.Error(),
            "Get \"ftp://127.0.0.1/x\": unsupported protocol scheme \"ftp\"");
  EXPECT_EQ(http::DefaultClient().Get("http://h/%zz").err.Error(),
            "parse \"http://h/%zz\": invalid URL escape \"%zz\"");
  EXPECT_EQ(http::CanonicalHeaderKey("x-go-IMPORT"), "X-Go-Import");
}

// libcurl is opened on first use: a library that is missing, or one without curl's
// functions, is an error that says why, and the table is not used.
TEST(CurlLoadTest, MissingLibraryOrFunctions) {
  http::CurlApi api{};
  error err = http::OpenCurl("libkob-no-such-curl.so.4", &api);
  ASSERT_TRUE(err);
  EXPECT_TRUE(err.Error().starts_with("net/http: libcurl not available: "));
  EXPECT_NE(err.Error().find("libkob-no-such-curl.so.4"), std::string::npos) << err.Error();

  err = http::OpenCurl("libm.so.6", &api);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Error().find("curl_global_init"), std::string::npos) << err.Error();

  // The real library loads once, and every caller gets the same table.
  auto [first, first_err] = http::LoadCurl();
  ASSERT_FALSE(first_err) << first_err.Error();
  EXPECT_EQ(http::LoadCurl().api, first);
}

} // namespace
} // namespace golib
