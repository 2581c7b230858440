// Go's net/http client side over libcurl: GET (and other body-less requests) over HTTP and
// HTTPS, one hop at a time. Redirects are ours, not curl's: each is resolved against the
// request URL and followed only when the client's CheckRedirect accepts it (without one,
// at most 10). A non-success status is a response, not an error. The body streams: it is
// read from the connection as the caller reads it, and the transfer pauses while what it
// decoded waits unread, so a compressed answer costs no more memory than a plain one.
//
// TLS is verified against the system's roots, or the file SSL_CERT_FILE and directory
// SSL_CERT_DIR when they are set; Transport::InsecureSkipVerify turns checking off.
// Proxies come from HTTPS_PROXY, HTTP_PROXY and NO_PROXY (or their lower-case forms), as
// Go reads them: a request to a loopback host never goes through a proxy.
//
//   http::Client c;
//   auto [resp, err] = c.Get("https://example.com/x");
//   if (!err) { resp->StatusCode; resp->Header.Get("Content-Type"); io::ReadAll(*resp->Body); }
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/net/url/url.h"
#include "golib/time/time.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::http {

// "Content-Type" for "content-type": each dash-separated word capitalised. A key holding a
// blank or a byte that no header name may hold is left as it is.
std::string CanonicalHeaderKey(std::string_view s);

// Header names (canonical) to values.
class Header {
public:
  // The first value, or "".
  std::string Get(std::string_view key) const;
  std::vector<std::string> Values(std::string_view key) const;
  void Set(std::string_view key, std::string value);
  void Add(std::string_view key, std::string value);
  void Del(std::string_view key);
  const std::map<std::string, std::vector<std::string>>& Map() const { return values_; }

private:
  std::map<std::string, std::vector<std::string>> values_;
};

// The standard text of a status code ("Not Found" for 404), "" for an unknown code.
std::string StatusText(int code);

inline constexpr int StatusOK = 200;
inline constexpr int StatusForbidden = 403;
inline constexpr int StatusNotFound = 404;
inline constexpr int StatusGone = 410;

struct Request {
  std::string Method = "GET";
  url::URL URL;
  http::Header Header;
  // The most body bytes taken, counted as they are decoded (a compressed answer counts by
  // what it expands to), or -1 for no limit. One byte past it is still handed on, so the
  // reader sees that the limit was passed; then the transfer stops and the next read
  // fails with ErrBodyTooLarge.
  int64_t MaxBody = -1;
  // Sets the Authorization header to basic authentication with these credentials. (A URL
  // with a user and no such header sends the URL's.)
  void SetBasicAuth(std::string_view username, std::string_view password);
  // The user and password of a basic Authorization header, and whether there was one.
  struct BasicAuthResult {
    std::string username, password;
    bool ok = false;
  };
  BasicAuthResult BasicAuth() const;
};

// A request for a URL; the error is the URL's parse error, or an unsupported method.
Result<std::unique_ptr<Request>> NewRequest(std::string_view method, std::string_view url);

// A response body: read it, then close it (the destructor closes too).
class Body : public io::Reader {
public:
  virtual error Close() = 0;
};

struct Response {
  std::string Status; // "200 OK"
  int StatusCode = 0;
  std::string Proto; // "HTTP/1.1"
  http::Header Header;
  std::unique_ptr<http::Body> Body;
  int64_t ContentLength = -1; // -1 when unknown
  // The request whose answer this is: after redirects, the last hop's.
  std::unique_ptr<http::Request> Request;
};

// A read of a body past its request's MaxBody.
extern const error ErrBodyTooLarge; // "http: response body too large"

// Returned by a CheckRedirect function: the redirect response itself is the result, its body
// unread.
extern const error ErrUseLastResponse; // "net/http: use last response"

struct Transport {
  bool InsecureSkipVerify = false; // no certificate or host check
  bool ProxyFromEnvironment = true;
};

class Client {
public:
  // Asked before each redirect is followed with the next request and the ones already
  // sent, oldest first; an error stops the chain. Without it, 10 redirects are the most.
  std::function<error(const http::Request& req, const std::vector<const http::Request*>& via)>
      CheckRedirect;
  // The whole exchange, redirects and body included; 0 for none.
  time::Duration Timeout{0};
  http::Transport Transport;

  // Sends the request and follows redirects. A failure is a *url.Error whose operation is
  // the method ("Get") and whose URL is the redacted URL of the hop that failed; when a
  // redirect was refused, the last response comes with it (body closed).
  Result<std::unique_ptr<Response>> Do(const http::Request& req) const;
  Result<std::unique_ptr<Response>> Get(std::string_view url) const;
};

// A client with the defaults.
const Client& DefaultClient();

} // namespace golib::http
