// The compiler-driver toolchain: kobgo compiles, assembles and links, the system archiver
// packs. Also the flag probe of C-family drivers and the helpers both toolchains share.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/toolchain.h"
#include "cmd/internal/pkgpath/pkgpath.h"
#include "cmd/internal/quoted/quoted.h"
#include "golib/bytes/bytes.h"
#include "golib/fmt/fmt.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <functional>
#include <mutex>
#include <set>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

// Written once, under kobgoOnce, and only read afterwards. Read them through the functions below,
// which run initKobgo first.
std::once_flag kobgoOnce;
std::string kobgoName, kobgoBin;
error kobgoErr;

// Takes the driver's name from KOBGO, or else the default for the target, and looks it up in PATH.
// The result is fixed at the first call, so cfg::Goos and cfg::Goarch must be final by then. A
// failed lookup is kept in kobgoErr and not reported here, so asking for the name alone doesn't
// end the command.
void initKobgo() {
  std::call_once(kobgoOnce, [] {
    kobgoName = cfg::Getenv("KOBGO");
    if (kobgoName.empty())
      kobgoName = cfg::DefaultKOBGO(cfg::Goos, cfg::Goarch);
    auto [path, err] = golib::exec::LookPath(kobgoName);
    kobgoBin = path;
    kobgoErr = err;
  });
}

} // namespace

const std::string& KobgoName() {
  initKobgo();
  return kobgoName;
}

// Returns the lookup's path without looking at kobgoErr. Code about to run the driver goes through
// checkKobgoBin.
const std::string& KobgoBin() {
  initKobgo();
  return kobgoBin;
}

// Like KobgoBin, but a failed lookup prints the error and ends the process with status 2, so a
// caller that gets a result can use it without a further check.
const std::string& checkKobgoBin() {
  initKobgo();
  if (kobgoErr) {
    // Said once: the other workers that get here wait in the call while the first ends
    // the process.
    static std::once_flag reported;
    std::call_once(reported, [] {
      golib::fmt::Fprintf(os::Stderr(), "cmd/go: kobgo: %s\n", kobgoErr);
      base::SetExitStatus(2);
      base::Exit();
    });
  }
  return kobgoBin;
}

// Splits the variable, or def when it is unset or empty, into words with quotes honoured, so
// AR="ar --plugin x" gives three words. A value that can't be split ends the command.
std::vector<std::string> envList(std::string_view key, std::string_view def) {
  std::string v = cfg::Getenv(key);
  if (v.empty())
    v = std::string(def);
  auto [words, err] = quoted::Split(v);
  if (err)
    base::Fatalf("could not parse environment variable %s with value %q: %v", key, v, err);
  return words;
}

// Paths beginning with $WORK are left alone: they name the work directory symbolically, and
// joining them to dir would bury the name in the middle. With dir /p, "a.s" becomes "/p/a.s" while
// "$WORK/b001/a.o" stays.
std::string absUnlessWork(std::string_view dir, std::string_view path) {
  if (filepath::IsAbs(path) || strings::HasPrefix(path, "$WORK"))
    return std::string(path);
  return filepath::Join(dir, path);
}

std::vector<std::string> absUnlessWork(std::string_view dir,
                                       const std::vector<std::string>& paths) {
  std::vector<std::string> abs;
  abs.reserve(paths.size());
  for (const std::string& path : paths)
    abs.push_back(absUnlessWork(dir, path));
  return abs;
}

std::string hexBytes(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, so that a byte above 0x7f can't give a negative index. 0xaf gives digits[10] and
  // digits[15], "af".
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// The driver options that select the target's ABI. The compile, assemble, C and link steps all add
// them, which keeps their objects linkable with each other. An empty list leaves the choice to the
// driver's defaults.
std::vector<std::string> kobArchArgs() {
  const std::string& goos = cfg::Goos;
  const std::string& arch = cfg::Goarch;
  if (arch == "386")
    return {"-m32"};
  if (arch == "amd64")
    return goos == "darwin" ? std::vector<std::string>{"-arch", "x86_64", "-m64"}
                            : std::vector<std::string>{"-m64"};
  if (arch == "arm64")
    return goos == "darwin" ? std::vector<std::string>{"-arch", "arm64"}
                            : std::vector<std::string>{};
  if (arch == "arm")
    return {"-marm"};
  if (arch == "s390x")
    return {"-m64", "-march=z196"};
  // The float option is added only for the two known settings; with another value the driver's
  // default stands.
  if (arch == "mips64" || arch == "mips64le") {
    std::vector<std::string> args{"-mabi=64"};
    if (cfg::GOMIPS64 == "hardfloat")
      args.push_back("-mhard-float");
    else if (cfg::GOMIPS64 == "softfloat")
      args.push_back("-msoft-float");
    return args;
  }
  if (arch == "mips" || arch == "mipsle") {
    std::vector<std::string> args{"-mabi=32", "-march=mips32"};
    if (cfg::GOMIPS == "hardfloat")
      args.insert(args.end(), {"-mhard-float", "-mfp32", "-mno-odd-spreg"});
    else if (cfg::GOMIPS == "softfloat")
      args.push_back("-msoft-float");
    return args;
  }
  if (arch == "ppc64" && goos == "aix")
    return {"-maix64"};
  if (arch == "ppc" && goos == "aix")
    return {"-maix32"};
  return {};
}

// Tells whether the driver takes the flag by compiling C from standard input with it and searching
// the output for words of refusal. Results are cached by program and flag only, so further words
// in compiler take part in the probe but not in the key. The caller must not hold exec_, which
// isn't recursive.
bool Builder::kobSupportsFlag(const std::vector<std::string>& compiler, std::string_view flag) {
  auto key = std::make_pair(compiler.empty() ? std::string() : compiler[0], std::string(flag));
  // Held through the probe, so that workers asking at once run and print it once.
  std::lock_guard<std::mutex> lock(exec_);
  if (auto it = flagCache.find(key); it != flagCache.end())
    return it->second;
  std::vector<std::string> cmdArgs = compiler;
  cmdArgs.insert(cmdArgs.end(), {std::string(flag), "-c", "-x", "c", "-", "-o", "/dev/null"});
  if (cfg::BuildN || cfg::BuildX)
    Showcmd(WorkDir, quoteCommandLine(cmdArgs) + " || true");
  // With -n nothing is run, so the answer is false, and that answer is cached too.
  bool supported = false;
  if (!cfg::BuildN) {
    std::unique_ptr<golib::exec::Cmd> cmd = golib::exec::Command(
        cmdArgs[0], std::vector<std::string>(cmdArgs.begin() + 1, cmdArgs.end()));
    golib::bytes::Buffer out;
    cmd->Stdout = &out;
    cmd->Stderr = &out;
    cmd->Dir = WorkDir;
    std::vector<std::string> env = base::AppendPWD(os::Environ(), WorkDir);
    // Asks for untranslated messages, because the test below looks for English words.
    env.push_back("LC_ALL=C");
    cmd->Env = std::move(env);
    (void)cmd->Run();
    // The text decides, not the exit status: a probe that fails for another reason, without one of
    // these words, still counts as support.
    std::string text = out.String();
    supported = !strings::Contains(text, "unrecognized") && !strings::Contains(text, "unknown") &&
                !strings::Contains(text, "unrecognised") &&
                !strings::Contains(text, "is not supported");
  }
  flagCache[key] = supported;
  return supported;
}

// Tries the two spellings in turn and returns the first one the linker driver takes, or an empty
// string, which callers must not pass on as an argument.
std::string Builder::kobNoPie(const std::vector<std::string>& linker) {
  if (kobSupportsFlag(linker, "-no-pie"))
    return "-no-pie";
  if (kobSupportsFlag(linker, "-nopie"))
    return "-nopie";
  return "";
}

// With -n or -x the write is shown as a shell here-document. With -n it is only shown and success
// is returned, so later steps can't count on the file being there. No newline is added before the
// closing EOF, so text should end in one.
error Builder::writeFile(std::string_view file, std::string_view text) {
  if (cfg::BuildN || cfg::BuildX)
    Showcmd("", golib::fmt::Sprintf("cat >%s << 'EOF' # internal\n%sEOF", file, text));
  if (cfg::BuildN)
    return nullptr;
  return os::WriteFile(file, text, 0666);
}

// Builds a tree of links under root that a driver without -fgo-importcfg can search through -I.
// The line "packagefile a/b=/x/b.a" makes root/a/libb.a point to /x/b.a, and "importmap old=a/b"
// makes root/libold.a point to root/a/libb.a. A malformed line returns an error; an unknown
// directive ends the command.
error buildImportcfgSymlinks(Builder& b, std::string_view root, std::string_view importcfg) {
  if (error err = b.Mkdir(root))
    return err;
  std::vector<std::string> lines = strings::Split(importcfg, "\n");
  for (size_t i = 0; i < lines.size(); i++) {
    // Counted from one and over skipped lines too, so the messages match the text as written.
    int lineNum = int(i) + 1;
    std::string_view line = strings::TrimSpace(lines[i]);
    if (line.empty() || line[0] == '#')
      continue;
    std::string_view verb = line, args;
    if (size_t sp = line.find(' '); sp != std::string_view::npos) {
      verb = line.substr(0, sp);
      args = strings::TrimSpace(line.substr(sp + 1));
    }
    // Splits at the first '=', so a file name may hold further ones but an import path may not.
    // Without any '=' both halves are empty.
    size_t eq = args.find('=');
    std::string before(args.substr(0, eq == std::string_view::npos ? 0 : eq));
    std::string after(eq == std::string_view::npos ? std::string_view() : args.substr(eq + 1));
    // The archive the driver looks for when it imports path.
    auto archive = [&root](std::string_view path) {
      return filepath::Join(root, filepath::Dir(path), "lib" + filepath::Base(path) + ".a");
    };
    if (verb == "packagefile") {
      if (eq == std::string_view::npos || before.empty() || after.empty())
        return golib::fmt::Errorf(
            "importcfg:%d: invalid packagefile: syntax is \"packagefile path=filename\": %s",
            lineNum, line);
      std::string archivePath = archive(before);
      if (error err = b.Mkdir(filepath::Dir(archivePath)))
        return err;
      if (error err = b.Symlink(after, archivePath))
        return err;
    } else if (verb == "importmap") {
      if (eq == std::string_view::npos || before.empty() || after.empty())
        return golib::fmt::Errorf(
            "importcfg:%d: invalid importmap: syntax is \"importmap old=new\": %s", lineNum, line);
      std::string beforeA = archive(before);
      if (error err = b.Mkdir(filepath::Dir(beforeA)))
        return err;
      // Links to the place in the tree where the new path's archive belongs, not to the archive
      // file itself, so the importmap line needs no knowledge of the packagefile line.
      if (error err = b.Symlink(archive(after), beforeA))
        return err;
    } else if (verb == "packageshlib") {
      return golib::errors::New("kobgo -importcfg does not support shared libraries");
    } else {
      base::Fatalf("importcfg:%d: unknown directive %q", lineNum, verb);
    }
  }
  return nullptr;
}

// Collects the linker words from the _CGO_LDFLAGS= lines and ignores the others. Words starting
// with -g or -O are dropped, as they concern compiling. From the value "-g" "-O2" "-L/a b" -lz,
// with its quotes, come two flags: -L/a b and -lz.
std::vector<std::string> cgoLdflagsFromText(std::string_view text) {
  std::vector<std::string> flags;
  const std::string_view prefix = "_CGO_LDFLAGS=";
  for (std::string_view line : strings::Split(text, "\n")) {
    if (!strings::HasPrefix(line, prefix))
      continue;
    line.remove_prefix(prefix.size());
    // Words at blanks and tabs outside quotes; the quotes go.
    std::vector<std::string> words;
    std::string cur;
    // Remembers that the word had a quote, so that '' yields an empty word instead of vanishing
    // like a run of blanks.
    bool have = false;
    char quote = 0;
    for (char c : line) {
      // Inside quotes blanks and the other kind of quote are plain characters, and there is no
      // escape character. Quotes may open in mid-word: -L'a b' is one word.
      if (quote) {
        if (c == quote)
          quote = 0;
        else
          cur += c;
      } else if (c == '\'' || c == '"') {
        quote = c;
        have = true;
      } else if (c == ' ' || c == '\t') {
        if (have || !cur.empty())
          words.push_back(cur);
        cur.clear();
        have = false;
      } else {
        cur += c;
      }
    }
    // The last word has no blank after it to end it.
    if (have || !cur.empty())
      words.push_back(cur);
    for (std::string& w : words)
      if (!strings::HasPrefix(w, "-g") && !strings::HasPrefix(w, "-O"))
        flags.push_back(std::move(w));
  }
  return flags;
}

// Empty for a main package, which makes gc leave out -fgo-pkgpath. A main package built as a
// library (ForceLibrary) keeps its import path.
std::string kobgoPkgpath(const load::Package* p) {
  if (p->Name == "main" && !p->Internal.ForceLibrary)
    return "";
  return p->ImportPath;
}

namespace {

// Gives the package path in the form used in symbol names, for the GOPKGPATH macro of assembly and
// C sources. The conversion function is obtained once, with the directory of whichever builder
// asks first, and then serves every package. Failure to get it ends the process with status 2.
std::string kobgoCleanPkgpath(Builder& b, const load::Package* p) {
  static std::once_flag once;
  static pkgpath::SymbolFunc symbol;
  std::call_once(once, [&b] {
    // With -n the system's temporary directory stands in for the work directory.
    std::string tmpdir = cfg::BuildN ? os::TempDir() : b.WorkDir;
    auto [fn, err] = pkgpath::ToSymbolFunc(checkKobgoBin(), tmpdir);
    if (err) {
      golib::fmt::Fprintf(os::Stderr(), "cmd/go: %v\n", err);
      base::SetExitStatus(2);
      base::Exit();
    }
    symbol = fn;
  });
  return symbol(kobgoPkgpath(p));
}

// Adds -fPIC in the modes whose result is loaded as, or linked into, something else. It serves
// assembly and C sources; Go sources get their flags from forcedKobgoflags.
std::vector<std::string> maybePIC(std::vector<std::string> args) {
  const std::string& m = cfg::BuildBuildmode;
  if (m == "c-archive" || m == "c-shared" || m == "shared" || m == "plugin")
    args.push_back("-fPIC");
  return args;
}

bool aixPPC64() {
  return cfg::Goos == "aix" && cfg::Goarch == "ppc64";
}

// The targets on which a build ID is passed to the linker. Both the option that sets it and the
// one that turns it off ask here, so the two stay in step.
bool buildIDNoteTarget() {
  const std::string& goos = cfg::Goos;
  return goos == "android" || goos == "dragonfly" || goos == "linux" || goos == "netbsd";
}

} // namespace

std::vector<std::string> disableBuildID(std::vector<std::string> ldflags) {
  if (buildIDNoteTarget())
    ldflags.push_back("-Wl,--build-id=none");
  return ldflags;
}

namespace {

// Has no data of its own; what its methods share is the driver lookup, the builder's flag cache
// and the build settings. gc, asm_ and cc produce objects in an action's Objdir, pack gathers them
// into the package archive, and link joins the archives of the dependencies. Asking for the
// compiler or linker ends the process if the driver isn't found.
class kobgo final : public toolchain {
public:
  std::string compiler() override { return checkKobgoBin(); }
  std::string linker() override { return checkKobgoBin(); }
  std::vector<std::string> ar() { return envList("AR", "ar"); }

  // Compiles the package's Go files in one run into _go_.o. Optional features are probed first, so
  // that an older driver isn't handed flags it would refuse. The run's output is returned with its
  // error for the caller to show.
  gcResult gc(Builder& b, Action* a, std::string_view, std::string_view importcfg,
              std::string_view embedcfg, std::string_view, bool,
              const std::vector<std::string>& gofiles) override {
    load::Package* p = a->Package;
    gcResult r;
    // Objdir is joined by plain concatenation here and below, so it must end in a separator.
    r.ofile = a->Objdir + "_go_.o";
    std::vector<std::string> args{compiler(), "-c", "-g"};
    append(args, kobArchArgs());
    args.push_back("-fdebug-prefix-map=" + b.WorkDir + "=/tmp/go-build");
    args.push_back("-gno-record-kob-switches");
    if (std::string pkgpath = kobgoPkgpath(p); !pkgpath.empty())
      args.push_back("-fgo-pkgpath=" + pkgpath);
    if (!p->Internal.LocalPrefix.empty())
      args.push_back("-fgo-relative-import-path=" + p->Internal.LocalPrefix);
    args.insert(args.end(), {"-o", r.ofile});
    append(args, forcedKobgoflags);
    if (!importcfg.empty()) {
      // The probe names /dev/null because only the flag's acceptance matters. A driver without the
      // flag gets the same mapping as a directory tree.
      if (b.kobSupportsFlag({compiler()}, "-fgo-importcfg=/dev/null")) {
        std::string file = a->Objdir + "importcfg";
        if ((r.err = b.writeFile(file, importcfg)))
          return r;
        args.push_back("-fgo-importcfg=" + file);
      } else {
        std::string root = a->Objdir + "_importcfgroot_";
        if ((r.err = buildImportcfgSymlinks(b, root, importcfg)))
          return r;
        args.insert(args.end(), {"-I", root});
      }
    }
    // There is no fallback as there is for importcfg: without driver support the embed
    // configuration isn't passed.
    if (!embedcfg.empty() && b.kobSupportsFlag({compiler()}, "-fgo-embedcfg=/dev/null")) {
      std::string file = a->Objdir + "embedcfg";
      if ((r.err = b.writeFile(file, embedcfg)))
        return r;
      args.push_back("-fgo-embedcfg=" + file);
    }
    if (b.kobSupportsFlag({compiler()}, "-ffile-prefix-map=a=b")) {
      std::string cwd = base::Cwd();
      if (cfg::BuildTrimpath) {
        args.push_back("-ffile-prefix-map=" + cwd + "=.");
        args.push_back("-ffile-prefix-map=" + b.WorkDir + "=/tmp/go-build");
      }
      // An overlaid source is read from its replacement file, so each replacement path is mapped
      // back to the path the user knows.
      if (!fsys::OverlayFile.empty()) {
        for (const std::string& f : gofiles) {
          std::string abs = absUnlessWork(p->Dir, f);
          auto [overlay, ok] = fsys::OverlayPath(abs);
          if (!ok)
            continue;
          // With -trimpath the mapped name has to be trimmed here, since it replaces the whole
          // path: with the current directory /w, /w/a.go is recorded as ./a.go.
          std::string to = abs;
          if (cfg::BuildTrimpath && strings::HasPrefix(to, cwd))
            to = "." + to.substr(cwd.size());
          args.push_back("-ffile-prefix-map=" + overlay + "=" + to);
        }
      }
    }
    // The package's own flags follow the forced ones and come just before the sources.
    append(args, p->Internal.Kobgoflags);
    for (const std::string& f : gofiles)
      args.push_back(fsys::OverlayPath(absUnlessWork(p->Dir, f)).first);
    auto [out, err] = b.runOut(a, p->Dir, {}, args);
    r.output = out;
    r.err = err;
    return r;
  }

  // Assembles each file in its own run and stops at the first failure, returning no objects in
  // that case.
  golib::Result<std::vector<std::string>> asm_(Builder& b, Action* a,
                                               const std::vector<std::string>& sfiles) override {
    load::Package* p = a->Package;
    std::vector<std::string> ofiles;
    for (const std::string& sfile : sfiles) {
      // Objects are named by base name alone: sub/add.s becomes add.o in Objdir. Base names must
      // therefore differ within one call.
      std::string base = filepath::Base(sfile);
      std::string ofile = a->Objdir + std::string(strings::TrimSuffix(base, ".s")) + ".o";
      ofiles.push_back(ofile);
      std::string src = fsys::OverlayPath(absUnlessWork(p->Dir, sfile)).first;
      std::vector<std::string> defs{"-D", "GOOS_" + cfg::Goos, "-D", "GOARCH_" + cfg::Goarch};
      if (std::string sym = kobgoCleanPkgpath(b, p); !sym.empty())
        defs.insert(defs.end(), {"-D", "GOPKGPATH=" + sym});
      defs = maybePIC(std::move(defs));
      append(defs, kobArchArgs());
      // The sources go through the C preprocessor, which is what gives the -D macros their effect.
      // Objdir is searched for headers generated there.
      std::vector<std::string> args{compiler(), "-xassembler-with-cpp", "-I", a->Objdir, "-c", "-o",
                                    ofile};
      append(args, defs);
      args.push_back(src);
      if (error err = b.run(a, p->Dir, p->ImportPath, {}, args))
        return {{}, err};
    }
    return {ofiles, nullptr};
  }

  // This toolchain has no such step, so an empty name is returned, and gc ignores the
  // corresponding parameter.
  golib::Result<std::string> symabis(Builder&, Action*, const std::vector<std::string>&) override {
    return {"", nullptr};
  }

  // Compiles one C file with CC, not with kobgo, so the flag probes below ask about that compiler
  // and are cached under its name.
  error cc(Builder& b, Action* a, std::string_view ofile, std::string_view cfile) override {
    load::Package* p = a->Package;
    std::string inc = filepath::Join(cfg::GOROOT, "pkg", "include");
    std::string src = absUnlessWork(p->Dir, cfile);
    std::vector<std::string> defs{"-D", "GOOS_" + cfg::Goos, "-D", "GOARCH_" + cfg::Goarch};
    append(defs, kobArchArgs());
    // The quotes are part of the value, so C code sees a string literal; assembly gets the bare
    // symbol.
    if (std::string sym = kobgoCleanPkgpath(b, p); !sym.empty())
      defs.insert(defs.end(), {"-D", "GOPKGPATH=\"" + sym + "\""});
    std::vector<std::string> compiler = envList("CC", cfg::DefaultCC(cfg::Goos, cfg::Goarch));
    if (b.kobSupportsFlag(compiler, "-fsplit-stack"))
      defs.push_back("-fsplit-stack");
    defs = maybePIC(std::move(defs));
    // -ffile-prefix-map rewrites paths in both debug information and macros such as __FILE__. The
    // older flag covers debug information only and is used when the first is refused. Either way
    // the random work directory is kept out of the object.
    if (b.kobSupportsFlag(compiler, "-ffile-prefix-map=a=b")) {
      defs.push_back("-ffile-prefix-map=" + base::Cwd() + "=.");
      defs.push_back("-ffile-prefix-map=" + b.WorkDir + "=/tmp/go-build");
    } else if (b.kobSupportsFlag(compiler, "-fdebug-prefix-map=a=b")) {
      defs.push_back("-fdebug-prefix-map=" + b.WorkDir + "=/tmp/go-build");
    }
    if (b.kobSupportsFlag(compiler, "-gno-record-kob-switches"))
      defs.push_back("-gno-record-kob-switches");
    // The words of CC come first, so with CC="clang -O2" the program stays in front and its own
    // options precede the ones added here.
    std::vector<std::string> args = compiler;
    args.insert(args.end(), {"-Wall", "-g", "-I", a->Objdir, "-I", inc, "-o", std::string(ofile)});
    append(args, defs);
    args.insert(args.end(), {"-c", src});
    return b.run(a, p->Dir, p->ImportPath, {}, args);
  }

  error pack(Builder& b, Action* a, std::string_view afile,
             const std::vector<std::string>& ofiles) override {
    load::Package* p = a->Package;
    std::vector<std::string> cmd = ar();
    if (aixPPC64())
      cmd.push_back("-X64");
    // Both command lines are built side by side and differ only in the "D", which asks for zeroed
    // timestamps and owners so that equal inputs give equal archives.
    std::vector<std::string> first = cmd, retry = cmd;
    std::string archive = absUnlessWork(a->Objdir, afile);
    first.insert(first.end(), {"rcD", archive});
    retry.insert(retry.end(), {"rc", archive});
    for (const std::string& f : ofiles) {
      first.push_back(absUnlessWork(a->Objdir, f));
      retry.push_back(first.back());
    }
    // The output of a failed first try is dropped; only the retry's result reaches the user.
    auto [out, err] = b.runOut(a, p->Dir, {}, first);
    // Archivers without deterministic mode refuse "D".
    if (err)
      return b.run(a, p->Dir, p->ImportPath, {}, retry);
    if (!out.empty())
      b.showOutput(a, p->Dir, p->ImportPath, b.processOutput(out));
    return nullptr;
  }

  // Links in the mode BuildInit left in ldBuildmode, so BuildInit must have run. The root must
  // have a package, whose import path labels the output.
  error ld(Builder& b, Action* root, std::string_view out, std::string_view importcfg,
           std::string_view) override {
    return link(b, root, out, importcfg, root->Deps, ldBuildmode, root->Package->ImportPath);
  }

  // Takes the full action list, not just the root's direct dependencies, and fixes the mode to
  // "shared". The output path serves as label, so the root needs no package.
  error ldShared(Builder& b, Action* root, const std::vector<Action*>&, std::string_view out,
                 std::string_view importcfg, const std::vector<Action*>& all) override {
    return link(b, root, out, importcfg, all, "shared", out);
  }

private:
  error link(Builder& b, Action* root, std::string_view outfile, std::string_view,
             const std::vector<Action*>& allactions, std::string_view buildmode,
             std::string_view desc);
};

// Links root's dependencies in four steps: note which languages and cgo are in use, walk the
// actions for archives and shared libraries, assemble the flags around them in an order the linker
// depends on, and run the driver. c-archive adds a packing run. The importcfg parameter is unused,
// because the walk finds the archives. root->Package may be null.
error kobgo::link(Builder& b, Action* root, std::string_view outfile, std::string_view,
                  const std::vector<Action*>& allactions, std::string_view buildmode,
                  std::string_view desc) {
  bool cxx = false, objc = false, fortran = false, usesCgo = false;
  if (load::Package* p = root->Package) {
    cxx = !p->CXXFiles.empty() || !p->SwigCXXFiles.empty();
    objc = !p->MFiles.empty();
    fortran = !p->FFiles.empty();
  }
  for (Action* a : allactions) {
    if (load::Package* p = a->Package) {
      usesCgo = usesCgo || p->UsesCgo() || p->UsesSwig();
      cxx = cxx || !p->CXXFiles.empty() || !p->SwigCXXFiles.empty();
      objc = objc || !p->MFiles.empty();
      fortran = fortran || !p->FFiles.empty();
    }
  }
  std::vector<std::string> arCmd = ar();
  if (aixPPC64())
    arCmd.push_back("-X64");
  std::string d(desc);

  std::vector<std::string> ldflags = kobArchArgs();
  std::vector<std::string> afiles, shlibs, cgoldflags;
  // Numbers the copies, so that archives from different packages don't overwrite each other in
  // Objdir.
  int newID = 0;
  // Returns a copy of a cgo archive without its _cgo_flags member, after adding that member's
  // linker flags to cgoldflags. The member is text, not an object for the linker. Working on a
  // copy leaves the built or cached archive untouched. With -n only the delete command is shown
  // and no flags are gathered.
  auto readAndRemoveCgoFlags = [&](const std::string& archive) -> golib::Result<std::string> {
    newID++;
    std::string newArchive = root->Objdir + golib::fmt::Sprintf("_pkg%d_.a", newID);
    if (cfg::BuildN) {
      b.Showcmd("", golib::fmt::Sprintf("ar d %s _cgo_flags", newArchive));
      return {newArchive, nullptr};
    }
    if (error err = b.copyFile(newArchive, archive, 0666, false))
      return {"", err};
    std::vector<std::string> x = arCmd;
    x.insert(x.end(), {"x", newArchive, "_cgo_flags"});
    // Runs in Objdir because the archiver extracts into its current directory. Each archive
    // overwrites the last _cgo_flags, so the file must be read before the next call.
    if (error err = b.run(root, root->Objdir, d, {}, x))
      return {"", err};
    std::vector<std::string> del = arCmd;
    del.insert(del.end(), {"d", newArchive, "_cgo_flags"});
    if (error err = b.run(root, ".", d, {}, del))
      return {"", err};
    auto [text, err] = os::ReadFile(root->Objdir + "_cgo_flags");
    if (err)
      return {"", err};
    append(cgoldflags, cgoLdflagsFromText(text));
    return {newArchive, nullptr};
  };

  std::set<Action*> seen;
  std::set<std::string, std::less<>> added;
  error walkErr;
  // Visits dependencies depth first, each action once, and does nothing more after an error.
  // seenShlib is true below a shared library: the packages there are taken to be inside it, so
  // their archives aren't added, but the walk goes on to find further libraries.
  std::function<void(Action*, bool)> walk = [&](Action* a, bool seenShlib) {
    if (walkErr || !seen.insert(a).second)
      return;
    if (a->Package && !seenShlib) {
      // Standard packages are not linked from archives of their own, and the walk doesn't go below
      // them.
      if (a->Package->Standard)
        return;
      // The first archive seen for a path wins, so installed ones are preferred.
      // An archive taken from the build cache has the cache's file name, not ".a".
      if (!added.count(a->Package->ImportPath) && !a->built.empty()) {
        std::string target = a->built;
        if (a->Package->UsesCgo() || a->Package->UsesSwig()) {
          auto [copy, err] = readAndRemoveCgoFlags(target);
          if (err) {
            walkErr = err;
            return;
          }
          target = copy;
        }
        afiles.push_back(target);
        added.insert(a->Package->ImportPath);
      }
    }
    // Set after the package check, so it affects only the actions below this one.
    if (strings::HasSuffix(a->Target, ".so")) {
      shlibs.push_back(a->Target);
      seenShlib = true;
    }
    for (Action* a1 : a->Deps)
      walk(a1, seenShlib);
  };
  // Starts from the dependencies, so root's own output never becomes an input of its link.
  for (Action* a1 : root->Deps)
    walk(a1, false);
  if (walkErr)
    return walkErr;

  // Standard packages are left out here as well, in keeping with the walk.
  for (Action* a : allactions)
    if (a->Package && !a->Package->Standard)
      append(cgoldflags, a->Package->CgoLDFLAGS);

  const bool aix = cfg::Goos == "aix";
  // Keeps every object of the package archives, even those nothing refers to. It has to be
  // switched off again before the cgo libraries, or those would be pulled in whole too. AIX is
  // excluded because its linker lacks these GNU options.
  if (!aix)
    ldflags.push_back("-Wl,--whole-archive");
  append(ldflags, afiles);
  if (!aix)
    ldflags.push_back("-Wl,--no-whole-archive");
  append(ldflags, cgoldflags);
  append(ldflags, envList("CGO_LDFLAGS", ""));
  if (root->Package)
    append(ldflags, root->Package->CgoLDFLAGS);
  // The group makes the linker search the enclosed archives repeatedly until nothing new is
  // resolved, so libraries may refer to each other in any order. It must enclose all the archives
  // and cgo flags, hence the insertion at the front.
  if (!aix) {
    ldflags.insert(ldflags.begin(), "-Wl,-(");
    ldflags.push_back("-Wl,-)");
  }

  // The ID's raw bytes are written in hexadecimal: "ab" becomes 0x6162.
  if (!root->buildID.empty() && buildIDNoteTarget()) {
    ldflags.push_back("-Wl,--build-id=0x" + hexBytes(root->buildID));
  }

  // Each library is needed both at link time and at run time, so its directory goes into the
  // search path and into the output. /d/libfoo.so gives -L/d, -Wl,-rpath=/d and -lfoo.
  for (const std::string& shlib : shlibs) {
    std::string dir = filepath::Dir(shlib);
    ldflags.push_back("-L" + dir);
    ldflags.push_back((aix ? "-Wl,-blibpath=" : "-Wl,-rpath=") + dir);
    std::string name(strings::TrimSuffix(strings::TrimPrefix(filepath::Base(shlib), "lib"), ".so"));
    ldflags.push_back("-l" + name);
  }

  std::string out(outfile), realOut;
  if (buildmode == "exe") {
    // Puts the program's symbols into its dynamic table, so that shared objects loaded at run time
    // can refer to them.
    if (usesCgo && cfg::Goos == "linux")
      ldflags.push_back("-Wl,-E");
  } else if (buildmode == "pie") {
    ldflags.push_back("-pie");
  } else if (buildmode == "c-archive") {
    // -r yields one relocatable object instead of a finished image. golibbegin is taken whole, so
    // it is kept even if nothing refers to it.
    ldflags.insert(ldflags.end(), {"-Wl,-r", "-nostdlib", "-Wl,--whole-archive", "-lgolibbegin",
                                   "-Wl,--no-whole-archive"});
    // A driver that builds position-independent executables by default would add -pie, which can't
    // be combined with -r.
    if (std::string nopie = b.kobNoPie({linker()}); !nopie.empty())
      ldflags.push_back(nopie);
    // With no ID to write, the driver's default one is turned off as well.
    if (root->buildID.empty())
      ldflags = disableBuildID(std::move(ldflags));
    // Linked relocatable first, then packed into the archive asked for.
    realOut = out;
    out += ".o";
  } else if (buildmode == "c-shared") {
    // -nostdlib removes the default libraries, so they are listed by hand. -lkob appears twice
    // because static libraries are searched in order, and libc may need it again.
    ldflags.insert(ldflags.end(),
                   {"-shared", "-nostdlib", "-Wl,--whole-archive", "-lgolibbegin",
                    "-Wl,--no-whole-archive", "-lgo", "-lkob_s", "-lkob", "-lc", "-lkob"});
  } else if (buildmode == "shared") {
    // Makes symbols left undefined an error at this link instead of when the library is loaded.
    if (!aix)
      ldflags.push_back("-zdefs");
    ldflags.insert(ldflags.end(), {"-shared", "-nostdlib", "-lgo", "-lkob_s", "-lkob", "-lc"});
  } else {
    base::Fatalf("-buildmode=%s not supported for kobgo", buildmode);
  }

  // The driver is run as a Go linker, so the runtime libraries of other languages have to be
  // named.
  if (buildmode == "exe" || buildmode == "c-shared") {
    if (cxx)
      ldflags.push_back("-lcxxrun");
    if (objc)
      ldflags.push_back("-lobjc");
    if (fortran) {
      std::string fc = cfg::Getenv("FC");
      if (fc.empty())
        fc = "olmfortran";
      // The runtime is added only if FC names this compiler, as in /usr/bin/olmfortran-12. For
      // another Fortran compiler its library has to come from the linker flags.
      if (strings::Contains(fc, "olmfortran"))
        ldflags.push_back("-lolmfortran");
    }
  }

  std::vector<std::string> cmd{linker(), "-o", out};
  append(cmd, ldflags);
  // The same forced flags as at compile time, followed by the root package's own.
  append(cmd, forcedKobgoflags);
  if (root->Package)
    append(cmd, root->Package->Internal.Kobgoflags);
  if (error err = b.run(root, ".", d, {}, cmd))
    return err;
  // For libx.a the link above wrote libx.a.o, and that single object is now packed into libx.a.
  if (buildmode == "c-archive") {
    std::vector<std::string> pack = arCmd;
    pack.insert(pack.end(), {"rc", realOut, out});
    return b.run(root, ".", d, {}, pack);
  }
  return nullptr;
}

} // namespace

// One shared instance, created on first use. It holds no state, so all callers can use it at once.
toolchain& kobgoToolchain() {
  static kobgo t;
  return t;
}

} // namespace work
