// URLs: parts as parsed, the text form, redaction, escaping and reference resolution.
#include "golib/net/url/url.h"

#include "golib/fmt/fmt.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// One URL and the parts it must parse into. The password, ForceQuery and OmitHost have no column;
// other tests cover them through the text form.
struct ParseCase {
  const char* raw;
  const char* scheme;
  const char* user; // "" for none
  const char* host;
  const char* path;
  const char* raw_path;
  const char* query;
  const char* fragment;
  const char* opaque;
};

// RawPath is empty in a row where escaping the path afresh gives the written text. "/%7Efoo" fills
// it because "~" needs no escape, and "/a b" fills it because the default form would be "/a%20b".
const ParseCase kParse[] = {
    {"https://u:p@h:8/a%2Fb?q#f", "https", "u", "h:8", "/a/b", "/a%2Fb", "q", "f", ""},
    {"file:///x/y", "file", "", "", "/x/y", "", "", "", ""},
    {"http://example.com/", "http", "", "example.com", "/", "", "", "", ""},
    {"HTTP://EXAMPLE.com/a b", "http", "", "EXAMPLE.com", "/a b", "/a b", "", "", ""},
    {"https://[::1]:8080/x", "https", "", "[::1]:8080", "/x", "", "", "", ""},
    {"mailto:user@example.com", "mailto", "", "", "", "", "", "", "user@example.com"},
    {"/rel/path?x=1&y=2", "", "", "", "/rel/path", "", "x=1&y=2", "", ""},
    {"rel/../x", "", "", "", "rel/../x", "", "", "", ""},
    {"//host/p", "", "", "host", "/p", "", "", "", ""},
    {"http://h/%7Efoo", "http", "", "h", "/~foo", "/%7Efoo", "", "", ""},
    {"http://h/p#a%20b", "http", "", "h", "/p", "", "", "a b", ""},
    {"https://user@h/", "https", "user", "h", "/", "", "", "", ""},
};

TEST(URL, PartsTextAndRoundTrip) {
  for (const ParseCase& c : kParse) {
    SCOPED_TRACE(c.raw);
    auto [u, err] = url::Parse(c.raw);
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(u.Scheme, c.scheme);
    EXPECT_EQ(u.User ? u.User->Username() : "", c.user);
    EXPECT_EQ(u.Host, c.host);
    EXPECT_EQ(u.Path, c.path);
    EXPECT_EQ(u.RawPath, c.raw_path);
    EXPECT_EQ(u.RawQuery, c.query);
    EXPECT_EQ(u.Fragment, c.fragment);
    EXPECT_EQ(u.Opaque, c.opaque);
    // The text form parses back to the same parts and the same text.
    auto [again, err2] = url::Parse(u.String());
    ASSERT_FALSE(err2) << err2.Error();
    EXPECT_EQ(again.String(), u.String());
    // The escaped path is compared rather than RawPath, which may rightly differ: the first parse
    // keeps "/a b" in RawPath, but its text "/a%20b" is the default escaping, so the second parse
    // leaves RawPath empty.
    EXPECT_EQ(again.EscapedPath(), u.EscapedPath());
    EXPECT_EQ(again.Path, u.Path);
    EXPECT_EQ(again.Host, u.Host);
    EXPECT_EQ(again.User, u.User);
  }
}

TEST(URL, TextFormKeepsTheWrittenEscapes) {
  for (const char* raw :
       {"https://u:p@h:8/a%2Fb?q#f", "file:///x/y", "http://h/%7Efoo", "http://h/a%20b?x=%41",
        "mailto:user@example.com", "http://h?", "//host/p", "http:/rooted"}) {
    auto [u, err] = url::Parse(raw);
    ASSERT_FALSE(err) << raw;
    EXPECT_EQ(u.String(), raw);
  }
  // A raw blank can't stand in the text form, so the path as written is passed over and Path is
  // escaped afresh.
  auto [u, err] = url::Parse("http://h/a b");
  ASSERT_FALSE(err);
  EXPECT_EQ(u.String(), "http://h/a%20b");
}

// Former faults: text forms that parsed back as something else.
TEST(URL, TextFormsThatOnceReadBackDifferently) {
  struct {
    const char* raw;
    const char* text;
    const char* path;
    const char* host;
  } cases[] = {
      // A path beginning "//" without an authority would read as a host.
      {"h:/%2Fb\xb0", "h:/%2Fb%B0", "//b\xb0", ""},
      {"/%2Fx\xb0", "/%2Fx%B0", "//x\xb0", ""},
      // A zone holding a non-ASCII byte.
      {"http://[fe80::1%25en\xb0]:8/p", "http://[fe80::1%25en%B0]:8/p", "/p", "[fe80::1%en\xb0]:8"},
  };
  for (const auto& c : cases) {
    auto [u, err] = url::Parse(c.raw);
    ASSERT_FALSE(err) << c.raw;
    EXPECT_EQ(u.String(), c.text);
    auto [again, err2] = url::Parse(u.String());
    ASSERT_FALSE(err2) << err2.Error();
    EXPECT_EQ(again.Path, c.path);
    EXPECT_EQ(again.Host, c.host);
    EXPECT_EQ(again.String(), c.text);
  }
}

TEST(URL, RedactionAndHostParts) {
  auto [u, err] = url::Parse("https://u:p@h:8/a%2Fb?q#f");
  ASSERT_FALSE(err);
  EXPECT_EQ(u.Redacted(), "https://u:xxxxx@h:8/a%2Fb?q#f");
  EXPECT_EQ(u.String(), "https://u:p@h:8/a%2Fb?q#f");
  EXPECT_EQ(u.Hostname(), "h");
  EXPECT_EQ(u.Port(), "8");
  EXPECT_EQ(u.RequestURI(), "/a%2Fb?q");
  auto [v6, err6] = url::Parse("http://[fe80::1]:80/");
  ASSERT_FALSE(err6);
  EXPECT_EQ(v6.Hostname(), "fe80::1");
  EXPECT_EQ(v6.Port(), "80");
  // Without a password nothing is hidden.
  auto [nopw, err2] = url::Parse("https://u@h/");
  ASSERT_FALSE(err2);
  EXPECT_EQ(nopw.Redacted(), "https://u@h/");
}

TEST(URL, PrintsItsFieldsWithThePasswordHidden) {
  auto [u, err] = url::Parse("https://u:p@h:8/a%2Fb?q#f");
  ASSERT_FALSE(err);
  EXPECT_EQ(fmt::Sprintf("%+v", u),
            "{Scheme:https Opaque: User:u:xxxxx Host:h:8 Path:/a/b RawPath:/a%2Fb OmitHost:false "
            "ForceQuery:false RawQuery:q Fragment:f RawFragment:}");
  // %v is the full text form, password included; of the two verbs here %+v alone hides it.
  EXPECT_EQ(fmt::Sprintf("%v", u), "https://u:p@h:8/a%2Fb?q#f");
}

TEST(URL, Errors) {
  // An empty text means that parsing must succeed. The message quotes the URL, so the newline of
  // the last row shows as a backslash and an "n". "1a:b" fails because a scheme can't start with a
  // digit, which leaves a relative path with a colon in its first segment.
  struct {
    const char* raw;
    const char* text;
  } cases[] = {
      {"://x", "parse \"://x\": missing protocol scheme"},
      {"http://h/%zz", "parse \"http://h/%zz\": invalid URL escape \"%zz\""},
      {"http://h/%4", "parse \"http://h/%4\": invalid URL escape \"%4\""},
      {"http://[::1/", "parse \"http://[::1/\": missing ']' in host"},
      {"http://h:8x/", "parse \"http://h:8x/\": invalid port \":8x\" after host"},
      {"http://a b/", "parse \"http://a b/\": invalid character \" \" in host name"},
      {"a:b/c:d", ""}, // a scheme "a": fine
      {"1a:b", "parse \"1a:b\": first path segment in URL cannot contain colon"},
      {"http://h/\n", "parse \"http://h/\\n\": net/url: invalid control character in URL"},
  };
  for (const auto& c : cases) {
    auto [u, err] = url::Parse(c.raw);
    EXPECT_EQ(err ? err.Error() : "", c.text) << c.raw;
  }
}

TEST(URL, ResolvesReferences) {
  // A relative path replaces what follows the base's last slash: "d" on "/a/b/c" gives "/a/b/d",
  // and "." on "/a/b/" stays "/a/b/". Steps above the root are dropped. An empty reference keeps
  // the base's query, while "?r" replaces it.
  struct {
    const char* base;
    const char* ref;
    const char* want;
  } cases[] = {
      {"https://h/a/b/c", "d", "https://h/a/b/d"},
      {"https://h/a/b/c", "../d", "https://h/a/d"},
      {"https://h/a/b/c", "/x/./y/../z", "https://h/x/z"},
      {"https://h/a/b/c", "//other/p", "https://other/p"},
      {"https://h/a/b/c", "http://x/y", "http://x/y"},
      {"https://h/a/b/c?q", "", "https://h/a/b/c?q"},
      {"https://h/a/b/c?q", "?r", "https://h/a/b/c?r"},
      {"https://h/a/b/c", "#f", "https://h/a/b/c#f"},
      {"https://h/a/b/", ".", "https://h/a/b/"},
      {"https://h/a", "../../../x", "https://h/x"},
      {"https://u:p@h/a", "b", "https://u:p@h/b"},
  };
  for (const auto& c : cases) {
    auto [base, err] = url::Parse(c.base);
    ASSERT_FALSE(err);
    auto [got, err2] = base.Parse(c.ref);
    ASSERT_FALSE(err2) << c.ref;
    EXPECT_EQ(got.String(), c.want) << c.base << " + " << c.ref;
  }
}

TEST(URL, EscapingBothWays) {
  // A blank becomes "+" in a query but "%20" in a path, and "+" is read as a blank just in a
  // query, so the two pairs must not be mixed. Escapes work on bytes: "é" in UTF-8 takes two.
  EXPECT_EQ(url::QueryEscape("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(url::PathEscape("a b/c;d"), "a%20b%2Fc%3Bd");
  EXPECT_EQ(url::QueryUnescape("a+b%26").value, "a b&");
  EXPECT_EQ(url::PathUnescape("a+b%2F").value, "a+b/");
  EXPECT_EQ(url::QueryUnescape("%g0").err.Error(), "invalid URL escape \"%g0\"");
  url::Values v;
  v.Add("b", "2 3");
  v.Add("a", "1");
  v.Add("a", "&");
  EXPECT_EQ(v.Encode(), "a=1&a=%26&b=2+3");
  // "bad=%z" makes the error, yet "c" after it is still kept; a name without "=" counts as
  // present.
  auto [parsed, err] = url::ParseQuery("a=1&a=%26&b=2+3&bad=%z&c");
  EXPECT_TRUE(err);
  EXPECT_EQ(parsed.Get("b"), "2 3");
  EXPECT_EQ(parsed.Map().at("a").size(), 2u);
  EXPECT_TRUE(parsed.Has("c"));
  EXPECT_FALSE(parsed.Has("bad"));
}

} // namespace
} // namespace golib
