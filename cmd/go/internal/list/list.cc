// go list in package mode (the loader's records, with test packages, the dependency closure,
// the list build and module retractions) and in module mode (-m, the module loader's
// records).
#include "cmd/go/internal/list/list.h"

#include "cmd/go/internal/cache/cache.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/load/load.h"
#include "cmd/go/internal/load/pkg.h"
#include "cmd/go/internal/load/test.h"
#include "cmd/go/internal/modinfo/modinfo.h"
#include "cmd/go/internal/modload/modload.h"
#include "cmd/go/internal/work/action.h"
#include "cmd/go/internal/work/init.h"
#include "golib/bufio/bufio.h"
#include "golib/encoding/json/json.h"
#include "golib/os/os.h"
#include "golib/strings/strings.h"
#include "golib/text/template/template.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace list {

using golib::error;
namespace strings = golib::strings;
namespace template_ = golib::template_;

// Setup registers the flags with empty usage strings, so this text is where their meaning is told;
// a new flag needs an entry in both places. Run is set in Setup too.
base::Command CmdList("go list [-f format] [-json] [-m] [list flags] [build flags] [packages]",
                      "list packages or modules", R"(
List prints the packages named by the arguments, one import path per line, or with -m the
modules. -f and -json choose what is printed of each record; the other list flags below
add records or fill more fields.

-f takes a text template, run once per record; a newline follows each record's output
unless it already ends in one. The default is '{{.ImportPath}}' for packages and
'{{.String}}' for modules (with -versions, the path followed by the versions). A package
record has the fields Dir, ImportPath, ImportComment, Name, Doc, Target, Shlib, Root,
ConflictDir, ForTest, Export, BuildID, Module, Match, Goroot, Standard, DepOnly,
BinaryOnly, Incomplete, Stale, StaleReason, the file lists GoFiles, CgoFiles,
CompiledGoFiles, IgnoredGoFiles, InvalidGoFiles, IgnoredOtherFiles, CFiles, CXXFiles,
MFiles, HFiles, FFiles, SFiles, SwigFiles, SwigCXXFiles, SysoFiles, EmbedPatterns and
EmbedFiles, the cgo settings CgoCFLAGS, CgoCPPFLAGS, CgoCXXFLAGS, CgoFFLAGS, CgoLDFLAGS
and CgoPkgConfig, Imports, ImportMap, Deps, Error, DepsErrors, and the test lists
TestGoFiles, TestImports, TestEmbedPatterns, TestEmbedFiles and their XTest forms. A
module record has Path, Version, Versions, Replace, Time, Update, Main, Indirect, Dir,
GoMod, GoVersion, Retracted, Deprecated and Error.

Besides the standard template functions there are "join" (a list joined by a separator),
"context" (the build context: GOARCH, GOOS, GOROOT, GOPATH, CgoEnabled, UseAllFiles,
Compiler, BuildTags, ToolTags, ReleaseTags, InstallSuffix) and "module" (the module
record of a module path).

-json prints each record as indented JSON, leaving out empty fields; it cannot be combined
with -f.

-compiled fills CompiledGoFiles with the files given to the compiler; -export fills Export
and BuildID from an up-to-date build; both need the build cache.

-deps lists the dependencies of the named packages too, each after the packages it
imports, with DepOnly set on those not named.

-e lists packages that failed to load, with Error set, instead of reporting them.

-find locates the named packages without loading their imports.

-test adds, for each package with tests, its test binary "p.test" and the packages built
for it, named "p [p.test]".

-m lists modules: the main module without arguments, else the modules named by paths,
patterns, "all" or path@version queries. -u adds available upgrades, -versions the
versions known, -retracted the retraction notes.

For the build flags, see 'go help build'; for package arguments, 'go help packages'.
)");

namespace {

// Setup binds these to the command's flags, so they hold the user's choices by the time runList
// reads them.
bool listCompiled, listDeps, listE, listExport, listFind, listJSON, listM, listRetracted, listTest,
    listU, listVersions;
// Empty means that -f was not given, but just until runList fills in a default; the check against
// -json has to come before that.
std::string listFmt;

// The printer of one record: JSON or the template.
using printer = std::function<void(const golib::reflect::Value&)>;

// The printer returned keeps a reference to out, which must outlive it. The template is parsed
// here, so listFmt must already have its default.
printer makePrinter(TrackingWriter& out, golib::context::Context ctx) {
  if (listJSON)
    return [&out](const golib::reflect::Value& v) {
      auto [b, err] = golib::json::MarshalIndent(v, "", "\t");
      // Records printed earlier may still sit in the buffer. They are flushed before Fatalf ends
      // the run, or they would be lost.
      if (err) {
        (void)out.Flush();
        base::Fatalf("%s", err);
      }
      (void)out.Write(b);
      (void)out.Write("\n");
    };
  // Shared ownership keeps the template alive after this function returns, and lets the
  // std::function that holds it be copied.
  auto tmpl = std::make_shared<template_::Template>("main");
  // The functions must be registered before Parse, which rejects a template that names an unknown
  // function.
  tmpl->Funcs({
      {"join", template_::MakeFunc([](std::vector<std::string> a, std::string sep) {
         return strings::Join(a, sep);
       })},
      {"context", template_::MakeFunc([] {
         // Filled when a template first calls "context" and reused for later records, so
         // cfg::BuildContext must be final by then; a change after that is not seen.
         static const Context c = [] {
           Context c;
           const auto& b = cfg::BuildContext;
           c.GOARCH = b.GOARCH;
           c.GOOS = b.GOOS;
           c.GOROOT = b.GOROOT;
           c.GOPATH = b.GOPATH;
           c.CgoEnabled = b.CgoEnabled;
           c.UseAllFiles = b.UseAllFiles;
           c.Compiler = b.Compiler;
           c.BuildTags = b.BuildTags;
           c.ToolTags = b.ToolTags;
           c.ReleaseTags = b.ReleaseTags;
           c.InstallSuffix = b.InstallSuffix;
           return c;
         }();
         return c;
       })},
      {"module",
       template_::MakeFunc([ctx](std::string path) { return modload::ModuleInfo(ctx, path); })},
  });
  // A malformed template ends the run here, before any package is loaded.
  if (error err = tmpl->Parse(listFmt))
    base::Fatalf("%s", err);
  return [&out, tmpl](const golib::reflect::Value& v) {
    if (error err = tmpl->Execute(out, v)) {
      (void)out.Flush();
      base::Fatalf("%s", err);
    }
    // A format without a final newline gets one per record: "{{.Name}}" for fmt writes "fmt" and
    // then the newline, while a format that ends its output in a newline gets no second one.
    if (out.NeedNL())
      (void)out.Write("\n");
  };
}

// The verb phrase is filled in by the caller, as in "go: can't match module patterns using the
// vendor directory".
constexpr std::string_view kVendorRefusal =
    "go: can't %s using the vendor directory\n\t(Use -mod=mod or -mod=readonly to bypass.)";

// Flags that make sense for packages alone are refused first, before the module file is loaded.
// The listing itself is one ListModules call whose records go to print in the order they came.
void listModules(golib::context::Context ctx, const std::vector<std::string>& args,
                 const printer& print) {
  if (listCompiled)
    base::Fatalf("go list -compiled cannot be used with -m");
  if (listDeps)
    base::Fatalf("go list -deps cannot be used with -m");
  if (listExport)
    base::Fatalf("go list -export cannot be used with -m");
  if (listFind)
    base::Fatalf("go list -find cannot be used with -m");
  if (listTest)
    base::Fatalf("go list -test cannot be used with -m");
  if (!modload::Enabled())
    base::Fatalf("go: list -m cannot be used with GO111MODULE=off");

  // Has to come before the look at cfg::BuildMod, since loading go.mod can turn vendoring on.
  modload::LoadModFile(ctx);
  if (cfg::BuildMod == "vendor") {
    if (listVersions)
      base::Fatalf(kVendorRefusal, "determine available versions");
    if (listU)
      base::Fatalf(kVendorRefusal, "determine available upgrades");
    // Under vendoring, plain module paths pass this loop; "all" and patterns with "..." are
    // refused.
    for (const std::string& arg : args) {
      if (arg == "all")
        base::Fatalf(kVendorRefusal, "compute 'all'");
      if (strings::Contains(arg, "..."))
        base::Fatalf(kVendorRefusal, "match module patterns");
    }
  }

  // An int, because combining the enumerators with | gives an int; it is cast back to ListMode for
  // the call.
  int mode = 0;
  if (listU)
    mode |= modinfo::ListU | modinfo::ListRetracted | modinfo::ListDeprecated;
  if (listRetracted)
    mode |= modinfo::ListRetracted;
  if (listVersions) {
    mode |= modinfo::ListVersions;
    // Tied to the -retracted flag, not to the ListRetracted bit: -u -versions sets that bit as
    // well, yet does not ask for the retracted versions.
    if (listRetracted)
      mode |= modinfo::ListRetractedVersions;
  }
  auto [mods, err] = modload::ListModules(ctx, args, modinfo::ListMode(mode));
  // Without -e every module error is reported before the exit, so a failed listing prints no
  // records. With -e the records are printed with their Error fields, and the error of the call as
  // a whole is not reported.
  if (!listE) {
    for (const auto& m : mods)
      if (m->Error)
        base::Errorf("go: %v", m->Error->Err);
    if (err)
      base::Errorf("go: %v", err);
    base::ExitIfErrors();
  }
  for (const auto& m : mods)
    print(golib::reflect::Value::Ref(*m));
}

// Stores a test main's source in the build cache and points its file name there, so that
// tools reading the listing can open it.
void cacheTestmain(load::Package* pmain) {
  // The package must be a generated test main: TestmainGo is dereferenced unchecked, and GoFiles
  // must have a first entry to overwrite.
  const std::string& data = *pmain->Internal.TestmainGo;
  std::unique_ptr<cache::Hash> h = cache::NewHash("testmain");
  // The fixed prefix goes into the hash ahead of the source, so the ID depends on the kind of
  // entry as well as the text. Equal sources give equal IDs and share one entry.
  h->Write("testmain\n");
  h->Write(data);
  cache::ActionID id = h->Sum();
  cache::Cache& c = cache::Default();
  if (error err = c.PutBytes(id, data))
    base::Fatalf("%s", err);
  // PutBytes stores the bytes under the ID; this lookup then yields the path on disk that goes
  // into the record.
  cache::Cache::FileResult f = c.GetFile(id);
  if (f.err)
    base::Fatalf("%s", f.err);
  pmain->GoFiles[0] = f.file;
}

// The module queries of -retracted for the modules (and replacements) of the packages.
void addRetractions(golib::context::Context ctx, const std::vector<load::Package*>& pkgs) {
  // Queries in the order first met. The answers are matched to them by index below, which the
  // sorted map could not provide.
  std::vector<std::string> args;
  std::map<std::string, std::vector<modinfo::ModulePublic*>> byArg;
  auto want = [&](modinfo::ModulePublic* m) {
    if (m == nullptr || m->Version.empty())
      return;
    std::string arg = golib::fmt::Sprintf("%s@%s", m->Path, m->Version);
    auto& holders = byArg[arg];
    if (holders.empty())
      args.push_back(arg);
    holders.push_back(m);
  };
  for (load::Package* p : pkgs)
    if (p->Module) {
      want(p->Module.get());
      want(p->Module->Replace.get());
    }
  // ListModules without arguments means the main module, so an empty list must not reach it.
  if (args.empty())
    return;
  auto [mods, err] = modload::ListModules(ctx, args, modinfo::ListRetracted);
  if (err && !listE)
    base::Errorf("go: %v", err);
  // Relies on mods[i] answering args[i]. The bound on both sizes covers a failed query that
  // returned fewer records.
  for (size_t i = 0; i < args.size() && i < mods.size(); ++i)
    for (modinfo::ModulePublic* m : byArg[args[i]]) {
      // An error the package's module already had is kept; the retraction notes are replaced in
      // any case.
      if (mods[i]->Error && !m->Error)
        m->Error = mods[i]->Error;
      m->Retracted = mods[i]->Retracted;
    }
}

// -test: packages built for a test are listed under their description ("p [p.test]"), the
// import lists follow the new names, and Deps is recomputed from the leaves up.
void renameTestPackages(const std::vector<load::Package*>& all) {
  // Maps a new description back to the plain path, as "p [p.test]" to "p". The first loop must
  // finish before the second, which looks up the imports of a package by their new names.
  std::unordered_map<std::string, std::string> old;
  for (load::Package* p : all)
    if (!p->ForTest.empty() || p->Internal.ForceLibrary) {
      std::string desc = p->Desc();
      old[desc] = p->ImportPath;
      p->ImportPath = desc;
    }
  for (load::Package* p : all) {
    std::unordered_map<std::string, std::string> renamed;
    // The list must also contain the imported test variants, or this lookup finds no old path for
    // them. For a package importing such a variant of p, the entry "p" in Imports becomes "p
    // [p.test]".
    for (const load::Package* p1 : p->Internal.Imports)
      if (!p1->ForTest.empty())
        renamed[old[p1->ImportPath]] = p1->ImportPath;
    for (std::string& path : p->Imports)
      if (auto it = renamed.find(path); it != renamed.end())
        path = it->second;
  }
  // Each package adds the Deps of its imports to its own, so dependencies must come before their
  // importers in the list. The set removes duplicates and leaves Deps sorted.
  for (load::Package* p : all) {
    std::set<std::string> deps;
    for (const load::Package* p1 : p->Internal.Imports) {
      deps.insert(p1->ImportPath);
      deps.insert(p1->Deps.begin(), p1->Deps.end());
    }
    p->Deps.assign(deps.begin(), deps.end());
  }
}

void listPackages(golib::context::Context ctx, const std::vector<std::string>& args,
                  const printer& print) {
  if (listU)
    base::Fatalf("go list -u can only be used with -m");
  if (listVersions)
    base::Fatalf("go list -versions can only be used with -m");
  if (listFind && listDeps)
    base::Fatalf("go list -deps cannot be used with -find");
  if (listFind && listTest)
    base::Fatalf("go list -test cannot be used with -find");

  load::PackageOpts opts;
  opts.IgnoreImports = listFind;
  opts.ModResolveTests = listTest;
  std::vector<load::Package*> pkgs = load::PackagesAndErrors(ctx, opts, args);
  if (!listE) {
    // Failed packages are all reported before the exit, not just the first.
    std::vector<load::Package*> ok;
    for (load::Package* p : pkgs) {
      if (p->Error) {
        base::Errorf("%v", *p->Error);
        continue;
      }
      ok.push_back(p);
    }
    pkgs = std::move(ok);
    base::ExitIfErrors();
  }

  // Must precede the test step, where cacheTestmain writes to the cache.
  if (cache::DefaultDir() == "off") {
    if (listCompiled)
      base::Fatalf("go list -compiled requires build cache");
    if (listExport)
      base::Fatalf("go list -export requires build cache");
    if (listTest)
      base::Fatalf("go list -test requires build cache");
  }

  if (listTest) {
    std::vector<load::Package*> added;
    // Loops over a copy, because the body appends to pkgs: that could invalidate the iterators and
    // would visit the new test packages too.
    for (load::Package* p : std::vector<load::Package*>(pkgs)) {
      if (p->TestGoFiles.empty() && p->XTestGoFiles.empty())
        continue;
      load::Package *pmain, *ptest, *pxtest;
      if (listE) {
        auto t = load::TestPackagesAndErrors(ctx, opts, p, nullptr);
        pmain = t.pmain;
        ptest = t.ptest;
        pxtest = t.pxtest;
      } else {
        auto t = load::TestPackagesFor(ctx, opts, p, nullptr);
        if (t.err)
          base::Errorf("can't load test package: %s", t.err);
        pmain = t.pmain;
        ptest = t.ptest;
        pxtest = t.pxtest;
      }
      if (pmain != nullptr) {
        cacheTestmain(pmain);
        pkgs.push_back(pmain);
      }
      // ptest may be p itself, which is already listed; adding it again would print it twice.
      if (ptest != nullptr && ptest != p)
        pkgs.push_back(ptest);
      if (pxtest != nullptr)
        pkgs.push_back(pxtest);
    }
  }

  // Taken after the test packages are added and before -deps widens the list. Taken later, it
  // would hold the dependencies too, and DepOnly would never be set.
  std::set<const load::Package*> cmdline(pkgs.begin(), pkgs.end());

  if (listDeps) {
    pkgs = load::PackageList(pkgs);
    if (!listE)
      for (const load::Package* p : pkgs)
        if (p->Error)
          base::Errorf("%v", *p->Error);
  }

  // The build step is run just when its results can be printed. JSON may show any field, and the
  // search for ".Stale" also finds ".StaleReason".
  if (listJSON || strings::Contains(listFmt, ".Stale") || listExport || listCompiled) {
    work::Builder b;
    b.Init();
    b.IsCmdList = true;
    b.NeedExport = listExport;
    b.NeedCompiledGoFiles = listCompiled;
    // Does no work of its own here; it gathers the package actions so that one Do covers them.
    // Packages with neither Go nor cgo files get no action.
    work::Action root;
    root.Mode = "go list";
    for (load::Package* p : pkgs)
      if (!p->GoFiles.empty() || !p->CgoFiles.empty())
        root.Deps.push_back(b.AutoAction(work::ModeInstall, work::ModeInstall, p));
    b.Do(ctx, &root);
  }

  for (load::Package* p : pkgs) {
    p->TestImports = p->Resolve(p->TestImports);
    p->XTestImports = p->Resolve(p->XTestImports);
    p->DepOnly = cmdline.count(p) == 0;
    // Appended after the existing imports, since the ImportMap loop below finds the compiled ones
    // by their offset past the raw ones.
    if (listCompiled)
      p->Imports.insert(p->Imports.end(), p->Internal.CompiledImports.begin(),
                        p->Internal.CompiledImports.end());
  }

  // Renaming needs the imported packages in the list as well. With -deps they are there already;
  // otherwise PackageList adds them for this call, without adding them to the output.
  if (listTest)
    renameTestPackages(listDeps ? pkgs : load::PackageList(pkgs));

  if (listRetracted)
    addRetractions(ctx, pkgs);

  // Runs after the renaming, so that test variants enter ImportMap. With three raw imports and one
  // compiled, Imports[3] is compared with compiled[0]. Paths that did not change are left out of
  // the map.
  for (load::Package* p : pkgs) {
    const std::vector<std::string>& raw = p->Internal.RawImports;
    const std::vector<std::string>& compiled = p->Internal.CompiledImports;
    for (size_t i = 0; i < p->Imports.size(); ++i) {
      const std::string* src = nullptr;
      if (i < raw.size())
        src = &raw[i];
      else if (i - raw.size() < compiled.size())
        src = &compiled[i - raw.size()];
      if (src != nullptr && *src != p->Imports[i])
        p->ImportMap[*src] = p->Imports[i];
    }
  }

  // The cast limits the printed record to the PackagePublic part of the package.
  for (const load::Package* p : pkgs)
    print(golib::reflect::Value::Ref(static_cast<const load::PackagePublic&>(*p)));
}

// Sets up the module state, then the build state, then the printer, and hands over to the module
// or the package listing. Both write through out, which is declared before print and so outlives
// it.
void runList(golib::context::Context ctx, base::Command&, std::vector<std::string> args) {
  modload::InitWorkfile();
  if (!listFmt.empty() && listJSON)
    base::Fatalf("go list -f cannot be used with -json");
  // The build flags -mod, -modfile and -modcacherw are checked against the module mode.
  modload::Init();
  work::BuildInit();
  TrackingWriter out(golib::os::Stdout());
  // With -m -versions a line reads like "m v1.0.0 v1.1.0", followed by "(deprecated)" when the
  // module is.
  if (listFmt.empty()) {
    if (listM && listVersions)
      listFmt = "{{.Path}}{{range .Versions}} {{.}}{{end}}{{if .Deprecated}} (deprecated){{end}}";
    else if (listM)
      listFmt = "{{.String}}";
    else
      listFmt = "{{.ImportPath}}";
  }
  // -json leaves the template unused; it is parsed only for the template printer.
  printer print = makePrinter(out, ctx);

  // Checked in both modes. Vendoring is tested after the load, and an Enabled() test guards the
  // load when modules are off.
  if (listRetracted) {
    // Whether vendoring is on is settled by the main module's go.mod.
    if (modload::Enabled() && modload::HasModRoot())
      modload::LoadModFile(ctx);
    if (cfg::BuildMod == "vendor")
      base::Fatalf("go list -retracted cannot be used when vendoring is enabled");
    if (!modload::Enabled())
      base::Fatalf("go list -retracted can only be used in module-aware mode");
  }
  if (listM)
    listModules(ctx, args, print);
  else
    listPackages(ctx, args, print);
  (void)out.Flush();
}

} // namespace

// The names given here are those that templates and JSON use. A new field must also be copied in
// makePrinter, or it stays at its default.
void Context::Describe(golib::reflect::Record<Context>& r) {
  r.Field("GOARCH", &Context::GOARCH, ",omitempty");
  r.Field("GOOS", &Context::GOOS, ",omitempty");
  r.Field("GOROOT", &Context::GOROOT, ",omitempty");
  r.Field("GOPATH", &Context::GOPATH, ",omitempty");
  r.Field("CgoEnabled", &Context::CgoEnabled, ",omitempty");
  r.Field("UseAllFiles", &Context::UseAllFiles, ",omitempty");
  r.Field("Compiler", &Context::Compiler, ",omitempty");
  r.Field("BuildTags", &Context::BuildTags, ",omitempty");
  r.Field("ToolTags", &Context::ToolTags, ",omitempty");
  r.Field("ReleaseTags", &Context::ReleaseTags, ",omitempty");
  r.Field("InstallSuffix", &Context::InstallSuffix, ",omitempty");
}

TrackingWriter::TrackingWriter(golib::io::Writer& w)
    : w_(std::make_unique<golib::bufio::Writer>(w, 4096)) {}

// Covers a return without an explicit Flush. The result is dropped, so a caller that needs the
// error must call Flush itself.
TrackingWriter::~TrackingWriter() {
  (void)Flush();
}

// Remembers the last byte handed in, whatever the write returned, to tell whether a record still
// needs its newline. An empty write leaves it as it was.
golib::io::IOResult TrackingWriter::Write(std::string_view p) {
  golib::io::IOResult r = w_->Write(p);
  if (!p.empty())
    last_ = p.back();
  return r;
}

error TrackingWriter::Flush() {
  return w_->Flush();
}

// Must run before the command line is parsed, as it registers the flags and sets the function that
// runs the command.
void Setup() {
  work::AddBuildFlags(CmdList, work::DefaultBuildFlags);
  auto& f = CmdList.Flag;
  f.BoolVar(&listCompiled, "compiled", false, "");
  f.BoolVar(&listDeps, "deps", false, "");
  f.BoolVar(&listE, "e", false, "");
  f.BoolVar(&listExport, "export", false, "");
  f.StringVar(&listFmt, "f", "", "");
  f.BoolVar(&listFind, "find", false, "");
  f.BoolVar(&listJSON, "json", false, "");
  f.BoolVar(&listM, "m", false, "");
  f.BoolVar(&listRetracted, "retracted", false, "");
  f.BoolVar(&listTest, "test", false, "");
  f.BoolVar(&listU, "u", false, "");
  f.BoolVar(&listVersions, "versions", false, "");
  CmdList.Run = runList;
}

} // namespace list
