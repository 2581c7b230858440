// Get's scheme rules and clients, file URLs, and the excerpt of an error answer.
#include "cmd/go/internal/web/web.h"

#include "cmd/go/internal/auth/auth.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "cmd/go/internal/str/str.h"
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/net/ip.h"
#include "golib/os/os.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/time/time.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

namespace web {

using namespace golib;

namespace {

constexpr int maxErrorDetailLines = 8;
constexpr size_t maxErrorDetailBytes = maxErrorDetailLines * 81;

template <typename... A> void logf(std::string_view format, const A&... a) {
  (void)fmt::Fprintf(os::Stderr(), format, a...);
}

// Go's strings.SplitAfterN: at most n pieces, each ending after a "\n" but the last,
// which keeps the rest.
std::vector<std::string_view> splitAfterN(std::string_view s, int n) {
  std::vector<std::string_view> out;
  while (n > 1 && !s.empty()) {
    size_t i = s.find('\n');
    if (i == std::string_view::npos)
      break;
    out.push_back(s.substr(0, i + 1));
    s.remove_prefix(i + 1);
    n--;
  }
  if (n > 0 && (!s.empty() || out.empty()))
    out.push_back(s);
  return out;
}

// Whether a Content-Type names plain text in a character set the excerpt may quote.
bool isPlainText(std::string_view contentType) {
  std::vector<std::string> parts = strings::Split(contentType, ";");
  if (strings::ToLower(strings::TrimSpace(parts[0])) != "text/plain")
    return false;
  for (size_t i = 1; i < parts.size(); i++) {
    auto kv = strings::Cut(parts[i], "=");
    if (!strings::EqualFold(strings::TrimSpace(kv.before), "charset"))
      continue;
    std::string v(strings::TrimSpace(kv.after));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
      v = v.substr(1, v.size() - 2);
    return strings::EqualFold(v, "us-ascii") || strings::EqualFold(v, "utf-8");
  }
  return true;
}

} // namespace

// Copies the beginning of what is read, up to the eighth line end, for Err to quote.
class errorDetailBuffer final : public http::Body {
public:
  explicit errorDetailBuffer(std::unique_ptr<http::Body> r) : r_(std::move(r)) {}

  io::IOResult Read(std::span<char> p) override {
    io::IOResult res = r_->Read(p);
    if (bufLines < maxErrorDetailLines) {
      for (std::string_view line :
           splitAfterN(std::string_view(p.data(), res.n), maxErrorDetailLines - bufLines)) {
        buf.append(line);
        if (!line.empty() && line.back() == '\n')
          bufLines++;
      }
    }
    return res;
  }
  error Close() override { return r_->Close(); }

  std::string buf;
  int bufLines = 0;

private:
  std::unique_ptr<http::Body> r_;
};

std::string formatErrorDetail(std::string_view text) {
  if (!utf8::ValidString(text))
    return "";
  for (size_t i = 0; i < text.size();) {
    auto d = utf8::DecodeRuneInString(text.substr(i));
    if (!unicode::IsGraphic(d.r) && !unicode::IsSpace(d.r))
      return "";
    i += static_cast<size_t>(d.size);
  }
  std::string detail;
  std::vector<std::string> lines = strings::Split(text, "\n");
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string& line = lines[i];
    if (strings::TrimSpace(line).empty())
      break;
    if (i > 0)
      detail += "\n\t";
    if (i == maxErrorDetailLines) {
      detail += "[Truncated: too many lines.]";
      break;
    }
    if (detail.size() + line.size() > maxErrorDetailBytes) {
      detail += "[Truncated: too long.]";
      break;
    }
    detail += line;
  }
  return detail;
}

std::string HTTPError::Error() const {
  if (!Detail.empty()) {
    std::string_view sep = Detail.find('\n') != std::string::npos ? "\n\t" : " ";
    return fmt::Sprintf("reading %s: %v\n\tserver response:%s%s", URL, Status, sep, Detail);
  }
  if (Err) {
    // A file URL's open error names the path the URL already shows: only its cause then.
    std::shared_ptr<const os::PathError> pe;
    if (errors::As(Err, &pe) && strings::HasSuffix(URL, pe->Path))
      return fmt::Sprintf("reading %s: %v", URL, pe->Err);
    return fmt::Sprintf("reading %s: %v", URL, Err);
  }
  return fmt::Sprintf("reading %s: %v", URL, Status);
}

bool HTTPError::Is(const error& target) const {
  return target == os::ErrNotExist && (StatusCode == 404 || StatusCode == 410);
}

error Response::Err() {
  if (StatusCode == 200 || StatusCode == 0)
    return nullptr;
  auto e = std::make_shared<HTTPError>();
  e->URL = URL;
  e->Status = Status;
  e->StatusCode = StatusCode;
  e->Err = fileErr;
  if (errorDetail) {
    // Drain the body so that the excerpt holds all it may.
    (void)io::Copy(io::Discard(), *errorDetail);
    e->Detail = formatErrorDetail(errorDetail->buf);
  }
  return error(std::move(e));
}

url::URL Join(const url::URL& u, std::string_view path) {
  url::URL j = u;
  if (path.empty())
    return j;
  std::string_view p = path;
  if (!p.empty() && p.front() == '/')
    p.remove_prefix(1);
  auto join = [&](const std::string& base) {
    std::string_view b = base;
    if (!b.empty() && b.back() == '/')
      b.remove_suffix(1);
    return std::string(b) + "/" + std::string(p);
  };
  j.Path = join(u.Path);
  if (!u.RawPath.empty())
    j.RawPath = join(u.RawPath);
  return j;
}

namespace {

// A body over an open file.
class fileBody final : public http::Body {
public:
  explicit fileBody(std::unique_ptr<os::File> f) : f_(std::move(f)) {}
  io::IOResult Read(std::span<char> p) override { return f_->Read(p); }
  error Close() override { return f_->Close(); }

private:
  std::unique_ptr<os::File> f_;
};

class emptyBody final : public http::Body {
public:
  io::IOResult Read(std::span<char>) override { return {0, io::ErrEOF}; }
  error Close() override { return nullptr; }
};

Result<std::string> urlToFilePath(const url::URL& u) {
  if (u.Scheme != "file")
    return {"", errors::New("non-file URL")};
  std::string path = u.Path;
  if (path.empty()) {
    if (!u.Host.empty() || u.Opaque.empty())
      return {"", errors::New("file URL missing path")};
    path = u.Opaque;
  }
  if (!u.Host.empty() && u.Host != "localhost")
    return {"", errors::New("file URL specifies non-local host")};
  if (path.empty() || path.front() != '/')
    return {"", errors::New("path is not absolute")};
  return {path, nullptr};
}

Result<std::unique_ptr<Response>> getFile(const url::URL& u) {
  auto [path, err] = urlToFilePath(u);
  if (err)
    return {nullptr, err};
  auto [f, oerr] = os::Open(path);
  auto resp = std::make_unique<Response>();
  resp->URL = u.Redacted();
  int code = 0;
  if (!oerr)
    code = http::StatusOK;
  else if (os::IsNotExist(oerr))
    code = http::StatusNotFound;
  else if (os::IsPermission(oerr))
    code = http::StatusForbidden;
  else
    return {nullptr, oerr};
  resp->StatusCode = code;
  resp->Status = std::to_string(code) + " " + http::StatusText(code);
  if (oerr) {
    resp->fileErr = oerr;
    resp->Body = std::make_unique<emptyBody>();
  } else {
    resp->Body = std::make_unique<fileBody>(std::move(f));
  }
  return {std::move(resp), nullptr};
}

// via holds the first request and each one a redirect led to: more than 10 means 10 were
// followed already.
error checkRedirectLimit(const std::vector<const http::Request*>& via) {
  if (via.size() > 10)
    return errors::New("stopped after 10 redirects");
  return nullptr;
}

// The verifying client: a redirect from an https first request to any other scheme fails.
const http::Client& securityPreservingClient() {
  static const http::Client* c = [] {
    auto* client = new http::Client;
    client->CheckRedirect = [](const http::Request& req,
                               const std::vector<const http::Request*>& via) -> error {
      if (!via.empty() && via.front()->URL.Scheme == "https" && req.URL.Scheme != "https")
        return fmt::Errorf("redirected from secure URL %s to insecure URL %s",
                           via.back()->URL.Redacted(), req.URL.Redacted());
      return checkRedirectLimit(via);
    };
    return client;
  }();
  return *c;
}

// GOINSECURE's client: no certificate verification, a short overall timeout.
const http::Client& insecureClient() {
  static const http::Client* c = [] {
    auto* client = new http::Client;
    client->Transport.InsecureSkipVerify = true;
    client->Timeout = 5 * time::Second;
    client->CheckRedirect = [](const http::Request&,
                               const std::vector<const http::Request*>& via) -> error {
      return checkRedirectLimit(via);
    };
    return client;
  }();
  return *c;
}

std::string_view defaultProxyHost() {
  std::string_view h = cfg::settings::DefaultProxyURL;
  if (auto i = h.find("://"); i != std::string_view::npos)
    h.remove_prefix(i + 3);
  return h.substr(0, h.find('/'));
}

// An HTTP body whose read past the request's limit says so with the URL and the limit, as
// every answer the go command reads too large does.
class limitedBody final : public http::Body {
public:
  limitedBody(std::unique_ptr<http::Body> r, std::string url, int64_t max)
      : r_(std::move(r)), url_(std::move(url)), max_(max) {}
  io::IOResult Read(std::span<char> p) override {
    io::IOResult res = r_->Read(p);
    if (res.err == http::ErrBodyTooLarge)
      res.err = fmt::Errorf("reading %s: response too large (max size is %d bytes)", url_, max_);
    return res;
  }
  error Close() override { return r_->Close(); }

private:
  std::unique_ptr<http::Body> r_;
  std::string url_;
  int64_t max_;
};

struct attempt {
  std::unique_ptr<http::Response> resp;
  error err;
};

attempt fetch(SecurityMode security, const url::URL& u, int64_t maxBody) {
  if (cfg::BuildX)
    logf("# get %s\n", u.Redacted());
  auto [req, err] = http::NewRequest("GET", u.String());
  if (err)
    return {nullptr, err};
  req->MaxBody = maxBody;
  const http::Client* client = &securityPreservingClient();
  if (security == Insecure && u.Scheme == "https") {
    // Credentials go only where the peer was verified: with verification off, anyone in
    // between could read them.
    client = &insecureClient();
  } else if (u.Scheme == "https") {
    auth::AddCredentials(*req);
  }
  auto [resp, derr] = client->Do(*req);
  return {std::move(resp), derr};
}

} // namespace

Result<std::unique_ptr<Response>> Get(SecurityMode security, const url::URL& u, int64_t maxBody) {
  time::Time start = time::Now();

  if (u.Scheme == "file")
    return getFile(u);

  if (os::Getenv("TESTGOPROXY404") == "1" && u.Host == defaultProxyHost()) {
    auto resp = std::make_unique<Response>();
    resp->URL = u.Redacted();
    resp->Status = "404 testing";
    resp->StatusCode = 404;
    resp->Body = std::make_unique<emptyBody>();
    return {std::move(resp), nullptr};
  }
  if (u.Hostname() == cfg::settings::ReservedDevHost)
    return {nullptr, MakeError<url::URLError>("Get", u.Redacted(),
                                              fmt::Errorf("dial tcp: lookup %s: no such host",
                                                          cfg::settings::ReservedDevHost))};
  if (os::Getenv("TESTGONETWORK") == "panic") {
    net::IP ip = net::ParseIP(u.Hostname());
    if (ip.IsNil() || !(ip.IsLoopback() || ip.IsUnspecified()))
      runtime::Panic("use of network: " + u.Redacted());
  }

  url::URL fetched;
  std::unique_ptr<http::Response> resp;
  if (u.Scheme.empty() || u.Scheme == "https") {
    url::URL secure = u;
    secure.Scheme = "https";
    attempt a = fetch(security, secure, maxBody);
    if (a.err) {
      if (cfg::BuildX)
        logf("# get %s: %v\n", secure.Redacted(), a.err);
      if (security != Insecure || u.Scheme == "https")
        return {nullptr, a.err};
    } else {
      fetched = secure;
      resp = std::move(a.resp);
    }
  }

  if (!resp) {
    if (u.Scheme == "http" && security == SecureOnly) {
      if (cfg::BuildX)
        logf("# get %s: insecure\n", u.Redacted());
      return {nullptr, fmt::Errorf("insecure URL: %s", u.Redacted())};
    }
    if (!u.Scheme.empty() && u.Scheme != "http") {
      if (cfg::BuildX)
        logf("# get %s: unsupported\n", u.Redacted());
      return {nullptr, fmt::Errorf("unsupported scheme: %s", u.Redacted())};
    }
    url::URL insecure = u;
    insecure.Scheme = "http";
    if (insecure.User && security != Insecure) {
      if (cfg::BuildX)
        logf("# get %s: insecure credentials\n", insecure.Redacted());
      return {nullptr,
              fmt::Errorf("refusing to pass credentials to insecure URL: %s", insecure.Redacted())};
    }
    attempt a = fetch(security, insecure, maxBody);
    if (a.err) {
      if (cfg::BuildX)
        logf("# get %s: %v\n", insecure.Redacted(), a.err);
      return {nullptr, a.err};
    }
    fetched = insecure;
    resp = std::move(a.resp);
  }

  // The reason phrase is the server's own text: quoted when it holds what a terminal would
  // take for a control sequence.
  std::string status = str::Printable(resp->Status);
  if (cfg::BuildX)
    logf("# get %s: %v (%.3fs)\n", fetched.Redacted(), status, time::Since(start).Seconds());

  auto r = std::make_unique<Response>();
  r->URL = fetched.Redacted();
  r->Status = std::move(status);
  r->StatusCode = resp->StatusCode;
  r->Header = std::move(resp->Header);
  r->Body = std::make_unique<limitedBody>(std::move(resp->Body), r->URL, maxBody);
  if (r->StatusCode != http::StatusOK && isPlainText(r->Header.Get("Content-Type"))) {
    auto buf = std::make_unique<errorDetailBuffer>(std::move(r->Body));
    r->errorDetail = buf.get();
    r->Body = std::move(buf);
  }
  return {std::move(r), nullptr};
}

Result<std::string> GetBytes(const url::URL& u, int64_t maxBody) {
  auto [resp, err] = Get(DefaultSecurity, u, maxBody);
  if (err)
    return {"", err};
  struct closer {
    Response& r;
    ~closer() { (void)r.Body->Close(); }
  } close{*resp};
  if (error e = resp->Err())
    return {"", e};
  // Counted here as well: a file:// body has no transfer to stop.
  std::string data;
  std::vector<char> buf(64 << 10);
  for (;;) {
    auto [n, rerr] = resp->Body->Read(std::span<char>(buf.data(), buf.size()));
    data.append(buf.data(), n);
    if (static_cast<int64_t>(data.size()) > maxBody)
      return {"", fmt::Errorf("reading %s: response too large (max size is %d bytes)", u.Redacted(),
                              maxBody)};
    if (rerr == io::ErrEOF)
      return {std::move(data), nullptr};
    if (rerr)
      return {"", fmt::Errorf("reading %s: %v", u.Redacted(), rerr)};
  }
}

namespace {

// Where the user information of text that holds "://" lies: [start, at), at the last "@" of
// the text; start is npos when there is none. A text that does not parse cannot say where
// its password ends (a "#", "?" or "/" in it looks like the end of the authority), so
// everything up to the last "@" counts: hiding too much is better than showing a piece.
std::pair<size_t, size_t> userinfoSpan(std::string_view text) {
  size_t scheme = text.find("://");
  if (scheme == std::string_view::npos)
    return {std::string_view::npos, 0};
  size_t start = scheme + 3;
  size_t at = text.rfind('@');
  if (at == std::string_view::npos || at < start)
    return {std::string_view::npos, 0};
  return {start, at};
}

} // namespace

std::string RedactedText(std::string_view text) {
  if (text.find("://") == std::string_view::npos)
    return std::string(text);
  if (auto [u, err] = url::Parse(text); !err)
    return u.User && u.User->Password().second ? u.Redacted() : std::string(text);
  auto [start, at] = userinfoSpan(text);
  if (start == std::string_view::npos)
    return std::string(text);
  std::string_view info = text.substr(start, at - start);
  size_t colon = info.find(':');
  std::string out(text.substr(0, start));
  // The user name stays when it is plainly one (nothing that ends a URL's part before the
  // first ":"); anything else is hidden whole.
  if (colon != std::string_view::npos) {
    std::string_view user = info.substr(0, colon);
    out += user.find_first_of("/?#") == std::string_view::npos ? std::string(user) : "xxxxx";
    out += ":xxxxx@";
  }
  out += text.substr(at + 1);
  return out;
}

error RedactedParseError(const error& err) {
  std::shared_ptr<const url::URLError> ue;
  if (!errors::As(err, &ue))
    return err;
  std::string shown = RedactedText(ue->URL);
  if (shown == ue->URL)
    return err;
  // The reason may quote a piece of the text (a port, an escape) that lies in the user
  // information, or that a password holding a "/" left in the host: each run of the quoted
  // text between the characters that end a URL's parts is hidden when the user information
  // holds it. That hides a port that only happens to look like a piece of the password
  // too, which is the safe side. A quoted text that does not unquote is hidden whole.
  auto [start, at] = userinfoSpan(ue->URL);
  std::string_view info = std::string_view(ue->URL).substr(start, at - start);
  std::string reason = ue->Err ? ue->Err.Error() : "";
  const std::string original = reason;
  size_t open = reason.find('"'), close = reason.rfind('"');
  if (open != std::string::npos && close > open) {
    constexpr std::string_view ends = ":/?#@";
    auto [quoted, qerr] = strconv::Unquote(std::string_view(reason).substr(open, close + 1 - open));
    std::string hidden = qerr ? "xxxxx" : "";
    std::string_view rest = qerr ? std::string_view() : std::string_view(quoted);
    while (!rest.empty()) {
      bool piece = ends.find(rest[0]) == std::string_view::npos;
      std::string_view run = rest.substr(0, piece ? rest.find_first_of(ends) : 1);
      hidden += piece && info.find(run) != std::string_view::npos ? "xxxxx" : std::string(run);
      rest.remove_prefix(run.size());
    }
    hidden = strconv::Quote(hidden);
    reason = reason.substr(0, open) + hidden + reason.substr(close + 1);
  }
  return MakeError<url::URLError>(ue->Op, shown,
                                  reason == original ? ue->Err : errors::New(reason));
}

} // namespace web
