// The client over libcurl's multi interface, driven from the caller's thread: Do runs the
// transfer until the response's headers are in, and each body read runs it again until some
// data or the end has arrived. curl follows no redirect and reads no proxy setting itself.
// A body that arrives faster than it is read (a compressed answer decodes a thousandfold)
// pauses the transfer once maxUnread bytes wait, and the reads resume it: what the client
// holds stays bounded whatever the answer expands to.
#include "golib/net/http/http.h"

#include "golib/net/http/curl_api.h"

#include "golib/encoding/base64/base64.h"
#include "golib/net/ip.h"
#include "golib/os/os.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <chrono>
#include <cstring>

namespace golib::http {

// When CheckRedirect returns this, Do gives back the redirect response itself, with its body still
// open and no error.
const error ErrUseLastResponse = errors::New("net/http: use last response");
const error ErrBodyTooLarge = errors::New("http: response body too large");

namespace {

using net::IP;

bool IsTokenByte(unsigned char c) {
  if (c >= 0x80 || c <= ' ' || c == 0x7f)
    return false;
  // strchr also finds the terminating zero of its string, so a zero byte must be turned away by
  // the test above.
  return std::strchr("()<>@,;:\\\"/[]?={}", c) == nullptr;
}

// The upper-case name wins, and a variable set to nothing counts as unset.
std::string EnvAny(const char* upper, const char* lower) {
  std::string v = os::Getenv(upper);
  return v.empty() ? os::Getenv(lower) : v;
}

// Whether NO_PROXY exempts host (without brackets) and port.
bool NoProxyMatches(std::string_view no_proxy, const std::string& host, const std::string& port) {
  // For a host name this is nil, and then neither a CIDR entry nor an address entry can match.
  IP ip = net::ParseIP(host);
  for (std::string_view entry : strings::Split(no_proxy, ",")) {
    std::string e(strings::TrimSpace(entry));
    for (char& c : e)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (e.empty())
      continue;
    if (e == "*")
      return true;
    // An entry with a slash is tried as a CIDR range and nothing else; one that does not parse is
    // skipped.
    if (e.find('/') != std::string::npos) {
      auto [net, err] = net::ParseCIDR(e);
      if (!err && !ip.IsNil() && net.Contains(ip))
        return true;
      continue;
    }
    // An entry may name a port: "host:port", "[v6]:port".
    std::string entry_host = e, entry_port;
    if (auto [hp, err] = net::SplitHostPort(e); !err) {
      entry_host = hp.host;
      entry_port = hp.port;
    } else if (e.size() > 2 && e.front() == '[' && e.back() == ']') {
      entry_host = e.substr(1, e.size() - 2);
    }
    // A port in the entry narrows it: "example.com:8080" does not exempt port 443 of that host.
    if (!entry_port.empty() && entry_port != port)
      continue;
    IP entry_ip = net::ParseIP(entry_host);
    if (!entry_ip.IsNil()) {
      if (!ip.IsNil() && entry_ip == ip)
        return true;
      continue;
    }
    std::string h = host;
    for (char& c : h)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    // "*.example.com" becomes ".example.com" and goes through the leading-dot case below.
    if (entry_host.starts_with("*."))
      entry_host.erase(0, 1);
    // With or without the leading dot, an entry covers the domain and what lies below it:
    // ".example.com" and "example.com" both match "example.com" and "a.example.com".
    // "badexample.com" matches neither, as the suffix compared begins with the dot.
    if (entry_host.starts_with(".")) {
      if (h.ends_with(entry_host) || h == entry_host.substr(1))
        return true;
    } else if (h == entry_host || h.ends_with("." + entry_host)) {
      return true;
    }
  }
  return false;
}

// The proxy for a URL from the environment, "" for a direct connection.
std::string ProxyFor(const url::URL& u) {
  std::string host = u.Hostname();
  std::string port = u.Port();
  // The scheme's port is filled in so that a NO_PROXY entry with a port also matches a URL that
  // names none.
  if (port.empty())
    port = u.Scheme == "https" ? "443" : "80";
  if (host == "localhost" || net::ParseIP(host).IsLoopback())
    return "";
  std::string proxy;
  if (u.Scheme == "https")
    proxy = EnvAny("HTTPS_PROXY", "https_proxy");
  else if (u.Scheme == "http" && os::Getenv("REQUEST_METHOD").empty())
    // Under CGI, HTTP_PROXY may come from a request's "Proxy:" header: it is not trusted.
    proxy = EnvAny("HTTP_PROXY", "http_proxy");
  if (proxy.empty() || NoProxyMatches(EnvAny("NO_PROXY", "no_proxy"), host, port))
    return "";
  if (proxy.find("://") == std::string::npos)
    proxy = "http://" + proxy;
  return proxy;
}

// The most body bytes a transfer holds unread before it pauses (one write of curl's, at
// most 16 KiB, may go past it).
constexpr size_t maxUnread = 256 << 10;
// Bytes taken from the connection at once; a deflate stream expands each by at most about
// a thousandfold.
constexpr long recvBufferSize = 1024;

// The character before the suffix must be a dot: "a.example.com" lies under "example.com",
// "notexample.com" does not. The size test comes first and keeps that index in range.
bool IsDomainOrSubdomain(std::string_view sub, std::string_view parent) {
  if (sub == parent)
    return true;
  return sub.size() > parent.size() && sub.ends_with(parent) &&
         sub[sub.size() - parent.size() - 1] == '.';
}

// Turns "GET" into "Get", the form in which Do names the operation in its URL errors.
std::string OpName(std::string_view method) {
  std::string op(method);
  for (size_t i = 1; i < op.size(); ++i)
    if (op[i] >= 'A' && op[i] <= 'Z')
      op[i] = static_cast<char>(op[i] - 'A' + 'a');
  return op;
}

// One hop: a curl transfer and what it has received.
class Transfer final : public Body {
public:
  ~Transfer() override { Close(); }

  error Start(const Request& req, const Transport& transport, long timeout_ms);
  // Runs the transfer until the headers are in (or it ended).
  error AwaitHeaders();

  io::IOResult Read(std::span<char> p) override;
  error Close() override;

  int status = 0;
  std::string reason, proto;
  Header header;

private:
  static size_t OnHeader(char* data, size_t size, size_t n, void* self);
  static size_t OnBody(char* data, size_t size, size_t n, void* self);
  // Drives curl until ready() or the end of the transfer.
  template <typename F> void Drive(F ready);
  error TransferError() const;

  // Resumes a paused transfer once what waits unread is at most maxUnread.
  void Resume();

  const CurlApi* api_ = nullptr;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errbuf_[CURL_ERROR_SIZE] = {};
  // Set by the blank line after a final status, or by the first body bytes; AwaitHeaders waits for
  // it.
  bool headers_done_ = false;
  // Once this is set, Drive no longer runs curl, and result_ holds how the transfer ended.
  bool done_ = false;
  // A negative value means no limit.
  int64_t max_body_ = -1;
  int64_t body_total_ = 0;
  bool too_large_ = false;
  bool paused_ = false;
  CURLcode result_ = CURLE_OK;
  std::string body_;
  // Bytes of body_ before this position have been read already; those from it on are waiting.
  size_t body_pos_ = 0;
};

// curl calls this for each header line. It returns the full length even for lines it ignores,
// because curl takes any other count as a failure and ends the transfer.
size_t Transfer::OnHeader(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // A new status line: a redirect of curl's own never happens, but 1xx answers do.
    t->header = Header();
    // "HTTP/1.1 404 Not Found" gives proto "HTTP/1.1", status 404 and reason "Not Found". A line
    // without a reason, such as "HTTP/2 200", leaves it empty, and Do then falls back on
    // StatusText.
    size_t sp = line.find(' ');
    t->proto = std::string(line.substr(0, sp));
    std::string_view rest = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    rest = strings::TrimRight(rest, "\r\n");
    size_t sp2 = rest.find(' ');
    std::string_view code = rest.substr(0, sp2);
    t->status = 0;
    // No digit is added once status has reached 1000, so it stays below 10000 however long the
    // digits run and cannot overflow.
    for (char c : code)
      if (c >= '0' && c <= '9' && t->status < 1000)
        t->status = t->status * 10 + (c - '0');
    t->reason =
        sp2 == std::string_view::npos ? "" : std::string(strings::TrimSpace(rest.substr(sp2 + 1)));
    return size * n;
  }
  std::string_view trimmed = strings::TrimRight(line, "\r\n");
  if (trimmed.empty()) {
    // A blank line after an interim answer such as 103 does not end the wait, since another status
    // line follows. 101 is final because the protocol changes there.
    if (t->status >= 200 || t->status == 101 || t->status == 0)
      t->headers_done_ = true;
    return size * n;
  }
  size_t colon = trimmed.find(':');
  if (colon != std::string_view::npos && colon > 0)
    t->header.Add(trimmed.substr(0, colon),
                  std::string(strings::TrimSpace(trimmed.substr(colon + 1))));
  return size * n;
}

size_t Transfer::OnBody(char* data, size_t size, size_t n, void* self) {
  auto* t = static_cast<Transfer*>(self);
  t->headers_done_ = true;
  size_t len = size * n;
  // What was read goes before the buffer would grow (the reader may never catch up fully),
  // and it grows to hold maxUnread and one write at most: no more is ever kept.
  if (t->body_.size() + len > t->body_.capacity()) {
    // Erasing keeps the capacity, so dropping the part already read may make enough room without a
    // new allocation.
    t->body_.erase(0, t->body_pos_);
    t->body_pos_ = 0;
    // The capacity doubles or grows to what is needed, whichever is more, up to 256 KiB + 2 * 16
    // KiB = 288 KiB. That covers a full 256 KiB, the one write that may go past it, and the write
    // now arriving.
    if (t->body_.size() + len > t->body_.capacity())
      t->body_.reserve(std::min(std::max(2 * t->body_.capacity(), t->body_.size() + len),
                                maxUnread + 2 * size_t{CURL_MAX_WRITE_SIZE}));
  }
  if (t->body_.size() - t->body_pos_ > maxUnread) {
    // curl keeps this write and hands it over again when the transfer resumes.
    t->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (t->max_body_ >= 0 && t->body_total_ + static_cast<int64_t>(len) > t->max_body_) {
    // Keep one byte past the limit for the reader to see, then stop the transfer: what
    // libcurl would decode beyond it is never held.
    size_t keep = static_cast<size_t>(t->max_body_ + 1 - t->body_total_);
    // With a limit of 10 and 8 bytes counted, a write of 5 gives keep = 10 + 1 - 8 = 3, so 11
    // bytes are delivered in all. The 0 returned below makes curl end the transfer with a write
    // error, and too_large_ lets Read tell that case apart.
    t->body_.append(data, std::min(keep, len));
    t->body_total_ += static_cast<int64_t>(std::min(keep, len));
    t->too_large_ = true;
    return 0;
  }
  t->body_total_ += static_cast<int64_t>(len);
  t->body_.append(data, len);
  return len;
}

// Sets up the handles and options but moves no data; AwaitHeaders does the first work on the
// connection. After a failure part of the way through, the destructor frees what was made, by way
// of Close.
error Transfer::Start(const Request& req, const Transport& transport, long timeout_ms) {
  auto [api, load_err] = LoadCurl();
  if (load_err)
    return load_err;
  api_ = api;
  max_body_ = req.MaxBody;
  easy_ = api_->easy_init();
  multi_ = api_->multi_init();
  if (!easy_ || !multi_)
    return errors::New("net/http: cannot start a transfer");
  url::URL target = req.URL;
  // Neither credentials nor a fragment belong in the URL handed to curl; the user and password are
  // sent as a header further down.
  target.User.reset();
  target.Fragment.clear();
  target.RawFragment.clear();
  // libcurl copies string options, so the temporary strings passed here and below may go at once.
  // The header list and the error buffer are not copied and have to last as long as the transfer.
  api_->easy_setopt(easy_, CURLOPT_URL, target.String().c_str());
  api_->easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  api_->easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // Otherwise curl would fold "/../" and "/./" in the path, and the server would see another URL
  // than the caller gave.
  api_->easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
  api_->easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  api_->easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
  api_->easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  api_->easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  api_->easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  api_->easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // curl asks for gzip and decodes it itself, so the body bytes may differ in number from the
  // Content-Length header; Do allows for that.
  api_->easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip");
  // What one read from the connection decodes to is held whole by curl while the transfer
  // is paused: a small read keeps that small whatever the answer's compression ratio.
  api_->easy_setopt(easy_, CURLOPT_BUFFERSIZE, recvBufferSize);
  // Through a proxy tunnel, the answer to CONNECT would otherwise reach OnHeader, and its 200
  // would pass for the final status.
  api_->easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // The limit covers the whole transfer, body reads included; zero leaves it without one.
  if (timeout_ms > 0)
    api_->easy_setopt(easy_, CURLOPT_TIMEOUT_MS, timeout_ms);
  // HEAD needs NOBODY: as a mere custom method name, curl would go on to wait for the body that
  // the headers announce.
  if (req.Method == "HEAD")
    api_->easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  else if (req.Method != "GET")
    api_->easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, req.Method.c_str());

  if (transport.InsecureSkipVerify) {
    api_->easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 0L);
    api_->easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 0L);
  } else {
    // curl reads neither variable itself.
    std::string file = os::Getenv("SSL_CERT_FILE");
    if (!file.empty())
      api_->easy_setopt(easy_, CURLOPT_CAINFO, file.c_str());
    std::string dirs = os::Getenv("SSL_CERT_DIR");
    if (!dirs.empty()) {
      // Of a colon-separated list the first directory is used: "/a:/b" gives "/a".
      std::string dir = dirs.substr(0, dirs.find(':'));
      api_->easy_setopt(easy_, CURLOPT_CAPATH, dir.c_str());
    }
  }
  // Our own choice of proxy, or none: curl must not read the environment differently.
  std::string proxy = transport.ProxyFromEnvironment ? ProxyFor(req.URL) : "";
  api_->easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
  api_->easy_setopt(easy_, CURLOPT_NOPROXY, "");

  bool has_auth = false, has_agent = false;
  for (const auto& [key, values] : req.Header.Map()) {
    has_auth = has_auth || key == "Authorization";
    has_agent = has_agent || key == "User-Agent";
    for (const std::string& v : values) {
      // A value with a line end would smuggle another header in.
      if (v.find_first_of("\r\n") != std::string::npos)
        return errors::New("net/http: invalid header field value for " + strconv::Quote(key));
      // curl takes "Name:" with nothing after it as a request to leave the header out; "Name;" is
      // its form for sending one with an empty value.
      std::string line = key + (v.empty() ? ";" : ": " + v);
      headers_ = api_->slist_append(headers_, line.c_str());
    }
  }
  // An Authorization header set by the caller wins over the credentials in the URL.
  if (!has_auth && req.URL.User) {
    auto [password, _] = req.URL.User->Password();
    std::string line = "Authorization: Basic " + base64::StdEncoding.EncodeToString(
                                                     req.URL.User->Username() + ":" + password);
    headers_ = api_->slist_append(headers_, line.c_str());
  }
  if (!has_agent)
    api_->easy_setopt(easy_, CURLOPT_USERAGENT, "Go-http-client/1.1");
  api_->easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  if (api_->multi_add_handle(multi_, easy_) != CURLM_OK)
    return errors::New("net/http: cannot start a transfer");
  return nullptr;
}

// Each round lets curl work, collects finished transfers and tests ready() again before it sleeps,
// so data that has just arrived is never waited for. The poll returns on activity and after 1000
// ms at the latest. The callbacks run inside these calls, on the caller's thread.
template <typename F> void Transfer::Drive(F ready) {
  while (!done_ && !ready()) {
    int running = 0;
    if (api_->multi_perform(multi_, &running) != CURLM_OK) {
      done_ = true;
      result_ = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    // The result of the transfer comes only through this queue; the return value of multi_perform
    // speaks of the multi handle alone.
    while (CURLMsg* m = api_->multi_info_read(multi_, &queued)) {
      if (m->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = m->data.result;
      }
    }
    if (done_ || ready())
      break;
    api_->multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

error Transfer::TransferError() const {
  // A body shorter than announced becomes the error that io readers know for a cut-off input.
  if (result_ == CURLE_PARTIAL_FILE)
    return io::ErrUnexpectedEOF;
  // The buffer holds curl's detailed text when there is one; the general text for the code stands
  // in otherwise.
  std::string text = errbuf_[0] ? errbuf_ : api_->easy_strerror(result_);
  return errors::New(text);
}

error Transfer::AwaitHeaders() {
  Drive([&] { return headers_done_; });
  // A failure after the headers is not reported here: the response is already usable, and Read
  // gives the error once the bytes received have been read.
  if (done_ && result_ != CURLE_OK && !headers_done_)
    return TransferError();
  if (status == 0)
    return done_ && result_ != CURLE_OK ? TransferError() : errors::New("net/http: no response");
  return nullptr;
}

void Transfer::Resume() {
  if (!paused_ || !easy_ || body_.size() - body_pos_ > maxUnread)
    return;
  // Cleared before the call, because OnBody may run inside easy_pause and set it again; clearing
  // it afterwards would lose that pause and stall the transfer.
  paused_ = false;
  // Delivers what curl kept at once (back into OnBody, which may pause again).
  if (api_->easy_pause(easy_, CURLPAUSE_CONT) != CURLE_OK && !done_) {
    done_ = true;
    result_ = CURLE_WRITE_ERROR;
  }
}

io::IOResult Transfer::Read(std::span<char> p) {
  if (p.empty())
    return {0, nullptr};
  // Close clears multi_ and empties the buffer, so this state means the body was closed.
  if (!multi_ && body_pos_ == body_.size())
    return {0, errors::New("http: read on closed response body")};
  // Bytes already waiting satisfy the condition at once, so curl runs only when the buffer is
  // empty.
  Drive([&] { return body_pos_ < body_.size(); });
  if (body_pos_ < body_.size()) {
    size_t n = std::min(p.size(), body_.size() - body_pos_);
    std::memcpy(p.data(), body_.data() + body_pos_, n);
    body_pos_ += n;
    if (body_pos_ == body_.size()) {
      body_.clear();
      body_pos_ = 0;
    }
    // Comes after the copy and the move of body_pos_: the transfer resumes only once enough has
    // been read, and OnBody may shift body_ during the call.
    Resume();
    return {n, nullptr};
  }
  // Tested before result_, which in this case holds just the write error caused by OnBody's return
  // of 0.
  if (too_large_)
    return {0, ErrBodyTooLarge};
  if (result_ == CURLE_OK)
    return {0, io::ErrEOF};
  return {0, TransferError()};
}

// The easy handle leaves the multi handle before either is freed, and the header list goes last
// because the easy handle refers to it. Each pointer is cleared, so the destructor may call this
// again after an explicit Close.
error Transfer::Close() {
  if (multi_) {
    if (easy_)
      api_->multi_remove_handle(multi_, easy_);
    api_->multi_cleanup(multi_);
    multi_ = nullptr;
  }
  if (easy_) {
    api_->easy_cleanup(easy_);
    easy_ = nullptr;
  }
  if (headers_) {
    api_->slist_free_all(headers_);
    headers_ = nullptr;
  }
  body_.clear();
  body_pos_ = 0;
  return nullptr;
}

// Other 3xx codes, such as 300 and 304, go back to the caller as ordinary responses.
bool IsRedirect(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

} // namespace

// "content-type" becomes "Content-Type": a letter is raised at the start and after each hyphen,
// the others are lowered. A name with a byte that no token may hold, such as a space, comes back
// unchanged.
std::string CanonicalHeaderKey(std::string_view s) {
  std::string out(s);
  for (char c : out)
    if (!IsTokenByte(static_cast<unsigned char>(c)))
      return out;
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

// Gives the first value; a missing header and one with an empty value look the same here, and
// Values tells them apart.
std::string Header::Get(std::string_view key) const {
  auto it = values_.find(CanonicalHeaderKey(key));
  return it == values_.end() || it->second.empty() ? "" : it->second[0];
}

std::vector<std::string> Header::Values(std::string_view key) const {
  auto it = values_.find(CanonicalHeaderKey(key));
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

void Header::Set(std::string_view key, std::string value) {
  // Replaces all earlier values of the key, where Add keeps them and appends.
  values_[CanonicalHeaderKey(key)] = {std::move(value)};
}

void Header::Add(std::string_view key, std::string value) {
  values_[CanonicalHeaderKey(key)].push_back(std::move(value));
}

void Header::Del(std::string_view key) {
  values_.erase(CanonicalHeaderKey(key));
}

std::string StatusText(int code) {
  switch (code) {
  case 100:
    return "Continue";
  case 101:
    return "Switching Protocols";
  case 102:
    return "Processing";
  case 103:
    return "Early Hints";
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 202:
    return "Accepted";
  case 203:
    return "Non-Authoritative Information";
  case 204:
    return "No Content";
  case 205:
    return "Reset Content";
  case 206:
    return "Partial Content";
  case 207:
    return "Multi-Status";
  case 208:
    return "Already Reported";
  case 226:
    return "IM Used";
  case 300:
    return "Multiple Choices";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 303:
    return "See Other";
  case 304:
    return "Not Modified";
  case 305:
    return "Use Proxy";
  case 307:
    return "Temporary Redirect";
  case 308:
    return "Permanent Redirect";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 402:
    return "Payment Required";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 406:
    return "Not Acceptable";
  case 407:
    return "Proxy Authentication Required";
  case 408:
    return "Request Timeout";
  case 409:
    return "Conflict";
  case 410:
    return "Gone";
  case 411:
    return "Length Required";
  case 412:
    return "Precondition Failed";
  case 413:
    return "Request Entity Too Large";
  case 414:
    return "Request URI Too Long";
  case 415:
    return "Unsupported Media Type";
  case 416:
    return "Requested Range Not Satisfiable";
  case 417:
    return "Expectation Failed";
  case 418:
    return "I'm a teapot";
  case 421:
    return "Misdirected Request";
  case 422:
    return "Unprocessable Entity";
  case 423:
    return "Locked";
  case 424:
    return "Failed Dependency";
  case 425:
    return "Too Early";
  case 426:
    return "Upgrade Required";
  case 428:
    return "Precondition Required";
  case 429:
    return "Too Many Requests";
  case 431:
    return "Request Header Fields Too Large";
  case 451:
    return "Unavailable For Legal Reasons";
  case 500:
    return "Internal Server Error";
  case 501:
    return "Not Implemented";
  case 502:
    return "Bad Gateway";
  case 503:
    return "Service Unavailable";
  case 504:
    return "Gateway Timeout";
  case 505:
    return "HTTP Version Not Supported";
  case 506:
    return "Variant Also Negotiates";
  case 507:
    return "Insufficient Storage";
  case 508:
    return "Loop Detected";
  case 510:
    return "Not Extended";
  case 511:
    return "Network Authentication Required";
  // An unknown code gives an empty text, and Do then writes the status as the number alone.
  default:
    return "";
  }
}

void Request::SetBasicAuth(std::string_view username, std::string_view password) {
  std::string creds = std::string(username) + ":" + std::string(password);
  Header.Set("Authorization", "Basic " + base64::StdEncoding.EncodeToString(creds));
}

Request::BasicAuthResult Request::BasicAuth() const {
  std::string auth = Header.Get("Authorization");
  // The scheme is compared without regard to case, so "basic " is accepted as well.
  if (auth.size() < 6 || !strings::EqualFold(auth.substr(0, 6), "Basic "))
    return {};
  auto [decoded, err] = base64::StdEncoding.DecodeString(auth.substr(6));
  if (err)
    return {};
  // The first colon divides the two, so a password may hold colons: "user:a:b" gives "user" and
  // "a:b".
  size_t colon = decoded.find(':');
  if (colon == std::string::npos)
    return {};
  return {decoded.substr(0, colon), decoded.substr(colon + 1), true};
}

Result<std::unique_ptr<Request>> NewRequest(std::string_view method, std::string_view raw) {
  // An empty method means GET; it is filled in before the check below, which would let an empty
  // one through.
  if (method.empty())
    method = "GET";
  for (char c : method)
    if (!IsTokenByte(static_cast<unsigned char>(c)))
      return {nullptr, errors::New("net/http: invalid method " + std::string(method))};
  auto [u, err] = url::Parse(raw);
  if (err)
    return {nullptr, err};
  auto req = std::make_unique<Request>();
  req->Method = std::string(method);
  req->URL = std::move(u);
  return {std::move(req), nullptr};
}

// Each round of the loop is one hop: start a transfer, wait for its headers, then either return
// the response or build the next request from its Location. The returned body still drives its
// transfer as it is read.
Result<std::unique_ptr<Response>> Client::Do(const Request& first) const {
  using clock = std::chrono::steady_clock;
  // One deadline serves all hops, so a chain of redirects cannot stretch the timeout.
  auto deadline = clock::now() + std::chrono::nanoseconds(Timeout.Nanoseconds());
  std::vector<std::unique_ptr<Request>> via;
  auto current = std::make_unique<Request>(first);
  const std::string first_host = first.URL.Hostname();
  for (;;) {
    std::string op = OpName(current->Method);
    long timeout_ms = 0;
    if (Timeout.Nanoseconds() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
      // A remainder below one millisecond rounds to 0 and counts as expired; passed on to Start, 0
      // would mean no limit.
      if (left.count() <= 0)
        return {nullptr, MakeError<url::URLError>(
                             op, current->URL.Redacted(),
                             errors::New("Client.Timeout exceeded while awaiting headers"))};
      timeout_ms = static_cast<long>(left.count());
    }
    if (current->URL.Scheme != "http" && current->URL.Scheme != "https")
      return {nullptr, MakeError<url::URLError>(op, current->URL.Redacted(),
                                                errors::New("unsupported protocol scheme " +
                                                            strconv::Quote(current->URL.Scheme)))};
    if (current->URL.Host.empty())
      return {nullptr, MakeError<url::URLError>(op, current->URL.Redacted(),
                                                errors::New("http: no Host in request URL"))};
    auto transfer = std::make_unique<Transfer>();
    error err = transfer->Start(*current, Transport, timeout_ms);
    if (!err)
      err = transfer->AwaitHeaders();
    if (err)
      return {nullptr, MakeError<url::URLError>(op, current->URL.Redacted(), err)};

    auto resp = std::make_unique<Response>();
    resp->StatusCode = transfer->status;
    std::string reason = transfer->reason.empty() ? StatusText(transfer->status) : transfer->reason;
    resp->Status = std::to_string(transfer->status) + (reason.empty() ? "" : " " + reason);
    resp->Proto = transfer->proto;
    resp->Header = std::move(transfer->header);
    // A length is known only for a body that curl passes on as it came.
    if (resp->Header.Get("Content-Encoding").empty()) {
      // A missing or malformed length fails to parse, and ContentLength keeps its initial value.
      auto [n, lerr] = strconv::ParseInt(resp->Header.Get("Content-Length"), 10, 64);
      if (!lerr && n >= 0)
        resp->ContentLength = n;
    }
    // From here the response owns the transfer, which is why status, reason and headers were taken
    // out above.
    resp->Body = std::move(transfer);

    std::string location = resp->Header.Get("Location");
    if (!IsRedirect(resp->StatusCode) || location.empty()) {
      resp->Request = std::move(current);
      return {std::move(resp), nullptr};
    }
    // Location may be relative, so it is resolved against the URL of the current hop, not the
    // first one.
    auto [next_url, perr] = current->URL.Parse(location);
    if (perr) {
      error bad =
          MakeError<url::URLError>(op, current->URL.Redacted(),
                                   errors::New("failed to parse Location header " +
                                               strconv::Quote(location) + ": " + perr.Error()));
      resp->Body->Close();
      resp->Request = std::move(current);
      return {std::move(resp), bad};
    }
    auto next = std::make_unique<Request>();
    next->Method = current->Method;
    // 303 turns every method but HEAD into GET, and so do 301 and 302; 307 and 308 repeat the
    // method as it was.
    if (resp->StatusCode == 303 ||
        ((resp->StatusCode == 301 || resp->StatusCode == 302) && current->Method != "HEAD"))
      next->Method = current->Method == "HEAD" ? "HEAD" : "GET";
    next->URL = std::move(next_url);
    next->Header = current->Header;
    next->MaxBody = current->MaxBody;
    // Credentials go only to the first host and its subdomains.
    if (!IsDomainOrSubdomain(next->URL.Hostname(), first_host)) {
      // Later hops copy their headers from this request, so what is dropped here stays dropped
      // even if a redirect leads back to the first host.
      for (const char* key : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2"})
        next->Header.Del(key);
    }
    // current is empty after this; the request that led to this response is now via.back(), and
    // the returns below hand it over from there.
    via.push_back(std::move(current));
    std::vector<const Request*> via_view;
    for (const auto& r : via)
      via_view.push_back(r.get());
    // via already holds the request just answered, so its size is the number of redirects met. The
    // tenth is followed, and the eleventh gives the error. A CheckRedirect of the caller's
    // replaces this limit altogether.
    error check = CheckRedirect     ? CheckRedirect(*next, via_view)
                  : via.size() > 10 ? errors::New("stopped after 10 redirects")
                                    : error();
    if (check == ErrUseLastResponse) {
      resp->Request = std::move(via.back());
      return {std::move(resp), nullptr};
    }
    // Comes after the ErrUseLastResponse case, whose caller still wants to read the body. If the
    // check failed, the caller gets both the error and the response, whose body is now closed.
    resp->Body->Close();
    if (check) {
      resp->Request = std::move(via.back());
      return {std::move(resp),
              MakeError<url::URLError>(OpName(next->Method), next->URL.Redacted(), check)};
    }
    current = std::move(next);
  }
}

Result<std::unique_ptr<Response>> Client::Get(std::string_view raw) const {
  auto [req, err] = NewRequest("GET", raw);
  if (err)
    return {nullptr, err};
  return Do(*req);
}

const Client& DefaultClient() {
  // Never deleted, so code that runs during the destruction of static objects can still use it.
  static const Client* client = new Client;
  return *client;
}

} // namespace golib::http
