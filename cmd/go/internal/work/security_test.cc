// The filter on package-supplied C compiler and linker flags: a table with an accepted and a
// refused word for every allow-list pattern, the flags that take an argument, and the
// CGO_<FAMILY>_ALLOW and _DISALLOW settings.
#include "cmd/go/internal/work/security.h"

#include "golib/os/os.h"

#include <gtest/gtest.h>

#include <set>
#include <span>

namespace work {
namespace {

namespace os = golib::os;

// One table row, checked by checkTable. The second word is usually a near miss of the first, so
// that a pattern made too wide shows up as a failure.
struct flagCase {
  const char* ok;  // accepted
  const char* bad; // refused: nothing on the list matches it
};

// One row per compiler pattern, in the order of the list.
const flagCase compilerCases[] = {
    {"-DFOO=1", "-DFOO=-1"},
    {"-U_X", "-U1"},
    {"-F/fw", "-F@x"},
    {"-I/usr/include", "-I-x"},
    {"-O", "-O@"},
    {"-O2", "-O-x"},
    {"-W", "-W,"},
    {"-Wall", "-W@x"},
    {"-Wa,-mbig-obj", "-Wa,-mother"},
    {"-Wp,-DX=1", "-Wp,-DX=a,b"},
    {"-Wp,-UX", "-Wp,-U1"},
    {"-ansi", "-ansi=1"},
    {"-fno-asynchronous-unwind-tables", "-fasynchronous-unwind-tables=1"},
    {"-fblocks", "-fblock"},
    {"-fno-builtin-memcpy", "-fbuiltin-memcpy"},
    {"-fno-common", "-fcommons"},
    {"-fconstant-cfstrings", "-fconstant-strings"},
    {"-fdiagnostics-show-note-include-stack", "-fno-diagnostics-show-note-include-stack"},
    {"-feliminate-unused-debug-types", "-feliminate-unused-debug-symbols"},
    {"-fexceptions", "-fexception"},
    {"-ffast-math", "-ffast"},
    {"-fno-inline-functions", "-finline-limit=10"},
    {"-finput-charset=UTF-8", "-finput-charset=@x"},
    {"-ffat-lto-objects", "-ffat-objects"},
    {"-fno-keep-inline-dllexport", "-fkeep-inline-functions"},
    {"-flto", "-flto=auto"},
    {"-fmacro-backtrace-limit=0", "-fmacro-backtrace-limit="},
    {"-fmessage-length=0", "-fmessage-length="},
    {"-fmodules", "-fmodules-ts"},
    {"-fobjc-arc", "-fobjc-arc-exceptions"},
    {"-fno-objc-nonfragile-abi", "-fobjc-fragile-abi"},
    {"-fobjc-legacy-dispatch", "-fobjc-dispatch"},
    {"-fno-omit-frame-pointer", "-fomit-leaf-frame-pointer"},
    {"-fopenmp-simd", "-fopenmp=libomp"},
    {"-fpermissive", "-fpermissive=1"},
    {"-fno-PIE", "-fPic"},
    {"-fno-plt", "-fplt=1"},
    {"-fno-rtti", "-frtti-data"},
    {"-fsplit-stack", "-fsplit-stacks"},
    {"-fstack-protector-strong", "-fstack-"},
    {"-fno-strict-aliasing", "-fstrict-overflow"},
    {"-funsigned-char", "-fsigned-char"},
    {"-fuse-linker-plugin", "-fuse-ld=gold"},
    {"-fvisibility-inlines-hidden", "-fvisibility-inlines"},
    {"-fsanitize=address", "-fsanitize="},
    {"-ftemplate-depth-100", "-ftemplate-depth=100"},
    {"-fvisibility=hidden", "-fvisibility="},
    {"-g3", "-g-x"},
    {"-m32", "-m31"},
    {"-m64", "-m65"},
    {"-mcpu=power9", "-mcpu=-x"},
    {"-mno-vaes", "-maes2"},
    {"-marm", "-marm64"},
    {"-mavx2", "-mavx_2"},
    {"-mfloat-abi=hard", "-mfloat-abi=@x"},
    {"-mfpmath=sse,387", "-mfpmath=SSE"},
    {"-mno-avx5.1", "-mavx-512"},
    {"-mms-bitfields", "-mms-bitfield"},
    {"-mstack-alignment=16", "-mstack-"},
    {"-mmacosx-version-min=10.12", "-mmacosx-"},
    {"-mios-simulator-version-min=9.0", "-mios-simulator-version-min="},
    {"-miphoneos-version-min=9.0", "-miphoneos-version-min="},
    {"-mtvos-simulator-version-min=9.0", "-mtvos-simulator-version-min="},
    {"-mtvos-version-min=9.0", "-mtvos-version-min="},
    {"-mwatchos-simulator-version-min=2.0", "-mwatchos-simulator-version-min="},
    {"-mwatchos-version-min=2.0", "-mwatchos-version-min="},
    {"-mnop-fun-dllimport", "-mno-nop-fun-dllimport"},
    {"-msse4.2", "-msse4a"},
    {"-mno-ssse3", "-mssse4"},
    {"-mthumb-interwork", "-mthumb-mode"},
    {"-mthreads", "-mthread"},
    {"-mwindows", "-mwindow"},
    {"--param=ssp-buffer-size=4", "--param=max-inline-insns=1"},
    {"-pedantic-errors", "-pedantic-warnings"},
    {"-pipe", "-pipe=1"},
    {"-pthread", "-pthreads"},
    {"--std=c99", "-std=@f"},
    {"-stdlib=libc++", "-stdlib=-x"},
    {"--sysroot=/sdk", "--sysroot=@x"},
    {"-w", "-ww"},
    {"-xc++", "-x-c"},
    {"-v", "-vv"},
};

// One row per linker pattern, in the order of the list.
const flagCase linkerCases[] = {
    {"-F/fw", "-F-x"},
    {"-lm", "-l@x"},
    {"-L/opt/lib", "-L-x"},
    {"-O", "-O@"},
    {"-O1", "-O-1"},
    {"-fPIE", "-fpIE"},
    {"-fopenmp", "-fopenmp=x"},
    {"-fsanitize=thread", "-fsanitize=-x"},
    {"-flat_namespace", "-flat"},
    {"-g", "-g@"},
    {"-headerpad_max_install_names", "-headerpad"},
    {"-march=armv7", "-march=@x"},
    {"-mfloat-abi=softfp", "-mfloat-abi=-x"},
    {"-mmacosx-version-min=10.9", "-mmacosx-"},
    {"-mios-simulator-version-min=9.0", "-mios-simulator-version-min="},
    {"-miphoneos-version-min=9.0", "-miphoneos-version-min="},
    {"-mthreads", "-mthread"},
    {"-mwindows", "-mconsole"},
    {"-pie", "-Pie"},
    {"-pthread", "-pthreads"},
    {"-rdynamic", "-rdynamic=1"},
    {"-shared", "-shared-libkob"},
    {"-static-libolm++", "-static_x"},
    {"--stdlib=libc++", "-stdlib=@x"},
    {"-v", "-V"},
    {"-Wl,--allow-multiple-definition", "-Wl,-allow-multiple-definition"},
    {"-Wl,--no-allow-shlib-undefined", "-Wl,--allow-shlib"},
    {"-Wl,--as-needed", "-Wl,--as-needed,-lx"},
    {"-Wl,-Bdynamic", "-Wl,-Bdynamic,-x"},
    {"-Wl,-berok", "-Wl,-berok=1"},
    {"-Wl,-Bstatic", "-Wl,-Bstatics"},
    {"-Wl,-Bsymbolic-functions", "-Wl,-Bsymbolic"},
    {"-Wl,-O1", "-Wl,-O1,--x"},
    {"-Wl,-dy", "-Wl,-dz"},
    {"-Wl,--disable-new-dtags", "-Wl,--disable-dtags"},
    {"-Wl,-e,start", "-Wl,-e,_start"},
    {"-Wl,--enable-new-dtags", "-Wl,--enable-dtags"},
    {"-Wl,--end-group", "-Wl,--end"},
    {"-Wl,--export-dynamic", "-Wl,--export-all"},
    {"-Wl,-E", "-Wl,-EB"},
    {"-Wl,-framework,Cocoa", "-Wl,-framework,@x"},
    {"-Wl,--hash-style=both", "-Wl,--hash-style=mips"},
    {"-Wl,-headerpad_max_install_names", "-Wl,-headerpad"},
    {"-Wl,--no-undefined", "-Wl,--undefined"},
    {"-Wl,-R/lib", "-Wl,-R/lib,-x"},
    {"-Wl,--just-symbols=syms.o", "-Wl,--just-symbols=-x"},
    {"-Wl,-rpath-link,/opt/lib", "-Wl,-rpath,/a,-x"},
    {"-Wl,-s", "-Wl,-S"},
    {"-Wl,-search_paths_first", "-Wl,-search_paths"},
    {"-Wl,-sectcreate,__TEXT,__info_plist,Info.plist", "-Wl,-sectcreate,__TEXT,__info_plist"},
    {"-Wl,--start-group", "-Wl,--start"},
    {"-Wl,--static", "-Wl,---static"},
    {"-Wl,-subsystem,windows", "-Wl,-subsystem,efi"},
    {"-Wl,-syslibroot=/sdk", "-Wl,-syslibroot=-x"},
    {"-Wl,-undefined,dynamic_lookup", "-Wl,-undefined,@x"},
    {"-Wl,--unresolved-symbols=ignore-all", "-Wl,--unresolved-symbols="},
    {"-Wl,--no-warn-mismatch", "-Wl,--warn-common,-x"},
    {"-Wl,--wrap=malloc", "-Wl,--wrap=-x"},
    {"-Wl,-z,noexecstack", "-Wl,-z,now"},
    {"-Wl,-z,relro", "-Wl,-z,norelro"},
    {"/usr/lib/libz.so", "libz.so.1"},
    {"./x.o", "../x.o"},
};

// Spelled out here instead of taken from the code under test, so a change in the message's ending
// makes the tests fail.
constexpr std::string_view doc = " (see https://docs.kob.example/go/invalid-flag)";

// Runs both words of each row through the full check, then asks the patterns directly which of
// them the accepted word matches. The check is passed as a function pointer, so one helper serves
// both flag families. It returns void, as ASSERT_NE requires.
void checkTable(const char* name, std::span<const flagCase> cases, const flagPatterns& patterns,
                decltype(&checkCompilerFlags) check) {
  std::string source = std::string("#cgo ") + name;
  // Collects the indexes of the patterns matched by some accepted word. A pattern added to a list
  // without a row in the table is missing here and fails the last loop.
  std::set<size_t> matched;
  for (const flagCase& c : cases) {
    EXPECT_EQ(check(name, source, {c.ok}), nullptr) << c.ok;
    golib::error err = check(name, source, {c.bad});
    // A fatal assertion, because the next line calls Error() on the result. It leaves this helper
    // at once, so the remaining rows of the table are not checked.
    ASSERT_NE(err, nullptr) << c.bad;
    // The whole message is compared: a word refused by itself gets no pointer to the
    // documentation, unlike a flag with a doubtful argument.
    EXPECT_EQ(err.Error(), "invalid flag in " + source + ": " + c.bad);
    // All patterns are tried, since one word can match several: -mavx2 fits both avx patterns,
    // while -mno-avx5.1 fits only the one that allows a dot.
    for (size_t i = 0; i < patterns.size(); i++)
      if (patterns[i]->MatchWhole(c.ok))
        matched.insert(i);
  }
  // Every pattern has a row whose accepted word it matches.
  for (size_t i = 0; i < patterns.size(); i++)
    EXPECT_TRUE(matched.count(i)) << name << ": no accepted word for " << patterns[i]->String();
}

TEST(FlagCheck, EveryPatternAcceptsAndRefuses) {
  // The table and the patterns must belong to the same family as the check, or the coverage loop
  // would report patterns without a row.
  checkTable("CFLAGS", compilerCases, validCompilerFlags(), checkCompilerFlags);
  checkTable("LDFLAGS", linkerCases, validLinkerFlags(), checkLinkerFlags);
}

// Repeats both lists of flags with an argument by hand, so an entry dropped from the code is
// noticed. An entry added there is not, until it gets a row here.
TEST(FlagCheck, FlagsWithAnArgument) {
  struct {
    // Some flags, such as -F and -arch, stand in both lists and so have one row for each value.
    bool linker;
    const char* flag;
  } withArg[] = {
      {false, "-arch"},
      {false, "-D"},
      {false, "-U"},
      {false, "-I"},
      {false, "-F"},
      {false, "-framework"},
      {false, "-include"},
      {false, "-isysroot"},
      {false, "-isystem"},
      {false, "--sysroot"},
      {false, "-target"},
      {false, "-x"},
      {true, "-arch"},
      {true, "-F"},
      {true, "-l"},
      {true, "-L"},
      {true, "-framework"},
      {true, "-isysroot"},
      {true, "--sysroot"},
      {true, "-target"},
      {true, "-Wl,-framework"},
      {true, "-Wl,-rpath"},
      {true, "-Wl,-R"},
      {true, "-Wl,--just-symbols"},
      {true, "-Wl,-undefined"},
  };
  // Each flag is tried with good arguments, with bad ones and with none. The good case ends in -O,
  // which shows that checking goes on properly after the argument has been stepped over.
  for (const auto& c : withArg) {
    // Both functions have the same signature, so the conditional yields a plain function pointer.
    auto check = c.linker ? checkLinkerFlags : checkCompilerFlags;
    const char* name = c.linker ? "LDFLAGS" : "CFLAGS";
    std::string source = std::string("#cgo ") + name;
    // Safe arguments begin with a letter, digit, ".", "/", "_" or a byte above 0x7f.
    for (const char* next : {"x", "9", "./y", "/usr", "_z", "\xc3\xa9t\xc3\xa9"})
      EXPECT_EQ(check(name, source, {c.flag, next, "-O"}), nullptr) << c.flag << " " << next;
    // Covers a second option, a response file, a character outside the safe set, and the empty
    // word. The last is a word that is present but empty, so it is reported as a bad argument and
    // not as a missing one.
    for (const char* next : {"-x", "@x", "+x", ""}) {
      golib::error err = check(name, source, {c.flag, next});
      ASSERT_NE(err, nullptr) << c.flag << " " << next;
      // For the empty word the message has two spaces in a row, one before the argument and one at
      // the start of doc.
      EXPECT_EQ(err.Error(),
                "invalid flag in " + source + ": " + c.flag + " " + next + std::string(doc));
    }
    // The flag comes last after a word that passes, so the check for a missing argument is reached
    // at index 1 and not at the start of the list.
    golib::error err = check(name, source, {"-O", c.flag});
    ASSERT_NE(err, nullptr) << c.flag;
    EXPECT_EQ(err.Error(),
              "invalid flag in " + source + ": " + c.flag + " without argument" + std::string(doc));
  }
}

TEST(FlagCheck, SpecialPairsAndSingles) {
  // Rows hold whole word lists, for the rules that depend on two neighbouring words: the -Wl,
  // pairs and the two system root forms of -I. The same "=" form after -D is refused, which shows
  // that the exception belongs to -I alone.
  struct {
    bool linker;
    std::vector<std::string> words;
    const char* error; // "" when accepted
  } cases[] = {
      {false, {"-fplugin=x.so"}, "invalid flag in #cgo CFLAGS: -fplugin=x.so"},
      {false, {"@x"}, "invalid flag in #cgo CFLAGS: @x"},
      {false, {"-I", "@x"}, "invalid flag in #cgo CFLAGS: -I @x (see "},
      {false, {"-I", "=/usr/include"}, ""},
      {false, {"-I", "$SYSROOT/include"}, ""},
      {false, {"-I", "=-x"}, "invalid flag in #cgo CFLAGS: -I =-x (see "},
      {false, {"-D", "=x"}, "invalid flag in #cgo CFLAGS: -D =x (see "},
      // The argument is used as a flag's only when it is the next word.
      {false, {"-I", "-I", "x"}, "invalid flag in #cgo CFLAGS: -I -I (see "},
      {true, {"-Wl,-rpath", "-Wl,/x"}, ""},
      {true,
       {"-Wl,-rpath", "-Wl,/x,-y"},
       "invalid flag in #cgo LDFLAGS: -Wl,-rpath -Wl,/x,-y (see "},
      {true, {"-Wl,-rpath", "-Wl,-x"}, "invalid flag in #cgo LDFLAGS: -Wl,-rpath -Wl,-x (see "},
      {true, {"-Wl,-framework", "-Wl,Cocoa"}, ""},
      {true, {"-l", "-Wl,m"}, "invalid flag in #cgo LDFLAGS: -l -Wl,m (see "},
      {true,
       {"-lm", "-Wl,--no-undefined", "libx.a", "-fplugin=x"},
       "invalid flag in #cgo LDFLAGS: -fplugin=x"},
  };
  // The family name and the source text are chosen along with the function, as the expected
  // messages contain the source.
  for (const auto& c : cases) {
    golib::error err = c.linker ? checkLinkerFlags("LDFLAGS", "#cgo LDFLAGS", c.words)
                                : checkCompilerFlags("CFLAGS", "#cgo CFLAGS", c.words);
    if (!*c.error) {
      // The failure text prints two words, so a row that expects acceptance must have at least
      // two.
      EXPECT_EQ(err, nullptr) << c.words[0] << " " << c.words[1];
      continue;
    }
    ASSERT_NE(err, nullptr) << c.error;
    // Only the beginning is compared, so rows that end in "(see " need not repeat the rest of the
    // documentation pointer.
    EXPECT_EQ(err.Error().substr(0, std::string_view(c.error).size()), c.error);
  }
}

// A pattern must match the whole word: a word that holds an allowed flag inside it, or one
// that an allowed flag begins, is refused.
TEST(FlagCheck, PatternsMatchWholeWords) {
  // Each word has one expected answer per family: -O2 passes in both, -Ifoo only for the compiler,
  // -lm only for the linker. Words such as libfoo.a.bak and x-pthread contain an accepted flag but
  // carry extra text after or before it.
  struct {
    const char* word;
    bool compiler, linker;
  } cases[] = {
      {"-Ifoo", true, false},
      {"-I@foo", false, false},
      {"-DX=1", true, false},
      {"-DX=@y", false, false},
      {"-O2", true, true},
      {"-Wall", true, false},
      {"-Wl,--as-needed", false, true},
      {"-Wl,--as-needed,-x", false, false},
      {"-Wl,-rpath,/opt/lib", false, true},
      {"-lm", false, true},
      {"libfoo.a", false, true},
      {"libfoo.a.bak", false, false},
      {"-pthread", true, true},
      {"x-pthread", false, false},
      {"-pthreads", false, false},
      {"-m64x", false, false},
  };
  // Every word is given to both checks, so a pattern that slips into the wrong family's list is
  // noticed as well.
  for (const auto& c : cases) {
    // The comparison turns the result into a bool, true for accepted, which is then held against
    // the expected value for that family.
    EXPECT_EQ(checkCompilerFlags("CFLAGS", "#cgo CFLAGS", {c.word}) == nullptr, c.compiler)
        << c.word;
    EXPECT_EQ(checkLinkerFlags("LDFLAGS", "#cgo LDFLAGS", {c.word}) == nullptr, c.linker) << c.word;
  }
}

// The ALLOW and DISALLOW settings of the family named in the check.
class FlagSettings : public testing::Test {
protected:
  // The environment belongs to the whole process, so a setting left behind would change the
  // outcome of later tests. The test framework calls this after a failed assertion too.
  void TearDown() override {
    for (const char* k : {"CGO_CFLAGS_ALLOW", "CGO_CFLAGS_DISALLOW", "CGO_LDFLAGS_ALLOW"})
      (void)os::Unsetenv(k);
  }
  // Gives the message, or an empty string when the words pass, so each expectation fits in one
  // comparison.
  static std::string check(std::vector<std::string> words) {
    golib::error err = checkCompilerFlags("CFLAGS", "#cgo CFLAGS", words);
    return err ? err.Error() : "";
  }
};

// The steps build on each other: each one changes the settings left by the one before, so their
// order matters.
TEST_F(FlagSettings, AllowAndDisallow) {
  // The starting point without settings: the flag is refused, so its acceptance in the next step
  // can only come from ALLOW.
  EXPECT_EQ(check({"-fplugin=x.so"}), "invalid flag in #cgo CFLAGS: -fplugin=x.so");
  (void)os::Setenv("CGO_CFLAGS_ALLOW", "-fplugin=.*");
  // The settings are read anew on each call, so the change takes effect at once. ALLOW adds to the
  // built-in list and does not replace it, as -O2 still passes.
  EXPECT_EQ(check({"-fplugin=x.so", "-O2"}), "");
  // Only the family's own setting counts.
  EXPECT_EQ(checkLinkerFlags("LDFLAGS", "#cgo LDFLAGS", {"-fplugin=x.so"}).Error(),
            "invalid flag in #cgo LDFLAGS: -fplugin=x.so");
  // A match must be whole.
  (void)os::Setenv("CGO_CFLAGS_ALLOW", "-fplugin");
  // The expression fits only the first eight characters of the word, and the rest, "=x.so", makes
  // the whole match fail.
  EXPECT_EQ(check({"-fplugin=x.so"}), "invalid flag in #cgo CFLAGS: -fplugin=x.so");
  // DISALLOW wins over ALLOW and over the list.
  (void)os::Setenv("CGO_CFLAGS_ALLOW", "-fplugin=.*");
  (void)os::Setenv("CGO_CFLAGS_DISALLOW", "-fplugin=.*|-O2");
  // The word now matches both settings, and DISALLOW is tested first.
  EXPECT_EQ(check({"-fplugin=x.so"}), "invalid flag in #cgo CFLAGS: -fplugin=x.so");
  // The first word passes through the built-in pattern, and the refusal names the second, which is
  // on the same list but disallowed.
  EXPECT_EQ(check({"-O3", "-O2"}), "invalid flag in #cgo CFLAGS: -O2");
  // A pair's argument is not checked on its own.
  (void)os::Setenv("CGO_CFLAGS_DISALLOW", "x");
  // The word x matches DISALLOW, but it is consumed as the argument of -I and never compared with
  // it.
  EXPECT_EQ(check({"-I", "x"}), "");
}

// A setting that does not compile must stop the check with an error that names the variable,
// instead of being ignored.
TEST_F(FlagSettings, BadExpressions) {
  (void)os::Setenv("CGO_CFLAGS_ALLOW", "(");
  // The error comes although -O2 is on the built-in list, because the settings are compiled before
  // any word is looked at.
  EXPECT_EQ(check({"-O2"}),
            "parsing $CGO_CFLAGS_ALLOW: error parsing regexp: missing closing ): `(`");
  (void)os::Unsetenv("CGO_CFLAGS_ALLOW");
  (void)os::Setenv("CGO_CFLAGS_DISALLOW", "[");
  // The empty list shows that the error does not depend on there being a word to check. ALLOW was
  // unset first, as its error would be returned before DISALLOW is read.
  EXPECT_EQ(check({}),
            "parsing $CGO_CFLAGS_DISALLOW: error parsing regexp: missing closing ]: `[`");
}

} // namespace
} // namespace work
