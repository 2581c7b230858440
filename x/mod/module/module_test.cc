// Module paths and versions: the path checks, case escaping, major-version suffixes,
// Check's messages, the order of go.sum entries, pseudo-versions and prefix patterns.
#include "x/mod/module/module.h"

#include "golib/errors/errors.h"
#include "golib/fmt/fmt.h"
#include "golib/time/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using golib::error;

// A null error becomes "ok", so one string column in a table can hold either outcome and a
// mismatch prints the whole message.
std::string text(const error& err) {
  return err ? err.Error() : "ok";
}

// Each path with the verdict of the module, import and file checks ("ok" or the cause).
struct PathCase {
  // Passed unchanged to all three checks, and expected back unchanged in the Path of each error.
  const char* path;
  const char* module;
  const char* import;
  const char* file;
};

// In these rows the checks loosen from left to right: a path that passes the module check passes
// the other two, and one that passes the import check passes the file check. Some rows come in
// pairs that mark a limit. "aux.c" is refused for the part before its dot, while "nul5.go" passes
// because "nul5" is not a reserved name. "Lpt9" shows that reserved names match in either case and
// are reported as the path spells them.
const PathCase path_cases[] = {
    {"x.com/y/z", "ok", "ok", "ok"},
    {"a/b.go", "missing dot in first path element", "ok", "ok"},
    {"", "empty string", "empty string", "empty string"},
    {"/x.com/y", "empty path element", "empty path element", "empty path element"},
    {"x.com/y/", "trailing slash", "trailing slash", "trailing slash"},
    {"x.com//y", "double slash", "double slash", "double slash"},
    {"a//b", "double slash", "double slash", "double slash"},
    {"x.com/./y", "invalid path element \".\"", "invalid path element \".\"",
     "invalid path element \".\""},
    {"../a", "invalid path element \"..\"", "invalid path element \"..\"",
     "invalid path element \"..\""},
    {"x.com/y\\z", "invalid char '\\\\'", "invalid char '\\\\'", "invalid char '\\\\'"},
    {"x.com/y./z", "trailing dot in path element", "trailing dot in path element",
     "trailing dot in path element"},
    {"x.com/.y", "leading dot in path element", "ok", "ok"},
    {"x.com/héllo", "invalid char 'é'", "invalid char 'é'", "ok"},
    {"x.com/a\xff", "invalid UTF-8", "invalid UTF-8", "invalid UTF-8"},
    {"x.com/a b", "invalid char ' '", "invalid char ' '", "ok"},
    {"x.com/a+b", "invalid char '+'", "ok", "ok"},
    {"-x.com/y", "leading dash", "leading dash", "ok"},
    {"X.com/y", "invalid char 'X' in first path element", "ok", "ok"},
    {"x_y.com/z", "invalid char '_' in first path element", "ok", "ok"},
    {"x.com/aux.c", "\"aux\" disallowed as path element component on Windows",
     "\"aux\" disallowed as path element component on Windows",
     "\"aux\" disallowed as path element component on Windows"},
    {"x.com/Lpt9", "\"Lpt9\" disallowed as path element component on Windows",
     "\"Lpt9\" disallowed as path element component on Windows",
     "\"Lpt9\" disallowed as path element component on Windows"},
    {"x.com/nul5.go", "ok", "ok", "ok"},
    {"x.com/PROGRA~1", "trailing tilde and digits in path element",
     "trailing tilde and digits in path element", "ok"},
    {"x.com/y/v1", "invalid version", "ok", "ok"},
    {"x.com/y/v2", "ok", "ok", "ok"},
    {"gopkg.in/yaml.v3", "ok", "ok", "ok"},
    {"gopkg.in/yaml", "invalid version", "ok", "ok"},
};

TEST(Module, PathChecks) {
  // Reduces an error to the text of its inner cause, the only part the table lists. Kind and Path
  // are checked here on the way, so each row also proves that the error names the right check and
  // carries the path it was given.
  auto cause = [](const error& err, const char* kind, const char* path) -> std::string {
    if (!err)
      return "ok";
    std::shared_ptr<const module::InvalidPathError> e;
    EXPECT_TRUE(golib::errors::As(err, &e));
    EXPECT_EQ(e->Kind, kind);
    EXPECT_EQ(e->Path, path);
    return e->Err.Error();
  };
  for (const PathCase& c : path_cases) {
    SCOPED_TRACE(c.path);
    // The left side is a std::string, so the comparison is of characters and not of pointers.
    EXPECT_EQ(cause(module::CheckPath(c.path), "module", c.path), c.module);
    EXPECT_EQ(cause(module::CheckImportPath(c.path), "import", c.path), c.import);
    EXPECT_EQ(cause(module::CheckFilePath(c.path), "file", c.path), c.file);
  }
  // The loop looks only at the cause, so the full message with its "malformed module path" prefix
  // is pinned once here.
  EXPECT_EQ(text(module::CheckPath("a/b")),
            "malformed module path \"a/b\": missing dot in first path element");
}

TEST(Module, CheckMessages) {
  // Each input is a path and a version with one blank between them. The "+incompatible" row
  // differs from the one after it only in that suffix, which is what lets v2 stand on a path
  // without "/v2". In the last row the path itself is bad, and the message is the path error
  // alone, without the "path@version" prefix.
  const std::pair<const char*, const char*> cases[] = {
      {"x.com/y v1.2.3", "ok"},
      {"x.com/y v2.0.0+incompatible", "ok"},
      {"x.com/y v2.0.0", "x.com/y@v2.0.0: invalid version: should be v0 or v1, not v2"},
      {"x.com/y/v2 v1.0.0", "x.com/y/v2@v1.0.0: invalid version: should be v2, not v1"},
      {"x.com/y 1.0", "x.com/y@1.0: invalid version: not a semantic version"},
      {"gopkg.in/yaml.v3 v3.0.1", "ok"},
      {"gopkg.in/yaml.v2 v3.0.1", "gopkg.in/yaml.v2@v3.0.1: invalid version: should be v2, not v3"},
      // An early pseudo-version form for ".v1" paths that go.sum files still carry.
      {"gopkg.in/check.v1 v0.0.0-20161208181325-20d25e280405", "ok"},
      {"gopkg.in/check.v1-unstable v1.0.0", "ok"},
      {"x.com/Y/v1 v1.0.0", "malformed module path \"x.com/Y/v1\": invalid version"},
  };
  for (const auto& c : cases) {
    std::string_view line = c.first;
    // Each row must hold a blank. Without one, find gives npos, npos + 1 wraps to 0, and the whole
    // line would be passed as both path and version.
    size_t blank = line.find(' ');
    EXPECT_EQ(text(module::Check(line.substr(0, blank), line.substr(blank + 1))), c.second) << line;
  }
  error inner = golib::errors::New("boom");
  error wrapped = module::VersionError({"x.com/y", "v1.0.0"}, inner);
  EXPECT_EQ(text(wrapped), "x.com/y@v1.0.0: boom");
  // The cause stays reachable through Unwraps, so callers can still test for it after wrapping.
  EXPECT_TRUE(golib::errors::Is(wrapped, inner));
  EXPECT_EQ(module::VersionError({"x.com/y", "v1.0.0"}, wrapped), wrapped);
  EXPECT_EQ(text(module::VersionError({"x.com/y", ""}, inner)), "module x.com/y: boom");
  // The noun follows the flag passed in, not the version text: "v0.0.0-x" has a single dash, so
  // IsPseudoVersion would refuse it.
  EXPECT_EQ(text(golib::MakeError<module::InvalidVersionError>("v0.0.0-x", true, inner)),
            "pseudo-version \"v0.0.0-x\" invalid: boom");
}

TEST(Module, VersionText) {
  module::Version v{"x.com/y", "v1.0.0"};
  EXPECT_EQ(v.String(), "x.com/y@v1.0.0");
  // The extra parentheses keep the preprocessor from splitting the braced initialiser at its comma
  // into two macro arguments.
  EXPECT_EQ((module::Version{"x.com/y", ""}.String()), "x.com/y");
  EXPECT_EQ(golib::fmt::Sprintf("%v %#v", v, v),
            "x.com/y@v1.0.0 module.Version{Path:\"x.com/y\", Version:\"v1.0.0\"}");
}

TEST(Module, Escaping) {
  const std::pair<const char*, const char*> paths[] = {
      {"github.com/BurntSushi/toml", "github.com/!burnt!sushi/toml"},
      {"x.com/y", "x.com/y"},
      {"x.com/ABC~", "x.com/!a!b!c~"},
  };
  // Each pair is used in both directions, so escaping followed by unescaping must return the very
  // same path.
  for (auto [path, escaped] : paths) {
    auto [e, err] = module::EscapePath(path);
    EXPECT_EQ(text(err), "ok");
    EXPECT_EQ(e, escaped);
    auto [back, err2] = module::UnescapePath(escaped);
    EXPECT_EQ(text(err2), "ok");
    EXPECT_EQ(back, path);
  }
  EXPECT_EQ(module::EscapeVersion("v1.0.0-RC1").value, "v1.0.0-!r!c1");
  EXPECT_EQ(module::UnescapeVersion("v1.0.0-!r!c1").value, "v1.0.0-RC1");

  // The first four break the escape syntax: a bare upper-case letter, a "!" followed by another
  // "!", one at the end, and one before a digit. The last unescapes without trouble, but the
  // result is then refused as a module path, so its message carries that second error as the
  // cause.
  const std::pair<const char*, const char*> refused[] = {
      {"github.com/BurntSushi/toml", "invalid escaped module path \"github.com/BurntSushi/toml\""},
      {"github.com/!!x/y", "invalid escaped module path \"github.com/!!x/y\""},
      {"github.com/x!", "invalid escaped module path \"github.com/x!\""},
      {"github.com/!1", "invalid escaped module path \"github.com/!1\""},
      {"github.com/x.", "invalid escaped module path \"github.com/x.\": malformed module path "
                        "\"github.com/x.\": trailing dot in path element"},
  };
  for (auto [escaped, message] : refused)
    EXPECT_EQ(text(module::UnescapePath(escaped).err), message);
  EXPECT_EQ(text(module::UnescapeVersion("v1.0.0-RC1").err),
            "invalid escaped version \"v1.0.0-RC1\"");
  // A literal "!" has to be refused, because "x.com/a!b" would otherwise share its escaped name
  // with "x.com/aB".
  EXPECT_EQ(text(module::EscapePath("x.com/a!b").err),
            "malformed module path \"x.com/a!b\": invalid char '!'");
  EXPECT_EQ(text(module::EscapeVersion("v1.0.0!").err),
            "version \"v1.0.0!\" invalid: disallowed version string");
  // A version becomes a single file name element, so one holding a slash is refused.
  EXPECT_EQ(text(module::EscapeVersion("../v1").err),
            "version \"../v1\" invalid: disallowed version string");
}

TEST(Module, MajorVersionSuffixes) {
  struct Split {
    const char* path;
    const char* prefix;
    const char* major;
    bool ok;
  };
  // When ok is false, prefix is the whole path and the suffix is empty. "x.com/y" also has an
  // empty suffix but is well formed, so callers must look at ok and not at pathMajor alone. The
  // host decides which form counts: ".v3" is a suffix on the versioned-import host and part of an
  // ordinary name on x.com, while "/v3" is refused on that host.
  const Split splits[] = {
      {"x.com/y/v2", "x.com/y", "/v2", true},
      {"x.com/y/v10", "x.com/y", "/v10", true},
      {"x.com/y", "x.com/y", "", true},
      {"x.com/y/v1", "x.com/y/v1", "", false},
      {"x.com/y/v0", "x.com/y/v0", "", false},
      {"x.com/y/v02", "x.com/y/v02", "", false},
      {"x.com/y/v2.1", "x.com/y/v2.1", "", false},
      {"x.com/v2", "x.com", "/v2", true},
      {"x.com/yv2", "x.com/yv2", "", true},
      {"gopkg.in/yaml.v3", "gopkg.in/yaml", ".v3", true},
      {"gopkg.in/yaml.v0", "gopkg.in/yaml", ".v0", true},
      {"gopkg.in/yaml.v1", "gopkg.in/yaml", ".v1", true},
      {"gopkg.in/check.v1-unstable", "gopkg.in/check", ".v1-unstable", true},
      {"gopkg.in/yaml.v03", "gopkg.in/yaml.v03", "", false},
      {"gopkg.in/yaml", "gopkg.in/yaml", "", false},
      {"gopkg.in/yaml/v3", "gopkg.in/yaml/v3", "", false},
      {"x.com/yaml.v3", "x.com/yaml.v3", "", true},
  };
  for (const Split& s : splits) {
    SCOPED_TRACE(s.path);
    module::SplitResult r = module::SplitPathVersion(s.path);
    EXPECT_EQ(r.prefix, s.prefix);
    EXPECT_EQ(r.pathMajor, s.major);
    EXPECT_EQ(r.ok, s.ok);
  }
  EXPECT_TRUE(module::IsVersionedImportPath(std::string(module::VersionedImportHost) + "/a.v1"));
  // The host must be followed by a slash; a longer host name that merely begins with the same text
  // does not count.
  EXPECT_FALSE(module::IsVersionedImportPath(std::string(module::VersionedImportHost) + "x/a.v1"));

  EXPECT_EQ(module::PathMajorPrefix("/v2"), "v2");
  EXPECT_EQ(module::PathMajorPrefix(".v1"), "v1");
  EXPECT_EQ(module::PathMajorPrefix(".v1-unstable"), "v1");
  EXPECT_EQ(module::PathMajorPrefix(""), "");
  EXPECT_TRUE(module::MatchPathMajor("v2.3.4", "/v2"));
  EXPECT_TRUE(module::MatchPathMajor("v1.0.0", ".v1-unstable"));
  EXPECT_TRUE(module::MatchPathMajor("v4.0.0+incompatible", ""));
  // The build suffix does not stand in the way when the path does carry the matching major
  // version.
  EXPECT_TRUE(module::MatchPathMajor("v4.0.0+incompatible", "/v4"));
  EXPECT_FALSE(module::MatchPathMajor("v3.0.0", "/v2"));
  EXPECT_EQ(text(module::CheckPathMajor("v3.0.0", "/v2")),
            "version \"v3.0.0\" invalid: should be v2, not v3");

  // The short form "v2.0" may not carry a build suffix, so the text is not a valid version and the
  // result is empty. Alone, as in "v2", a short form is filled up with zeros.
  EXPECT_EQ(module::CanonicalVersion("v2.0+incompatible"), "");
  EXPECT_EQ(module::CanonicalVersion("v2.0.0+incompatible"), "v2.0.0+incompatible");
  EXPECT_EQ(module::CanonicalVersion("v2.0.0+meta"), "v2.0.0");
  EXPECT_EQ(module::CanonicalVersion("v2"), "v2.0.0");
}

TEST(Module, SortPutsGoModAfterItsVersion) {
  // Neighbours are chosen to tell the sort rules apart: v1.2.0 precedes v1.10.0 because numbers
  // are compared as numbers, and v2.0.0 and v2.0.0+incompatible have equal precedence, so their
  // text decides. "HEAD" and "master" are not versions and follow byte order, upper case first.
  const std::vector<module::Version> want = {
      {"a.com/x", "v1.0.0-rc.1"},
      {"a.com/x", "v1.0.0"},
      {"a.com/x", "v1.0.0/go.mod"},
      {"a.com/x", "v1.2.0"},
      {"a.com/x", "v1.10.0/go.mod"},
      {"a.com/x", "v2.0.0"},
      {"a.com/x", "v2.0.0+incompatible"},
      {"a.com/x/v2", "v2.0.0"},
      {"a.com/y", "HEAD"},
      {"a.com/y", "master"},
  };
  std::vector<module::Version> list = want;
  // A fixed seed makes a failing order come up again on the next run.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    // No two entries are equal, so just one order is right. A comparison that wrongly took two of
    // them as equal would leave them in shuffled order, which a single round could miss.
    std::shuffle(list.begin(), list.end(), rng);
    module::Sort(list);
    ASSERT_EQ(list, want);
  }
}

// The nanoseconds are zero because a pseudo-version keeps whole seconds only; with a fraction, the
// time read back could not equal the one put in.
golib::time::Time utc(int y, int mo, int d, int h, int mi, int s) {
  return golib::time::Date(y, golib::time::Month(mo), d, h, mi, s, 0, golib::time::UTC);
}

TEST(Module, PseudoVersionsRoundTrip) {
  struct Case {
    const char* major;
    const char* base;
    const char* want;
    const char* base_back; // what PseudoVersionBase gives
  };
  // After a release the patch number goes up, with carry: v1.2.9 gives v1.2.10-0. A pre-release
  // keeps its patch number and gets ".0." instead, which sorts it after the tag but before v1.2.3.
  // A build suffix moves from the base to the very end.
  const Case cases[] = {
      {"", "", "v0.0.0-20190102030405-0123456789ab", ""},
      {"v2", "", "v2.0.0-20190102030405-0123456789ab", ""},
      {"", "v1.2.3", "v1.2.4-0.20190102030405-0123456789ab", "v1.2.3"},
      {"", "v1.2.9", "v1.2.10-0.20190102030405-0123456789ab", "v1.2.9"},
      {"", "v1.2.3-pre", "v1.2.3-pre.0.20190102030405-0123456789ab", "v1.2.3-pre"},
      {"", "v2.0.0+incompatible", "v2.0.1-0.20190102030405-0123456789ab+incompatible",
       "v2.0.0+incompatible"},
      {"", "v1.2.3-rc.1+incompatible", "v1.2.3-rc.1.0.20190102030405-0123456789ab+incompatible",
       "v1.2.3-rc.1+incompatible"},
  };
  // The time is taken in UTC whatever zone it is given in.
  golib::time::Time t = utc(2019, 1, 2, 3, 4, 5).In(golib::time::FixedZone("X", -7 * 3600));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    std::string v = module::PseudoVersion(c.major, c.base, t, "0123456789ab");
    // In its own zone t reads 20:04:05 on 1 January, so without the conversion to UTC the digits
    // would be 20190101200405.
    EXPECT_EQ(v, c.want);
    EXPECT_TRUE(module::IsPseudoVersion(v));
    auto [base, err] = module::PseudoVersionBase(v);
    EXPECT_EQ(text(err), "ok");
    EXPECT_EQ(base, c.base_back);
    EXPECT_EQ(module::PseudoVersionRev(v).value, "0123456789ab");
    auto [when, err2] = module::PseudoVersionTime(v);
    EXPECT_EQ(text(err2), "ok");
    // Here t still carries zone X, so the instants are compared and not the clock readings.
    EXPECT_TRUE(when.Equal(t));
  }
}

TEST(Module, PseudoVersionRecognition) {
  // The revision may have any length and letters of either case. In the last entry the pre-release
  // is "0.0", so the base tag is v1.0.0-0, not a release.
  const char* const pseudo[] = {
      "v0.0.0-20190102030405-abcdef",
      "v1.2.4-0.20190102030405-abcdef",
      "v1.2.3-a.b.0.20190102030405-ABCDEF",
      "v1.0.0-0.0.20190102030405-abcdef",
  };
  // Near misses, each stopped by a different detail: too few dashes, a time of 13 digits, no "0."
  // before the time, a "0." that is not an element of its own ("x0."), an empty revision, a
  // character outside letters and digits, and a short version with a pre-release.
  const char* const not_pseudo[] = {
      "v1.2.3",
      "v1.2.3-pre",
      "v0.0.0-2019010203040-abcdef",
      "v1.2.3-20190102030405-abcdef",
      "v1.2.3-x0.20190102030405-abcdef",
      "v0.0.0-20190102030405-",
      "v0.0.0-20190102030405-ab_c",
      "v0.0-20190102030405-abcdef",
      "master",
  };
  for (const char* v : pseudo)
    EXPECT_TRUE(module::IsPseudoVersion(v)) << v;
  for (const char* v : not_pseudo)
    EXPECT_FALSE(module::IsPseudoVersion(v)) << v;

  EXPECT_EQ(text(module::PseudoVersionBase("v1.2.3").err),
            "pseudo-version \"v1.2.3\" invalid: syntax error");
  // The shape is that of a pseudo-version, so IsPseudoVersion accepts it, yet no release comes
  // before patch 0. Recognition therefore does not promise that the base can be computed.
  EXPECT_EQ(text(module::PseudoVersionBase("v1.2.0-0.20190102030405-abcdef").err),
            "pseudo-version \"v1.2.0-0.20190102030405-abcdef\" invalid: version before v1.2.0 "
            "would have negative patch number");
  EXPECT_EQ(text(module::PseudoVersionBase("v2.0.0-20190102030405-abcdef+incompatible").err),
            "pseudo-version \"v2.0.0-20190102030405-abcdef+incompatible\" invalid: lacks base "
            "version, but has build metadata \"+incompatible\"");
  // Recognition only counts 14 digits; month 13 is noticed when the time is parsed.
  EXPECT_EQ(text(module::PseudoVersionTime("v0.0.0-20191302030405-abcdef").err),
            "pseudo-version \"v0.0.0-20191302030405-abcdef\" invalid: malformed time "
            "\"20191302030405\"");
}

TEST(Module, ZeroPseudoVersion) {
  // The default time is the first of January of year 1 at midnight, hence the digits
  // 00010101000000.
  EXPECT_EQ(module::ZeroPseudoVersion("v0"), "v0.0.0-00010101000000-000000000000");
  EXPECT_EQ(module::ZeroPseudoVersion("v2"), "v2.0.0-00010101000000-000000000000");
  EXPECT_TRUE(module::IsZeroPseudoVersion("v0.0.0-00010101000000-000000000000"));
  // The major version is taken from the argument itself, so the zero form of any major version is
  // recognised.
  EXPECT_TRUE(module::IsZeroPseudoVersion("v3.0.0-00010101000000-000000000000"));
  EXPECT_FALSE(module::IsZeroPseudoVersion("v0.0.0-00010101000000-000000000001"));
  // Time and revision are the zero ones, but the comparison is with the whole text
  // v0.0.0-00010101000000-000000000000, so a form with a base tag does not match.
  EXPECT_FALSE(module::IsZeroPseudoVersion("v0.0.1-0.00010101000000-000000000000"));
  EXPECT_TRUE(module::PseudoVersionTime(module::ZeroPseudoVersion("v0")).value.IsZero());
}

TEST(Module, MatchPrefixPatterns) {
  // In the first pattern "*" stays within one path element but may span dots, so
  // "a.b.corp.example.com" matches. The dot after it is literal, so the bare "corp.example.com"
  // does not.
  const char* globs = "*.corp.example.com,vault.example/private";
  const std::pair<const char*, bool> targets[] = {
      {"git.corp.example.com/x", true},   {"git.corp.example.com", true},
      {"corp.example.com/x", false},      {"a.b.corp.example.com/x", true},
      {"vault.example/private/y", true},  {"vault.example/private", true},
      {"vault.example/privately", false}, {"vault.example", false},
      {"other.example/private/y", false},
  };
  for (auto [target, want] : targets)
    EXPECT_EQ(module::MatchPrefixPatterns(globs, target), want) << target;

  EXPECT_TRUE(module::MatchPrefixPatterns(",,x.com/,", "x.com/y"));
  EXPECT_FALSE(module::MatchPrefixPatterns("", "x.com"));
  EXPECT_TRUE(module::MatchPrefixPatterns("x.com/*/c", "x.com/b/c/d"));
  // A target with fewer elements than the pattern cannot match, even though "*" would accept many
  // texts in the absent place.
  EXPECT_FALSE(module::MatchPrefixPatterns("x.com/*", "x.com"));
  // Two pattern elements, so only "x.com/bx" is compared and "/y" is left out.
  EXPECT_TRUE(module::MatchPrefixPatterns("x.co?/[a-c]x", "x.com/bx/y"));
  EXPECT_FALSE(module::MatchPrefixPatterns("x.com/[^a-c]x", "x.com/bx"));
  EXPECT_TRUE(module::MatchPrefixPatterns("x.com/[^a-c]x", "x.com/dx"));
  // The pattern text is x.com/a\*, where the backslash makes the star stand for itself.
  EXPECT_TRUE(module::MatchPrefixPatterns("x.com/a\\*", "x.com/a*"));
  EXPECT_FALSE(module::MatchPrefixPatterns("x.com/a\\*", "x.com/ab"));
  // A malformed pattern matches nothing, not even where its good part would.
  EXPECT_FALSE(module::MatchPrefixPatterns("x.com/[", "x.com/["));
  EXPECT_FALSE(module::MatchPrefixPatterns("x.com,y.com/[]", "y.com/a"));
  // A malformed pattern does not end the search: the one after the comma is still tried.
  EXPECT_TRUE(module::MatchPrefixPatterns("y.com/[],x.com", "x.com/a"));
}

} // namespace
