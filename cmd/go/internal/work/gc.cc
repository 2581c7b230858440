// The gc toolchain: the compile, asm and link tools of the tool directory, and a pack that
// appends objects to the archive the compiler wrote. Also the stand-in for an unknown
// compiler.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/fsys/fsys.h"
#include "cmd/go/internal/work/init.h"
#include "cmd/go/internal/work/toolchain.h"
#include "cmd/internal/objabi/objabi.h"
#include "cmd/internal/quoted/quoted.h"
#include "cmd/internal/sys/sys.h"
#include "golib/crypto/sha1/sha1.h"
#include "golib/fmt/fmt.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/proc.h"
#include "golib/strings/strings.h"

#include <algorithm>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

// Turns an Action into command lines for the compile, asm and link tools and runs them through the
// Builder; packing alone happens in-process, by appending ar members to an existing archive.
// gcTools keeps no state of its own: its choices come from the Action, its Package and the cfg and
// forced flag globals, which have to be settled first. With assembly files, symabis runs before
// gc, asm_ after gc has written go_asm.h, and pack last. Until a compiler is chosen,
// BuildToolchain points at an object whose operations end the command.
std::string arMemberHeader(std::string_view name, int64_t size) {
  std::string n(name.substr(0, std::min<size_t>(name.size(), 16)));
  n.resize(16, ' ');
  // The fields take 16+12+6+6+8+10 bytes, and the backquote and newline bring the header to the 60
  // that the ar format requires. Time, owner and group are zero and the mode is fixed, so the
  // archive doesn't vary with the object file's metadata.
  return golib::fmt::Sprintf("%s%-12d%-6d%-6d%-8o%-10d`\n", n, 0, 0, 0, 0644, size);
}

namespace {

bool oneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The name the go command was started under (its first argument).
const std::string& startName() {
  // Read once and kept. The kernel separates the arguments with NUL bytes, so the first ends at
  // the first NUL. If the file can't be read the name is empty, which gc takes as not being
  // go_bootstrap.
  static const std::string name = [] {
    auto [cmdline, err] = os::ReadFile("/proc/self/cmdline");
    return err ? std::string() : cmdline.substr(0, cmdline.find('\0'));
  }();
  return name;
}

// The package path of a plugin: files named on the command line get one from their contents.
std::string pluginPath(const Action* a) {
  // Both -p in gc and -pluginpath in ld can come from here, so the result has to depend only on
  // things that are the same at both steps.
  const load::Package* p = a->Package;
  if (p->ImportPath != "command-line-arguments")
    return p->ImportPath;
  std::unique_ptr<golib::crypto::Digest> h = golib::sha1::New();
  std::string buildID = a->buildID;
  if (a->Mode == "link") {
    // The link's own ID part is not known when the path is needed; the content part is.
    std::vector<std::string> id = strings::Split(buildID, "/");
    // An ID of "A/B/C/D" is hashed as "B/B"; one without a slash is hashed as it stands.
    if (id.size() > 1)
      buildID = id[1] + "/" + id[1];
  }
  (void)h->Write("build ID: " + buildID + "\n");
  // The order of the three lists is part of the hash, so changing it changes the path of an
  // unnamed plugin.
  std::vector<std::string> files = p->GoFiles;
  append(files, p->CgoFiles);
  append(files, p->SFiles);
  for (const std::string& file : files) {
    auto [data, err] = os::ReadFile(filepath::Join(p->Dir, file));
    if (err)
      base::Fatalf("go: %s", err);
    (void)h->Write(data);
  }
  return "plugin/unnamed-" + hexBytes(h->Sum());
}

// Gives the path passed as -p to both the compiler and the assembler, which have to agree on it.
// Plugin mode is tested first, so a plugin's main package gets a path of its own instead of
// "main". A main package forced to be a library keeps its import path.
std::string gcPkgpath(const Action* a) {
  const load::Package* p = a->Package;
  if (cfg::BuildBuildmode == "plugin")
    return pluginPath(a);
  if (p->Name == "main" && !p->Internal.ForceLibrary)
    return "main";
  return p->ImportPath;
}

// The -c value for the compiler's back end; 1 means none.
int gcBackendConcurrency(const std::vector<std::string>& gcflags) {
  bool canDashC = true;
  // Setting the variable to 1 is the same as leaving it unset: the checks below can still turn
  // concurrency off.
  if (std::string e = os::Getenv("GO19CONCURRENTCOMPILATION"); !e.empty()) {
    if (e == "0")
      canDashC = false;
    else if (e != "1")
      base::Fatalf("GO19CONCURRENTCOMPILATION must be 0, 1, or unset, got %q", e);
  }
  if (cfg::Experiment.Enabled("fieldtrack") || cfg::Experiment.Enabled("preemptibleloops"))
    canDashC = false;
  // Flags are compared whole against the list, so one unlisted flag is enough for a result of 1.
  // This covers forced flags too: -race and -dynlink turn concurrency off, while -shared does not.
  for (const std::string& flag : gcflags)
    if (!oneOf(flag, {"-N", "-l", "-S", "-B", "-C", "-I", "-shared"}))
      canDashC = false;
  if (!canDashC)
    return 1;
  int c = golib::runtime::GOMAXPROCS(0);
  // When several actions may run at once, each compile is held to 4 threads. With GOMAXPROCS at
  // 16, -p=8 gives 4 and -p=1 gives 16.
  if (cfg::BuildP != 1)
    c = std::min(c, 4);
  return c;
}

// Whether a module's go version is one this toolchain knows.
bool allowedVersion(std::string_view v) {
  // Release tags begin at go1.1, so 1.0 would never match one and is accepted here. For a version
  // that is refused, gc leaves -lang off instead of failing.
  if (v.empty() || v == "1.0")
    return true;
  for (const std::string& tag : cfg::BuildContext.ReleaseTags)
    if (tag == "go" + std::string(v))
      return true;
  return false;
}

// The -toolexec words come first and the tool's path follows as their next argument; with no
// -toolexec the result is the tool alone. Callers append the tool's own arguments after it.
std::vector<std::string> withToolexec(std::string_view tool) {
  std::vector<std::string> args = cfg::BuildToolexec;
  args.push_back(std::string(tool));
  return args;
}

// -extld from CXX or CC unless the flags name a linker already.
void setextld(std::vector<std::string>& ldflags, bool cxx) {
  // This looks at the flags gathered so far, so it has to be called after the user's linker flags
  // are appended, as ld and ldShared do.
  for (const std::string& f : ldflags)
    if (f == "-extld" || strings::HasPrefix(f, "-extld="))
      return;
  std::vector<std::string> words = cxx ? envList("CXX", cfg::DefaultCXX(cfg::Goos, cfg::Goarch))
                                       : envList("CC", cfg::DefaultCC(cfg::Goos, cfg::Goarch));
  // Joining keeps a command of several words in one argument: {"gcc", "-m64"} becomes "-extld=gcc
  // -m64". A word that can't be quoted ends the command.
  auto [joined, err] = quoted::Join(words);
  if (err)
    base::Fatalf("go: %v", err);
  ldflags.push_back("-extld=" + joined);
}

// A null package counts as having no C++, so callers can pass the package of any action, including
// one that has none.
bool hasCXX(const load::Package* p) {
  return p && (!p->CXXFiles.empty() || !p->SwigCXXFiles.empty());
}

// Appends each object file to afile as an ar member, in the order given. The archive is opened
// without a create flag, so it must exist already. Data is gathered in buf and written in runs of
// whole members.
error packInternal(const std::string& afile, const std::vector<std::string>& ofiles) {
  auto [file, err] = os::OpenFile(afile, os::O_WRONLY | os::O_APPEND, 0);
  if (err)
    return err;
  os::File* dst = file.get();
  std::string buf;
  auto flush = [&]() -> error {
    if (buf.empty())
      return nullptr;
    error werr = dst->Write(buf).err;
    buf.clear();
    return werr;
  };
  for (const std::string& ofile : ofiles) {
    auto [info, serr] = os::Stat(ofile);
    // The first failure is carried in cerr, so the later steps are skipped and a single place
    // closes the archive and words the error.
    error cerr = serr;
    std::string data;
    if (!cerr) {
      auto [d, rerr] = os::ReadFile(ofile);
      data = std::move(d);
      cerr = rerr;
    }
    int64_t size = cerr ? 0 : info.Size();
    // The header states the size from Stat, so a file that changed between Stat and the read is
    // refused; otherwise the next header would not be where a reader of the archive looks for it.
    if (!cerr && int64_t(data.size()) < size)
      cerr = golib::errors::New("unexpected EOF");
    else if (!cerr && int64_t(data.size()) > size)
      cerr = golib::errors::New("file larger than size reported by stat");
    if (cerr) {
      (void)dst->Close();
      return golib::fmt::Errorf("copying %s to %s: %v", ofile, afile, cerr);
    }
    buf += arMemberHeader(info.Name(), size);
    buf += data;
    // Members start at even offsets. A 5-byte object is followed by one padding byte, which its
    // header does not count.
    if (size & 1)
      buf += '\0';
    // Small members share a write: a 5000-byte object reaches the limit at once with its header,
    // while a 100-byte one waits for more or for the flush after the loop.
    if (buf.size() >= 4096)
      if (error werr = flush()) {
        (void)dst->Close();
        return werr;
      }
  }
  error werr = flush();
  error cerr = dst->Close();
  // A failed close matters, as it can report lost data, but an earlier write error takes
  // precedence.
  return werr ? werr : cerr;
}

class gcTools final : public toolchain {
public:
  std::string compiler() override { return base::Tool("compile"); }
  std::string linker() override { return base::Tool("link"); }

  // Compiles the Go files in one run and returns the tool's output and error for the caller to
  // show, which is why it uses runOut and not run. With an archive name the compiler writes that
  // archive directly; with none it writes _go_.o in the object directory.
  gcResult gc(Builder& b, Action* a, std::string_view archive, std::string_view importcfg,
              std::string_view embedcfg, std::string_view symabis, bool asmhdr,
              const std::vector<std::string>& gofiles) override {
    load::Package* p = a->Package;
    gcResult r;
    r.ofile = archive.empty() ? a->Objdir + "_go_.o" : std::string(archive);
    std::vector<std::string> defaults{"-p", gcPkgpath(a)};
    if (p->Module) {
      // A module without a go version is compiled as 1.16, giving -lang=go1.16. A package outside
      // any module gets no -lang at all.
      std::string v = p->Module->GoVersion.empty() ? "1.16" : p->Module->GoVersion;
      if (allowedVersion(v))
        defaults.push_back("-lang=go" + v);
    }
    bool compilingRuntime =
        p->Standard &&
        oneOf(p->ImportPath, {"internal/abi", "internal/bytealg", "internal/cpu", "internal/goarch",
                              "internal/goos", "runtime", "runtime/internal/atomic",
                              "runtime/internal/math", "runtime/internal/sys"});
    if (p->Standard)
      defaults.push_back("-std");
    if (compilingRuntime)
      defaults.push_back("-+");
    // -complete tells the compiler that every function has a body, so a single file in another
    // language, or a place on the list below, is enough to hold it back.
    size_t extFiles = p->CgoFiles.size() + p->CFiles.size() + p->CXXFiles.size() +
                      p->MFiles.size() + p->FFiles.size() + p->SFiles.size() + p->SysoFiles.size() +
                      p->SwigFiles.size() + p->SwigCXXFiles.size();
    // These declare functions without bodies that other packages provide.
    if (p->Standard &&
        oneOf(p->ImportPath, {"bytes", "internal/poll", "net", "os", "runtime/metrics",
                              "runtime/pprof", "runtime/trace", "sync", "syscall", "time"}))
      extFiles++;
    if (extFiles == 0)
      defaults.push_back("-complete");
    if (!cfg::BuildContext.InstallSuffix.empty())
      defaults.insert(defaults.end(), {"-installsuffix", cfg::BuildContext.InstallSuffix});
    if (!a->buildID.empty())
      defaults.insert(defaults.end(), {"-buildid", a->buildID});
    if (p->Internal.OmitDebug || cfg::Goos == "plan9" || cfg::Goarch == "wasm")
      defaults.push_back("-dwarf=false");
    std::string_view version = golib::buildcfg::Version;
    if (strings::HasPrefix(version, "go1") && !strings::Contains(startName(), "go_bootstrap"))
      defaults.insert(defaults.end(), {"-goversion", std::string(version)});
    if (!symabis.empty())
      defaults.insert(defaults.end(), {"-symabis", std::string(symabis)});

    // Forced flags come first, so that a package's own setting of the same flag comes later and
    // wins.
    std::vector<std::string> gcflags = forcedGcflags;
    append(gcflags, p->Internal.Gcflags);
    // The compiler refuses -N together with the -+ passed above, so a -N meant for all packages is
    // dropped for these.
    if (compilingRuntime)
      gcflags.erase(std::remove(gcflags.begin(), gcflags.end(), "-N"), gcflags.end());

    std::vector<std::string> args = withToolexec(compiler());
    args.insert(args.end(), {"-o", r.ofile, "-trimpath", a->trimpath()});
    append(args, defaults);
    append(args, gcflags);
    if (int c = gcBackendConcurrency(gcflags); c > 1)
      args.push_back(golib::fmt::Sprintf("-c=%d", c));
    if (p->Internal.LocalPrefix.empty())
      args.push_back("-nolocalimports");
    else
      args.insert(args.end(), {"-D", p->Internal.LocalPrefix});
    // Config files are written before the tool starts; a failed write returns at once with r.err
    // set and nothing run.
    if (!importcfg.empty()) {
      if ((r.err = b.writeFile(a->Objdir + "importcfg", importcfg)))
        return r;
      args.insert(args.end(), {"-importcfg", a->Objdir + "importcfg"});
    }
    if (!embedcfg.empty()) {
      if ((r.err = b.writeFile(a->Objdir + "embedcfg", embedcfg)))
        return r;
      args.insert(args.end(), {"-embedcfg", a->Objdir + "embedcfg"});
    }
    if (r.ofile == archive)
      args.push_back("-pack");
    if (asmhdr)
      args.insert(args.end(), {"-asmhdr", a->Objdir + "go_asm.h"});
    // Each name is made absolute, then replaced by its -overlay file if it has one, so the
    // compiler reads the replacement.
    for (const std::string& f : gofiles)
      args.push_back(fsys::OverlayPath(absUnlessWork(p->Dir, f)).first);
    auto [out, err] = b.runOut(a, base::Cwd(), {}, args);
    r.output = out;
    r.err = err;
    return r;
  }

  // Builds the arguments shared by asm_ and symabis. Both passes need the same defines and include
  // paths, or the symbols scanned in the first could differ from those assembled in the second.
  // The object directory is on the include path because go_asm.h is written there.
  std::vector<std::string> asmArgs(Action* a) {
    load::Package* p = a->Package;
    std::string pkgpath = gcPkgpath(a);
    std::vector<std::string> args = withToolexec(base::Tool("asm"));
    args.insert(args.end(), {"-p", pkgpath, "-trimpath", a->trimpath(), "-I", a->Objdir, "-I",
                             filepath::Join(cfg::GOROOT, "pkg", "include"), "-D",
                             "GOOS_" + cfg::Goos, "-D", "GOARCH_" + cfg::Goarch});
    append(args, forcedAsmflags);
    append(args, p->Internal.Asmflags);
    // Shared-mode runtime code on 386 is recognised by the -dynlink that buildModeInit puts among
    // the forced flags.
    if (p->ImportPath == "runtime" && cfg::Goarch == "386")
      for (const std::string& f : forcedAsmflags)
        if (f == "-dynlink")
          args.push_back("-D=GOBUILDMODE_shared=1");
    if (objabi::IsRuntimePackagePath(pkgpath))
      args.push_back("-compiling-runtime");
    const std::string& arch = cfg::Goarch;
    // The chosen CPU level becomes a macro for conditional assembly: GOAMD64=v3 gives -D
    // GOAMD64_v3. Architectures not listed here get none.
    if (arch == "386")
      args.insert(args.end(), {"-D", "GO386_" + cfg::GO386});
    else if (arch == "amd64")
      args.insert(args.end(), {"-D", "GOAMD64_" + cfg::GOAMD64});
    else if (arch == "mips" || arch == "mipsle")
      args.insert(args.end(), {"-D", "GOMIPS_" + cfg::GOMIPS});
    else if (arch == "mips64" || arch == "mips64le")
      args.insert(args.end(), {"-D", "GOMIPS64_" + cfg::GOMIPS64});
    return args;
  }

  // Runs the assembler once per file and returns the objects in the order of sfiles. "x_amd64.s"
  // becomes x_amd64.o in the object directory. The first failure stops the loop and returns no
  // objects.
  golib::Result<std::vector<std::string>> asm_(Builder& b, Action* a,
                                               const std::vector<std::string>& sfiles) override {
    load::Package* p = a->Package;
    std::vector<std::string> args = asmArgs(a), ofiles;
    for (const std::string& sfile : sfiles) {
      std::string ofile = a->Objdir + std::string(strings::TrimSuffix(sfile, ".s")) + ".o";
      ofiles.push_back(ofile);
      std::vector<std::string> cmd = args;
      cmd.insert(cmd.end(), {"-o", ofile, fsys::OverlayPath(absUnlessWork(p->Dir, sfile)).first});
      if (error err = b.run(a, p->Dir, p->ImportPath, {}, cmd))
        return {{}, err};
    }
    return {ofiles, nullptr};
  }

  // Scans all the assembly files in a single run and returns the file that gc passes as -symabis.
  // With no files the result is an empty name, and gc then omits the flag. It has to run before
  // gc: run later, it would blank the real go_asm.h.
  golib::Result<std::string> symabis(Builder& b, Action* a,
                                     const std::vector<std::string>& sfiles) override {
    if (sfiles.empty())
      return {"", nullptr};
    load::Package* p = a->Package;
    // The assembler reads the header the compiler writes later; an empty one does here.
    if (error err = b.writeFile(a->Objdir + "go_asm.h", ""))
      return {"", err};
    std::string symabis = a->Objdir + "symabis";
    std::vector<std::string> cmd = asmArgs(a);
    cmd.insert(cmd.end(), {"-gensymabis", "-o", symabis});
    for (const std::string& f : sfiles) {
      if (p->ImportPath == "runtime/cgo" && strings::HasPrefix(f, "kob_"))
        continue;
      cmd.push_back(fsys::OverlayPath(absUnlessWork(p->Dir, f)).first);
    }
    if (error err = b.run(a, p->Dir, p->ImportPath, {}, cmd))
      return {"", err};
    return {symabis, nullptr};
  }

  // Plain C needs cgo, so this fails for whatever file it is given, without running a tool.
  error cc(Builder&, Action* a, std::string_view, std::string_view cfile) override {
    return golib::fmt::Errorf("%s: C source files not supported without cgo",
                              absUnlessWork(a->Package->Dir, cfile));
  }

  // Adds the objects to the archive gc wrote, without starting a pack process. Relative names are
  // taken from the object directory. Under -n and -x the matching pack command is echoed and
  // marked as internal.
  error pack(Builder& b, Action* a, std::string_view afile,
             const std::vector<std::string>& ofiles) override {
    load::Package* p = a->Package;
    std::vector<std::string> abs;
    for (const std::string& f : ofiles)
      abs.push_back(absUnlessWork(a->Objdir, f));
    std::string archive = absUnlessWork(a->Objdir, afile);
    // Under -n no compiler has run, so there is no archive to look for.
    if (!cfg::BuildN)
      if (auto [info, err] = os::Stat(archive); err)
        base::Fatalf("os.Stat of archive file failed: %v", err);
    if (cfg::BuildN || cfg::BuildX) {
      std::vector<std::string> cmd{base::Tool("pack"), "r", archive};
      append(cmd, abs);
      b.Showcmd(p->Dir, quoteCommandLine(cmd) + " # internal");
    }
    if (cfg::BuildN)
      return nullptr;
    if (error err = packInternal(archive, abs)) {
      b.showOutput(a, p->Dir, p->Desc(), err.Error() + "\n");
      // The message has just been shown, and this error tells the caller so.
      return errPrintedOutput;
    }
    return nullptr;
  }

  // Links the main package. Its own C++ files, or those of an action in root->Deps, select CXX as
  // the external linker instead of CC.
  error ld(Builder& b, Action* root, std::string_view out, std::string_view importcfg,
           std::string_view mainpkg) override {
    load::Package* p = root->Package;
    bool cxx = hasCXX(p);
    for (Action* a : root->Deps)
      cxx = cxx || hasCXX(a->Package);
    std::vector<std::string> ldflags;
    if (!cfg::BuildContext.InstallSuffix.empty())
      ldflags.insert(ldflags.end(), {"-installsuffix", cfg::BuildContext.InstallSuffix});
    if (p->Internal.OmitDebug)
      ldflags.insert(ldflags.end(), {"-s", "-w"});
    if (cfg::BuildBuildmode == "plugin")
      ldflags.insert(ldflags.end(), {"-pluginpath", pluginPath(root)});
    // Programs of the go distribution get their build ID stamped into a variable, except on
    // targets that need external linking.
    if (p->Goroot && strings::HasPrefix(p->ImportPath, "cmd/") &&
        !sys::MustLinkExternal(cfg::Goos, cfg::Goarch))
      ldflags.push_back("-X=cmd/internal/objabi.buildID=" + root->buildID);
    ldflags.push_back("-buildmode=" + ldBuildmode);
    if (!root->buildID.empty())
      ldflags.push_back("-buildid=" + root->buildID);
    // The order matters: the package's flags can override the forced ones, and setextld then sees
    // both.
    append(ldflags, forcedLdflags);
    append(ldflags, p->Internal.Ldflags);
    setextld(ldflags, cxx);

    std::string dir = ".", output(out);
    // Here the output name ends up inside the library, so the linker runs in the target directory
    // with a bare file name: "/out/libx.dylib" becomes directory "/out/" and output "libx.dylib".
    // The importcfg and mainpkg paths are not adjusted, so relative ones would be looked up from
    // there.
    if ((cfg::Goos == "darwin" || cfg::Goos == "windows") && cfg::BuildBuildmode == "c-shared") {
      auto [d, f] = filepath::Split(output);
      dir = d;
      output = f;
    }
    std::vector<std::string> env;
    // With -trimpath the recorded Go root is the word "go" instead of a local directory.
    if (cfg::BuildTrimpath)
      env.push_back("GOROOT_FINAL=go");
    std::vector<std::string> cmd = withToolexec(linker());
    cmd.insert(cmd.end(), {"-o", output, "-importcfg", std::string(importcfg)});
    append(cmd, ldflags);
    cmd.push_back(std::string(mainpkg));
    return b.run(root, dir, p->ImportPath, env, cmd);
  }

  // Links packages into one shared library. Only toplevel archives are named on the command line,
  // while the search for C++ covers every action in all.
  error ldShared(Builder& b, Action* root, const std::vector<Action*>& toplevel,
                 std::string_view out, std::string_view importcfg,
                 const std::vector<Action*>& all) override {
    std::vector<std::string> ldflags{"-installsuffix", cfg::BuildContext.InstallSuffix,
                                     "-buildmode=shared"};
    append(ldflags, forcedLdflags);
    // A shared-library action may have no package, and then only the forced flags apply.
    if (root->Package)
      append(ldflags, root->Package->Internal.Ldflags);
    bool cxx = false;
    for (Action* a : all)
      cxx = cxx || hasCXX(a->Package);
    setextld(ldflags, cxx);
    // Each archive is passed as path=file, for example example.com/b=/gopath/pkg/b.a.
    for (Action* d : toplevel)
      if (d->Package && strings::HasSuffix(d->Target, ".a"))
        ldflags.push_back(d->Package->ImportPath + "=" + d->Target);
    std::vector<std::string> env;
    if (cfg::BuildTrimpath)
      env.push_back("GOROOT_FINAL=go");
    std::vector<std::string> cmd = withToolexec(linker());
    cmd.insert(cmd.end(), {"-o", std::string(out), "-importcfg", std::string(importcfg)});
    append(cmd, ldflags);
    return b.run(root, ".", out, env, cmd);
  }
};

// Every operation of an unknown compiler ends the command.
class unknownTools final : public toolchain {
  // Marked noreturn so that the overrides below can call it and still need no return value; it
  // relies on Fatalf ending the process.
  [[noreturn]] static void noCompiler() {
    base::Fatalf("unknown compiler %q", cfg::BuildContext.Compiler);
  }

public:
  std::string compiler() override { noCompiler(); }
  std::string linker() override { noCompiler(); }
  gcResult gc(Builder&, Action*, std::string_view, std::string_view, std::string_view,
              std::string_view, bool, const std::vector<std::string>&) override {
    noCompiler();
  }
  golib::Result<std::vector<std::string>> asm_(Builder&, Action*,
                                               const std::vector<std::string>&) override {
    noCompiler();
  }
  golib::Result<std::string> symabis(Builder&, Action*, const std::vector<std::string>&) override {
    noCompiler();
  }
  error cc(Builder&, Action*, std::string_view, std::string_view) override { noCompiler(); }
  error pack(Builder&, Action*, std::string_view, const std::vector<std::string>&) override {
    noCompiler();
  }
  error ld(Builder&, Action*, std::string_view, std::string_view, std::string_view) override {
    noCompiler();
  }
  error ldShared(Builder&, Action*, const std::vector<Action*>&, std::string_view, std::string_view,
                 const std::vector<Action*>&) override {
    noCompiler();
  }
};

} // namespace

// The object is built on first use and lives until the program ends, so BuildToolchain can keep
// its address.
toolchain& gcToolchain() {
  static gcTools t;
  return t;
}

toolchain& noToolchain() {
  static unknownTools t;
  return t;
}

// Calling the function, instead of naming a global object, makes sure the target exists during
// static initialisation. applyCompiler replaces this pointer.
toolchain* BuildToolchain = &noToolchain();

} // namespace work
