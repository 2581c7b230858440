// Go's net/url: URLs parsed into their parts and written back, with Go's escaping rules.
// Path keeps the unescaped path and RawPath the text as written, the latter only when it
// differs from what escaping Path would give ("/a%2Fb" for the path "/a/b"), so a URL
// prints as it was written. The redacted form hides a password as "xxxxx".
//
//   auto [u, err] = url::Parse("https://u:p@h:8/a%2Fb?q#f");
//   u.Hostname();   // "h"
//   u.Redacted();   // "https://u:xxxxx@h:8/a%2Fb?q#f"
#pragma once

#include "golib/errors/errors.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golib::fmt {
class State;
}

namespace golib::url {

// Go's *url.Error: "OP \"URL\": ERR" ("parse \"::\": missing protocol scheme").
class URLError final : public ErrorValue {
public:
  URLError(std::string op, std::string url, error err)
      : Op(std::move(op)), URL(std::move(url)), Err(std::move(err)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "*url.Error"; }
  std::vector<golib::error> Unwraps() const override { return {Err}; }

  std::string Op;
  std::string URL;
  golib::error Err;
};

// url.EscapeError: "invalid URL escape \"%zz\"".
class EscapeError final : public ErrorValue {
public:
  explicit EscapeError(std::string s) : s_(std::move(s)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "url.EscapeError"; }
  bool SameValue(const ErrorValue& o) const override {
    return static_cast<const EscapeError&>(o).s_ == s_;
  }

private:
  std::string s_;
};

// url.InvalidHostError: "invalid character \" \" in host name".
class InvalidHostError final : public ErrorValue {
public:
  explicit InvalidHostError(std::string s) : s_(std::move(s)) {}
  std::string Error() const override;
  std::string_view TypeName() const override { return "url.InvalidHostError"; }
  bool SameValue(const ErrorValue& o) const override {
    return static_cast<const InvalidHostError&>(o).s_ == s_;
  }

private:
  std::string s_;
};

// A user name and an optional password.
class Userinfo {
public:
  Userinfo() = default;
  explicit Userinfo(std::string username) : username_(std::move(username)) {}
  Userinfo(std::string username, std::string password)
      : username_(std::move(username)), password_(std::move(password)), password_set_(true) {}

  const std::string& Username() const { return username_; }
  // The password and whether one was given.
  std::pair<std::string, bool> Password() const { return {password_, password_set_}; }
  // "user:password", escaped.
  std::string String() const;

  friend bool operator==(const Userinfo&, const Userinfo&) = default;

private:
  std::string username_, password_;
  bool password_set_ = false;
};

inline Userinfo User(std::string username) {
  return Userinfo(std::move(username));
}
inline Userinfo UserPassword(std::string username, std::string password) {
  return Userinfo(std::move(username), std::move(password));
}

// scheme:opaque?query#fragment or scheme://userinfo@host/path?query#fragment.
struct URL {
  std::string Scheme;
  std::string Opaque;           // encoded opaque data
  std::optional<Userinfo> User; // username and password
  std::string Host;             // host or host:port
  std::string Path;             // path, unescaped
  std::string RawPath;          // the encoded path, when it differs from the default escaping
  bool OmitHost = false;        // "scheme:/path" was written without "//"
  bool ForceQuery = false;      // a "?" with an empty query
  std::string RawQuery;         // encoded query, without "?"
  std::string Fragment;         // fragment, unescaped
  std::string RawFragment;      // the encoded fragment, when it differs from the default

  static constexpr std::string_view GoType = "*url.URL";

  std::string String() const;
  // String with a password replaced by "xxxxx".
  std::string Redacted() const;
  std::string EscapedPath() const;
  std::string EscapedFragment() const;
  // The host without port (and without the brackets of an IPv6 literal); the port.
  std::string Hostname() const;
  std::string Port() const;
  // The path with query that a request line names ("/" for an empty path).
  std::string RequestURI() const;
  bool IsAbs() const { return !Scheme.empty(); }
  // Parses ref in the context of this URL.
  Result<URL> Parse(std::string_view ref) const;
  // Resolves a reference, relative or absolute, against this URL.
  URL ResolveReference(const URL& ref) const;
  // Sets Path and RawPath from an escaped path.
  error SetPath(std::string_view escaped);

  // %+v prints the fields, the password redacted; %v and %s the text form.
  void Format(fmt::State& state, char32_t verb) const;

  friend bool operator==(const URL&, const URL&) = default;
};

// Parses an absolute or relative URL.
Result<URL> Parse(std::string_view raw);
// Parses a URL as a request line names it: absolute, or an absolute path; no fragment.
Result<URL> ParseRequestURI(std::string_view raw);

std::string QueryEscape(std::string_view s);
Result<std::string> QueryUnescape(std::string_view s);
std::string PathEscape(std::string_view s);
Result<std::string> PathUnescape(std::string_view s);

// Query parameters: name to values.
class Values {
public:
  std::string Get(const std::string& key) const;
  void Set(const std::string& key, std::string value) { values_[key] = {std::move(value)}; }
  void Add(const std::string& key, std::string value) { values_[key].push_back(std::move(value)); }
  void Del(const std::string& key) { values_.erase(key); }
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  // "a=1&b=2", sorted by key.
  std::string Encode() const;
  const std::map<std::string, std::vector<std::string>>& Map() const { return values_; }

private:
  std::map<std::string, std::vector<std::string>> values_;
};

// Parses a query; the first malformed part is the error, the others are still kept.
Result<Values> ParseQuery(std::string_view query);

} // namespace golib::url
