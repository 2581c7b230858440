// The allow-lists of C compiler and linker flags and the check of package-supplied flags
// against them.
#include "cmd/go/internal/work/security.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/cfg/settings.h"
#include "golib/fmt/fmt.h"

namespace work {

using golib::error;
namespace regexp = golib::regexp;

namespace {

// Where the refusal of a flag with a doubtful argument sends the reader.
constexpr std::string_view invalidFlagDoc = " (see " KOB_GO_DOC_URL "/invalid-flag)";

// Keeps the order of the expressions, so an index in the result is the position in the list.
// MustCompile does not return an error: a malformed expression in these fixed lists stops the
// program at first use.
flagPatterns compileAll(std::initializer_list<std::string_view> exprs) {
  flagPatterns out;
  out.reserve(exprs.size());
  for (std::string_view e : exprs)
    out.push_back(regexp::MustCompile(e));
  return out;
}

// A regular expression from a CGO_<FAMILY>_ALLOW or _DISALLOW setting, null when unset.
golib::Result<std::shared_ptr<regexp::Regexp>> settingPattern(std::string_view name,
                                                              std::string_view which) {
  // The name CFLAGS with ALLOW gives CGO_CFLAGS_ALLOW.
  std::string key = "CGO_" + std::string(name) + "_" + std::string(which);
  std::string expr = cfg::Getenv(key);
  // A variable set to the empty string counts as unset. The caller sees a null pattern without an
  // error and skips that test.
  if (expr.empty())
    return {nullptr, nullptr};
  auto [re, err] = regexp::Compile(expr);
  // The message names the variable, since the bad expression comes from the user's environment and
  // not from a package.
  if (err)
    return {nullptr, golib::fmt::Errorf("parsing $%s: %v", key, err)};
  return {re, nullptr};
}

} // namespace

// The list is compiled on the first call and kept for the life of the program, so the returned
// reference stays valid.
const flagPatterns& validCompilerFlags() {
  // The class [^@\-] at the start of an argument keeps out a response file and a second option:
  // -I/usr passes, -I@x and -I-x do not. The -W pattern excludes commas, so options handed on to
  // another tool, such as -Wa, or -Wp, need a pattern of their own. A new pattern that takes free
  // text should keep these limits.
  static const flagPatterns patterns = compileAll({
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
  });
  return patterns;
}

const flagPatterns& validLinkerFlags() {
  // A comma within -Wl, starts another linker argument, so the patterns bar it from free text
  // unless its place is fixed: -Wl,-rpath,/a passes, -Wl,-rpath,/a,-x does not. The last two
  // patterns admit object and library files by name.
  static const flagPatterns patterns = compileAll({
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
  });
  return patterns;
}

const std::vector<std::string_view>& validCompilerFlagsWithNextArg() {
  // Compared for equality, so only the bare flag counts. "-I/usr" as one word is a matter for the
  // patterns, "-I" followed by "/usr" for this list.
  static const std::vector<std::string_view> flags{
      "-arch",    "-D",        "-U",       "-I",        "-F",      "-framework",
      "-include", "-isysroot", "-isystem", "--sysroot", "-target", "-x",
  };
  return flags;
}

const std::vector<std::string_view>& validLinkerFlagsWithNextArg() {
  // The -Wl, entries may have their argument in a plain word or in a second -Wl, word; checkFlags
  // handles both.
  static const std::vector<std::string_view> flags{
      "-arch",          "-F",         "-l",        "-L",
      "-framework",     "-isysroot",  "--sysroot", "-target",
      "-Wl,-framework", "-Wl,-rpath", "-Wl,-R",    "-Wl,--just-symbols",
      "-Wl,-undefined",
  };
  return flags;
}

bool safeArg(std::string_view arg) {
  // The empty word is refused here, which also makes the access to arg[0] below valid.
  if (arg.empty())
    return false;
  // Where char is signed, a byte such as 0xc3 would be negative and fail the comparison with 0x80,
  // so it is converted first.
  unsigned char c = static_cast<unsigned char>(arg[0]);
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '/' || c == '_' || c >= 0x80;
}

// Judges each word by DISALLOW, then ALLOW, then the patterns, then as a flag with a separate
// argument, and returns the first refusal. Null means that the whole list passed.
error checkFlags(std::string_view name, std::string_view source,
                 const std::vector<std::string>& list, const flagPatterns& valid,
                 const std::vector<std::string_view>& validNext) {
  // Both settings are compiled before the loop, so a malformed one is reported even if the list is
  // empty.
  auto [allow, aerr] = settingPattern(name, "ALLOW");
  if (aerr)
    return aerr;
  auto [disallow, derr] = settingPattern(name, "DISALLOW");
  if (derr)
    return derr;
  auto invalid = [&source](std::string_view word) {
    return golib::fmt::Errorf("invalid flag in %s: %s", source, word);
  };
  for (size_t i = 0; i < list.size(); i++) {
    const std::string& arg = list[i];
    // Tested first, so DISALLOW overrides both ALLOW and the built-in patterns.
    if (disallow && disallow->MatchWhole(arg))
      return invalid(arg);
    // Only this word is let through; the one after it is judged by itself in the next round.
    if (allow && allow->MatchWhole(arg))
      continue;
    bool ok = false;
    for (const auto& re : valid)
      if (re->MatchWhole(arg)) {
        ok = true;
        break;
      }
    if (ok)
      continue;
    bool takesArg = false;
    for (std::string_view x : validNext)
      takesArg = takesArg || arg == x;
    // Neither a pattern nor the list of flags with an argument knows the word, so it is refused
    // without the pointer to the documentation.
    if (!takesArg)
      return invalid(arg);
    // The flag is the last word, so list[i + 1] below would be out of range.
    if (i + 1 == list.size())
      return golib::fmt::Errorf("invalid flag in %s: %s without argument%s", source, arg,
                                invalidFlagDoc);
    // The following word is tested as an argument, not as a flag. In "-Wl,-rpath" "-Wl,/x" the
    // part after the prefix is "/x", which must be a safe argument and hold no comma, as a comma
    // would add another linker argument.
    std::string_view next = list[i + 1];
    // -Wl,-rpath -Wl,/dir: the argument is passed through to the linker on its own.
    bool linkerPair = arg.rfind("-Wl,", 0) == 0 && next.rfind("-Wl,", 0) == 0 &&
                      safeArg(next.substr(4)) && next.substr(4).find(',') == std::string_view::npos;
    // -I =dir and -I $SYSROOT/dir name directories below the system root.
    bool sysroot = arg == "-I" && (next.rfind("=", 0) == 0 || next.rfind("$SYSROOT", 0) == 0) &&
                   safeArg(next.substr(1));
    // The first character decides here, not the flag's own pattern: "-D" "9" passes as a pair
    // although the single word -D9 is refused.
    if (safeArg(next) || linkerPair || sysroot) {
      // Steps over the argument, so it is not matched against the patterns or against DISALLOW.
      i++;
      continue;
    }
    return golib::fmt::Errorf("invalid flag in %s: %s %s%s", source, arg, next, invalidFlagDoc);
  }
  return nullptr;
}

// Pairs the compiler patterns with the compiler flags that take an argument; name affects only
// which settings are read, so it does not select the lists.
error checkCompilerFlags(std::string_view name, std::string_view source,
                         const std::vector<std::string>& list) {
  return checkFlags(name, source, list, validCompilerFlags(), validCompilerFlagsWithNextArg());
}

// The linker counterpart. The two lists differ, so a word such as -lm passes here and is refused
// by checkCompilerFlags.
error checkLinkerFlags(std::string_view name, std::string_view source,
                       const std::vector<std::string>& list) {
  return checkFlags(name, source, list, validLinkerFlags(), validLinkerFlagsWithNextArg());
}

} // namespace work
