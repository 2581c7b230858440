// The link action, the install action, and moving a built file to its target.
#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/work/compile.h"
#include "cmd/go/internal/work/toolchain.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <array>
#include <cstring>

namespace work {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

// Calls flushOutput when a link step leaves its scope, so each return after the declaration is
// covered, failures included. It holds a reference and a pointer, so the builder and the action
// must outlive it.
struct flushAtReturn {
  Builder& b;
  Action* a;
  ~flushAtReturn() { b.flushOutput(a); }
};

// The "modinfo" line of the link configuration: the main package's module build
// information between its markers, when modules are on.
std::string linkModInfo(const Action* a) {
  // An empty string lets linkImportcfg append the result without a test of its own. The null check
  // on Package has to precede the look at its BuildInfo.
  if (!cfg::ModulesEnabled || !a->Package || a->Package->Internal.BuildInfo.empty())
    return "";
  return golib::fmt::Sprintf("modinfo %q\n", modload::ModInfoData(a->Package->Internal.BuildInfo));
}

// The link configuration: each dependency's archive (and library), then the module data.
std::string linkImportcfg(const Action* a) {
  std::string cfg;
  for (const Action* d : a->Deps) {
    // A dependency gets a line only when it has both a package and a built file to name; the mode
    // tested last is left out even then.
    if (!d->Package || d->BuiltTarget().empty() || d->Mode == "kobgo stdlib")
      continue;
    // Import path a/b built at /w/b002/p.a gives "packagefile a/b=/w/b002/p.a".
    cfg += golib::fmt::Sprintf("packagefile %s=%s\n", d->Package->ImportPath, d->BuiltTarget());
    if (!d->Package->Shlib.empty())
      cfg += golib::fmt::Sprintf("packageshlib %s=%s\n", d->Package->ImportPath, d->Package->Shlib);
  }
  return cfg + linkModInfo(a);
}

// Creates a's object directory and writes the link configuration there; gives its name.
golib::Result<std::string> writeLinkImportcfg(Builder& b, Action& a) {
  if (error err = b.Mkdir(a.Objdir))
    return {"", err};
  // The two parts are joined without a separator, so Objdir must end in one: "/w/b001/" gives
  // "/w/b001/importcfg.link".
  std::string importcfg = a.Objdir + "importcfg.link";
  // The name comes back even when the write fails, so callers test the error before using it.
  return {importcfg, b.writeFile(importcfg, linkImportcfg(&a))};
}

// Fails when dst must not be replaced by a build output: a directory, or (unless forced) a
// non-empty regular file that is no object file, which is most likely a user's source.
error checkOverwrite(std::string_view dst, bool force) {
  // Stat follows symbolic links, so the file at the end of a link is judged. An error, as when
  // nothing is there yet, counts as no objection.
  auto [fi, err] = os::Stat(dst);
  if (err)
    return nullptr;
  if (fi.IsDir())
    return golib::fmt::Errorf("build output %q already exists and is a directory", dst);
  // An empty file or a device such as /dev/null passes without being opened, since isObject is
  // called last.
  if (!force && fi.Mode().IsRegular() && fi.Size() > 0 && !isObject(dst))
    return golib::fmt::Errorf("build output %q already exists and is not an object file", dst);
  return nullptr;
}

} // namespace

// Compares the file's first bytes with a list of known signatures. A file that cannot be opened
// counts as no object, so checkOverwrite keeps it from being replaced.
bool isObject(std::string_view file) {
  auto [f, err] = os::Open(file);
  if (err)
    return false;
  // The zero fill gives memcmp defined bytes after a short read. An empty file leaves only zeros
  // and matches nothing, because each signature holds a nonzero byte.
  std::array<char, 64> buf{};
  (void)f->Read(std::span<char>(buf));
  (void)f->Close();
  // Lengths are given explicitly because several signatures contain zero bytes, where a plain C
  // string would end. The split literals stop "E" and "a" from being read as further hex digits.
  static const std::vector<std::string_view> magics = {{"!<arch>\n", 8},
                                                       {"<bigaf>\n", 8},
                                                       {"\x7f"
                                                        "ELF",
                                                        4},
                                                       {"\xfe\xed\xfa\xce", 4},
                                                       {"\xfe\xed\xfa\xcf", 4},
                                                       {"\xce\xfa\xed\xfe", 4},
                                                       {"\xcf\xfa\xed\xfe", 4},
                                                       {"MZ\x90\x00\x03\x00", 6},
                                                       {"MZx\x00\x01\x00", 6},
                                                       {"\x00\x00\x01\xeb", 4},
                                                       {"\x00\x00\x8a\x97", 4},
                                                       {"\x00\x00\x06\x47", 4},
                                                       {"\x00"
                                                        "asm",
                                                        4},
                                                       {"\x01\xdf", 2},
                                                       {"\x01\xf7", 2}};
  for (std::string_view m : magics)
    if (std::memcmp(buf.data(), m.data(), m.size()) == 0)
      return true;
  return false;
}

// Reads the whole source into memory before touching dst, so an unreadable source leaves the old
// target in place.
error Builder::copyFile(std::string_view dst, std::string_view src, unsigned perm, bool force) {
  if (cfg::BuildN || cfg::BuildX)
    Showcmd("", golib::fmt::Sprintf("cp %s %s", src, dst));
  if (cfg::BuildN)
    return nullptr;
  auto [data, err] = os::ReadFile(src);
  if (err)
    return err;
  if (error cerr = checkOverwrite(dst, force))
    return cerr;
  // The mode passed to OpenFile counts only for a newly created file, so a regular target is
  // removed first. Lstat does not follow links, so a symbolic link stays and is written through.
  if (auto [fi, serr] = os::Lstat(dst); !serr && fi.Mode().IsRegular())
    (void)os::Remove(dst);
  auto [f, oerr] = os::OpenFile(dst, os::O_WRONLY | os::O_CREATE | os::O_TRUNC, perm & 0777);
  if (oerr)
    return golib::fmt::Errorf("copying %s: %w", src, oerr);
  auto [n, werr] = f->Write(data);
  (void)n;
  error clerr = f->Close();
  // A failed Close can be the first sign of lost data, but an earlier write error takes
  // precedence.
  if (!werr)
    werr = clerr;
  // A partly written target is removed, so that it cannot pass for a finished one.
  if (werr) {
    (void)os::Remove(dst);
    return golib::fmt::Errorf("copying %s to %s: %v", src, dst, werr);
  }
  return nullptr;
}

// Tries a rename, which needs no second copy of the data, and falls back to copyFile where a
// rename is unsuitable or fails.
error Builder::moveOrCopyFile(std::string_view dst, std::string_view src, unsigned perm,
                              bool force) {
  if (cfg::BuildN) {
    Showcmd("", golib::fmt::Sprintf("mv %s %s", src, dst));
    return nullptr;
  }
  // A file inside the build cache must stay there for later builds, so it is copied and never
  // renamed away.
  std::string cacheDir = cache::DefaultDir();
  if (cacheDir != "off" && !cacheDir.empty() && strings::HasPrefix(src, cacheDir + "/"))
    return copyFile(dst, src, perm, force);
  // A new file in a set-group-ID directory takes the directory's group only when created.
  if (auto [fi, err] = os::Stat(filepath::Dir(dst));
      !err && fi.IsDir() && (fi.Mode() & os::ModeSetgid) != 0)
    return copyFile(dst, src, perm, force);
  // A rename would replace what copyFile refuses to overwrite.
  if (error err = checkOverwrite(dst, force))
    return err;
  // Creating a throwaway file shows which mode the umask leaves: 0777 under umask 022 gives 0755.
  // O_EXCL makes an existing file of that name an error, which leads to the copy.
  std::string probe = std::string(dst) + "-go-tmp-umask";
  auto [f, err] = os::OpenFile(probe, os::O_WRONLY | os::O_CREATE | os::O_EXCL, perm & 0777);
  if (!err) {
    auto [fi, serr] = f->Stat();
    (void)f->Close();
    (void)os::Remove(probe);
    if (!serr && !os::Chmod(src, fi.Mode().Perm())) {
      if (!os::Rename(src, dst)) {
        // Shown only after the rename succeeded; otherwise copyFile prints its own cp line, so the
        // output names the command that took effect.
        if (cfg::BuildX)
          Showcmd("", golib::fmt::Sprintf("mv %s %s", src, dst));
        return nullptr;
      }
    }
  }
  return copyFile(dst, src, perm, force);
}

void Builder::cleanup(Action* a) {
  if (cfg::BuildWork)
    return;
  if (cfg::BuildX) {
    // The rm line is printed only for a directory that exists.
    if (auto [fi, err] = os::Stat(a->Objdir); !err)
      Showcmd("", golib::fmt::Sprintf("rm -r %s", a->Objdir));
  }
  (void)os::RemoveAll(a->Objdir);
}

error linkStep(Builder& b, golib::context::Context, Action& a) {
  // useCache stands first, so it runs even when IsCmdList would end the step by itself.
  if (b.useCache(&a, b.linkActionID(&a), a.Package->Target) || b.IsCmdList)
    return nullptr;
  flushAtReturn flush{b, &a};
  auto [importcfg, cerr] = writeLinkImportcfg(b, a);
  if (cerr)
    return cerr;
  if (error err = b.Mkdir(filepath::Dir(a.Target)))
    return err;
  // The first dependency must be the main package's archive, passed to the linker as its input;
  // at(0) throws if there are no dependencies.
  if (error err = BuildToolchain->ld(b, &a, a.Target, importcfg, a.Deps.at(0)->BuiltTarget()))
    return err;
  if (error err = b.updateBuildID(&a, a.Target, !a.Package->Internal.OmitDebug))
    return err;
  // Set last, so a failed link or build ID update does not record a result.
  a.built = a.Target;
  return nullptr;
}

error linkSharedStep(Builder& b, golib::context::Context, Action& a) {
  if (b.useCache(&a, b.linkSharedActionID(&a), a.Target) || b.IsCmdList)
    return nullptr;
  flushAtReturn flush{b, &a};
  auto [importcfg, cerr] = writeLinkImportcfg(b, a);
  if (cerr)
    return cerr;
  // The first dependency groups the library's own packages; the others are all it links.
  if (error err = BuildToolchain->ldShared(b, &a, a.Deps.at(0)->Deps, a.Target, importcfg, a.Deps))
    return err;
  if (error err = b.updateBuildID(&a, a.Target, true))
    return err;
  a.built = a.Target;
  return nullptr;
}

error installHeaderStep(Builder& b, golib::context::Context, Action& a) {
  std::string src = a.Objdir + "_cgo_install.h";
  // Under BuildN commands are only printed, so a missing header proves nothing and the check is
  // skipped.
  if (!cfg::BuildN) {
    if (auto [fi, err] = os::Stat(src); err && os::IsNotExist(err)) {
      // Nothing is exported, so there is no header to install.
      if (cfg::BuildX)
        b.Showcmd("", golib::fmt::Sprintf("# %s not created", src));
      return nullptr;
    }
  }
  if (error err = b.Mkdir(filepath::Dir(a.Target)))
    return err;
  // Forced, because a header is text: checkOverwrite would otherwise refuse to replace the one
  // from an earlier install.
  return b.moveOrCopyFile(a.Target, src, 0666, true);
}

error installShlibnameStep(Builder& b, golib::context::Context, Action& a) {
  // Only the file name is recorded: a target of /x/libq.so puts "libq.so" and a newline into the
  // file.
  std::string lib = filepath::Base(a.Deps.at(0)->Target);
  if (cfg::BuildN || cfg::BuildX)
    b.Showcmd("", golib::fmt::Sprintf("echo '%s' > %s # internal", lib, a.Target));
  if (cfg::BuildN)
    return nullptr;
  return os::WriteFile(a.Target, lib + "\n", 0666);
}

error BuildInstallFunc(Builder& b, golib::context::Context, Action& a) {
  auto wrap = [&](error err) -> error {
    // errPrintedOutput passes unchanged, so callers can still recognise it by comparison.
    if (!err || err == errPrintedOutput)
      return err;
    std::string sep, path;
    if (a.Package) {
      sep = " ";
      path = a.Package->ImportPath;
    }
    return golib::fmt::Errorf("go %s%s%s: %v", cfg::CmdName, sep, path, err);
  };
  Action* a1 = a.Deps.at(0);
  a.buildID = a1->buildID;
  // The dependency already wrote its file to the final place, so nothing is moved; unless listing
  // or buggyInstall, just the times are renewed.
  if (a1->BuiltTarget() == a.Target) {
    a.built = a.Target;
    if (!a.buggyInstall)
      b.cleanup(a1);
    if (!a.buggyInstall && !b.IsCmdList) {
      if (cfg::BuildN) {
        b.Showcmd("", "touch " + a.Target);
      } else {
        golib::time::Time now = golib::time::Now();
        if (error err = os::Chtimes(a.Target, now, now))
          return wrap(err);
      }
    }
    return nullptr;
  }
  if (b.IsCmdList) {
    a.built = a1->BuiltTarget();
    return nullptr;
  }
  if (error err = b.Mkdir(a.Objdir))
    return wrap(err);
  // Linked programs ask for execute permission; archives and the three library build modes do not.
  // The umask still applies to either value.
  unsigned perm = 0666;
  if (a1->Mode == "link" && cfg::BuildBuildmode != "c-archive" &&
      cfg::BuildBuildmode != "c-shared" && cfg::BuildBuildmode != "plugin")
    perm = 0777;
  if (error err = b.Mkdir(filepath::Dir(a.Target)))
    return wrap(err);
  // The error is held back so that cleanup runs after a failed move too; wrap turns null into
  // null.
  error err = b.moveOrCopyFile(a.Target, a1->BuiltTarget(), perm, false);
  if (!a.buggyInstall)
    b.cleanup(a1);
  return wrap(err);
}

} // namespace work
