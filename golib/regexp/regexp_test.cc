// Regular expressions: every pattern the go command's tables hold compiles; the cgo flag
// lists match whole words; groups, named groups, successive matches, replacement and the
// error texts follow Go's rules.
#include "golib/regexp/regexp.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// The cgo flag allow-lists.
const char* const kCompilerFlags[] = {
    R"re(-D([A-Za-z_][A-Za-z0-9_]*)(=[^@\-]*)?)re",
    R"re(-U([A-Za-z_][A-Za-z0-9_]*))re",
    R"re(-F([^@\-].*))re",
    R"re(-I([^@\-].*))re",
    R"re(-O)re",
    R"re(-O([^@\-].*))re",
    R"re(-W)re",
    R"re(-W([^@,]+))re",
    R"re(-Wa,-mbig-obj)re",
    R"re(-Wp,-D([A-Za-z_][A-Za-z0-9_]*)(=[^@,\-]*)?)re",
    R"re(-Wp,-U([A-Za-z_][A-Za-z0-9_]*))re",
    R"re(-ansi)re",
    R"re(-f(no-)?asynchronous-unwind-tables)re",
    R"re(-f(no-)?blocks)re",
    R"re(-f(no-)builtin-[a-zA-Z0-9_]*)re",
    R"re(-f(no-)?common)re",
    R"re(-f(no-)?constant-cfstrings)re",
    R"re(-fdiagnostics-show-note-include-stack)re",
    R"re(-f(no-)?eliminate-unused-debug-types)re",
    R"re(-f(no-)?exceptions)re",
    R"re(-f(no-)?fast-math)re",
    R"re(-f(no-)?inline-functions)re",
    R"re(-finput-charset=([^@\-].*))re",
    R"re(-f(no-)?fat-lto-objects)re",
    R"re(-f(no-)?keep-inline-dllexport)re",
    R"re(-f(no-)?lto)re",
    R"re(-fmacro-backtrace-limit=(.+))re",
    R"re(-fmessage-length=(.+))re",
    R"re(-f(no-)?modules)re",
    R"re(-f(no-)?objc-arc)re",
    R"re(-f(no-)?objc-nonfragile-abi)re",
    R"re(-f(no-)?objc-legacy-dispatch)re",
    R"re(-f(no-)?omit-frame-pointer)re",
    R"re(-f(no-)?openmp(-simd)?)re",
    R"re(-f(no-)?permissive)re",
    R"re(-f(no-)?(pic|PIC|pie|PIE))re",
    R"re(-f(no-)?plt)re",
    R"re(-f(no-)?rtti)re",
    R"re(-f(no-)?split-stack)re",
    R"re(-f(no-)?stack-(.+))re",
    R"re(-f(no-)?strict-aliasing)re",
    R"re(-f(un)signed-char)re",
    R"re(-f(no-)?use-linker-plugin)re",
    R"re(-f(no-)?visibility-inlines-hidden)re",
    R"re(-fsanitize=(.+))re",
    R"re(-ftemplate-depth-(.+))re",
    R"re(-fvisibility=(.+))re",
    R"re(-g([^@\-].*)?)re",
    R"re(-m32)re",
    R"re(-m64)re",
    R"re(-m(abi|arch|cpu|fpu|tune)=([^@\-].*))re",
    R"re(-m(no-)?v?aes)re",
    R"re(-marm)re",
    R"re(-m(no-)?avx[0-9a-z]*)re",
    R"re(-mfloat-abi=([^@\-].*))re",
    R"re(-mfpmath=[0-9a-z,+]*)re",
    R"re(-m(no-)?avx[0-9a-z.]*)re",
    R"re(-m(no-)?ms-bitfields)re",
    R"re(-m(no-)?stack-(.+))re",
    R"re(-mmacosx-(.+))re",
    R"re(-mios-simulator-version-min=(.+))re",
    R"re(-miphoneos-version-min=(.+))re",
    R"re(-mtvos-simulator-version-min=(.+))re",
    R"re(-mtvos-version-min=(.+))re",
    R"re(-mwatchos-simulator-version-min=(.+))re",
    R"re(-mwatchos-version-min=(.+))re",
    R"re(-mnop-fun-dllimport)re",
    R"re(-m(no-)?sse[0-9.]*)re",
    R"re(-m(no-)?ssse3)re",
    R"re(-mthumb(-interwork)?)re",
    R"re(-mthreads)re",
    R"re(-mwindows)re",
    R"re(--param=ssp-buffer-size=[0-9]*)re",
    R"re(-pedantic(-errors)?)re",
    R"re(-pipe)re",
    R"re(-pthread)re",
    R"re(-?-std=([^@\-].*))re",
    R"re(-?-stdlib=([^@\-].*))re",
    R"re(--sysroot=([^@\-].*))re",
    R"re(-w)re",
    R"re(-x([^@\-].*))re",
    R"re(-v)re",
};
const char* const kLinkerFlags[] = {
    R"re(-F([^@\-].*))re",
    R"re(-l([^@\-].*))re",
    R"re(-L([^@\-].*))re",
    R"re(-O)re",
    R"re(-O([^@\-].*))re",
    R"re(-f(no-)?(pic|PIC|pie|PIE))re",
    R"re(-f(no-)?openmp(-simd)?)re",
    R"re(-fsanitize=([^@\-].*))re",
    R"re(-flat_namespace)re",
    R"re(-g([^@\-].*)?)re",
    R"re(-headerpad_max_install_names)re",
    R"re(-m(abi|arch|cpu|fpu|tune)=([^@\-].*))re",
    R"re(-mfloat-abi=([^@\-].*))re",
    R"re(-mmacosx-(.+))re",
    R"re(-mios-simulator-version-min=(.+))re",
    R"re(-miphoneos-version-min=(.+))re",
    R"re(-mthreads)re",
    R"re(-mwindows)re",
    R"re(-(pic|PIC|pie|PIE))re",
    R"re(-pthread)re",
    R"re(-rdynamic)re",
    R"re(-shared)re",
    R"re(-?-static([-a-z0-9+]*))re",
    R"re(-?-stdlib=([^@\-].*))re",
    R"re(-v)re",
    R"re(-Wl,--(no-)?allow-multiple-definition)re",
    R"re(-Wl,--(no-)?allow-shlib-undefined)re",
    R"re(-Wl,--(no-)?as-needed)re",
    R"re(-Wl,-Bdynamic)re",
    R"re(-Wl,-berok)re",
    R"re(-Wl,-Bstatic)re",
    R"re(-Wl,-Bsymbolic-functions)re",
    R"re(-Wl,-O([^@,\-][^,]*)?)re",
    R"re(-Wl,-d[ny])re",
    R"re(-Wl,--disable-new-dtags)re",
    R"re(-Wl,-e[=,][a-zA-Z0-9]*)re",
    R"re(-Wl,--enable-new-dtags)re",
    R"re(-Wl,--end-group)re",
    R"re(-Wl,--(no-)?export-dynamic)re",
    R"re(-Wl,-E)re",
    R"re(-Wl,-framework,[^,@\-][^,]+)re",
    R"re(-Wl,--hash-style=(sysv|olm|both))re",
    R"re(-Wl,-headerpad_max_install_names)re",
    R"re(-Wl,--no-undefined)re",
    R"re(-Wl,-R([^@\-][^,@]*$))re",
    R"re(-Wl,--just-symbols[=,]([^,@\-][^,@]+))re",
    R"re(-Wl,-rpath(-link)?[=,]([^,@\-][^,]+))re",
    R"re(-Wl,-s)re",
    R"re(-Wl,-search_paths_first)re",
    R"re(-Wl,-sectcreate,([^,@\-][^,]+),([^,@\-][^,]+),([^,@\-][^,]+))re",
    R"re(-Wl,--start-group)re",
    R"re(-Wl,-?-static)re",
    R"re(-Wl,-?-subsystem,(native|windows|console|posix|xbox))re",
    R"re(-Wl,-syslibroot[=,]([^,@\-][^,]+))re",
    R"re(-Wl,-undefined[=,]([^,@\-][^,]+))re",
    R"re(-Wl,-?-unresolved-symbols=[^,]+)re",
    R"re(-Wl,--(no-)?warn-([^,]+))re",
    R"re(-Wl,-?-wrap[=,][^,@\-][^,]*)re",
    R"re(-Wl,-z,(no)?execstack)re",
    R"re(-Wl,-z,relro)re",
    R"re([a-zA-Z0-9_/].*\.(a|o|obj|dll|dylib|so|tbd))re",
    R"re(\./.*\.(a|o|obj|dll|dylib|so|tbd))re",
};

// The other tables: cleaning tool output, test output, ldd output, the version-control
// tag, branch and revision patterns, the known hosts and scp-like remotes.
const char* const kOtherPatterns[] = {
    R"re(\[[^\[\]]+\.(cgo1|cover)\.go:[0-9]+(:[0-9]+)?\])re",
    R"re(\b_C2?(type|func|var|macro)_\B)re",
    R"re(coverage: (.*)\n)re",
    R"re(libc\.so[^ ]* => ([^ ]+))re",
    R"re((?m)^[^\n]+$)re",
    R"re((?m)^(.*?)/?$)re",
    R"re((?m)^\S+)re",
    R"re(XXXTODO)re",
    R"re((?m)^(tip)$)re",
    R"re(^revno:-)re",
    R"re((?m-s)^(\S+))re",
    R"re((?m-s)(?:tags|origin)/(\S+)$)re",
    R"re((?m-s)((?:tags|origin)/\S+)$)re",
    R"re((?m-s)(.*))re",
    R"re(^([a-zA-Z0-9_]+)@([a-zA-Z0-9._-]+):(.*)$)re",
};

const char* const kAnyServer =
    R"re((?P<root>(?P<repo>([a-z0-9.\-]+\.)+[a-z0-9.\-]+(:[0-9]+)?(/~?[A-Za-z0-9_.\-]+)+?)\.(?P<vcs>bzr|fossil|git|hg|svn))(/~?[A-Za-z0-9_.\-]+)*$)re";

TEST(Regexp, EveryTablePatternCompiles) {
  EXPECT_EQ(std::size(kCompilerFlags), 82u);
  EXPECT_EQ(std::size(kLinkerFlags), 62u);
  for (const char* p : kCompilerFlags)
    EXPECT_FALSE(regexp::Compile(p).err) << p;
  for (const char* p : kLinkerFlags)
    EXPECT_FALSE(regexp::Compile(p).err) << p;
  for (const char* p : kOtherPatterns)
    EXPECT_FALSE(regexp::Compile(p).err) << p;
  EXPECT_FALSE(regexp::Compile(std::string("^") + kAnyServer).err);
}

bool Allowed(const char* const* list, size_t n, std::string_view word) {
  for (size_t i = 0; i < n; ++i)
    if (regexp::MustCompile(list[i])->MatchWhole(word))
      return true;
  return false;
}

TEST(Regexp, FlagListsMatchWholeWords) {
  struct {
    const char* word;
    bool compiler, linker;
  } cases[] = {
      {"-Ifoo", true, false},
      {"-I@foo", false, false},
      {"-I-foo", false, false},
      {"-DX=1", true, false},
      {"-DX=@y", false, false},
      {"-fplugin=x.so", false, false},
      {"-O2", true, true},
      {"-Wl,--as-needed", false, true},
      {"-Wall", true, false},
      {"-Wl,-rpath,/opt/lib", false, true},
      {"-Wl,-rpath,@x", false, false},
      {"-lm", false, true},
      {"libfoo.a", false, true},
      {"./x.so", false, true},
      {"-pthread", true, true},
      {"x-pthread", false, false}, // no match inside a word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Allowed(kCompilerFlags, std::size(kCompilerFlags), c.word), c.compiler) << c.word;
    EXPECT_EQ(Allowed(kLinkerFlags, std::size(kLinkerFlags), c.word), c.linker) << c.word;
  }
}

TEST(Regexp, AnyServerPatternGivesItsNamedGroups) {
  auto re = regexp::MustCompile(std::string("^") + kAnyServer);
  std::vector<std::string> m = re->FindStringSubmatch("example.org:8080/~u/repo.git/sub/pkg");
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("root"))], "example.org:8080/~u/repo.git");
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("repo"))], "example.org:8080/~u/repo");
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("vcs"))], "git");
  EXPECT_EQ(re->SubexpNames()[1], "root");
  EXPECT_EQ(re->SubexpIndex("nope"), -1);
  m = re->FindStringSubmatch("code.example.com/project.hg");
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[static_cast<size_t>(re->SubexpIndex("vcs"))], "hg");
  EXPECT_TRUE(re->FindStringSubmatch("nodot/x.git").empty());
}

TEST(Regexp, MatchesGroupsAndSuccessiveMatches) {
  // Multi-line tags: group 1 of every line.
  auto tags = regexp::MustCompile(R"re((?m-s)(?:tags|origin)/(\S+)$)re");
  std::string refs = "abc refs/tags/v1.0\ndef refs/remotes/origin/main\nghi refs/heads/x\n";
  std::vector<std::string> got;
  for (const auto& m : tags->FindAllStringSubmatch(refs, -1))
    got.push_back(m[1]);
  EXPECT_EQ(got, (std::vector<std::string>{"v1.0", "main"}));

  // Unmatched groups are empty strings, and -1 in index form.
  auto alt = regexp::MustCompile("(a)|(b)");
  EXPECT_EQ(alt->FindStringSubmatch("b"), (std::vector<std::string>{"b", "", "b"}));
  EXPECT_EQ(alt->FindStringSubmatchIndex("xb"), (std::vector<int>{1, 2, -1, -1, 1, 2}));
  EXPECT_TRUE(alt->FindStringIndex("c").empty());

  // Empty matches: one per position, none right after a match.
  auto star = regexp::MustCompile("a*");
  EXPECT_EQ(star->FindAllString("baaab", -1), (std::vector<std::string>{"", "aaa", ""}));
  EXPECT_EQ(star->FindAllString("baaab", 2), (std::vector<std::string>{"", "aaa"}));
  // Positions step by runes, not bytes.
  EXPECT_EQ(regexp::MustCompile("")->FindAllString("é", -1).size(), 2u);

  // "^" and "\b" see the text before the search position.
  auto start = regexp::MustCompile(R"re(^x|\bq)re");
  EXPECT_EQ(start->FindAllString("xxq q", -1), (std::vector<std::string>{"x", "q"}));
  // Without (?s) a dot does not take a line end; "$" is the end of the text.
  EXPECT_FALSE(regexp::MustCompile("a.b")->MatchString("a\nb"));
  EXPECT_FALSE(regexp::MustCompile("a$")->MatchString("a\n"));
  EXPECT_TRUE(regexp::MustCompile("(?s)a.b")->MatchString("a\nb"));
  // Leftmost-first, not longest.
  EXPECT_EQ(regexp::MustCompile("a|ab")->FindString("ab"), "a");
  EXPECT_TRUE(regexp::MustCompile("a|ab")->MatchWhole("ab"));
}

TEST(Regexp, ReplaceAndSplit) {
  // Cleaning cgo output: positions deleted, then generated names shortened.
  auto pos = regexp::MustCompile(R"re(\[[^\[\]]+\.(cgo1|cover)\.go:[0-9]+(:[0-9]+)?\])re");
  auto name = regexp::MustCompile(R"re(\b_C2?(type|func|var|macro)_\B)re");
  std::string out = "x.go:3: cannot use _Ctype_int [x.cgo1.go:12:3] as int";
  out = pos->ReplaceAllString(out, "");
  out = name->ReplaceAllString(out, "C.");
  EXPECT_EQ(out, "x.go:3: cannot use C.int  as int");

  auto kv = regexp::MustCompile(R"re((?P<k>\w+)=(\w+))re");
  EXPECT_EQ(kv->ReplaceAllString("a=1 b=2", "$2:${k}$$"), "1:a$ 2:b$");
  EXPECT_EQ(kv->ReplaceAllString("a=1", "$1x"), ""); // "$1x" names the group "1x"
  EXPECT_EQ(kv->ReplaceAllLiteralString("a=1", "$1"), "$1");
  EXPECT_EQ(regexp::MustCompile("a*")->ReplaceAllString("baaac", "-"), "-b-c-");

  EXPECT_EQ(regexp::MustCompile(",")->Split("a,b,,c", -1),
            (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(regexp::MustCompile(",")->Split("a,b,c", 2), (std::vector<std::string>{"a", "b,c"}));
}

TEST(Regexp, QuotingAndErrors) {
  std::string literal = R"(a.b*c+(d)[e]{f}^$|\?)";
  auto re = regexp::MustCompile("^" + regexp::QuoteMeta(literal) + "$");
  EXPECT_TRUE(re->MatchString(literal));
  EXPECT_FALSE(re->MatchString("aXb*c+(d)[e]{f}^$|\\?"));

  struct {
    const char* pattern;
    const char* error;
  } cases[] = {
      {"(", "error parsing regexp: missing closing ): `(`"},
      {"a)", "error parsing regexp: unexpected ): `a)`"},
      {"[a", "error parsing regexp: missing closing ]: `[a`"},
      {"a**", "error parsing regexp: invalid nested repetition operator: `**`"},
      {"*", "error parsing regexp: missing argument to repetition operator: `*`"},
      {R"(\8)", "error parsing regexp: invalid escape sequence: `\\8`"},
      {"(?P<n>a)(?P<n>b)", "error parsing regexp: invalid named capture: `(?P<n>`"},
  };
  for (const auto& c : cases) {
    auto [r, err] = regexp::Compile(c.pattern);
    ASSERT_TRUE(err) << c.pattern;
    EXPECT_EQ(err.Error(), c.error) << c.pattern;
  }
  EXPECT_EQ(regexp::MatchString("(", "x").err.Error(),
            "error parsing regexp: missing closing ): `(`");
}

} // namespace
} // namespace golib
