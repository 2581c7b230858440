// URL parsing, escaping and reference resolution.
#include "golib/net/url/url.h"

#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"

#include <algorithm>

namespace golib::url {

namespace {

// What is being escaped or unescaped: each part of a URL has its own set of bytes that stay.
enum class Mode { Path, PathSegment, Host, Zone, UserPassword, QueryComponent, Fragment };

bool IsHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Gives 0 for a byte that is no hex digit, the same as for '0', so Unescape asks IsHex first;
// without that, "%zz" would decode to a NUL byte.
int Unhex(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return 0;
}

bool IsAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether c is one of the bytes of set.
bool In(unsigned char c, std::string_view set) {
  return c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

// The sub-delimiters of a URL.
constexpr std::string_view kSubDelims = "!$&'()*+,;=";

// Serves both directions: Escape writes an escape where this is true, and Unescape and
// ValidEncoded refuse certain raw bytes by it. Letters and digits stay in every mode; what no case
// below keeps, such as '%', a space or a non-ASCII byte, is escaped.
bool ShouldEscape(unsigned char c, Mode mode) {
  if (IsAlnum(c))
    return false;
  // In a host: the sub-delimiters, the port colon, IPv6 brackets, and what some hosts are
  // written with.
  if ((mode == Mode::Host || mode == Mode::Zone) && (In(c, kSubDelims) || In(c, ":[]<>\"")))
    return false;
  switch (c) {
  case '-':
  case '_':
  case '.':
  case '~':
    return false;
  case '$':
  case '&':
  case '+':
  case ',':
  case '/':
  case ':':
  case ';':
  case '=':
  case '?':
  case '@':
    switch (mode) {
    case Mode::Path:
      return c == '?';
    // A single segment must not hold a raw '/', which would split it: "a/b" becomes "a%2Fb". A
    // whole path keeps its slashes.
    case Mode::PathSegment:
      return c == '/' || c == ';' || c == ',' || c == '?';
    case Mode::UserPassword:
      return c == '@' || c == '/' || c == '?' || c == ':';
    // '&', '=' and '+' have meanings of their own in a query, so data holding them must be
    // escaped: "a&b" becomes "a%26b".
    case Mode::QueryComponent:
      return true;
    case Mode::Fragment:
      return false;
    default:
      break;
    }
    break;
  default:
    break;
  }
  if (mode == Mode::Fragment) {
    switch (c) {
    case '!':
    case '(':
    case ')':
    case '*':
      return false;
    default:
      break;
    }
  }
  return true;
}

// Works byte by byte, so a character of several UTF-8 bytes yields one escape for each: "é"
// becomes "%C3%A9".
std::string Escape(std::string_view s, Mode mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!ShouldEscape(c, mode)) {
      out.push_back(ch);
    } else if (c == ' ' && mode == Mode::QueryComponent) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Decodes in one pass and returns an empty string with the error at the first bad byte or escape,
// so no half-decoded text gets out. Outside a host or zone, raw bytes pass through even where
// Escape would have escaped them.
Result<std::string> Unescape(std::string_view s, Mode mode) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      // Two digits must follow the '%'. In "a%2" the '%' is at 1 and 1 + 2 reaches the size 3, so
      // it fails; substr stops at the end and the error names "%2".
      if (i + 2 >= s.size())
        return {"", MakeError<EscapeError>(std::string(s.substr(i, 3)))};
      unsigned char a = static_cast<unsigned char>(s[i + 1]);
      unsigned char b = static_cast<unsigned char>(s[i + 2]);
      if (!IsHex(a) || !IsHex(b))
        return {"", MakeError<EscapeError>(std::string(s.substr(i, 3)))};
      // In a host only "%25" (a percent sign) and non-ASCII bytes may be escaped; a zone
      // may also escape what a host name may hold.
      std::string_view seq = s.substr(i, 3);
      // A first digit below 8 means an ASCII byte, so "%41" is refused in a host while "%C3" is
      // accepted.
      if (mode == Mode::Host && Unhex(a) < 8 && seq != "%25")
        return {"", MakeError<EscapeError>(std::string(seq))};
      if (mode == Mode::Zone) {
        // Non-ASCII bytes escape as in a host, so that the text form of any zone parses.
        unsigned char v = static_cast<unsigned char>(Unhex(a) << 4 | Unhex(b));
        // "%20" passes as a space and "%41" as a letter that a host may hold, but "%2F" is refused
        // because ShouldEscape is true for '/' in a host.
        if (seq != "%25" && v != ' ' && v < 0x80 && ShouldEscape(v, Mode::Host))
          return {"", MakeError<EscapeError>(std::string(seq))};
      }
      out.push_back(static_cast<char>(Unhex(a) << 4 | Unhex(b)));
      i += 3;
      continue;
    }
    if (c == '+') {
      out.push_back(mode == Mode::QueryComponent ? ' ' : '+');
    } else {
      if ((mode == Mode::Host || mode == Mode::Zone) && c < 0x80 && ShouldEscape(c, mode))
        return {"", MakeError<InvalidHostError>(std::string(1, static_cast<char>(c)))};
      out.push_back(static_cast<char>(c));
    }
    ++i;
  }
  return {std::move(out), nullptr};
}

// Whether s is a valid escaped form for mode: what escaping would keep, sub-delimiters, and
// escapes.
bool ValidEncoded(std::string_view s, Mode mode) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    // '%' passes without a look at the digits after it; EscapedPath and EscapedFragment decode the
    // text afterwards, which catches a bad escape.
    if (!In(c, kSubDelims) && !In(c, ":@[]%") && ShouldEscape(c, mode))
      return false;
  }
  return true;
}

bool HasControlByte(std::string_view s) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < ' ' || c == 0x7f)
      return true;
  }
  return false;
}

// The scheme and the rest; an error for a leading ":".
Result<std::pair<std::string_view, std::string_view>> GetScheme(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0)
        return {{"", raw}, nullptr};
      continue;
    }
    if (c == ':') {
      if (i == 0)
        return {{}, errors::New("missing protocol scheme")};
      return {{raw.substr(0, i), raw.substr(i + 1)}, nullptr};
    }
    // An invalid character: no scheme, the whole text is a path.
    return {{"", raw}, nullptr};
  }
  return {{"", raw}, nullptr};
}

// Takes the port together with its colon. A bare ":" passes, and the number's size is not checked,
// so ":99999" passes too.
bool ValidOptionalPort(std::string_view port) {
  if (port.empty())
    return true;
  if (port[0] != ':')
    return false;
  for (char c : port.substr(1))
    if (c < '0' || c > '9')
      return false;
  return true;
}

Result<std::string> ParseHost(std::string_view host) {
  if (!host.empty() && host[0] == '[') {
    // An IPv6 literal, possibly with a zone ("%25" and its name) and a port.
    size_t close = host.rfind(']');
    if (close == std::string_view::npos)
      return {"", errors::New("missing ']' in host")};
    std::string_view colon_port = host.substr(close + 1);
    if (!ValidOptionalPort(colon_port))
      return {"", errors::New("invalid port " + strconv::Quote(colon_port) + " after host")};
    // For "[fe80::1%25en0]:80" the pieces decode to "[fe80::1", "%en0" and "]:80". They are
    // decoded apart because a zone may hold escapes that a host may not.
    size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      auto [h1, e1] = Unescape(host.substr(0, zone), Mode::Host);
      if (e1)
        return {"", e1};
      auto [h2, e2] = Unescape(host.substr(zone, close - zone), Mode::Zone);
      if (e2)
        return {"", e2};
      auto [h3, e3] = Unescape(host.substr(close), Mode::Host);
      if (e3)
        return {"", e3};
      return {h1 + h2 + h3, nullptr};
    }
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view colon_port = host.substr(colon);
    if (!ValidOptionalPort(colon_port))
      return {"", errors::New("invalid port " + strconv::Quote(colon_port) + " after host")};
  }
  // The port and any brackets stay in the result, so URL::Host holds "[::1]:80" and SplitHostPort
  // takes it apart later.
  return Unescape(host, Mode::Host);
}

bool ValidUserinfo(std::string_view s) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!IsAlnum(c) && !In(c, kSubDelims) && !In(c, "-._:~%@"))
      return false;
  }
  return true;
}

error ParseAuthority(std::string_view authority, URL& u) {
  // The last '@' ends the user information, so in "a@b@h" the host is "h" and the user is "a@b".
  size_t at = authority.rfind('@');
  auto [host, herr] =
      ParseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
  if (herr)
    return herr;
  u.Host = std::move(host);
  if (at == std::string_view::npos)
    return nullptr;
  std::string_view userinfo = authority.substr(0, at);
  if (!ValidUserinfo(userinfo))
    return errors::New("net/url: invalid userinfo");
  // The split comes before decoding, so an escaped colon stays in the name: "a%3Ab:c:d" gives the
  // name "a:b" and the password "c:d".
  size_t colon = userinfo.find(':');
  auto [name, nerr] = Unescape(userinfo.substr(0, colon), Mode::UserPassword);
  if (nerr)
    return nerr;
  if (colon == std::string_view::npos) {
    u.User = User(std::move(name));
    return nullptr;
  }
  auto [password, perr] = Unescape(userinfo.substr(colon + 1), Mode::UserPassword);
  if (perr)
    return perr;
  u.User = UserPassword(std::move(name), std::move(password));
  return nullptr;
}

// Whether the first path segment holds a colon (which would read as a scheme).
bool ColonInFirstSegment(std::string_view path) {
  size_t colon = path.find(':');
  size_t slash = path.find('/');
  return colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash);
}

// Fills u from text without a fragment, taking off the scheme, the query and the authority in that
// order and leaving the path. A failure can leave u partly filled; Parse and ParseRequestURI then
// return a new URL instead. With via_request, text that has no scheme must be "*" or begin with
// '/'.
error ParseRest(std::string_view raw, bool via_request, URL& u) {
  if (HasControlByte(raw))
    return errors::New("net/url: invalid control character in URL");
  if (raw.empty() && via_request)
    return errors::New("empty url");
  if (raw == "*") {
    u.Path = "*";
    return nullptr;
  }
  auto [parts, serr] = GetScheme(raw);
  if (serr)
    return serr;
  u.Scheme = std::string(parts.first);
  for (char& c : u.Scheme)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  std::string_view rest = parts.second;
  if (!rest.empty() && rest.back() == '?' && std::count(rest.begin(), rest.end(), '?') == 1) {
    u.ForceQuery = true;
    rest.remove_suffix(1);
  } else if (size_t q = rest.find('?'); q != std::string_view::npos) {
    u.RawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.empty() || rest[0] != '/') {
    if (!u.Scheme.empty()) {
      // An opaque URL such as "mailto:x@y".
      u.Opaque = std::string(rest);
      return nullptr;
    }
    if (via_request)
      return errors::New("invalid URI for request");
    if (ColonInFirstSegment(rest))
      return errors::New("first path segment in URL cannot contain colon");
  }
  if ((!u.Scheme.empty() || (!via_request && rest.substr(0, 3) != "///")) &&
      rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    // With no '/', as in "//h", the path is empty; the test is needed because substr(npos) would
    // throw.
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    authority = authority.substr(0, slash);
    if (error err = ParseAuthority(authority, u))
      return err;
  } else if (!u.Scheme.empty() && !rest.empty() && rest[0] == '/') {
    u.OmitHost = true;
  }
  return u.SetPath(rest);
}

error SetFragment(URL& u, std::string_view escaped) {
  auto [frag, err] = Unescape(escaped, Mode::Fragment);
  if (err)
    return err;
  u.Fragment = std::move(frag);
  u.RawFragment = escaped == Escape(u.Fragment, Mode::Fragment) ? "" : std::string(escaped);
  return nullptr;
}

// Joins a base path and a reference path and removes "." and ".." segments; the result
// begins with "/".
std::string ResolvePath(std::string_view base, std::string_view ref) {
  std::string full;
  if (ref.empty()) {
    full = std::string(base);
  } else if (ref[0] != '/') {
    size_t slash = base.rfind('/');
    full = std::string(slash == std::string_view::npos ? std::string_view()
                                                       : base.substr(0, slash + 1));
    full += ref;
  } else {
    full = std::string(ref);
  }
  if (full.empty())
    return "";
  // The segments are views into full, so full must not change until path is built. "/a/b/../d"
  // gives "", "a" and "b"; ".." drops "b", "d" follows, and joining gives "/a/d".
  std::vector<std::string_view> out;
  std::string_view rest = full;
  bool trailing_slash = false;
  for (;;) {
    size_t slash = rest.find('/');
    std::string_view elem = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (elem == ".") {
      trailing_slash = last;
    } else if (elem == "..") {
      // The empty segment before the leading '/' is not popped, so ".." at the root removes
      // nothing.
      if (out.size() > 1 || (out.size() == 1 && !out[0].empty()))
        out.pop_back();
      // A final ".." names a directory: "/a/b/.." gives "/a/".
      trailing_slash = last;
    } else {
      out.push_back(elem);
      trailing_slash = false;
    }
    if (last)
      break;
    rest = rest.substr(slash + 1);
  }
  std::string path;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0)
      path += '/';
    path += out[i];
  }
  if (trailing_slash)
    path += '/';
  // The result is absolute: drop what ".." left of the leading empty segment.
  while (!path.empty() && path[0] == '/')
    path.erase(0, 1);
  return "/" + path;
}

// Splits "host:port" or "[v6]:port" at the port; the brackets stay out of the host.
std::pair<std::string_view, std::string_view> SplitHostPort(std::string_view hostport) {
  std::string_view host = hostport, port;
  size_t colon = hostport.rfind(':');
  // In "[::1]" the last colon lies inside the brackets and ":1]" is no port, so the text stays
  // whole and just loses its brackets.
  if (colon != std::string_view::npos && ValidOptionalPort(hostport.substr(colon))) {
    host = hostport.substr(0, colon);
    port = hostport.substr(colon + 1);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return {host, port};
}

} // namespace

std::string URLError::Error() const {
  return Op + " " + strconv::Quote(URL) + ": " + Err.Error();
}

std::string EscapeError::Error() const {
  return "invalid URL escape " + strconv::Quote(s_);
}

std::string InvalidHostError::Error() const {
  return "invalid character " + strconv::Quote(s_) + " in host name";
}

// ':' and '@' inside either part come out escaped, so the ':' added here is the one separator. It
// depends on password_set_, so an empty password still shows as "u:".
std::string Userinfo::String() const {
  std::string s = Escape(username_, Mode::UserPassword);
  if (password_set_)
    s += ":" + Escape(password_, Mode::UserPassword);
  return s;
}

// Stores the decoded path, and the escaped text only when Escape would not reproduce it. "/a%20b"
// leaves RawPath empty; "/a%2Fb" decodes to "/a/b", which loses the escape, so RawPath keeps it.
// On error neither field changes.
error URL::SetPath(std::string_view escaped) {
  auto [path, err] = Unescape(escaped, Mode::Path);
  if (err)
    return err;
  Path = std::move(path);
  RawPath = escaped == Escape(Path, Mode::Path) ? "" : std::string(escaped);
  return nullptr;
}

std::string URL::EscapedPath() const {
  // RawPath counts only while it still decodes to Path. Code that sets Path alone therefore gets
  // the new path escaped, not the stale text.
  if (!RawPath.empty() && ValidEncoded(RawPath, Mode::Path)) {
    auto [p, err] = Unescape(RawPath, Mode::Path);
    if (!err && p == Path)
      return RawPath;
  }
  // Escape would turn this into "%2A".
  if (Path == "*")
    return "*";
  return Escape(Path, Mode::Path);
}

std::string URL::EscapedFragment() const {
  if (!RawFragment.empty() && ValidEncoded(RawFragment, Mode::Fragment)) {
    auto [f, err] = Unescape(RawFragment, Mode::Fragment);
    if (!err && f == Fragment)
      return RawFragment;
  }
  return Escape(Fragment, Mode::Fragment);
}

std::string URL::String() const {
  std::string buf;
  if (!Opaque.empty()) {
    buf = Scheme + ":" + Opaque;
  } else {
    if (!Scheme.empty())
      buf = Scheme + ":";
    bool authority = false;
    if (!Scheme.empty() || !Host.empty() || User) {
      if (!(OmitHost && Host.empty() && !User)) {
        if (!Host.empty() || !Path.empty() || User) {
          buf += "//";
          authority = true;
        }
        if (User)
          buf += User->String() + "@";
        if (!Host.empty())
          buf += Escape(Host, Mode::Host);
      }
    }
    std::string path = EscapedPath();
    // Without an authority, a path beginning "//" would read as one: its second slash is
    // written escaped.
    if (!authority && path.starts_with("//"))
      path = "/%2F" + path.substr(2);
    if (!path.empty() && path[0] != '/' && !Host.empty())
      buf += '/';
    // A relative path whose first segment holds a colon would read as a scheme.
    if (buf.empty() && ColonInFirstSegment(path))
      buf = "./";
    buf += path;
  }
  if (ForceQuery || !RawQuery.empty())
    buf += "?" + RawQuery;
  if (!Fragment.empty())
    buf += "#" + EscapedFragment();
  return buf;
}

std::string URL::Redacted() const {
  if (!User || !User->Password().second)
    return String();
  URL copy = *this;
  copy.User = UserPassword(User->Username(), "xxxxx");
  return copy.String();
}

std::string URL::Hostname() const {
  return std::string(SplitHostPort(Host).first);
}

std::string URL::Port() const {
  return std::string(SplitHostPort(Host).second);
}

std::string URL::RequestURI() const {
  std::string result = Opaque;
  if (result.empty()) {
    result = EscapedPath();
    if (result.empty())
      result = "/";
  } else if (result.substr(0, 2) == "//") {
    result = Scheme + ":" + result;
  }
  if (ForceQuery || !RawQuery.empty())
    result += "?" + RawQuery;
  return result;
}

Result<URL> URL::Parse(std::string_view ref) const {
  auto [r, err] = url::Parse(ref);
  if (err)
    return {URL(), err};
  return {ResolveReference(r), nullptr};
}

URL URL::ResolveReference(const URL& ref) const {
  URL out = ref;
  if (ref.Scheme.empty())
    out.Scheme = Scheme;
  if (!ref.Scheme.empty() || !ref.Host.empty() || ref.User) {
    // An absolute reference or one with an authority: only its dot segments go.
    out.SetPath(ResolvePath(ref.EscapedPath(), ""));
    return out;
  }
  if (!ref.Opaque.empty()) {
    out.User.reset();
    out.Host.clear();
    out.Path.clear();
    return out;
  }
  // Without a path or query of its own, ref means the same document, so the query carries over,
  // and the fragment too unless ref has one. A bare "?" sets ForceQuery and thereby drops the old
  // query.
  if (ref.Path.empty() && !ref.ForceQuery && ref.RawQuery.empty()) {
    out.RawQuery = RawQuery;
    if (ref.Fragment.empty()) {
      out.Fragment = Fragment;
      out.RawFragment = RawFragment;
    }
  }
  if (ref.Path.empty() && !Opaque.empty()) {
    out.Opaque = Opaque;
    out.User.reset();
    out.Host.clear();
    out.Path.clear();
    return out;
  }
  out.Host = Host;
  out.User = User;
  // Both paths go in escaped, so an encoded "%2F" is not taken for a separator while dot segments
  // are removed.
  out.SetPath(ResolvePath(EscapedPath(), ref.EscapedPath()));
  return out;
}

void URL::Format(fmt::State& state, char32_t verb) const {
  // This form prints field by field and masks a password with the same "xxxxx" as Redacted.
  if (verb == 'v' && (state.plus_v_ || state.Flag('+'))) {
    std::string user = "<nil>";
    if (User) {
      user = Escape(User->Username(), Mode::UserPassword);
      if (User->Password().second)
        user += ":xxxxx";
    }
    state.Write(fmt::Sprintf("{Scheme:%s Opaque:%s User:%s Host:%s Path:%s RawPath:%s "
                             "OmitHost:%v ForceQuery:%v RawQuery:%s Fragment:%s RawFragment:%s}",
                             Scheme, Opaque, user, Host, Path, RawPath, OmitHost, ForceQuery,
                             RawQuery, Fragment, RawFragment));
    return;
  }
  if (verb == 'q')
    state.Write(strconv::Quote(String()));
  else
    state.Write(String());
}

Result<URL> Parse(std::string_view raw) {
  // The fragment is cut off first, so a '?' after the '#' does not start a query.
  size_t hash = raw.find('#');
  URL u;
  if (error err = ParseRest(raw.substr(0, hash), false, u))
    return {URL(), MakeError<URLError>("parse", std::string(raw), err)};
  if (hash != std::string_view::npos)
    if (error err = SetFragment(u, raw.substr(hash + 1)))
      return {URL(), MakeError<URLError>("parse", std::string(raw), err)};
  return {std::move(u), nullptr};
}

// Does not look for a fragment: a '#' stays in the path or query as an ordinary byte.
Result<URL> ParseRequestURI(std::string_view raw) {
  URL u;
  if (error err = ParseRest(raw, true, u))
    return {URL(), MakeError<URLError>("parse", std::string(raw), err)};
  return {std::move(u), nullptr};
}

std::string QueryEscape(std::string_view s) {
  return Escape(s, Mode::QueryComponent);
}
Result<std::string> QueryUnescape(std::string_view s) {
  return Unescape(s, Mode::QueryComponent);
}
// Writes a space as "%20" where QueryEscape writes '+': "a b/c" becomes "a%20b%2Fc".
std::string PathEscape(std::string_view s) {
  return Escape(s, Mode::PathSegment);
}
Result<std::string> PathUnescape(std::string_view s) {
  return Unescape(s, Mode::PathSegment);
}

std::string Values::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() || it->second.empty() ? "" : it->second[0];
}

std::string Values::Encode() const {
  std::string out;
  // A key is written once for each of its values, so "a" with 1 and 2 gives "a=1&a=2", and a key
  // with no values gives nothing.
  for (const auto& [key, values] : values_) {
    std::string k = QueryEscape(key);
    for (const std::string& v : values) {
      if (!out.empty())
        out += '&';
      out += k + "=" + QueryEscape(v);
    }
  }
  return out;
}

// Keeps going after a bad part and returns the good pairs together with the first error:
// "a=1;b&c=2" reports the semicolon and still yields c=2.
Result<Values> ParseQuery(std::string_view query) {
  Values values;
  error first;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.find(';') != std::string_view::npos) {
      if (!first)
        first = errors::New("invalid semicolon separator in query");
      continue;
    }
    if (part.empty())
      continue;
    // The first '=' splits, so "a=b=c" gives the value "b=c"; "a" alone gives an empty value.
    size_t eq = part.find('=');
    auto [key, kerr] = QueryUnescape(part.substr(0, eq));
    if (kerr) {
      if (!first)
        first = kerr;
      continue;
    }
    auto [value, verr] = QueryUnescape(eq == std::string_view::npos ? "" : part.substr(eq + 1));
    if (verr) {
      if (!first)
        first = verr;
      continue;
    }
    values.Add(key, std::move(value));
  }
  return {std::move(values), first};
}

} // namespace golib::url
