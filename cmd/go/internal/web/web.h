// Every network read of the go command: a URL fetched over HTTPS, over plain HTTP only when
// the caller's security mode allows it, never redirected from HTTPS to HTTP and never through
// more than 10 redirects; "file://" URLs answered from the local disk with HTTP-like
// statuses; and non-success answers turned into errors that quote a short, sanitised excerpt
// of the server's plain-text explanation.
//
//   auto [resp, err] = web::Get(web::DefaultSecurity, u);
//   if (!err) err = resp->Err();   // nil for 200; an *HTTPError (404 counts as not existing)
#pragma once

#include "golib/errors/errors.h"
#include "golib/net/http/http.h"
#include "golib/net/url/url.h"

#include <memory>
#include <string>
#include <string_view>

namespace web {

enum SecurityMode {
  SecureOnly = 0,      // reject plain HTTP, verify HTTPS
  DefaultSecurity = 1, // plain HTTP only when the URL says "http"; verify HTTPS
  Insecure = 2,        // plain HTTP when HTTPS fails; no certificate verification
};

// A non-success answer: "reading URL: 404 Not Found", with the server's explanation below
// it when it sent a short plain-text one. Counts as not existing for 404 and 410.
class HTTPError final : public golib::ErrorValue {
public:
  std::string Error() const override;
  std::string_view TypeName() const override { return "*web.HTTPError"; }
  std::vector<golib::error> Unwraps() const override { return {Err}; }
  bool Is(const golib::error& target) const override;

  std::string URL; // redacted
  std::string Status;
  int StatusCode = 0;
  golib::error Err;   // the underlying error, if any
  std::string Detail; // at most 8 lines and 648 bytes of the answer
};

class errorDetailBuffer;

struct Response {
  std::string URL; // the URL fetched, redacted
  std::string Status;
  int StatusCode = 0;
  golib::http::Header Header;
  std::unique_ptr<golib::http::Body> Body;

  // nil for status 200 (and 0); otherwise an *HTTPError with the excerpt of the body that
  // is quoted when the body was plain text (the rest of the body is read for it).
  golib::error Err();

  golib::error fileErr;
  errorDetailBuffer* errorDetail = nullptr; // the Body, when it collects an excerpt
};

// The most a body may hold, decoded, where the caller names no limit of its own (go-import
// pages, probes): far more than any of them needs, and a bound on what a server can make
// the command hold or decompress.
inline constexpr int64_t DefaultMaxBody = 16 << 20;

// Fetches u. Fails only when no response came under any scheme the mode allows: a
// non-success status is a response (servers serve go-import tags on 404 pages). An HTTP
// body stops after maxBody bytes as decoded (one more is handed on, so that a reader sees
// the limit was passed; then reads fail with http::ErrBodyTooLarge).
golib::Result<std::unique_ptr<Response>> Get(SecurityMode security, const golib::url::URL& u,
                                             int64_t maxBody = DefaultMaxBody);

// Get with DefaultSecurity, then Err, then the whole body, which may hold at most maxBody
// bytes: "reading URL: response too large (max size is N bytes)" past them.
golib::Result<std::string> GetBytes(const golib::url::URL& u, int64_t maxBody = DefaultMaxBody);

// A copy of u whose path is u's without one trailing "/", then "/", then path without one
// leading "/"; an empty path gives an unchanged copy.
golib::url::URL Join(const golib::url::URL& u, std::string_view path);

// Text that may be a URL, as messages and -x listings show it: a URL with a password has
// "xxxxx" in its place. Text with "://" that does not parse loses its password all the same
// (everything between "//" and the last "@" of the text, since a "#", "?" or "/" in the
// password cannot be told from the end of the authority; the user name before the first ":"
// stays when it holds none of them, and a user name without password is dropped, since it
// cannot be told from a token).
std::string RedactedText(std::string_view text);

// A URL parse error as the go command reports it: the URL redacted as RedactedText does, and
// any piece of the user information (password, or a token given as the user name) that the
// reason quotes hidden too. Other errors are returned as they are.
golib::error RedactedParseError(const golib::error& err);

// The excerpt an error quotes from text read off a non-success answer ("" when the text is
// not valid UTF-8 or holds a character that is neither graphic nor space).
std::string formatErrorDetail(std::string_view text);

} // namespace web
