/*
 * Runs the legacy file parsers and ConvertLegacyConfig on small in-memory files and compares the
 * outcome as text. A table with one row per known format goes through ConverterFor and the parser
 * it returns, and describe flattens the parsed file for comparison. A second table holds input
 * that must be refused, with the message expected. The last test drives the whole conversion with
 * a stub resolver, so no module is looked up outside the process.
 */
#include "cmd/go/internal/modconv/modconv.h"

#include <gtest/gtest.h>

namespace {

// path@rev of each requirement, then "=> old@v new@v" of each replacement.
std::string describe(const modfile::File& f) {
  // Entries are written in the order the parser stored them, so a change of order fails the
  // comparison as much as a wrong value does.
  std::string s;
  for (const modfile::Require& r : f.Require)
    s += r.Mod.Path + "@" + r.Mod.Version + "\n";
  for (const modfile::Replace& r : f.Replace)
    s += "=> " + r.Old.Path + "@" + r.Old.Version + " " + r.New.Path + "@" + r.New.Version + "\n";
  return s;
}

// One input and its expected outcome: want is the text from describe in the format test, and the
// error message in the malformed one, where "" accepts any message.
struct Case {
  const char* file;
  const char* data;
  const char* want;
};

// Rows mix good entries with lines that must be dropped. In GLOCKFILE, "cmd" lines and the
// one-field "lonely" go, while indentation and a third field do no harm. In glide.lock, the name
// without a version is overwritten by the next name, and "testImports:" ends the section before
// its entry is read.
const Case cases[] = {
    {"GLOCKFILE",
     "x.example/a 1234abcd\ncmd x.example/tool\ncmd x.example/t2 v1\n"
     "lonely\n  x.example/b   v1.2.0  extra\n",
     "x.example/a@1234abcd\nx.example/b@v1.2.0\n"},
    {"Godeps/Godeps.json",
     R"({"ImportPath": "x.example/me", "GoVersion": "go1.9",
         "Deps": [{"ImportPath": "x.example/a/sub", "Comment": "v1", "Rev": "abc"},
                  {"ImportPath": "x.example/b", "Rev": "def"}]})",
     "x.example/a/sub@abc\nx.example/b@def\n"},
    {"dependencies.tsv",
     "x.example/a\tgit\tabc\t2017-01-01\nx.example/short\tgit\n"
     "x.example/b\thg\tdef\n",
     "x.example/a@abc\nx.example/b@def\n"},
    {"glide.lock",
     "hash: 123\nimports:\n- name: x.example/a\n  version: abc\n  subpackages:\n"
     "  - sub\n- name: x.example/noversion\n- name: x.example/b\n  version:  def \n"
     "testImports:\n- name: x.example/test\n  version: ghi\n",
     "x.example/a@abc\nx.example/b@def\n"},
    {"vendor.conf",
     "# comment\nx.example/a abc # why\nx.example/b def https://src.example/b\n"
     "x.example/alone\n",
     "x.example/a@abc\nx.example/b@def\n"},
    {"vendor.yml",
     "vendors:\n- path: x.example/a\n  rev: abc\n- path: x.example/b\n"
     "  rev: def\nother:\n- path: x.example/c\n  rev: ghi\n",
     "x.example/a@abc\nx.example/b@def\n"},
    {"vendor/manifest",
     R"({"version": 0, "dependencies": [{"importpath": "x.example/a", "revision": "abc",
         "branch": "master"}, {"importpath": "x.example/b", "revision": "def"}]})",
     "x.example/a@abc\nx.example/b@def\n"},
    {"vendor/vendor.json",
     R"({"package": [{"path": "x.example/a", "revision": "abc", "revisionTime": "2017"},
                     {"path": "x.example/b", "revision": "def"}]})",
     "x.example/a@abc\nx.example/b@def\n"},
    // The revision stays when "version" is a branch; a canonical version replaces it; the
    // sources become import paths without ".git" or ".hg".
    {"Gopkg.lock", R"(# generated
[[projects]]
  branch = "master"
  name = "x.example/a"
  revision = "abc"  # the commit
  version = "master"

[[projects]]
  name = "x.example/b"
  revision = "def"
  source = "git@src.example:team/b.git"
  version = "v1.2.0"

[[projects]]
  name = "x.example/c"
  revision = "ghi"
  source = "https://src.example/team/c.hg"

[[projects]]
  name = "x.example/d"
  revision = "jkl"
  source = "mirror.example/d"

[solve-meta]
  name = "ignored"
)",
     "x.example/a@abc\nx.example/b@v1.2.0\nx.example/c@ghi\nx.example/d@jkl\n"
     "=> x.example/b@v1.2.0 src.example/team/b@v1.2.0\n"
     "=> x.example/c@ghi src.example/team/c@ghi\n=> x.example/d@jkl mirror.example/d@jkl\n"},
};

TEST(Modconv, EveryFormatGivesItsEntries) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The prefix makes the lookup work from a full path: one-part names match on the last element,
    // names such as "vendor/manifest" on the last two.
    modconv::Parser parse = modconv::ConverterFor(std::string("/src/") + c.file);
    ASSERT_NE(parse, nullptr);
    auto [f, err] = parse(c.file, c.data);
    // Stops the test here on failure, since the file dereferenced next may be null when a parser
    // returns an error.
    ASSERT_FALSE(err) << err.Error();
    EXPECT_EQ(describe(*f), c.want);
  }
  // The last two elements are "src/manifest" here and "other/vendor.json" below. Neither is a
  // known name, so a file that merely shares the base name is not taken for a vendor file.
  EXPECT_EQ(modconv::ConverterFor("/src/manifest"), nullptr);
  EXPECT_EQ(modconv::ConverterFor("/src/other/vendor.json"), nullptr);
}

TEST(Modconv, MalformedFilesFail) {
  const Case errors[] = {
      {"Gopkg.lock", "[[projects]]\n  revision = \"abc\"\n",
       "Gopkg.lock: empty [[projects]] stanza ()"},
      {"Gopkg.lock", "[[projects]]\n  name = \"x.example/a\"\n  version = \"master\"\n",
       "Gopkg.lock: empty [[projects]] stanza (x.example/a)"},
      {"Gopkg.lock", "[[projects]]\n\n  name = \"x\\q\"\n",
       "Gopkg.lock:3: invalid quoted string: "
       "invalid syntax"},
      {"Gopkg.lock",
       "[[projects]]\n name = \"x.example/a\"\n revision = \"abc\"\n"
       " source = \"http://[::1\"\n",
       "\"http://[::1\" is not a valid URI"},
      {"vendor/vendor.json", "{\"package\": [", ""},
      {"Godeps/Godeps.json", "{\"Deps\": {}}", ""},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.data);
    auto [f, err] = modconv::ConverterFor(c.file)(c.file, c.data);
    ASSERT_TRUE(err);
    // The two JSON rows leave want empty: their message comes from the decoder and is not pinned
    // here.
    if (*c.want)
      EXPECT_EQ(err.Error(), c.want);
  }
}

// Entries resolve concurrently; the highest version of a module wins, a failed entry is left
// out, and a replaced entry resolves through its source.
TEST(Modconv, ConvertKeepsTheHighestVersion) {
  modfile::File f;
  const char* lock = "[[projects]]\n name = \"x.example/a\"\n revision = \"r1\"\n"
                     "[[projects]]\n name = \"x.example/a/sub\"\n revision = \"r2\"\n"
                     "[[projects]]\n name = \"x.example/bad\"\n revision = \"r3\"\n"
                     "[[projects]]\n name = \"x.example/old\"\n revision = \"r4\"\n"
                     " source = \"git@src.example:new.git\"\n";
  // Called from several threads at once, so it captures nothing and answers from its arguments
  // alone. Both x.example/a and x.example/a/sub map to module x.example/a, at v1.10.0 and v1.9.0;
  // as plain text v1.9.0 would sort higher, so the result shows that versions are compared by
  // semver.
  auto resolve = [](const std::string& path,
                    const std::string& rev) -> golib::Result<module::Version> {
    if (path == "x.example/bad")
      return {{}, golib::errors::New("no such module")};
    if (path == "src.example/new")
      return {{path, "v0.4.0"}, nullptr};
    return {{"x.example/a", rev == "r1" ? "v1.10.0" : "v1.9.0"}, nullptr};
  };
  ASSERT_FALSE(modconv::ConvertLegacyConfig(f, "/src/Gopkg.lock", lock, resolve));
  std::string got;
  for (const modfile::Require& r : f.Require)
    got += r.Mod.Path + "@" + r.Mod.Version + "\n";
  // Requirements come out sorted by module path, not in file order, because the conversion gathers
  // them in a std::map. x.example/bad is missing without failing the call.
  EXPECT_EQ(got, "src.example/new@v0.4.0\nx.example/a@v1.10.0\n");
  ASSERT_EQ(f.Replace.size(), 1u);
  // The old side keeps the raw revision r4 from the lock file, while the new side carries the
  // version it resolved to.
  EXPECT_EQ(f.Replace[0].Old.Path + "@" + f.Replace[0].Old.Version + " " + f.Replace[0].New.Path +
                "@" + f.Replace[0].New.Version,
            "x.example/old@r4 src.example/new@v0.4.0");

  // Passing the filled f again is fine, since both calls fail before they touch it. The file name
  // appears twice because the parser puts it in its own message and the conversion adds it again.
  EXPECT_EQ(modconv::ConvertLegacyConfig(f, "/src/Gopkg.lock", "[[projects]]\n", resolve).Error(),
            "parsing /src/Gopkg.lock: /src/Gopkg.lock: empty [[projects]] stanza ()");
  EXPECT_EQ(modconv::ConvertLegacyConfig(f, "/src/Cargo.lock", "", resolve).Error(),
            "unknown legacy config file /src/Cargo.lock");
}

} // namespace
