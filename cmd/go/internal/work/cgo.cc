// cgo support: the C-family flags of a package (the CGO_* settings, its #cgo lines and
// pkg-config, all but the settings passed through the flag check), the C, C++ and Fortran
// command prefixes, compiling and linking with them, and the cgo run of the compile step.
#include "cmd/go/internal/work/cgo.h"

#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/work/buildid.h"
#include "cmd/go/internal/work/security.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <algorithm>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

// The first list is taken by value and grown, so the caller's copy stays as it was. This lets cgo
// join cppflags with several families in turn without one join building on another.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  append(a, b);
  return a;
}

// The setting may hold several words: CC="kob-16 -m64" gives a command prefix of two, and later
// flags go behind both. When it is unset, the default depends on the target system and
// architecture.
std::vector<std::string> ccExe() {
  return envList("CC", cfg::DefaultCC(cfg::Goos, cfg::Goarch));
}
std::vector<std::string> cxxExe() {
  return envList("CXX", cfg::DefaultCXX(cfg::Goos, cfg::Goarch));
}
std::vector<std::string> fcExe() {
  return envList("FC", "olmfortran");
}

bool contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The values of the go:cgo_ldflag comments of a generated Go file.
std::vector<std::string> cgoLdflagComments(std::string_view src) {
  static constexpr std::string_view directive = "go:cgo_ldflag";
  std::vector<std::string> flags;
  for (std::string_view line : strings::Split(src, "\n")) {
    // Only the first "//" of a line counts, so a directive mentioned further on in an ordinary
    // comment is passed over. So is one with a blank between the slashes and the word.
    ptrdiff_t c = strings::Index(line, "//");
    if (c < 0)
      continue;
    std::string_view comment = line.substr(size_t(c) + 2);
    if (!strings::HasPrefix(comment, directive))
      continue;
    comment.remove_prefix(directive.size());
    // A comment ending in "-lm" with its quotes gives -lm. Blanks go first, since the quote trim
    // would otherwise stop at them; no escapes inside the quotes are undone.
    flags.emplace_back(strings::Trim(strings::TrimSpace(comment), "\""));
  }
  return flags;
}

// flags less the first run equal to passed (the LDFLAGS cgo was given, which it records
// again and which have been checked already).
std::vector<std::string> withoutRun(std::vector<std::string> flags,
                                    const std::vector<std::string>& passed) {
  if (passed.empty() || passed.size() > flags.size())
    return flags;
  // With flags -g -O2 -lm -lz and passed -g -O2 -lm, only -lz is left. The words must be adjacent
  // and in the same order. A second copy of the run stays, and without a match the list comes back
  // whole.
  auto at = std::search(flags.begin(), flags.end(), passed.begin(), passed.end());
  if (at != flags.end())
    flags.erase(at, at + ptrdiff_t(passed.size()));
  return flags;
}

} // namespace

// Words after the first are dropped: "/opt/pkg-config --static" gives "/opt/pkg-config". Options
// therefore come from the package's CgoPkgConfig entries. The fallback keeps words[0] from being
// read on an empty list.
std::string PkgconfigCmd() {
  std::vector<std::string> words = envList("PKG_CONFIG", "pkg-config");
  return words.empty() ? "pkg-config" : words[0];
}

// One pass over the bytes, with three pieces of state: the word so far, a pending backslash and
// the open quote character. Quoted and plain parts that touch form one word, so -DX='a b'c gives
// "-DX=a bc". On an error no words are returned.
golib::Result<std::vector<std::string>> splitPkgConfigOutput(std::string_view out) {
  std::vector<std::string> words;
  std::string word;
  bool escaped = false;
  char quote = 0;
  // Empty words are dropped, so a run of blanks adds nothing, and neither does a lone pair of
  // quotes. The clear is needed because a moved-from string has no specified content.
  auto finish = [&] {
    if (!word.empty())
      words.push_back(std::move(word));
    word.clear();
  };
  for (char c : out) {
    if (escaped) {
      // Inside quotes only these lose their backslash, as in a shell's double quotes.
      if (quote && c != '$' && c != '`' && c != '"' && c != '\\')
        word += '\\';
      word += c;
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (quote) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      finish();
    } else {
      word += c;
    }
  }
  // Input that ends in a backslash inside an open quote meets both conditions; this order makes it
  // report the escaping error.
  if (escaped)
    return {{}, golib::errors::New("broken character escaping in pkgconf output ")};
  if (quote)
    return {{}, golib::errors::New("unterminated quoted string in pkgconf output ")};
  // Output without a final blank or newline still has its last word pending here.
  finish();
  return {words, nullptr};
}

// On a bad flag the families handled before it stay filled, while its own and the later ones stay
// empty. cgo stops on err, but cgoActionIDLines uses whatever was filled.
cflagFamilies Builder::CFlags(const load::Package* p) {
  cflagFamilies f;
  // The out member refers to a field of f, so filling a row fills the result directly. The row
  // order also decides which error is reported when several families hold a bad flag.
  struct family {
    std::string_view name, def;
    const std::vector<std::string>& fromPackage;
    std::vector<std::string>& out;
    bool linker;
  } families[] = {
      {"CPPFLAGS", "", p->CgoCPPFLAGS, f.CPPFLAGS, false},
      {"CFLAGS", "-g -O2", p->CgoCFLAGS, f.CFLAGS, false},
      {"CXXFLAGS", "-g -O2", p->CgoCXXFLAGS, f.CXXFLAGS, false},
      {"FFLAGS", "-g -O2", p->CgoFFLAGS, f.FFLAGS, false},
      {"LDFLAGS", "-g -O2", p->CgoLDFLAGS, f.LDFLAGS, true},
  };
  for (family& fam : families) {
    std::string source = "#cgo " + std::string(fam.name);
    // The check sees the package's own values alone, before the setting is merged in. The source
    // text ends up in the message, as in "invalid flag in #cgo LDFLAGS: -Wall".
    error err = fam.linker ? checkLinkerFlags(fam.name, source, fam.fromPackage)
                           : checkCompilerFlags(fam.name, source, fam.fromPackage);
    if (err) {
      f.err = err;
      return f;
    }
    // A setting replaces the default instead of adding to it: CGO_CFLAGS=-O0 with #cgo -DP=1 gives
    // -O0 -DP=1, without -g -O2. The package's values come last, so they prevail for options where
    // the last one wins. A setting with broken quoting ends the process here.
    fam.out = envList("CGO_" + std::string(fam.name), fam.def);
    append(fam.out, fam.fromPackage);
  }
  return f;
}

// The compiler flags are fetched first, and a failure there skips the linker query. A package
// without pkg-config entries returns before any program is started.
pkgConfigFlags Builder::getPkgConfigFlags(const load::Package* p) {
  pkgConfigFlags r;
  if (p->CgoPkgConfig.empty())
    return r;
  std::vector<std::string> options, names;
  // A "--" entry is dropped because query puts in its own. It takes two dashes to count as an
  // option: "-x" lands among the names, where safeArg refuses it.
  for (const std::string& arg : p->CgoPkgConfig) {
    if (arg == "--")
      continue;
    (strings::HasPrefix(arg, "--") ? options : names).push_back(arg);
  }
  for (const std::string& name : names) {
    if (!safeArg(name)) {
      r.err = golib::fmt::Errorf("invalid pkg-config package name: %s", name);
      return r;
    }
  }
  std::string prog = PkgconfigCmd();
  // Runs pkg-config for one kind of flags; a failure is shown once, with its output.
  auto query = [&](std::string_view what) -> golib::Result<std::string> {
    // For option --static and name zlib this runs pkg-config --cflags --static -- zlib. The "--"
    // keeps the names from being read as options.
    std::vector<std::string> cmd{prog, std::string(what)};
    append(cmd, options);
    cmd.push_back("--");
    append(cmd, names);
    auto [out, err] = runOut(nullptr, p->Dir, {}, cmd);
    if (!err)
      return {out, nullptr};
    std::string desc = prog + " " + std::string(what) + " " + strings::Join(options, " ") + " -- " +
                       strings::Join(names, " ");
    showOutput(nullptr, p->Dir, desc, out);
    {
      std::lock_guard<std::mutex> lock(output_);
      Print(err.Error() + "\n");
    }
    // Returned in place of err, whose text has just been printed.
    return {"", errPrintedOutput};
  };

  auto [cout, cerr] = query("--cflags");
  if (cerr) {
    r.err = cerr;
    return r;
  }
  if (!cout.empty()) {
    auto [words, serr] = splitPkgConfigOutput(cout);
    if (serr) {
      r.err = serr;
      return r;
    }
    // The assignment inside the condition also records the error for the caller. The words are
    // moved into r only after they pass, so a refused flag leaves r.cflags empty.
    if ((r.err = checkCompilerFlags("CFLAGS", "pkg-config --cflags", words)))
      return r;
    r.cflags = std::move(words);
  }
  auto [lout, lerr] = query("--libs");
  if (lerr) {
    r.err = lerr;
    return r;
  }
  if (!lout.empty()) {
    std::vector<std::string> words = strings::Fields(lout);
    if ((r.err = checkLinkerFlags("LDFLAGS", "pkg-config --libs", words)))
      return r;
    r.ldflags = std::move(words);
  }
  return r;
}

std::vector<std::string> Builder::KobCmd(std::string_view incdir, std::string_view workdir) {
  return compilerCmd(ccExe(), incdir, workdir);
}

std::vector<std::string> Builder::OlmxxCmd(std::string_view incdir, std::string_view workdir) {
  return compilerCmd(cxxExe(), incdir, workdir);
}

std::vector<std::string> Builder::olmfortranCmd(std::string_view incdir, std::string_view workdir) {
  return compilerCmd(fcExe(), incdir, workdir);
}

// Builds the prefix that ccompile and kobld both extend, so each flag here must suit compiling as
// well as linking. The probes are given the bare compiler words, not the growing list a. Package
// flags are appended later and can override these where the last one wins.
std::vector<std::string> Builder::compilerCmd(const std::vector<std::string>& compiler,
                                              std::string_view incdir, std::string_view workdir) {
  const std::string& goos = cfg::Goos;
  std::vector<std::string> a = compiler;
  a.insert(a.end(), {"-I", std::string(incdir)});
  if (goos != "windows")
    a.push_back("-fPIC");
  append(a, kobArchArgs());
  if (cfg::BuildContext.CgoEnabled)
    a.push_back(goos == "windows" ? "-mthreads" : "-pthread");
  if (goos == "aix")
    a.push_back("-mcmodel=large");
  // Clang's caret lines and notes on unused arguments only clutter the output shown.
  for (const char* flag : {"-fno-caret-diagnostics", "-Qunused-arguments"})
    if (kobSupportsFlag(compiler, flag))
      a.push_back(flag);
  a.push_back("-fmessage-length=0");
  if (kobSupportsFlag(compiler, "-fdebug-prefix-map=a=b")) {
    // The work directory is temporary, and its name would otherwise end up in the debugging
    // information and make equal builds differ. An empty workdir stands for the builder's WorkDir.
    // Trailing slashes go, so "/w/b001/" is mapped as /w/b001=/tmp/go-build, while a lone "/" is
    // kept.
    std::string dir(workdir.empty() ? std::string_view(WorkDir) : workdir);
    while (dir.size() > 1 && dir.back() == '/')
      dir.pop_back();
    a.push_back("-fdebug-prefix-map=" + dir + "=/tmp/go-build");
  }
  if (kobSupportsFlag(compiler, "-gno-record-kob-switches"))
    a.push_back("-gno-record-kob-switches");
  if (goos == "darwin" || goos == "ios")
    a.push_back("-fno-common");
  if (cfg::BuildToolchainName == "kobgo")
    a.push_back("-funwind-tables");
  return a;
}

error Builder::kob(Action* a, const load::Package* p, std::string_view workdir,
                   std::string_view out, const std::vector<std::string>& flags,
                   std::string_view cfile) {
  return ccompile(a, p, out, flags, cfile, KobCmd(p->Dir, workdir));
}

error Builder::olmxx(Action* a, const load::Package* p, std::string_view workdir,
                     std::string_view out, const std::vector<std::string>& flags,
                     std::string_view cxxfile) {
  return ccompile(a, p, out, flags, cxxfile, OlmxxCmd(p->Dir, workdir));
}

error Builder::olmfortran(Action* a, const load::Package* p, std::string_view workdir,
                          std::string_view out, const std::vector<std::string>& flags,
                          std::string_view ffile) {
  return ccompile(a, p, out, flags, ffile, olmfortranCmd(p->Dir, workdir));
}

// A null a is allowed and means no overlay lookup. The result is null on success, the run's own
// error if the compiler printed nothing, and errPrintedOutput if its output has been shown
// already.
error Builder::ccompile(Action* a, const load::Package* p, std::string_view outfile,
                        const std::vector<std::string>& flags, std::string_view file,
                        const std::vector<std::string>& compiler) {
  std::string src = absUnlessWork(p->Dir, file);
  // The compiler runs in the directory of src, which may differ from p->Dir, so both names are
  // resolved against the package before that.
  std::string out = absUnlessWork(p->Dir, outfile);
  std::vector<std::string> args = compiler;
  append(args, flags);
  if (kobSupportsFlag(compiler, "-fdebug-prefix-map=a=b") && (cfg::BuildTrimpath || p->Goroot)) {
    // Recorded source paths become the module (or import) path under a fixed root.
    std::string from = p->Dir, to = p->ImportPath;
    if (p->Module) {
      from = p->Module->Dir;
      to = p->Module->Path + "@" + p->Module->Version;
    }
    std::string mapped =
        cfg::Goos == "windows" ? filepath::Join("\\\\_\\_", to) : filepath::Join("/_", to);
    args.push_back("-fdebug-prefix-map=" + from + "=" + mapped);
  }
  if (a)
    if (auto it = a->nonGoOverlay.find(src); it != a->nonGoOverlay.end())
      src = it->second;
  // The overlay lookup has to come first, since the base name and the run directory are both taken
  // from src. A replaced file is thus compiled in the replacement's directory; the -I for p->Dir
  // in the prefix still lets it find the package's headers.
  args.insert(args.end(), {"-o", out, "-c", filepath::Base(src)});
  auto [output, err] = runOut(a, filepath::Dir(src), cCompilerEnv(), args);
  if (output.empty())
    return err;
  // Some assemblers given -g warn that DWARF 2 cannot describe an empty note section; the
  // object is compiled again without debugging information instead.
  if (strings::Contains(output, "DWARF2 only supports one section per compilation unit")) {
    std::vector<std::string> noDebug;
    for (const std::string& f : flags)
      if (!strings::HasPrefix(f, "-g"))
        noDebug.push_back(f);
    // The retry happens at most once: the second call has no -g flag left to remove, so the sizes
    // agree and its output is shown. It passes on the original file and outfile, which are then
    // resolved anew.
    if (noDebug.size() < flags.size())
      return ccompile(a, p, outfile, noDebug, file, compiler);
  }
  showOutput(a, p->Dir, p->ImportPath, processOutput(output));
  if (err)
    return errPrintedOutput;
  if (!os::Getenv("GO_BUILDER_NAME").empty())
    return golib::errors::New("C compiler warning promoted to error on Go builders");
  return nullptr;
}

error Builder::kobld(Action* a, const load::Package* p, std::string_view objdir,
                     std::string_view outfile, const std::vector<std::string>& flags,
                     const std::vector<std::string>& objs) {
  // Any C++ source makes the C++ driver do the link, because that driver adds the C++ runtime
  // library by itself.
  bool cxx = !p->CXXFiles.empty() || !p->SwigCXXFiles.empty();
  std::vector<std::string> cmd = cxx ? OlmxxCmd(p->Dir, objdir) : KobCmd(p->Dir, objdir);
  cmd.insert(cmd.end(), {"-o", std::string(outfile)});
  // Objects go before the flags, since many linkers search a library only for symbols still
  // undefined at that point; -lm has to follow the objects that use it.
  append(cmd, objs);
  append(cmd, flags);
  auto [out, err] = runOut(a, base::Cwd(), cCompilerEnv(), cmd);
  if (out.empty())
    return err;
  // Warnings that come from the host's linker and say nothing about the package.
  std::string kept;
  int skip = 0;
  // SplitAfter leaves the newline on each line, so the lines kept join up to the original text.
  for (std::string_view line : strings::SplitAfter(out, "\n")) {
    if (strings::Contains(line, "ld: warning: text-based stub file"))
      continue;
    if (skip > 0) {
      skip--;
      continue;
    }
    if (p->ImportPath == "runtime/cgo" &&
        strings::Contains(line, "ld: 0711-224 WARNING: Duplicate symbol: .main")) {
      // The warning takes up two lines, and the counter drops the one that follows.
      skip = 1;
      continue;
    }
    kept += line;
  }
  // Output made up of dropped lines alone counts as silence, yet a failed link still returns its
  // error.
  if (kept.empty())
    return err;
  showOutput(a, p->Dir, p->ImportPath, processOutput(kept));
  return err ? errPrintedOutput : nullptr;
}

// Runs the cgo tool, compiles what it wrote together with the package's own C-family files, then
// adds the part that depends on the Go toolchain. Each stage reads files of the one before. On
// failure the lists may be partly filled, so err has to be looked at first.
cgoOutputs
Builder::cgo(Action* a, std::string_view cgoExe, std::string_view objdirView,
             const std::vector<std::string>& pcCFLAGS, const std::vector<std::string>& pcLDFLAGS,
             const std::vector<std::string>& cgofiles, const std::vector<std::string>& gccfiles,
             const std::vector<std::string>& gxxfiles, const std::vector<std::string>& mfiles,
             const std::vector<std::string>& ffiles) {
  cgoOutputs r;
  const load::Package* p = a->Package;
  const std::string objdir(objdirView);
  cflagFamilies fl = CFlags(p);
  if (fl.err) {
    r.err = fl.err;
    return r;
  }
  // These are references into fl, so what is added below also reaches the later compile, link and
  // check steps.
  std::vector<std::string>&cppflags = fl.CPPFLAGS, &cflags = fl.CFLAGS, &ldflags = fl.LDFLAGS;
  append(cppflags, pcCFLAGS);
  append(ldflags, pcLDFLAGS);
  if (!mfiles.empty())
    ldflags.push_back("-lobjc");
  if (!ffiles.empty()) {
    std::string fc = cfg::Getenv("FC");
    if (fc.empty())
      fc = "olmfortran";
    // A substring test, so a full path or a suffixed name such as olmfortran-12 also gets the
    // runtime library. Another Fortran compiler gets no library flag here.
    if (strings::Contains(fc, "olmfortran"))
      ldflags.push_back("-lolmfortran");
  }
  for (auto [on, flag] : {std::pair{cfg::BuildMSan, "-fsanitize=memory"},
                          std::pair{cfg::BuildASan, "-fsanitize=address"}}) {
    if (!on)
      continue;
    cflags.insert(cflags.begin(), flag);
    ldflags.insert(ldflags.begin(), flag);
  }
  // Lets C files include the headers cgo writes to objdir, such as _cgo_export.h. Being last, it
  // is searched after the include directories of the package and pkg-config.
  cppflags.insert(cppflags.end(), {"-I", objdir});

  // What cgo writes.
  std::vector<std::string> gofiles{objdir + "_cgo_gotypes.go"};
  std::vector<std::string> cfiles{objdir + "_cgo_export.c"};
  for (const std::string& fn : cgofiles) {
    std::string f(strings::TrimSuffix(filepath::Base(fn), ".go"));
    // The names are worked out, not read from the directory: x.go gives x.cgo1.go and x.cgo2.c.
    // They are joined by plain concatenation, so objdir must end in a separator.
    gofiles.push_back(objdir + f + ".cgo1.go");
    cfiles.push_back(objdir + f + ".cgo2.c");
  }

  std::vector<std::string> cgoflags;
  if (p->Standard && p->ImportPath == "runtime/cgo")
    cgoflags.push_back("-import_runtime_cgo=false");
  if (p->Standard && (p->ImportPath == "runtime/race" || p->ImportPath == "runtime/msan" ||
                      p->ImportPath == "runtime/cgo" || p->ImportPath == "runtime/asan"))
    cgoflags.push_back("-import_syscall=false");

  std::vector<std::string> cgoenv = cCompilerEnv();
  // Each flag is quoted by itself, so one with a blank in it survives the join. The list already
  // includes the user's own CGO_LDFLAGS words, which CFlags put in front of the package's.
  if (!ldflags.empty()) {
    std::vector<std::string> quoted;
    for (const std::string& f : ldflags)
      quoted.push_back(golib::strconv::Quote(f));
    cgoenv.push_back("CGO_LDFLAGS=" + strings::Join(quoted, " "));
  }

  if (cfg::BuildToolchainName == "kobgo") {
    if (kobSupportsFlag({BuildToolchain->compiler()}, "-fsplit-stack"))
      cflags.push_back("-fsplit-stack");
    cgoflags.push_back("-kobgo");
    if (std::string pkgpath = kobgoPkgpath(p); !pkgpath.empty())
      cgoflags.push_back("-kobgopkgpath=" + pkgpath);
  }
  if (cfg::BuildBuildmode == "c-archive" || cfg::BuildBuildmode == "c-shared")
    cgoflags.push_back("-exportheader=" + objdir + "_cgo_install.h");

  std::vector<std::string> files = cgofiles;
  std::vector<std::string> trimpath;
  if (!fsys::OverlayFile.empty()) {
    for (std::string& f : files) {
      std::string abs = absUnlessWork(p->Dir, f);
      auto [overlay, ok] = fsys::OverlayPath(abs);
      if (!ok)
        continue;
      f = overlay;
      // Maps the replacement's path back to the package's own, as in /tmp/o.go=>/src/p/x.go, so
      // that the output refers to the file the user knows.
      trimpath.push_back(overlay + "=>" + abs);
    }
  }
  if (!trimpath.empty())
    cgoflags.insert(cgoflags.end(), {"-trimpath", strings::Join(trimpath, ";")});

  // The toolexec words come first, so that program is started with the cgo command as its
  // arguments. Behind the "--" stand the C flags and then the Go files.
  std::vector<std::string> cmd = cfg::BuildToolexec;
  cmd.insert(cmd.end(), {std::string(cgoExe), "-objdir", objdir, "-importpath", p->ImportPath});
  append(cmd, cgoflags);
  cmd.push_back("--");
  append(cmd, cppflags);
  append(cmd, cflags);
  append(cmd, files);
  if ((r.err = run(a, p->Dir, p->ImportPath, cgoenv, cmd)))
    return r;
  r.outGo = gofiles;

  // One counter serves all the lists, so no two objects share a name. It is raised before use:
  // _cgo_export.c becomes _x001.o and the first cgo file _x002.o.
  int seq = 0;
  auto compileAll = [&](const std::vector<std::string>& srcs, const std::vector<std::string>& fl,
                        auto compile) {
    for (const std::string& f : srcs) {
      std::string ofile = objdir + golib::fmt::Sprintf("_x%03d.o", ++seq);
      if (error err = (this->*compile)(a, p, objdir, ofile, fl, f))
        return err;
      r.outObj.push_back(ofile);
    }
    return error();
  };
  std::vector<std::string> ccflags = concat(cppflags, cflags);
  if ((r.err = compileAll(cfiles, ccflags, &Builder::kob)) ||
      (r.err = compileAll(gccfiles, ccflags, &Builder::kob)) ||
      (r.err = compileAll(gxxfiles, concat(cppflags, fl.CXXFLAGS), &Builder::olmxx)) ||
      (r.err = compileAll(mfiles, ccflags, &Builder::kob)) ||
      (r.err = compileAll(ffiles, concat(cppflags, fl.FFLAGS), &Builder::olmfortran)))
    return r;

  if (cfg::BuildToolchainName == "gc") {
    // dynimport links every object built so far, so this call has to come after all the compiles.
    cgoOutputs dyn =
        dynimport(a, p, objdir, objdir + "_cgo_import.go", cgoExe, ccflags, ldflags, r.outObj);
    if ((r.err = dyn.err))
      return r;
    append(r.outGo, dyn.outGo);
    append(r.outObj, dyn.outObj);
  } else {
    // The compiler-driver toolchain's cc; an unknown toolchain reports itself.
    toolchain& tc = cfg::BuildToolchainName == "kobgo" ? *BuildToolchain : noToolchain();
    std::string defunObj = objdir + "_cgo_defun.o";
    if ((r.err = tc.cc(*this, a, defunObj, objdir + "_cgo_defun.c")))
      return r;
    r.outObj.push_back(defunObj);
  }

  // Linker flags that the generated code asks for came from the package's sources as well.
  if (cfg::BuildToolchainName == "gc" && !cfg::BuildN) {
    std::vector<std::string> flags;
    for (const std::string& f : r.outGo) {
      // _cgo_gotypes.go and _cgo_import.go have this prefix; the rewritten x.cgo1.go files do not.
      if (!strings::HasPrefix(filepath::Base(f), "_cgo_"))
        continue;
      auto [src, err] = os::ReadFile(f);
      if (err) {
        r.err = err;
        return r;
      }
      append(flags, cgoLdflagComments(src));
    }
    // ldflags also holds the user's CGO_LDFLAGS words, which CFlags takes unchecked. Left in, they
    // would be held to the list meant for package flags and could fail the build.
    flags = withoutRun(std::move(flags), ldflags);
    if ((r.err = checkLinkerFlags("LDFLAGS", "go:cgo_ldflag", flags)))
      return r;
  }
  return r;
}

// Links a trial binary, _cgo_.o, from the objects and has the cgo tool write the imports it finds
// there to importGo. Only that Go file is returned: the binary and the object of _cgo_main.c stay
// out of outObj.
cgoOutputs Builder::dynimport(Action* a, const load::Package* p, std::string_view objdir,
                              std::string_view importGo, std::string_view cgoExe,
                              const std::vector<std::string>& cflags,
                              const std::vector<std::string>& cgoLDFLAGS,
                              const std::vector<std::string>& outObj) {
  cgoOutputs r;
  const std::string dir(objdir);
  std::string cfile = dir + "_cgo_main.c", ofile = dir + "_cgo_main.o";
  if ((r.err = kob(a, p, objdir, ofile, cflags, cfile)))
    return r;
  std::vector<std::string> linkobj{ofile};
  append(linkobj, outObj);
  for (const std::string& f : p->SysoFiles)
    linkobj.push_back(absUnlessWork(p->Dir, f));
  std::string dynobj = dir + "_cgo_.o";

  // A copy, as the edits below concern this trial link alone; the caller still compares its own
  // list with the recorded flags.
  std::vector<std::string> ldflags = cgoLDFLAGS;
  if ((cfg::Goarch == "arm" && cfg::Goos == "linux") || cfg::Goos == "android") {
    // Imported symbols are read accurately from a position-independent link only.
    if (!contains(ldflags, "-no-pie"))
      ldflags.push_back("-pie");
    // A static link and -pie exclude each other here, and -pie wins: -static -lm becomes -lm -pie.
    // If the package asks for -no-pie, no -pie is added by this step.
    if (contains(ldflags, "-pie") && contains(ldflags, "-static"))
      ldflags.erase(std::remove(ldflags.begin(), ldflags.end(), "-static"), ldflags.end());
  }
  if ((r.err = kobld(a, p, objdir, dynobj, ldflags, linkobj)))
    return r;

  std::vector<std::string> cmd = cfg::BuildToolexec;
  cmd.insert(cmd.end(), {std::string(cgoExe), "-dynpackage", p->Name, "-dynimport", dynobj,
                         "-dynout", std::string(importGo)});
  if (p->Standard && p->ImportPath == "runtime/cgo")
    cmd.push_back("-dynlinker");
  if ((r.err = run(a, base::Cwd(), p->ImportPath, cCompilerEnv(), cmd)))
    return r;
  r.outGo.push_back(std::string(importGo));
  return r;
}

std::string cgoActionIDLines(
    Builder& b, const load::Package* p, const std::function<std::string(std::string_view)>& toolID,
    const std::function<golib::Result<std::string>(std::string_view, std::string_view)>&
        kobToolID) {
  if (!p->UsesCgo() && !p->UsesSwig())
    return "";
  // The text becomes part of the action ID, so a change of wording or order changes the ID of each
  // package that uses cgo. Quoting with %q keeps word borders apart: one word "a b" differs from
  // the two words "a" and "b".
  std::string h = golib::fmt::Sprintf("cgo %q\n", toolID("cgo"));
  // A flag error fails the build later; the ID takes what the families hold.
  cflagFamilies fl = b.CFlags(p);
  std::vector<std::string> cc = ccExe();
  h += golib::fmt::Sprintf("CC=%q %q %q %q\n", cc, fl.CPPFLAGS, fl.CFLAGS, fl.LDFLAGS);
  // The standard packages keep their IDs when the C compiler changes.
  if (!p->Standard && !cc.empty())
    if (auto [id, err] = kobToolID(cc[0], "c"); !err)
      h += golib::fmt::Sprintf("CC ID=%q\n", id);
  // These lines depend on the package having such files, so a new CXX leaves plain C packages
  // alone. Unlike the C compiler's ID, the C++ and Fortran IDs are also taken for standard
  // packages. A failed lookup just leaves its line out.
  if (!p->CXXFiles.empty() || !p->SwigCXXFiles.empty()) {
    std::vector<std::string> cxx = cxxExe();
    h += golib::fmt::Sprintf("CXX=%q %q\n", cxx, fl.CXXFLAGS);
    if (!cxx.empty())
      if (auto [id, err] = kobToolID(cxx[0], "c++"); !err)
        h += golib::fmt::Sprintf("CXX ID=%q\n", id);
  }
  if (!p->FFiles.empty()) {
    std::vector<std::string> fc = fcExe();
    h += golib::fmt::Sprintf("FC=%q %q\n", fc, fl.FFLAGS);
    if (!fc.empty())
      if (auto [id, err] = kobToolID(fc[0], "f95"); !err)
        h += golib::fmt::Sprintf("FC ID=%q\n", id);
  }
  return h;
}

// The action ID's entry: the builder's own tool IDs.
std::string cgoActionIDLines(Builder& b, Action* a) {
  return cgoActionIDLines(
      b, a->Package, [&b](std::string_view name) { return b.toolID(name); },
      [&b](std::string_view prog, std::string_view lang) { return b.kobToolID(prog, lang); });
}

} // namespace work
