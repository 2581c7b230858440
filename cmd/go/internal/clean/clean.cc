// go clean. Packages are loaded only when they are asked for (arguments, -i, -r) or when
// nothing else was asked and there is a package context (GOPATH mode or a main module), so
// that cleaning a cache works anywhere. Each package is cleaned once per run, however often
// -r reaches it.
#include "cmd/go/internal/clean/clean.h"

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/lockedfile/lockedfile.h"
#include "cmd/go/internal/modfetch/cache.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/init.h"
#include "golib/io/io.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/time/time.h"

#include <set>

namespace clean {

using golib::error;
namespace filepath = golib::filepath;
namespace os = golib::os;
namespace strings = golib::strings;

// Holds only the texts at first; the flags and the run function are attached by Setup.
base::Command CmdClean("go clean [clean flags] [build flags] [packages]",
                       "remove object files and cached files", R"(
Clean removes files that builds and other tools leave in package source directories.

When packages are named, or with -i or -r, and otherwise when no cache flag is given and
there is a package to clean (GOPATH mode, or the current directory's package in a module),
clean removes from each package directory:

	_obj/ and _test/          old object and test directories
	_testmain.go, test.out,   files of older build tools
	build.out, a.out
	*.5 *.6 *.8 *.a *.o *.so  object files and shared libraries
	DIR and DIR.exe           the executable of a main package (DIR: the directory's
	                          last element, or the package's executable name)
	DIR.test and DIR.test.exe test binaries
	NAME and NAME.exe         for every NAME.go in the directory that is not part of the
	                          package (NAME.test for NAME_test.go)

	-i          also remove the installed archive or executable of each package
	-r          clean the packages that each package imports as well
	-n          print the remove commands without running them
	-x          print the remove commands as they run

	-cache      remove the build cache's entries and its log (the directory stays)
	-testcache  make every cached test result out of date
	-modcache   remove the module download cache with all unpacked module sources
	-fuzzcache  remove the inputs that fuzzing kept in the build cache

For more about build flags, see 'go help build'.
For more about specifying packages, see 'go help packages'.
)");

namespace {

// Bound to the flags in Setup and filled in by flag parsing before runClean reads them.
bool cleanI, cleanR, cleanCache, cleanFuzzcache, cleanModcache, cleanTestcache;

// Compared with subdirectories directly inside a package directory; a plain file of the same name
// is not matched by this set.
const std::set<std::string, std::less<>> cleanDir = {"_test", "_obj"};
const std::set<std::string, std::less<>> cleanFile = {"_testmain.go", "test.out", "build.out",
                                                      "a.out"};
// Compared with filepath::Ext, the part from the last dot on, so "libx.1.so" matches through ".so"
// but "libx.so.1" does not.
const std::set<std::string, std::less<>> cleanExt = {".5", ".6", ".8", ".a", ".o", ".so"};

// Keyed by pointer, so it relies on one load::Package object standing for a package throughout the
// run.
std::set<const load::Package*> cleaned;

// A builder that only shows commands, on standard output.
void initPrinter(work::Builder& b) {
  b.Print = [](std::string_view text) { (void)os::Stdout().Write(text); };
}

// A file that is already gone counts as removed. Other failures are reported and the caller
// carries on with the next file.
void removeFile(const std::string& f) {
  error err = os::Remove(f);
  if (!err || os::IsNotExist(err))
    return;
  base::Errorf("go: %v", err);
}

// Works in two passes over one directory listing: the first derives the names that builds could
// have left, the second removes the entries that really exist and match. Installed targets and
// imports follow at the end.
void cleanPackage(load::Package* p) {
  // Marked before any work is done, so the recursion for -r ends at a package it has already
  // reached, even one that failed below.
  if (!cleaned.insert(p).second)
    return;
  // Without a directory there is nothing to clean. The package's own load error says why, with a
  // general text when it has none.
  if (p->Dir.empty()) {
    base::Errorf("%v", p->Error ? p->Error->Error() : std::string("no directory"));
    return;
  }
  auto [dirs, rerr] = os::ReadDir(p->Dir);
  if (rerr) {
    base::Errorf("go: %s: %v", p->Dir, rerr);
    return;
  }

  work::Builder b;
  initPrinter(b);

  std::set<std::string, std::less<>> packageFile;
  // Left empty for a main package, so its own files also count as possibly built alone: main.go
  // adds "main" and "main.exe". In a library package the listed sources are skipped below.
  if (p->Name != "main") {
    for (const auto* list : {&p->GoFiles, &p->CgoFiles, &p->TestGoFiles, &p->XTestGoFiles})
      packageFile.insert(list->begin(), list->end());
  }

  // An executable can be named after the directory or after the package's default executable name,
  // so both are candidates. When they are equal, the duplicates vanish in toRemove.
  std::string elem = filepath::Base(p->Dir);
  std::string exe = p->DefaultExecName();
  std::vector<std::string> allRemove;
  if (p->Name == "main")
    allRemove.insert(allRemove.end(), {elem, elem + ".exe", exe, exe + ".exe"});
  allRemove.insert(allRemove.end(),
                   {elem + ".test", elem + ".test.exe", exe + ".test", exe + ".test.exe"});
  // Go files that are not part of the package may have been built on their own.
  for (const os::DirEntry& d : dirs) {
    std::string name = d.Name();
    if (packageFile.count(name) || d.IsDir())
      continue;
    if (strings::HasSuffix(name, "_test.go")) {
      // 8 is the length of "_test.go": "x_test.go" gives "x.test" and "x.test.exe". The name also
      // ends in ".go", so the next test adds "x_test" and "x_test.exe" as well.
      std::string stem = name.substr(0, name.size() - 8);
      allRemove.insert(allRemove.end(), {stem + ".test", stem + ".test.exe"});
    }
    if (strings::HasSuffix(name, ".go")) {
      // 3 is the length of ".go": "gen.go" gives "gen" and "gen.exe".
      std::string stem = name.substr(0, name.size() - 3);
      allRemove.insert(allRemove.end(), {stem, stem + ".exe"});
    }
  }

  // Prints every candidate, present or not, which is why the command shown is "rm -f".
  if (cfg::BuildN || cfg::BuildX)
    b.Showcmd(p->Dir, "rm -f " + strings::Join(allRemove, " "));

  // The vector keeps the order for printing; the set gives the exact lookups below.
  std::set<std::string, std::less<>> toRemove(allRemove.begin(), allRemove.end());
  // Walking the listing, rather than the candidates, means that only existing entries are touched,
  // and that a directory sharing its name with an executable is kept.
  for (const os::DirEntry& d : dirs) {
    std::string name = d.Name();
    if (d.IsDir()) {
      if (cleanDir.count(name)) {
        if (cfg::BuildN || cfg::BuildX) {
          b.Showcmd(p->Dir, "rm -r " + name);
          // -n stops after showing the command, while -x shows it and goes on to the removal.
          if (cfg::BuildN)
            continue;
        }
        if (error err = os::RemoveAll(filepath::Join({p->Dir, name})))
          base::Errorf("go: %v", err);
      }
      continue;
    }
    // File candidates were already printed as one command above, so a dry run has nothing more to
    // do here.
    if (cfg::BuildN)
      continue;
    if (cleanFile.count(name) || cleanExt.count(filepath::Ext(name)) || toRemove.count(name))
      removeFile(filepath::Join({p->Dir, name}));
  }

  // An empty Target means that the package has no installed file to remove.
  if (cleanI && !p->Target.empty()) {
    if (cfg::BuildN || cfg::BuildX)
      b.Showcmd("", "rm -f " + p->Target);
    if (!cfg::BuildN)
      removeFile(p->Target);
  }

  if (cleanR)
    for (load::Package* p1 : p->Internal.Imports)
      cleanPackage(p1);
}

// The two-hex-digit subdirectories of the cache, sorted; the top directory itself and its
// other files stay.
std::vector<std::string> cacheSubdirs(const std::string& dir) {
  // Only lower-case digits count: a directory "a7" is taken, "A7" or "fuzz" is not.
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  std::vector<std::string> out;
  auto [entries, err] = os::ReadDir(dir);
  // A cache directory that is missing or unreadable gives an empty list, so the caller simply
  // finds no entries.
  if (err)
    return out;
  for (const os::DirEntry& e : entries) {
    std::string name = e.Name();
    if (e.IsDir() && name.size() == 2 && isHex(name[0]) && isHex(name[1]))
      out.push_back(filepath::Join({dir, name}));
  }
  return out;
}

// Removes the entry directories and then the log, leaving the cache directory itself. A cache
// location of "off" means there is no cache, and nothing is done.
void cleanBuildCache(work::Builder& b) {
  std::string dir = cache::DefaultDir();
  if (dir == "off")
    return;
  // Shared by both removals, so a failure among the entries also silences one for the log.
  bool printedErrors = false;
  std::vector<std::string> subdirs = cacheSubdirs(dir);
  if (!subdirs.empty()) {
    if (cfg::BuildN || cfg::BuildX)
      b.Showcmd("", "rm -r " + strings::Join(subdirs, " "));
    if (!cfg::BuildN) {
      for (const std::string& d : subdirs) {
        // The first error only: the others are most likely the same.
        if (error err = os::RemoveAll(d); err && !printedErrors) {
          printedErrors = true;
          base::Errorf("go: %v", err);
        }
      }
    }
  }
  // Handled even when there were no entry directories. RemoveAll accepts a missing file, so an
  // absent log is no error.
  std::string logFile = filepath::Join({dir, "log.txt"});
  if (cfg::BuildN || cfg::BuildX)
    b.Showcmd("", "rm -f " + logFile);
  if (!cfg::BuildN)
    if (error err = os::RemoveAll(logFile); err && !printedErrors)
      base::Errorf("go: %v", err);
}

// Test results cached before the time in testexpire.txt are ignored; the time only moves
// forward, so a clock set back never revives expired results.
void expireTestCache() {
  std::string dir = cache::DefaultDir();
  if (dir == "off")
    return;
  auto [f, err] = lockedfile::Edit(filepath::Join({dir, "testexpire.txt"}));
  if (!err) {
    int64_t now = golib::time::Now().UnixNano();
    auto [buf, rerr] = golib::io::ReadAll(*f);
    (void)rerr;
    auto [prev, perr] = golib::strconv::ParseInt(strings::TrimSpace(buf), 10, 64);
    // An empty or unreadable number counts as 0, so the current time replaces it.
    if (perr)
      prev = 0;
    if (now > prev) {
      // Reading left the file offset at the end. Truncate does not move it, so without the Seek
      // the new number would land at the old offset, behind a gap of zero bytes.
      err = f->Truncate(0);
      if (!err)
        err = f->Seek(0, 0).err;
      if (!err)
        err = f->Write(golib::fmt::Sprintf("%d\n", now)).err;
    }
    // Closed whatever happened before, but its error counts only when no earlier step failed, so
    // the first cause is the one reported.
    if (error cerr = f->Close(); !err)
      err = cerr;
  }
  // Without a cache directory there are no results to expire, so that failure is passed over. If
  // the directory exists, the error is real.
  if (err) {
    auto [fi, statErr] = os::Stat(dir);
    (void)fi;
    if (!os::IsNotExist(statErr))
      base::Errorf("go: %v", err);
  }
}

// Cleans packages first and the caches after them. Most failures are only reported, so one step
// that fails does not hold back the next.
void runClean(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  bool cleanPkg = !args.empty() || cleanI || cleanR;
  // Plain "go clean" in a module or in GOPATH mode cleans the package here; outside a module it
  // does nothing. "go clean -cache" leaves packages alone, but "go clean -cache ./x" does both.
  if ((!modload::Enabled() || modload::HasModRoot()) && !cleanCache && !cleanModcache &&
      !cleanTestcache && !cleanFuzzcache)
    cleanPkg = true;
  if (cleanPkg)
    for (load::Package* p : load::PackagesAndErrors(ctx, load::PackageOpts{}, args))
      cleanPackage(p);

  work::Builder b;
  initPrinter(b);
  if (cleanCache)
    cleanBuildCache(b);
  // With -cache as well, the results themselves are removed, so there is no need to expire them.
  if (cleanTestcache && !cleanCache)
    expireTestCache();
  // The empty path is refused first, as neither the printed command nor the removal would have a
  // directory to name.
  if (cleanModcache) {
    if (cfg::GOMODCACHE.empty())
      base::Fatalf("go: cannot clean -modcache without a module cache");
    if (cfg::BuildN || cfg::BuildX)
      b.Showcmd("", "rm -rf " + cfg::GOMODCACHE);
    // Unpacked modules are normally kept read-only, which a plain os::RemoveAll can fail on, so
    // the removal goes through modfetch.
    if (!cfg::BuildN)
      if (error err = modfetch::RemoveAll(cfg::GOMODCACHE))
        base::Errorf("go: %v", err);
  }
  if (cleanFuzzcache) {
    std::string fuzzDir = cache::Default().FuzzDir();
    if (cfg::BuildN || cfg::BuildX)
      b.Showcmd("", "rm -rf " + fuzzDir);
    if (!cfg::BuildN)
      if (error err = os::RemoveAll(fuzzDir))
        base::Errorf("go: %v", err);
  }
}

} // namespace

// Must run before the command is dispatched, as until then it has neither flags nor a run
// function. The defaults are all false, so each kind of cleaning has to be asked for.
void Setup() {
  CmdClean.Flag.BoolVar(&cleanI, "i", false, "");
  CmdClean.Flag.BoolVar(&cleanR, "r", false, "");
  CmdClean.Flag.BoolVar(&cleanCache, "cache", false, "");
  CmdClean.Flag.BoolVar(&cleanFuzzcache, "fuzzcache", false, "");
  CmdClean.Flag.BoolVar(&cleanModcache, "modcache", false, "");
  CmdClean.Flag.BoolVar(&cleanTestcache, "testcache", false, "");
  // -i is clean's own flag here, not the deprecated build flag.
  work::AddBuildFlags(CmdClean, work::DefaultBuildFlags);
  CmdClean.Run = runClean;
}

} // namespace clean
