// SWIG support: the version check and the size of Go's int (each found once per command),
// and one SWIG run per ".swig" and ".swigcxx" file, whose Go file then goes through cgo
// and whose wrapper is compiled with the package's C or C++ files.
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/work/cgo.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/bytes/bytes.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/regexp/regexp.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <mutex>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

constexpr std::string_view swigTooOld = "must have SWIG version >= 3.0.6";

// Compiles only where int has 64 bits.
constexpr std::string_view swigIntSizeCode = "package main\nconst i int = 1 << 32\n";

// The number in a version group such as ".5" (the dot dropped); -1 when it cannot be read.
int versionNumber(std::string_view group) {
  auto [n, err] = golib::strconv::Atoi(strings::TrimPrefix(group, "."));
  return err ? -1 : int(n);
}

error swigDoVersionCheck(Builder& b) {
  auto [out, err] = b.runOut(nullptr, "", {}, {"swig", "-version"});
  if (err)
    return err;
  static const auto re = golib::regexp::MustCompile(R"([vV]ersion +([\d]+)([.][\d]+)?([.][\d]+)?)");
  std::vector<std::string> m = re->FindStringSubmatch(out);
  // A version that cannot be read is given the benefit of the doubt.
  if (m.empty())
    return nullptr;
  int major = versionNumber(m[1]);
  if (major < 0 || major > 3)
    return nullptr;
  if (major < 3)
    return golib::errors::New(std::string(swigTooOld));
  if (!m[2].empty()) {
    int minor = versionNumber(m[2]);
    if (minor < 0 || minor > 0)
      return nullptr;
  }
  if (!m[3].empty()) {
    int patch = versionNumber(m[3]);
    if (patch >= 0 && patch < 6)
      return golib::errors::New(std::string(swigTooOld));
  }
  return nullptr;
}

error swigVersionCheck(Builder& b) {
  static std::once_flag once;
  static error result;
  std::call_once(once, [&b] { result = swigDoVersionCheck(b); });
  return result;
}

golib::Result<std::string> swigDoIntSize(Builder& b, std::string_view objdir) {
  if (cfg::BuildN)
    return {"$INTBITS", nullptr};
  std::string src = filepath::Join(b.WorkDir, "swig_intsize.go");
  if (error err = os::WriteFile(src, swigIntSizeCode, 0666))
    return {"", err};
  load::Package* p = load::GoFilesPackage(golib::context::Background(), load::PackageOpts{}, {src});
  Action a;
  a.Mode = "swigDoIntSize";
  a.Package = p;
  a.Objdir = std::string(objdir);
  gcResult r = BuildToolchain->gc(b, &a, "", "", "", "", false, {src});
  return {r.err ? "32" : "64", nullptr};
}

golib::Result<std::string> swigIntSize(Builder& b, std::string_view objdir) {
  static std::once_flag once;
  static golib::Result<std::string> size;
  std::call_once(once, [&] { size = swigDoIntSize(b, objdir); });
  return size;
}

struct swigFile {
  std::string goFile, wrapper;
  error err;
};

swigFile swigOne(Builder& b, Action* a, const load::Package* p, const std::string& file,
                 const std::string& objdir, const std::vector<std::string>& pcCFLAGS, bool cxx,
                 const std::string& intgosize) {
  swigFile r;
  cflagFamilies fl = b.CFlags(p);
  if ((r.err = fl.err))
    return r;
  std::vector<std::string> cflags = fl.CPPFLAGS;
  append(cflags, pcCFLAGS);
  append(cflags, cxx ? fl.CXXFLAGS : fl.CFLAGS);

  std::string base(strings::TrimSuffix(file, cxx ? ".swigcxx" : ".swig"));
  std::string wrapper = objdir + base + "_wrap." + (cxx ? "cxx" : "c");
  std::vector<std::string> cmd{"swig", "-go", "-cgo",  "-intgosize", intgosize, "-module",
                               base,   "-o",  wrapper, "-outdir",    objdir};
  for (const std::string& f : cflags)
    if (f.size() > 3 && strings::HasPrefix(f, "-I"))
      cmd.push_back(f);
  if (cfg::BuildToolchainName == "kobgo") {
    cmd.push_back("-kobgo");
    if (std::string pkgpath = kobgoPkgpath(p); !pkgpath.empty())
      cmd.insert(cmd.end(), {"-go-pkgpath", pkgpath});
  }
  if (cxx)
    cmd.push_back("-c++");
  cmd.push_back(file);

  auto [out, err] = b.runOut(a, p->Dir, {}, cmd);
  if (err) {
    if (out.empty()) {
      r.err = err;
    } else if (strings::Contains(out, "-intgosize") || strings::Contains(out, "-cgo")) {
      // Versions before 3.0.6 know neither option.
      r.err = golib::errors::New(std::string(swigTooOld));
    } else {
      b.showOutput(a, p->Dir, p->Desc(), b.processOutput(out));
      r.err = errPrintedOutput;
    }
    return r;
  }
  if (!out.empty())
    b.showOutput(a, p->Dir, p->Desc(), b.processOutput(out));

  // cgo turns both x.go of the package and a SWIG x.go into x.cgo1.go; a name that begins
  // with "_" cannot be a package file's.
  std::string goFile = objdir + base + ".go";
  std::string renamed = objdir + "_" + base + "_swig.go";
  if (cfg::BuildN || cfg::BuildX)
    b.Showcmd("", golib::fmt::Sprintf("mv %s %s", goFile, renamed));
  if (!cfg::BuildN)
    if ((r.err = os::Rename(goFile, renamed)))
      return r;
  r.goFile = renamed;
  r.wrapper = wrapper;
  return r;
}

} // namespace

swigOutputs Builder::swig(Action* a, const load::Package* p, std::string_view objdirView,
                          const std::vector<std::string>& pcCFLAGS) {
  swigOutputs r;
  if ((r.err = swigVersionCheck(*this)))
    return r;
  const std::string objdir(objdirView);
  auto [intgosize, serr] = swigIntSize(*this, objdir);
  if ((r.err = serr))
    return r;
  for (bool cxx : {false, true}) {
    for (const std::string& f : cxx ? p->SwigCXXFiles : p->SwigFiles) {
      swigFile s = swigOne(*this, a, p, f, objdir, pcCFLAGS, cxx, intgosize);
      if ((r.err = s.err))
        return r;
      r.outGo.push_back(s.goFile);
      (cxx ? r.outCXX : r.outC).push_back(s.wrapper);
    }
  }
  return r;
}

} // namespace work
